// Text, date and system operators: joins, substrings, len, pos and rpos,
// hex, the character classes and case conversions, expand, dat, sys,
// veqdir and veqfile; long texts are never cut, code of the wrong shape
// ends with error 2. tim and day against the clock are checked under
// faketime by bas_clock_oracle.py.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../bas_int.h"
#include "bas_fixture.h"
#include "veq/bind_fih.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"
#include "veq/slh.h"

namespace {

using bastest::append;
using bastest::bytes;
using Text = bastest::Bas;

TEST_F(Text, JoinsAndSubstrings) {
  set("t", "abcdef");
  set("s", "abc");
  set("two", "2");
  set("cut", "2.9");
  expectValues({
      {"\"abc\" & \"\"", "abc"},
      {"\"\" & \"abc\"", "abc"},
      {"1 & 2", "+1+2"},  // numbers keep their signs
      {"-1 & \"x\"", "-1x"},
      {"t(2:3)", "bcd"},
      {"s(3:10)", "c"},
      {"s(0:1)", ""},
      {"s(4:1)", ""},
      {"s(1:-1)", ""},
      {"s(-1:2)", ""},
      {"s(1:0)", ""},
      {"t(two:cut)", "bc"},  // start and length are whole numbers
      {"len(\"abc\")", "+3"},
      {"len(\"\")", "+0"},
      {"len(t(2:3) & s)", "+6"},
  });
  // Types: joins and substrings are texts, len a number.
  for (const char *src : {"1 & 2", "t(1:2)"}) {
    ASSERT_EQ(value(src).empty(), false);
    EXPECT_EQ(env.state.result->type, BAS_VT_TEXT) << src;
  }
  value("len(t)");
  EXPECT_EQ(env.state.result->type, BAS_VT_NUMBER);
}

// A substring's start and length are converted in the evaluator's work
// area, the length first: its converted text, no longer needed once read,
// must not keep the start's conversion from the room below it. Evaluated
// again and again, the block keeps its size (it grew by a kilobyte each
// time until it could grow no more and failed with error 1).
TEST_F(Text, SubstringsOfLongNumberTextsKeepTheBlocksSize) {
  // substr of three text constants: "x", start "000000000000000001",
  // length "1".
  std::vector<uint8_t> c;
  for (const char *t : {"x", "000000000000000001", "1"}) {
    c.push_back(0x27);
    c.insert(c.end(), t, t + std::strlen(t) + 1);
  }
  c.push_back(0x0F);
  ASSERT_EQ(run(c), "x");
  const uint16_t capacity = basx::xc().capacity;
  for (int i = 0; i < 200; ++i) ASSERT_EQ(run(c), "x") << "evaluation " << i;
  EXPECT_EQ(basx::xc().capacity, capacity);
}

TEST_F(Text, PosAndRpos) {
  expectValues({
      {"pos(\"abcabc\", \"c\")", "+3"},
      {"pos(\"abcabc\", \"c\", 4)", "+6"},
      {"pos(\"abcabc\", \"c\", 3)", "+3"},
      {"pos(\"abcabc\", \"c\", 0)", "+3"},   // from the start
      {"pos(\"abcabc\", \"c\", -2)", "+3"},
      {"pos(\"abcabc\", \"c\", 7)", "+0"},   // past the last character
      {"pos(\"abcabc\", \"c\", 8)", "+0"},   // s - 1 beyond the text
      {"pos(\"abcabc\", \"bc\", 3)", "+5"},
      {"pos(\"abcabc\", \"x\")", "+0"},
      {"pos(\"abc\", \"abcd\")", "+0"},
      {"rpos(\"abcabc\", \"c\", 5)", "+3"},
      {"rpos(\"abcabc\", \"c\", 100)", "+6"},
      {"rpos(\"abcabc\", \"bc\", 5)", "+5"},  // the occurrence runs beyond position n
      {"rpos(\"abcabc\", \"c\", 2)", "+0"},
      {"rpos(\"abcabc\", \"c\", 0)", "+0"},
      {"rpos(\"abcabc\", \"c\", -1)", "+6"},  // an unsigned limit: beyond every text
      {"rpos(\"ab\", \"abc\", 9)", "+0"},
  });
  // An empty pattern gives "+0" in every form.
  set("e", "");
  expectValues({{"pos(\"abc\", e)", "+0"}, {"pos(\"abc\", e, 2)", "+0"}, {"rpos(\"abc\", e, 3)", "+0"}});
}

TEST_F(Text, HexClassesAndCases) {
  expectValues({
      {"hex(4A)", "J"},
      {"hex(4a)", "J"},
      {"hex(00)", ""},
      {"hex(7e)", "~"},
      {"isnum(\"\")", "+1"},
      {"isnum(\"12a\")", "+0"},
      {"isnum(\"0123456789\")", "+1"},
      {"isalpha(\"abcXYZ\")", "+1"},
      {"isalpha(\"ab1\")", "+0"},
      {"isupper(\"ABC\")", "+1"},
      {"isupper(\"AbC\")", "+0"},
      {"islower(\"abc\")", "+1"},
      {"isalnum(\"a1B2\")", "+1"},
      {"isalnum(\"a 1\")", "+0"},
      {"toname(\"john smith\")", "John Smith"},
      {"toname(\"o'neil\")", "O'Neil"},
      {"toname(\"McDONALD jr\")", "McDONALD Jr"},  // capitals already present stay
      {"toname(\"x1y\")", "X1Y"},
      {"toupper(\"abc-Def\")", "ABC-DEF"},
      {"tolower(\"ABC-dEf\")", "abc-def"},
  });
  // Bytes 192 to 255 are letters: 192 to 223 capitals, 224 to 255 small.
  set("u", "\xC4\xE4");
  expectValues({{"isalpha(u)", "+1"},
                {"isupper(u)", "+0"},
                {"toupper(u)", "\xC4\xC4"},
                {"tolower(u)", "\xE4\xE4"},
                {"toname(\"\xE4\xE4 \xE4\")", "\xC4\xE4 \xC4"}});
  // The hex digits of hand-made code: one digit gives its value, other
  // letters are read by their low four bits + 9.
  std::vector<uint8_t> c = {62};
  append(c, "4");
  c.push_back(61);
  EXPECT_EQ(run(c), "\x04");
  // A case conversion other than 0 to 2 copies the text.
  c = {39};
  append(c, "aBc");
  c.insert(c.end(), {56, 7});
  EXPECT_EQ(run(c), "aBc");
}

TEST_F(Text, ExpandReplacesItemReferences) {
  set("name", "Smith");
  set("amount", "12.5");
  tlv_witem(env.dial, TLV_TEXT, "town", 0, "Bern");
  set("none", "");
  expectValues({
      {"expand(\"&none;\")", ""},  // nothing inserted into nothing
      {"expand(\"Dear &name;\")", "Dear Smith"},
      {"expand(\"A & B\")", "A & B"},             // the blank abandons the reference
      {"expand(\"open &x\")", "open "},           // unclosed at the end: dropped
      {"expand(\"&amount(R99.99);\")", "12.50"},  // right-aligned by the picture
      {"expand(\"[&amount(rZZZ9.99);]\")", "[  12.50]"},
      {"expand(\"[&amount(LZZZ9.99);]\")", "[12.50]"},
      {"expand(\"[&amount(9999.99);]\")", "[0012.50]"},
      {"expand(\"&amount(R99.99)rest;!\")", "12.50!"},  // behind the ')' ignored
      {"expand(\"&&name;\")", "&Smith"},                // '&' opens a new reference
      {"expand(\"&missing;x\")", "x"},
      {"expand(\"&town; &dial.town;\")", "Bern Bern"},
      {"expand(\"no refs\")", "no refs"},
      {"expand(\"a;b&;c\")", "a;bc"},
  });
  // Results longer than the first value stack are built whole.
  const std::string big(3000, 'x');
  set("big", big.c_str());
  EXPECT_EQ(value("expand(\"&big;-&big;-&big;\")"), big + "-" + big + "-" + big);
}

TEST_F(Text, LongTextsAreNeverCut) {
  const std::string part(30000, 'a');
  set("a", part.c_str());
  EXPECT_EQ(value("a & a").size(), 60000u);
  EXPECT_EQ(value("a & a & a"), "!error 1");
  bs_sres();
  EXPECT_EQ(value("expand(\"&a;&a;&a;\")"), "!error 1");
  bs_sres();
  EXPECT_EQ(value("len(a & \"b\")"), "+30001");
}

TEST_F(Text, DatChecksDatesInEachLayout) {
  set("f01", "01");
  set("f1", "1");
  set("dotted", "00.02.29");
  set("d", "000229");
  expectValues({
      {"dat(11, 20000229)", "+1"},
      {"dat(11, 19000229)", "+0"},
      {"dat(11, 20240229)", "+1"},
      {"dat(11, 20230229)", "+0"},
      {"dat(1, 000229)", "+1"},  // year 00 is tested as 0: a leap year
      {"dat(1, 010229)", "+0"},
      {"dat(2, 290200)", "+1"},
      {"dat(3, 022900)", "+1"},
      {"dat(12, 31122023)", "+1"},
      {"dat(13, 12312023)", "+1"},
      {"dat(13, 13012023)", "+0"},
      {"dat(11, 20230431)", "+0"},
      {"dat(11, 20231300)", "+0"},
      {"dat(11, 20230100)", "+0"},
      {"dat(1, 20000229)", "+0"},  // eight digits for a six-digit layout
      {"dat(11, 000229)", "+0"},
      {"dat(4, 000229)", "+0"},
      {"dat(f01, 000229)", "+0"},  // the format is exactly +1
      {"dat(1, -000229)", "+0"},
      {"dat(1, dotted)", "+0"},
      {"dat(f1, d)", "+1"},  // texts are converted to numbers
  });
}

int g_keyAsked = 0;
int keyHook(int code) {
  g_keyAsked = code;
  return code == 1 ? 65 : 0x84;
}

TEST_F(Text, SysReadsTheRuntimesState) {
  EXPECT_EQ(value("sys(9)"), "-1");
  EXPECT_EQ(value("sys(0)"), "-1");
  EXPECT_EQ(value("sys(-3)"), "-1");
  // Key value and type of the current dialogue's block, type without bit 7.
  HOI_DD *dd = hoi_cddr()->cur;
  ASSERT_NE(dd, nullptr);
  dd->pb->bytes[HOI_KEY_VAL] = 13;
  dd->pb->bytes[HOI_KEY_TYPE] = 0x83;
  EXPECT_EQ(value("sys(1)"), "+13");
  EXPECT_EQ(value("sys(2)"), "+3");
  // The call block's system-field hook answers first.
  env.state.sysField = bastest::hook(keyHook);
  EXPECT_EQ(value("sys(1)"), "+65");
  EXPECT_EQ(g_keyAsked, 1);
  EXPECT_EQ(value("sys(2)"), "+4");
  EXPECT_EQ(g_keyAsked, 2);
  env.state.sysField = nullptr;
  // Without a current dialogue: -1.
  hoi_cddr()->cur = nullptr;
  EXPECT_EQ(value("sys(1)"), "-1");
  EXPECT_EQ(value("sys(2)"), "-1");
  hoi_cddr()->cur = dd;
  // The status line's guidance (1) and automatic (0) indicators.
  slh_switch(SLH_OFF, 0);
  slh_switch(SLH_ON, 1);
  EXPECT_EQ(value("sys(4)"), "+1");
  EXPECT_EQ(value("sys(5)"), "+0");
  slh_switch(SLH_OFF, 1);
  slh_switch(SLH_ON, 0);
  EXPECT_EQ(value("sys(4)"), "+0");
  EXPECT_EQ(value("sys(5)"), "+1");
  slh_switch(SLH_OFF, 0);
  EXPECT_EQ(env.state.result->type, BAS_VT_NUMBER);
}

TEST_F(Text, VeqdirAndVeqfileAskTheObjectDirectories) {
  namespace fs = std::filesystem;
  const char *run = std::getenv("VEQ_RUNDIR");
  const fs::path base = fs::path(run != nullptr ? run : "/tmp") / ("objdirs-" + std::to_string(getpid()));
  fs::create_directories(base / "apps");
  std::ofstream(base / "apps" / "prog.BS") << "x";
  setenv("VEQ_PATH", base.c_str(), 1);
  setenv("VEQ_SYSPATH", base.c_str(), 1);
  unsetenv("VEQ_PRIVATE");
  int32_t *st = nullptr;
  ASSERT_EQ(fih_Open(&st), 0);
  const std::string longName(300, 'd');
  set("long", longName.c_str());
  expectValues({
      {"veqdir(\"apps\")", "+1"},
      {"veqdir(\"apps.koz\")", "+1"},
      {"veqdir(\"none\")", "+0"},
      {"veqdir(long)", "+0"},  // handed on whole: no shortened name
      {"veqfile(\"apps\", \"prog\", \"BS\")", "+1"},
      {"veqfile(\"apps.koz\", \"prog\", \"V\")", "+1"},  // a type letter itself
      {"veqfile(\"apps\", \"prog\", \"VX\")", "+1"},     // no known code: its first character
      {"veqfile(\"apps\", \"prog\", \"DM\")", "+0"},
      {"veqfile(\"apps\", \"other\", \"BS\")", "+0"},
      {"veqfile(\"none\", \"prog\", \"BS\")", "+0"},
      {"veqfile(long, \"prog\", \"BS\")", "+0"},
  });
  fih_Close();
  std::error_code ec;
  fs::remove_all(base, ec);
}

TEST_F(Text, CodeOfTheWrongShapeEndsWithError2) {
  // A class or conversion byte missing at the end of the code, and a class
  // that does not exist.
  std::vector<uint8_t> c = {39};
  append(c, "12");
  c.push_back(55);
  EXPECT_EQ(run(c), "!error 2");
  c.back() = 56;
  EXPECT_EQ(run(c), "!error 2");
  c = {39};
  append(c, "12");
  c.insert(c.end(), {55, 5});
  EXPECT_EQ(run(c), "!error 2");
  // Operators without operands work on empty texts.
  bs_sres();
  EXPECT_EQ(run(bytes({14})), "");
  EXPECT_EQ(run(bytes({29})), "+0");
  EXPECT_EQ(run(bytes({15})), "");
}

}  // namespace
