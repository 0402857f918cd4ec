// Formatting values by picture: the analysis, the copy phase with its
// truncation indicator, the edit phase in both modes, and a comparison with
// an outside reference (a COBOL MOVE to a numeric-edited item).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "veq/fet.h"

namespace {

// The edit of value by picture in the mode, blank on float as given, with
// the templates of a process without customizing buffer.
std::string edit(const char *picture, const char *value, int mode, int blankFloat = 1, int *rc = nullptr) {
  FET_TEMPLATE t;
  fet_ifd(&t, nullptr);
  t.mode = static_cast<uint8_t>(mode);
  t.blankFloat = static_cast<uint8_t>(blankFloat);
  fet_mfd(&t, picture, 0);
  std::vector<char> work(std::max<size_t>(std::strlen(value), t.workLen) + 4), out(t.picLen + 4);
  fet_fcopy(static_cast<int>(std::strlen(value)), value, t.kind, t.workLen, work.data(), t.hasDec, t.varDec,
            t.decimals, t.dsep);
  if (rc) *rc = fet_rc;
  FET_EDRES *r = fet_edfld(&t, work.data(), picture, out.data());
  if (!r) return "<none>";
  return std::string(out.data(), r->outEnd);
}

TEST(FetEdit, AnalysisOfPictures) {
  struct mfd_case {
    const char *picture;
    int kind, decimals, workLen, hasDec, varDec, signPos;
  } cases[] = {
      {"XXXXX", 1, 0, 5, 0, 0, 0},      {"*****", 1, 0, 5, 0, 0, 0},     {"ZZ,ZZ9.99", 2, 2, 9, 1, 0, 0},
      {"-ZZ9", 2, 0, 4, 0, 0, 1},       {"ZZZ9.", 2, 0, 6, 1, 1, 0},     {"ZZ9.-", 2, 0, 5, 1, 1, 1},
      {"XX9", 2, 0, 2, 0, 0, 0},        {"$ZZ9.99", 2, 2, 8, 1, 0, 0},   {"ZZ9___", 2, 0, 4, 0, 0, 1},
  };
  for (const mfd_case &c : cases) {
    FET_TEMPLATE t;
    fet_ifd(&t, nullptr);
    t.maxLen = 100;
    fet_mfd(&t, c.picture, 0);
    SCOPED_TRACE(c.picture);
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.decimals, c.decimals);
    EXPECT_EQ(t.workLen, c.workLen);
    EXPECT_EQ(t.hasDec, c.hasDec);
    EXPECT_EQ(t.varDec, c.varDec);
    EXPECT_EQ(t.signPos, c.signPos);
    EXPECT_EQ(t.mode, 2);  // the default mode becomes left-justified
    EXPECT_EQ(t.picLen, std::strlen(c.picture));
  }
}

