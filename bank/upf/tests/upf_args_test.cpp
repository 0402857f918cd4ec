// Request arguments, reply items, texts and dates of the bank services; the
// Gregorian dates against Python's datetime.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "upf_local_fixture.h"

using namespace upflocal;

namespace {

class UpfArgs : public Local {};

TEST_F(UpfArgs, ParametersByIndexAndKind) {
  const std::string buf = image({{"x", "1"}, {"empty", ""}});
  EXPECT_EQ(inside({"abc", buf}, [](int, char **) -> int16_t {
              EXPECT_STREQ(upf_get_string(2), "abc");
              EXPECT_EQ(upf_get_string(3), nullptr) << "a buffer where a text belongs";
              EXPECT_EQ(upf_get_string(9), nullptr);
              EXPECT_EQ(upf_get_buffer(2), nullptr) << "a text where a buffer belongs";
              const char *b = upf_get_buffer(3);
              EXPECT_NE(b, nullptr);
              std::string v = "old";
              struct Case {
                int index;
                const char *item;
                int rc;
                const char *value;
              } fields[] = {{3, "x", 0, "1"}, {3, "empty", 0, ""}, {3, "y", 1, ""}, {2, "x", 2, ""}, {7, "x", 2, ""}};
              for (const Case &c : fields) {
                v = "old";
                EXPECT_EQ(upf_get_field(c.index, c.item, v), c.rc) << c.index << c.item;
                EXPECT_EQ(v, c.value) << c.index << c.item;
              }
              v = "old";
              EXPECT_EQ(upf_unpack_item(b, "x", v), 0);
              EXPECT_EQ(v, "1");
              v = "old";
              EXPECT_EQ(upf_unpack_item(b, "missing", v), 95);
              EXPECT_EQ(v, "") << "a caller that ignores the code reads an empty value";
              EXPECT_EQ(upf_unpack_item("text", "x", v), 90);
              return 0;
            }),
            0);
}

TEST_F(UpfArgs, ItemWithoutItsNulEndsAtTheItem) {
  // A hand-made image whose text value lacks its NUL.
  std::string img = image({{"k", "abc"}});
  img.back() = 'Z';  // the NUL: header, "k", NUL and "abc" fill the item to an even length
  std::string v;
  EXPECT_EQ(inside({img}, [&](int, char **) -> int16_t { return static_cast<int16_t>(upf_get_field(2, "k", v)); }), 0);
  EXPECT_EQ(v, "abcZ");
}

TEST_F(UpfArgs, ReplyItemsGoWhereTheyAreSent) {
  EXPECT_EQ(call({"probe:datos"}), 0);
  probe() = [](int, char **) -> int16_t {
    upf_pack_item("v1", "i1");
    upf_pack_retd("r1", "w1");
    upf_pack_buffer("stat", "s1", "x1");
    upf_pack_buffer("otro", "o1", "y1");
    upf_pack_format("retd", "mensaje", "%s %d", "n", 7);
    return 0;
  };
  EXPECT_EQ(call({"probe:datos"}), 0);
  EXPECT_EQ(reply.list("datos"), (std::vector<std::string>{"i1=v1"}));
  EXPECT_EQ(reply.list("retd"), (std::vector<std::string>{"r1=w1", "mensaje=n 7"}));
  EXPECT_EQ(get("stat", "s1"), "x1");
  EXPECT_EQ(get("otro", "o1"), "y1");
  // Items already packed are found and changed in place.
  for (auto [kind, item, buffer] : {std::tuple{0, "r1", "retd"}, {256, "s1", "stat"}, {512, "o1", "otro"}}) {
    char *p = upf_find_reply_item(kind, item, kind == 512 ? buffer : nullptr);
    ASSERT_NE(p, nullptr) << item;
    p[0] = 'Q';
    EXPECT_EQ(get(buffer, item)[0], 'Q');
  }
  EXPECT_EQ(upf_find_reply_item(0, "none", nullptr), nullptr);
  EXPECT_EQ(upf_find_reply_item(512, "o1", "nobuffer"), nullptr);
  // Formatted texts stop at 2,048 characters; a full reply answers 51.
  reply.clear();
  upf_pack_format("retd", "long", "%s", std::string(3000, 'x').c_str());
  EXPECT_EQ(get("retd", "long").size(), 2048u);
  reply.room = 10;
  EXPECT_EQ(upf_pack_retd("k", "123456789"), 51);
}

TEST_F(UpfArgs, TextFunctions) {
  std::string a, b;
  EXPECT_EQ(upf_split("1234:0001", ':', a, b), 0);
  EXPECT_EQ(a + "|" + b, "1234|0001");
  EXPECT_EQ(upf_split("1234", ':', a, b), 1);
  EXPECT_EQ(a + "|" + b, "1234|");

  struct Case {
    void (*fn)(std::string &, int);
    std::string in;
    int n;
    std::string out;
  } pads[] = {
      {upf_pad_zeros, "123", 6, "000123"},  {upf_pad_zeros, "1234567", 6, "1234567"},
      {upf_pad_decimals, "5", 2, "50"},     {upf_pad_decimals, "", 2, "00"},
      {upf_pad_right, "ab", 4, "ab  "},     {upf_pad_right, "abcde", 4, "abcde"},
  };
  for (auto &c : pads) {
    std::string t = c.in;
    c.fn(t, c.n);
    EXPECT_EQ(t, c.out) << c.in;
  }
  for (auto [in, out] : {std::pair{"ab  ", "ab"}, {"    ", ""}, {" a b ", " a b"}, {"", ""}}) {
    std::string t = in;
    upf_rtrim(t);
    EXPECT_EQ(t, out);
  }
  for (auto [in, out] : {std::pair{"+2.500.075", "2500075"}, {"-1.5", "-15"}, {"1+2", "1+2"}}) {
    std::string t = in;
    upf_strip_number(t);
    EXPECT_EQ(t, out);
  }
  std::string s;
  upf_substr(s, "abcdef", 1, 3);
  EXPECT_EQ(s, "bcd");
  upf_substr(s, "abcdef", 4, 99);
  EXPECT_EQ(s, "ef");
  upf_substr(s, "abcdef", 3, 2);
  EXPECT_EQ(s, "");
  EXPECT_EQ(upf_substr_num("xx0042yy", 2, 5), 42);
  EXPECT_EQ(upf_substr_num("abc", 0, 2), 0);
}

TEST_F(UpfArgs, DatesOfBothCalendars) {
  struct Valid {
    int d, m, y, flag, ok;
  } valid[] = {{29, 2, 1900, 0, 0}, {29, 2, 2000, 0, 1}, {31, 4, 1999, 0, 0}, {31, 2, 1999, 1, 1},
               {32, 1, 1999, 1, 0}, {1, 13, 1999, 0, 0}, {1, 1, 0, 0, 0},     {0, 1, 1999, 0, 0}};
  for (const Valid &c : valid) EXPECT_EQ(upf_valid_date(c.d, c.m, c.y, c.flag), c.ok) << c.d << "/" << c.m << "/" << c.y;

  struct Add {
    int d, m, y;
    long n;
    int flag, rd, rm, ry;
  } adds[] = {
      {31, 12, 1999, 1, 0, 1, 1, 2000},  {1, 1, 2000, -1, 0, 31, 12, 1999}, {31, 12, 1999, 1, 1, 1, 1, 2000},
      {1, 2, 1999, -1, 1, 31, 1, 1999},  {31, 1, 1999, 1, 1, 1, 2, 1999},   {28, 2, 2000, 1, 0, 29, 2, 2000},
      {1, 1, 2000, 1000, 0, 27, 9, 2002},  // carried over more than one year
      {1, 1, 2000, -800, 1, 7, 11, 1997},
  };
  for (const Add &c : adds) {
    int d = 0, m = 0, y = 0;
    upf_add_days(c.d, c.m, c.y, &d, &m, &y, c.n, c.flag);
    EXPECT_EQ(std::tuple(d, m, y), std::tuple(c.rd, c.rm, c.ry)) << c.d << "/" << c.m << "/" << c.y << " + " << c.n;
  }
  EXPECT_EQ(upf_days_between(1, 3, 2000, 1, 3, 2001, 0), 365);
  EXPECT_EQ(upf_days_between(31, 12, 1999, 1, 1, 2000, 0), 1);
  EXPECT_EQ(upf_days_between(1, 1, 2000, 31, 12, 1999, 0), -1);
  EXPECT_EQ(upf_days_between(31, 12, 1999, 1, 1, 2000, 1), 1);
  EXPECT_EQ(upf_days_between(1, 1, 1999, 1, 1, 2000, 1), 372);

  struct Yday {
    int y, yday, flag, d, m;
  } ydays[] = {{1999, 31, 0, 31, 1}, {1999, 32, 0, 1, 2},  {1999, 365, 0, 31, 12}, {2000, 366, 0, 31, 12},
               {1999, 366, 0, 0, 0}, {1999, 0, 0, 0, 0},   {1999, 372, 1, 31, 12}, {1999, 373, 1, 0, 0},
               {1999, 63, 1, 1, 3}};
  for (const Yday &c : ydays) {
    int d = -1, m = -1, y = -1;
    upf_date_from_yday(c.y, c.yday, &d, &m, &y, c.flag);
    EXPECT_EQ(std::tuple(d, m, y), std::tuple(c.d, c.m, c.y)) << c.yday << " flag " << c.flag;
  }
  EXPECT_EQ(upf_day_of_year(1, 3, 2000, 0), 61);
  EXPECT_EQ(upf_day_of_year(1, 3, 1999, 1), 63);
  EXPECT_EQ(upf_leap_year(2000) + upf_leap_year(1900) + upf_leap_year(2004), 2);
}

// Random Gregorian dates of years 1 to 9999 and offsets up to 10,000 days
// against Python's date constructor, tm_yday, subtraction and timedelta.
TEST_F(UpfArgs, GregorianDatesAgreeWithPython) {
  const unsigned seed = static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count());
  std::printf("date seed %u\n", seed);
  std::mt19937 rng(seed);
  auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  auto validDate = [&] {
    for (;;) {
      const int d = uni(1, 31), m = uni(1, 12), y = uni(1, 9999);
      if (upf_valid_date(d, m, y, 0)) return std::tuple(d, m, y);
    }
  };
  std::ostringstream in;
  std::vector<std::string> mine;
  for (int i = 0; i < 5000; ++i) {
    const int d = uni(0, 32), m = uni(0, 13), y = uni(1, 9999);
    in << "V " << d << " " << m << " " << y << "\n";
    mine.push_back(std::to_string(upf_valid_date(d, m, y, 0)));
    auto [d1, m1, y1] = validDate();
    in << "Y " << d1 << " " << m1 << " " << y1 << "\n";
    mine.push_back(std::to_string(upf_day_of_year(d1, m1, y1, 0)));
    auto [d2, m2, y2] = validDate();
    if (uni(0, 1)) y2 = std::min(9999, std::max(1, y1 + uni(-30, 30)));
    if (!upf_valid_date(d2, m2, y2, 0)) d2 = 1;
    in << "B " << d1 << " " << m1 << " " << y1 << " " << d2 << " " << m2 << " " << y2 << "\n";
    mine.push_back(std::to_string(upf_days_between(d1, m1, y1, d2, m2, y2, 0)));
    const int n = uni(-10000, 10000);
    in << "A " << d1 << " " << m1 << " " << y1 << " " << n << "\n";
    int rd = 0, rm = 0, ry = 0;
    upf_add_days(d1, m1, y1, &rd, &rm, &ry, n, 0);
    mine.push_back(ry < 1 || ry > 9999 ? "X" : std::to_string(rd) + " " + std::to_string(rm) + " " + std::to_string(ry));
  }
  const std::string cases = std::string(std::getenv("VEQ_RUNDIR") ? std::getenv("VEQ_RUNDIR") : "/tmp") +
                            "/dates" + std::to_string(getpid()) + ".txt";
  std::ofstream(cases) << in.str();
  FILE *py = popen(("python3 '" + std::string(VEQ_TEST_DATA) + "/dates.py' < '" + cases + "'").c_str(), "r");
  ASSERT_NE(py, nullptr);
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> out;
    char line[128];
    while (std::fgets(line, sizeof line, py)) {
      std::string s = line;
      if (!s.empty() && s.back() == '\n') s.pop_back();
      out.push_back(s);
    }
    return out;
  }();
  ASSERT_EQ(pclose(py), 0) << "python3 with its datetime module is needed";
  std::remove(cases.c_str());
  ASSERT_EQ(lines.size(), mine.size());
  std::istringstream caseLines(in.str());
  std::string c;
  int bad = 0;
  for (std::size_t i = 0; i < mine.size() && bad < 10; ++i) {
    std::getline(caseLines, c);
    if (lines[i] != mine[i]) {
      ++bad;
      ADD_FAILURE() << c << ": python " << lines[i] << ", ours " << mine[i] << " (seed " << seed << ")";
    }
  }
}

}  // namespace
