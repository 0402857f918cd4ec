// The printing run: object name forms, the directory printout and its
// order, the directory text, the result codes of the run and of the object
// reading, and outside input that must not crash or hang it.
#include "prt_test_util.h"

using namespace prttest;

namespace {

// A dialogue model of one step, and a data section copied from the samples.
Bytes model(const std::string &step) {
  return item(0xB45E, "",
              cat({item(0xD4FF, "", item(0xCF00, "vn", text("1"))),
                   item(0xDC00, step, cat({item(0xDC00, "d", {}), item(0xCF00, "c", text("only step"))}))}));
}


class Front : public PrtTest {
 protected:
  void SetUp() override {
    PrtTest::SetUp();
    objs.put("MAIN.DM", model("first"));
    objs.put("OTHER.DM", model("second"));
    fs::copy_file(kSamples / "payment.DS", objs.dir + "/AAA.DS");
    fs::copy_file(kSamples / "subs.BS", objs.dir + "/subs.BS");
  }
};

TEST_F(Front, ObjectNameForms) {
  const Printed one = print(objs.dir, "MAIN.dm", "short");
  ASSERT_EQ(one.rc, 0);
  EXPECT_EQ(count(one.out, "Dialog model"), 1);
  EXPECT_NE(one.out.find("Object file      : MAIN\n"), std::string::npos);
  EXPECT_NE(one.out.find("first"), std::string::npos);
  EXPECT_EQ(one.out.find("second"), std::string::npos);
  const Printed type = print(objs.dir, "dm", "short");
  ASSERT_EQ(type.rc, 0);
  EXPECT_EQ(count(type.out, "Dialog model"), 2);
  EXPECT_EQ(count(type.out, "Data section"), 0);
  EXPECT_EQ(count(type.out, "\n\f "), 2) << "each object ends with the separator";
}

TEST_F(Front, AnEmptyNamePrintsEveryObjectByTypeLetterThenNameTwiceAlike) {
  const Printed first = print(objs.dir, "", "short");
  const Printed second = print(objs.dir, "", "short");
  ASSERT_EQ(first.rc, 0);
  EXPECT_EQ(first.out, second.out);
  // 'I' (dialogue models) before 'S' (data sections) before 'V'.
  const size_t main = first.out.find("Object file      : MAIN"), other = first.out.find("Object file      : OTHER"),
               ds = first.out.find("Object file      : AAA"), bs = first.out.find("Object file      : subs");
  ASSERT_NE(main, std::string::npos);
  ASSERT_NE(ds, std::string::npos);
  ASSERT_NE(bs, std::string::npos);
  EXPECT_LT(main, other);
  EXPECT_LT(other, ds);
  EXPECT_LT(ds, bs);
}

TEST_F(Front, DirectoryTextsAndResultCodes) {
  fs::create_directory(objs.dir + ".KOZ");
  struct Case {
    std::string dir, name;
    const char *option;
    int rc;
  } cases[] = {
      {objs.dir + ".koz", "MAIN.dm", "short", 0},       // ".koz" cut off
      {objs.dir + ".KOZ", "MAIN.dm", "short", 107},     // used as it is: exists, but holds no MAIN
      {objs.dir + "/none", "", "short", 101},
      {"/" + std::string(81, 'd'), "", "short", 102},
      {objs.dir, "MAIN.dm", "Short", 90},
      {objs.dir, "MAIN.dm", "", 90},
      {objs.dir, "zz", "short", 107},                   // no such type code
      {objs.dir, "1.2.xy", "short", 108},
      {objs.dir, "MAIN.CT", "short", 0},                // types printed as nothing
      {objs.dir, "NONE.dm", "short", 107},
      {objs.dir, "_bad.dm", "short", 107},              // first character
      {objs.dir, std::string(33, 'a') + ".dm", "short", 107},
      {objs.dir, std::string(300, 'a') + ".dm", "short", 107},
      {objs.dir, "MAIN.dm", "short", 0},                // and the next request is served
  };
  for (const Case &c : cases) {
    const Printed r = print(c.dir, c.name, c.option);
    EXPECT_EQ(r.rc, c.rc) << c.dir << " " << c.name.substr(0, 40) << " " << c.option;
  }
  fs::remove(objs.dir + ".KOZ");
}

TEST_F(Front, UnprintableNamesAreLeftOutAndManyObjectsAllPrint) {
  ObjDir many;
  for (int i = 0; i < 1000; ++i) many.put("m" + std::to_string(1000 + i) + ".DM", model("s"));
  many.put("bad\x01name.DM", model("hidden"));
  const Printed r = print(many.dir, "", "short");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(count(r.out, "Dialog model"), 1000);
  EXPECT_EQ(r.out.find("hidden"), std::string::npos);
  EXPECT_LT(r.out.find("m1000"), r.out.find("m1999"));
}

TEST_F(Front, DamagedObjectsGiveCodesAndTheDirectoryGoesOn) {
  objs.put("trunc.DM", Bytes{0xB4, 0x5E, 0x00, 0x40, 0xD4});
  objs.put("deep.DM", item(0xB45E, "", item(0xDC0B, "x", item(0xDC00, "d", {}))));
  objs.put("junk.SK", Bytes{0xB4, 0x62, 0x00, 0x08, 0xC4, 0x00, 0x00, 0x05});
  objs.put("notbox.DX", pkNode(1024, pkLeaf(107, "name")));
  struct Case {
    const char *name;
    int rc;
  } cases[] = {{"trunc.dm", 106}, {"deep.dm", 103}, {"junk.sk", 103}, {"notbox.dx", 107}};
  for (const Case &c : cases) EXPECT_EQ(print(objs.dir, c.name).rc, c.rc) << c.name;
  const Printed all = print(objs.dir, "");
  EXPECT_EQ(all.rc, 0);
  EXPECT_NE(all.out.find("Object file      : subs"), std::string::npos);
}

TEST_F(Front, ConsoleModeArgumentCounts) {
  const std::string prog = std::string(VEQ_STAGE_DIR) + "/bin/veqprt";
  struct Case {
    std::string args;
    int status;
  } cases[] = {
      {"", 90},
      {"'" + objs.dir + "' MAIN.dm extra", 90},
      {"'" + objs.dir + "' MAIN.dm", 0},
      {"'" + objs.dir + "'", 0},
      {"'" + objs.dir + "/none'", 101},
  };
  for (const Case &c : cases) {
    const std::string cmd = "env -u UPS_PORT '" + prog + "' " + c.args + " >/dev/null 2>&1";
    const int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st)) << c.args;
    EXPECT_EQ(WEXITSTATUS(st), c.status) << c.args;
  }
}

}  // namespace

