// Section options: the checks of rows, columns and help, the dialogue and
// what it does to the object and the grid.
#include "rez_fixture.h"

namespace {

class RezSect : public RezEditTest {
 protected:
  void SetUp() override {
    RezEditTest::SetUp();
    auto &dial = d_.buffers["dial"];
    dial["ERR08RANGE"] = "between %d and %d";
    dial["ERR09EFFLIN"] = "uses %d rows";
    dial["ERR10EFFCOL"] = "uses %d columns";
    dial["ERR34EDITSTR"] = "too large";
    dial["ERR05SECALPH"] = "letter first";
    dial["ERR06SEC2LONG"] = "section too long";
    dial["ERR07FIL2LONG"] = "file too long";
  }
  static std::string said(const char *m) { return m != nullptr ? m : ""; }
};

TEST_F(RezSect, RowsAndColumnsAreChecked) {
  to(4, 10);
  typeText("X");  // rows 1 to 5 and columns 1 to 11 are in use
  EXPECT_EQ(said(rez::dss_x1_max_line_test("201", nullptr, nullptr)), "between 1 and 200");
  EXPECT_EQ(said(rez::dss_x1_max_line_test("0", nullptr, nullptr)), "between 1 and 200");
  EXPECT_EQ(said(rez::dss_x1_max_line_test("abc", nullptr, nullptr)), "between 1 and 200");
  EXPECT_EQ(said(rez::dss_x1_max_line_test("4", nullptr, nullptr)), "uses 5 rows");
  EXPECT_EQ(said(rez::dss_x1_max_line_test("5", nullptr, nullptr)), "");
  EXPECT_EQ(said(rez::dss_x1_max_line_test("200", nullptr, nullptr)), "");
  EXPECT_EQ(said(rez::dss_x2_max_col_test("256", nullptr, nullptr)), "between 1 and 255");
  EXPECT_EQ(said(rez::dss_x2_max_col_test("10", nullptr, nullptr)), "uses 11 columns");
  rez::st().sattr.ml = 200;
  EXPECT_EQ(said(rez::dss_x2_max_col_test("255", nullptr, nullptr)), "too large") << "the edit structure's limit";
  rez::st().sattr.ml = 20;
  EXPECT_EQ(said(rez::dss_x2_max_col_test("255", nullptr, nullptr)), "");
  // The exits of the creator's table.
  EXPECT_EQ(rez::rez_exits()[2], &rez::dss_x1_max_line_test);
  EXPECT_EQ(rez::rez_exits()[3], &rez::dss_x2_max_col_test);
  EXPECT_EQ(rez::rez_exits()[4], &rez::dss_x3_help_test);
}

TEST_F(RezSect, TheHelpReferenceIsCleanedAndWrittenBack) {
  EXPECT_EQ(said(rez::dss_x3_help_test(" MAIN , myhelp.koz", nullptr, nullptr)), "");
  EXPECT_EQ(d_.buffers["section"]["sechtext"], "MAIN,myhelp");
  d_.buffers["section"].clear();
  EXPECT_EQ(said(rez::dss_x3_help_test("MAIN", nullptr, nullptr)), "");
  EXPECT_EQ(d_.buffers["section"].count("sechtext"), 0u) << "a clean text is not written back";
  const struct {
    std::string text;
    const char *said;
  } cases[] = {
      {"1MAIN", "letter first"},
      {"MAIN,abcdefghijk", "file too long"},
      {"MAIN,abcdefghij.koz", ""},
      {std::string(33, 'a'), "section too long"},
      {std::string(33, 'a') + ",f", "section too long"},
      {std::string(32, 'a'), ""},
      {"", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(said(rez::dss_x3_help_test(c.text.c_str(), nullptr, nullptr)), c.said) << c.text;
}

TEST_F(RezSect, TheDialogueAppliesAMenuReferenceAndAHelpAndRaisesTheVersion) {
  rez::State &s = rez::st();
  d_.sectionInput = {{"secskref", "MENU1"}, {"sechtext", "MAIN,myhelp"}, {"sechm", "49"}, {"ml", "20"},
                     {"mc", "78"}, {"dp", "1"}};
  key(8, 5);
  EXPECT_EQ(rez::dss_00_main(), 2);
  EXPECT_EQ(s.sss[dsc::H_VERSION] >> 3, 22);
  EXPECT_EQ(s.section.version, 22);
  EXPECT_NE(dsc::dsr_23_find_sect_opts(s.sss.data(), 9), 0u);
  EXPECT_EQ(s.sss[dsc::H_FLAGS] & 2, 2) << "'.' as separator";
  EXPECT_EQ(d_.buffers["veqabout"]["object_modified"], "yes");
  EXPECT_EQ(d_.buffers["curr"]["!b1dclk"], "1");
  EXPECT_EQ(d_.buffers["skey"]["Object"], s.fileTexts[5]) << "the object menu stays";
  EXPECT_EQ(d_.buffers["skey"]["Open"], "_" + s.fileTexts[0]);
  // Read back by the next dialogue: the help with its file behind a comma.
  rez::dss_05_unpack();
  EXPECT_EQ(s.sattr.secskref, "MENU1");
  EXPECT_EQ(s.sattr.sechtext, "MAIN,myhelp");
  EXPECT_EQ(s.sattr.sechm, 49);
  EXPECT_FALSE(dsc::dsc_check(std::span<const uint8_t>(s.sss.data(), dsc::rd16(s.sss.data(), dsc::H_LENGTH))));
}

TEST_F(RezSect, ADecorationChangeRedrawsWithoutANewGridAndASizeChangeMakesOne) {
  rez::State &s = rez::st();
  to(1, 1);
  typeText("AB");
  ASSERT_FALSE(dsc::dsm_c0_make_obj(s.sss, s.ses, s.xrf, s.proto));
  s.section.refresh = false;
  d_.sectionInput = {{"ml", "20"}, {"mc", "78"}, {"ddsri", "1"}};
  key(8, 5);
  rez::dss_00_main();
  EXPECT_TRUE(s.section.refresh);
  EXPECT_FALSE(s.section.firstTime) << "the grid is kept";
  EXPECT_EQ(text(1, 0, 4), " AB ");

  s.section.refresh = false;
  d_.sectionInput = {{"ml", "30"}, {"mc", "90"}, {"ddsri", "1"}};
  key(8, 5);
  rez::dss_00_main();
  EXPECT_TRUE(s.section.refresh);
  EXPECT_EQ(s.ses.rows, 30);
  EXPECT_EQ(s.ses.cols, 90);
  EXPECT_EQ(text(1, 0, 4), " AB ") << "the grid anew from the object keeps its text";
}

TEST_F(RezSect, LeavingWithTheCancelKeyTakesNothing) {
  rez::State &s = rez::st();
  const dsc::Object before = s.sss;
  d_.sectionInput = {{"ml", "50"}};
  key(3, 24);
  EXPECT_EQ(rez::dss_00_main(), 2);
  EXPECT_EQ(s.sss, before);
  EXPECT_EQ(d_.buffers["veqabout"].count("object_modified"), 0u);
}

}  // namespace