TEST(FetEdit, EditsByPicture) {
  struct edit_case {
    const char *picture, *value;
    int mode, blankFloat;
    const char *expect;
  } cases[] = {
      {"ZZZ9.99", "12.5", 3, 1, "  12.50"},
      {"ZZZ9.99", "12.5", 2, 1, "12.50  "},
      {"ZZ,ZZ9.99", "1234.5", 3, 1, " 1,234.50"},
      {"ZZ,ZZ9.99", "5", 3, 1, "     5.00"},
      {"***9.99", "5", 3, 1, "***5.00"},
      {"***9.99", "5", 3, 0, "***5.00"},
      {"$ZZ9.99", "5", 3, 1, "  $5.00"},
      {"$ZZ9.99", "5", 3, 0, "$$$5.00"},
      {"-ZZ9", "-5", 3, 1, "  -5"},
      {"-ZZ9", "5", 3, 1, "   5"},
      {"ZZ9___", "-5", 3, 1, "  5  -"},
      {"ZZ9___", "5", 3, 1, "  5  +"},
      {"ZZ9~~~", "5", 3, 1, "  5   "},
      {"XXXXX", "ab", 3, 1, "   ab"},
      {"XXXXX", "ab", 2, 1, "ab   "},
      {"ZZ9", "98071", 3, 1, " 71"},
      {"ZZ9.99", "1,5", 3, 1, "  1.50"},     // ',' read as the separator
      {"ZZ9.99", "1.5.7", 3, 1, "  1.57"},   // a second separator is ignored
      {"ZZ9.99", ".5", 3, 1, "  0.50"},      // one integer digit supplied
      {"ZZZ9.", "12.345", 3, 1, "12.34"},    // variable decimals: as many as fit
      {"ZZZ9.", "1.5", 3, 1, "  1.5"},
      {"ZZZ9.", "12", 3, 1, "   12"},
      {"9999+", "-12", 3, 1, "0012-"},
      {"ZZ9", "", 3, 1, "   "},            // empty value: no sign, blanks
      {"ZZB999", "12345", 3, 1, "12 345"},
      {"ZZB999", "45", 3, 1, "   045"},
      {"Z/Z9", "123", 3, 1, "1/23"},
      {"Z/Z9", "3", 3, 1, "   3"},
  };
  for (const edit_case &c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " <- '" + c.value + "' mode " + std::to_string(c.mode));
    EXPECT_EQ(edit(c.picture, c.value, c.mode, c.blankFloat), c.expect);
  }
}

TEST(FetEdit, TruncationIndicatorAndMaskedText) {
  int rc = -1;
  edit("ZZ9", "98071", 3, 1, &rc);
  EXPECT_EQ(rc, 4);
  edit("ZZ9", "071", 3, 1, &rc);
  EXPECT_EQ(rc, 0);
  edit("ZZ9.99", "1.23456", 3, 1, &rc);
  EXPECT_EQ(rc, 0);  // decimals go without notice

  FET_TEMPLATE t;
  fet_ifd(&t, nullptr);
  t.mode = 3;
  fet_mfd(&t, "XXXX", 0);
  t.mask = 1;
  char work[8], out[8];
  fet_fcopy(2, "pw", t.kind, t.workLen, work, 0, 0, 0, '.');
  FET_EDRES *r = fet_edfld(&t, work, "XXXX", out);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(out, "****");
  EXPECT_EQ(r->length, 5);

  // Control characters of an alphanumeric value become '?'.
  fet_fcopy(3, "a\tb", 1, 4, work, 0, 0, 0, '.');
  EXPECT_STREQ(work, "a?b");
}

TEST(FetEdit, OneCallFormat) {
  char dest[32];
  EXPECT_STREQ(fet_ftvar("12.5", "ZZZ9.99", 2, dest, sizeof dest, nullptr), "12.50");
  EXPECT_STREQ(fet_ftvar("12.5", "ZZZ9.99", 3, dest, sizeof dest, nullptr), "  12.50");
  EXPECT_STREQ(fet_ftvar("1234.5", "ZZ,ZZ9.99", 3, dest, 5, nullptr), " 1,2");  // size - 1 characters
  std::string longPic(300, 'Z');
  std::string longVal(200, '7');
  std::vector<char> big(400);
  fet_ftvar(longVal.c_str(), longPic.c_str(), 3, big.data(), static_cast<int>(big.size()), nullptr);
  EXPECT_EQ(std::string(big.data()), std::string(100, ' ') + longVal);
}

// ---- The outside reference ----------------------------------------------------------

// A random picture of the shapes both agree on: a run of Z (with ',' and 'B'
// inside) or of '*' (with ','), then 9s, an optional '.' with 9s, an
// optional trailing '+' or '-'.
std::string random_picture(std::mt19937 &g) {
  auto pick = [&](int n) { return static_cast<int>(g() % static_cast<unsigned>(n)); };
  std::string p;
  char run = pick(2) ? 'Z' : '*';
  int runLen = 1 + pick(6);
  for (int i = 0; i < runLen; ++i) {
    p.push_back(run);
    if (i + 1 < runLen && pick(4) == 0) p.push_back(run == 'Z' && pick(2) ? 'B' : ',');
  }
  p.append(static_cast<size_t>(1 + pick(3)), '9');
  if (pick(2)) p += "." + std::string(static_cast<size_t>(1 + pick(3)), '9');
  int s = pick(3);
  if (s == 1) p.push_back('+');
  if (s == 2) p.push_back('-');
  return p;
}