extern "C" int prt_ms_list(const char *name, std::string &text, const char *separator);

namespace {

TEST_F(Front, ABusyHandlerAnswers105ToEveryFunction) {
  prt::st().busy = 1;
  char fn[] = "syntax", p[] = "list", server[] = "veqprt";
  char *argv[] = {server, fn, p, nullptr};
  EXPECT_EQ(prt_func(3, argv, 0, nullptr), 105);
  prt::st().busy = 0;
}

TEST_F(Front, AListKeepsWholeEntriesWithinItsSize) {
  Bytes levels = item(0xC400, "", Bytes{0, 0, 0, 3, 0, 1, 0, 0, 0, 0});
  for (int i = 1; i <= 99; ++i)
    levels = cat({levels, item(uint16_t(0xD400 + i), "", item(0xC700, "", text(std::string(250, char('a' + i % 26)))))});
  objs.put("big.SK", item(0xB462, "", levels));
  prt::st().dir = objs.dir;
  std::string text;
  EXPECT_EQ(prt_ms_list("big", text, ","), 0);
  EXPECT_LT(text.size(), 20480u);
  EXPECT_GT(text.size() + 258, 20480u) << "the next entry would not fit";
  EXPECT_EQ(text.substr(text.size() - 250), std::string(250, text.back())) << "the last entry is whole";
  EXPECT_EQ(count(text, "<li>"), 79);  // 9 entries of 256 bytes, 70 of 257
}

}  // namespace
