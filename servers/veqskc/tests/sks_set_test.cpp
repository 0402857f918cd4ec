// The soft-key set server through the ambassador: lines and keys, the
// profile, navigation, objects stored and retrieved, and sets of the old
// form made by hand.
#include <filesystem>

#include "../../usk/tests/usk_client.h"
#include "veq/usk_item.h"
#include "veq/usk_obj.h"

using namespace usktest;

namespace {

class SksServer : public ServerTest {
 protected:
  Reply sks(const std::vector<Arg> &args) { return call("veqskc", args, {"stat"}); }
  std::string dir_ = objdir("sks");
  void TearDown() override {
    ServerTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
};

Fields keyLine() {
  return {{"text", "Main"}, {"la1", "Enter"}, {"ut1", "g"}, {"ua1", "ok"},  {"st1", "f"},  {"sa1", "F1"},
          {"ty1", "x"},     {"la2", "Quit"},  {"sc2", "Q"}, {"ut2", "t"},   {"ua2", "end"}, {"la5", "no action"},
          {"la7", "ab\\t x"}, {"ut7", "s"},   {"ua7", "3"}};
}

TEST_F(SksServer, LinesReadBackKeyByKey) {
  EXPECT_EQ(sks({"putline", "2", keyLine()}).sr, 0);
  const Reply r = sks({"getline", "2"});
  EXPECT_EQ(r.sr, 0);
  const Fields want = {{"lineno", "+2"}, {"text", "Main"}, {"la1", "Enter"}, {"ut1", "g"},  {"ua1", "ok"},
                       {"st1", "f"},     {"sa1", "F1"},    {"ty1", "x"},     {"la2", "Quit"}, {"sc2", "Q"},
                       {"ut2", "t"},     {"ua2", "end"},   {"la7", "ab"},    {"ut7", "s"},    {"ua7", "3"},
                       {"last", "+7"}};
  EXPECT_EQ(r.items("retd"), want) << "key 5 has no action; a separator before a blank ends the label";
  EXPECT_EQ(sks({"getlinelist"}).retd("list"), "<li>2,Main");
  EXPECT_EQ(sks({"putline", "9", Fields{{"la1", "x"}, {"ut1", "g"}, {"ua1", "y"}}}).sr, 0);
  EXPECT_EQ(sks({"getlinelist"}).retd("list"), "<li>2,Main<li>9");
}

TEST_F(SksServer, BadLinesAndMissingLines) {
  struct Case {
    std::vector<Arg> args;
    int sr;
  } cases[] = {
      {{"putline", "0", keyLine()}, 90},
      {{"putline", "3", "not a buffer"}, 90},
      {{"getline", "3"}, 3},
      {{"delline", "3"}, 3},
      {{"getfirst"}, 3},
      {{"getlast"}, 3},
      {{"getnext"}, 3},
      {{"getprev"}, 3},
      {{"getlinelist"}, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[0].text + " " + (c.args.size() > 1 ? c.args[1].text : ""));
    const Reply r = sks(c.args);
    EXPECT_EQ(r.sr, c.sr);
    EXPECT_TRUE(r.items("retd").empty());
  }
  // delline of a line that is not there changes nothing.
  ASSERT_EQ(sks({"putline", "4", keyLine()}).sr, 0);
  EXPECT_EQ(sks({"delline", "5"}).sr, 3);
  EXPECT_EQ(sks({"getlinelist"}).retd("list"), "<li>4,Main");
  EXPECT_EQ(sks({"delline", "4"}).sr, 0);
  EXPECT_EQ(sks({"getline", "4"}).sr, 3);
}

TEST_F(SksServer, ProfileDigits) {
  const Reply fresh = sks({"getprof"});
  EXPECT_EQ(fresh.sr, 0);
  EXPECT_EQ(fresh.retd("form_rel"), "+3");
  EXPECT_EQ(fresh.retd("version"), "+1");
  EXPECT_EQ(fresh.retd("attribute"), "0x0000");
  ASSERT_EQ(sks({"putprof", Fields{{"date", "980119"}, {"time", "1805"}, {"version", "12"}, {"attribute", "1f"}}}).sr, 0);
  const Reply r = sks({"getprof"});
  EXPECT_EQ(r.retd("date"), "+980119");
  EXPECT_EQ(r.retd("time"), "+1805");
  EXPECT_EQ(r.retd("version"), "+12");
  EXPECT_EQ(r.retd("attribute"), "0x001f");
  EXPECT_EQ(sks({"putprof", "text"}).sr, 90);
}

TEST_F(SksServer, StoredSetsRetrieveWithTheirLines) {
  ASSERT_EQ(sks({"putline", "4", keyLine()}).sr, 0);
  ASSERT_EQ(sks({"putline", "7", Fields{{"text", "Seven"}, {"la1", "a"}, {"ut1", "g"}, {"ua1", "b"}}}).sr, 0);
  ASSERT_EQ(sks({"store", dir_, "SET"}).sr, 0);
  ASSERT_EQ(sks({"drop"}).sr, 0);
  EXPECT_EQ(sks({"getline", "4"}).sr, 3);
  ASSERT_EQ(sks({"retrieve", dir_, "SET"}).sr, 0);
  const Reply next = sks({"getnext"});
  EXPECT_EQ(next.retd("lineno"), "+4");
  EXPECT_EQ(sks({"getprev"}).sr, 3);
  EXPECT_EQ(sks({"getnext"}).retd("text"), "Seven");
  EXPECT_EQ(sks({"getnext"}).sr, 3);
  EXPECT_EQ(sks({"getfirst"}).retd("lineno"), "+4");
  EXPECT_EQ(sks({"getlast"}).retd("lineno"), "+7");
  EXPECT_EQ(sks({"getline", "4"}).items("retd"), sks({"getline", "4"}).items("retd"));

  ASSERT_EQ(sks({"delete", dir_, "SET"}).sr, 0);
  const Reply gone = sks({"retrieve", dir_, "SET"});
  EXPECT_NE(gone.sr, 0);
  EXPECT_NE(gone.stat("err_msg"), "<none>");
  EXPECT_EQ(gone.stat("rc"), std::to_string(gone.sr));
  EXPECT_EQ(sks({"getline", "7"}).retd("text"), "Seven") << "a failed retrieve keeps the set";
}

using veq::usk::ItemWriter;


// An old set: line 4 with labels and keys 'c' (code 53, bytes 2 and 7), 'A'
// (code 21, a text), 'b' (an unknown code 99) and 'i' (no key of the
// current form).
std::vector<uint8_t> oldSet() {
  std::vector<uint8_t> line;
  ItemWriter lw(line);
  std::string labels;
  for (const char *l : {"First", "  Second", "Third label longer"}) labels += std::string("\x01\x02\x03", 3) + l + '\0';
  lw.put(0xC700, labels.data(), labels.size());
  const uint8_t c[] = {53, 2, 7}, b[] = {99, 'x', 'y', 0};
  const uint8_t a[] = {21, 'h', 'e', 'y', 0}, i[] = {21, 'n', 'o', 0};
  lw.put(0xC700 + 'c', c, sizeof c);
  lw.put(0xC700 + 'A', a, sizeof a);
  lw.put(0xC700 + 'b', b, sizeof b);
  lw.put(0xC700 + 'i', i, sizeof i);
  std::vector<uint8_t> obj;
  ItemWriter w(obj);
  const size_t top = w.open(0xB462);
  const uint8_t profile[10] = {97, 5, 6, 2, 0, 4, 0, 9, 11, 12};  // form release 2
  w.put(0xC400, profile, sizeof profile);
  w.put(0xD404, line.data(), line.size());
  w.close(top);
  return obj;
}

TEST_F(SksServer, OldSetsComeBackInTheCurrentForm) {
  comOpenDll();
  ASSERT_EQ(veq::usk::writeObject('K', dir_.c_str(), "OLD", oldSet()), 0);
  ASSERT_EQ(sks({"retrieve", dir_, "OLD"}).sr, 0);
  const Reply r = sks({"getnext"});
  const Fields want = {{"lineno", "+4"}, {"la1", "First"},  {"st1", "g"},  {"sa1", "hey"}, {"la2", "Second"},
                       {"ut2", "99"},    {"ua2", "xy"},     {"la3", "Third label longer"}, {"ut3", "k"},
                       {"ua3", "2/7"},   {"last", "+3"}};
  EXPECT_EQ(r.items("retd"), want);
  const Reply p = sks({"getprof"});
  EXPECT_EQ(p.retd("form_rel"), "+3");
  EXPECT_EQ(p.retd("date"), "+970506");
  EXPECT_EQ(p.retd("time"), "+0000");
  EXPECT_EQ(p.retd("version"), "+4");
  EXPECT_EQ(p.retd("attribute"), "0x0009");
}

// Truncated or damaged objects are refused; the set in memory stays.
TEST_F(SksServer, CorruptObjectsAreRefused) {
  comOpenDll();
  ASSERT_EQ(sks({"putline", "1", keyLine()}).sr, 0);
  std::vector<uint8_t> good = oldSet();
  std::vector<uint8_t> past = good;
  past[3] = static_cast<uint8_t>(past[3] + 40);  // the set runs past the object
  std::vector<uint8_t> inner = good;
  inner[4 + 14 + 3] = 0xF0;                     // line 4 runs past the set
  for (const auto &bad : {past, inner}) {
    ASSERT_EQ(veq::usk::writeObject('K', dir_.c_str(), "BAD", bad), 0);
    EXPECT_EQ(sks({"retrieve", dir_, "BAD"}).sr, 51);
    EXPECT_EQ(sks({"getline", "1"}).retd("text"), "Main");
  }
  // A sound set without a profile is read, and answers 27.
  ASSERT_EQ(veq::usk::writeObject('K', dir_.c_str(), "BAD", {0xB4, 0x62, 0x00, 0x04}), 0);
  EXPECT_EQ(sks({"retrieve", dir_, "BAD"}).sr, 27);
  EXPECT_EQ(sks({"getprof"}).sr, 27);
}

}  // namespace