std::string random_value(std::mt19937 &g) {
  auto pick = [&](int n) { return static_cast<int>(g() % static_cast<unsigned>(n)); };
  std::string v = pick(2) ? "-" : "";
  int ints = pick(9);
  for (int i = 0; i < ints; ++i) v.push_back(static_cast<char>('0' + pick(10)));
  if (ints == 0) v.push_back('0');
  int decs = pick(5);
  if (decs) {
    v.push_back('.');
    for (int i = 0; i < decs; ++i) v.push_back(static_cast<char>('0' + pick(10)));
  }
  // A zero value is unsigned on both sides.
  if (v[0] == '-' && v.find_first_of("123456789") == std::string::npos) v.erase(0, 1);
  return v;
}

TEST(FetEdit, SameAsCobolMoveToNumericEdited) {
  if (std::system("command -v cobc >/dev/null 2>&1") != 0) GTEST_SKIP() << "cobc (gnucobol3) is not installed";
  unsigned seed = std::random_device{}();
  if (const char *s = std::getenv("FET_SEED")) seed = static_cast<unsigned>(std::strtoul(s, nullptr, 10));
  std::printf("fet COBOL comparison seed %u (FET_SEED=%u repeats it)\n", seed, seed);
  std::mt19937 g(seed);
  struct pair_case {
    std::string picture, value;
  };
  std::vector<pair_case> cases;
  for (int i = 0; i < 300; ++i) cases.push_back({random_picture(g), random_value(g)});

  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("fet_cobol_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ostringstream src;
  src << "IDENTIFICATION DIVISION.\nPROGRAM-ID. FETREF.\nDATA DIVISION.\nWORKING-STORAGE SECTION.\n";
  for (size_t i = 0; i < cases.size(); ++i) {
    src << "01 V" << i << " PIC S9(12)V9(6) VALUE " << cases[i].value << ".\n";
    src << "01 E" << i << " PIC " << cases[i].picture << ".\n";
  }
  src << "PROCEDURE DIVISION.\n";
  for (size_t i = 0; i < cases.size(); ++i) src << "MOVE V" << i << " TO E" << i << "\nDISPLAY \"[\" E" << i << " \"]\"\n";
  src << "STOP RUN.\n";
  std::ofstream(dir / "fetref.cob") << src.str();
  std::string build = "cd '" + dir.string() + "' && cobc -free -x -o fetref fetref.cob >cobc.log 2>&1";
  ASSERT_EQ(std::system(build.c_str()), 0) << "cobc failed, see " << dir;
  std::string run = "cd '" + dir.string() + "' && ./fetref > out.txt";
  ASSERT_EQ(std::system(run.c_str()), 0);
  std::ifstream in(dir / "out.txt");
  std::string line;
  size_t i = 0;
  while (std::getline(in, line) && i < cases.size()) {
    ASSERT_GE(line.size(), 2u);
    std::string cobol = line.substr(1, line.size() - 2);
    SCOPED_TRACE("picture " + cases[i].picture + " value " + cases[i].value);
    ++i;
    // A negative value whose shown digits are all zero always keeps its sign
    // here; the COBOL MOVE sometimes makes that zero positive. Left out.
    const std::string &value = cases[i - 1].value;
    if (value[0] == '-' && cobol.find_first_of("123456789") == std::string::npos) continue;
    EXPECT_EQ(edit(cases[i - 1].picture.c_str(), value.c_str(), 3, 0), cobol);
  }
  EXPECT_EQ(i, cases.size());
  fs::remove_all(dir);
}

}  // namespace
