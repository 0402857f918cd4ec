// Field attributes: unpacking and packing, the check routines, the
// dialogue's copy and paste and its forms.
#include "dsc_text.h"
#include "rez_fixture.h"

namespace {

// amount: numeric 999,99 (separator ','); b and c: five characters each; b
// with a guidance text.
std::string attrSectionText() {
  std::string t =
      "dsc-text 1\nname \"ATTRS\"\nversion 18\nprotected 0\nwritten 1\npl 0\nae 0\ndp 0\nea 0\nml 4\nmc 30\n"
      "mode 0\nddsri 0\nddsul 0\nddsto 0\nddsbl 0\ndddri 0\ndddul 0\ndddto 0\ndddbl 0\ndate 0\nupdate 0\n"
      "form\n|Amount: 999,99\n|B: XXXXX\n|C: XXXXX\n|\nend\n"
      "fields\n|........[=====\n|...[====\n|...[====\n|\nend\ndecorations\nend\n";
  const struct {
    const char *name;
    int row, col;
    const char *extra;
  } fields[] = {{"amount", 0, 8, ""}, {"b", 1, 3, "  guid_mess \"from b\"\n"}, {"c", 2, 3, ""}};
  int k = 0;
  for (const auto &f : fields) {
    t += "field " + std::to_string(++k) + " at " + std::to_string(f.row) + "," + std::to_string(f.col) + "\n  name \"" +
         f.name + "\"\n";
    t += "  must_enter 0\n  min_in_len 0\n  scope 0\n  post_basic_exec 0\n  hidden 0\n  auto_eoi 0\n"
         "  decimal_enter 1\n  lr_adjust 0\n  auto_sdb 0\n  protection 0\n";
    t += f.extra;
    t += "end\n";
  }
  return t;
}

class RezAttr : public RezEditTest {
 protected:
  void SetUp() override {
    RezEditTest::SetUp();
    dsc::Object obj;
    const dsc::Error e = dsc::dsc_text_make(attrSectionText(), obj);
    ASSERT_FALSE(e) << e.what << " line " << e.place;
    obj.resize(dsc::rd16(obj.data(), dsc::H_LENGTH) + 72);
    section(4, 30, &obj);
    auto &dial = d_.buffers["dial"];
    for (const char *k : {"ERR16ERRVAL", "ERR17NOCUR", "ERR21MIN2LONG", "WRN08VAL2LONG", "WRN09VAL2SHRT",
                          "ERR05SECALPH", "ERR06SEC2LONG", "ERR07FIL2LONG", "ERR11NOFIELD", "ERR13LETDIG",
                          "ERR33ALPHETC", "ERR15KEYWORD"})
      dial[k] = k;
    dial["ERR23PRPOS"] = "overlaps %s";
    dial["ERR08RANGE"] = "between %d and %d";
    dial["DATA"] = "1";
  }
  void field(int k) {
    rez::st().curField = k;
    rez::st().curFieldName = name(k);
    rez::dsa_04_unpack(k);
  }
  std::string name(int k) const {
    const uint8_t *o = rez::st().sss.data();
    return reinterpret_cast<const char *>(o) + dsc::rd16(o, dsc::kHeadLen + dsc::kEntryLen * uint32_t(k - 1));
  }
  static std::string said(const char *m) { return m != nullptr ? m : ""; }
  bool checked() const {
    const auto &o = rez::st().sss;
    return !dsc::dsc_check(std::span<const uint8_t>(o.data(), dsc::rd16(o.data(), dsc::H_LENGTH)));
  }
};

TEST_F(RezAttr, DefaultLiteralsOfANumericFieldWithTwoPlaces) {
  field(1);
  ASSERT_EQ(rez::dsa_decimal_kind(), 1);
  ASSERT_EQ(dsc::rd16(rez::st().sss.data(), dsc::kHeadLen + dsc::F_MAXIN), 7u);
  const struct {
    const char *text, *said;
  } cases[] = {{"999,99", ""},        {"9999,9", "ERR16ERRVAL"}, {"9,999", "ERR16ERRVAL"}, {"-1", ""},
               {"1", ""},             {"1,2,3", "ERR16ERRVAL"},  {"12a", "ERR16ERRVAL"},   {"1-", "ERR16ERRVAL"},
               {"9999999", "WRN08VAL2LONG"}};
  for (const auto &c : cases) EXPECT_EQ(said(rez::dsa_x1_def_val(c.text, nullptr, nullptr)), c.said) << c.text;
  // Stored with the sign: '+' in front of an unsigned literal.
  rez::State &s = rez::st();
  for (const auto &[typed, stored] : {std::pair{"-1", "-1"}, std::pair{"1", "+1"}}) {
    s.fattr.def_type = 1;
    s.fattr.def_value = typed;
    rez::dsa_a0_make_sect_obj(1);
    ASSERT_TRUE(checked());
    dsc::ValueProgram vp;
    const uint32_t at = dsc::dsr_16_find_field_opts(s.sss.data(), 1, 6);
    ASSERT_NE(at, 0u);
    ASSERT_TRUE(dsc::dsc_read_value(s.sss.data(), at, vp));
    EXPECT_EQ(vp.token, dsc::T_LITERAL);
    EXPECT_EQ(vp.text, stored);
  }
}

TEST_F(RezAttr, AValueNamingTheFieldItselfIsRefused) {
  field(2);
  EXPECT_EQ(said(rez::dsa_x1_def_val("b", nullptr, nullptr)), "") << "a literal for an alphanumeric field";
  EXPECT_EQ(said(rez::dsa_x2_dupl_val("bbbbbb", nullptr, nullptr)), "WRN08VAL2LONG");
  // The form's choice is a name (not "DATA"): the field's own is refused.
  KOZ_PB *pb = nullptr;
  ASSERT_EQ(koz_sr(1, 0, &pb, 512), 0);
  char choice[] = "2";
  AWI_ITEM items[] = {{"dvinp", 1, choice, 0}, {nullptr, 0, nullptr, 0}};
  ASSERT_EQ(awi_putitems(&pb, items), 0);
  EXPECT_EQ(said(rez::dsa_x1_def_val("b", pb, nullptr)), "ERR17NOCUR");
  EXPECT_EQ(said(rez::dsa_x1_def_val("amount", pb, nullptr)), "");
  // A warning sets the block's severity word.
  EXPECT_EQ(said(rez::dsa_x2_dupl_val("bbbbbb", pb, nullptr)), "WRN08VAL2LONG");
  EXPECT_EQ(koz_u32(pb, HOI_EXT_RC), 8u);
  koz_sr(2, 0, &pb);
}

TEST_F(RezAttr, ADefaultNamingAnotherFieldFollowsItThroughRenumbering) {
  rez::State &s = rez::st();
  field(3);
  s.fattr.def_type = 2;
  s.fattr.def_value = "b";
  rez::dsa_a0_make_sect_obj(3);
  ASSERT_TRUE(checked());
  dsc::ValueProgram vp;
  ASSERT_TRUE(dsc::dsc_read_value(s.sss.data(), dsc::dsr_16_find_field_opts(s.sss.data(), 3, 6), vp));
  EXPECT_EQ(vp.token, dsc::T_FIELD);
  EXPECT_EQ(vp.field, 2);
  // A new field in front: b becomes field 3, c field 4.
  to(3, 0);
  cmd(15);
  typeText("XX");
  to(0, 0);
  ASSERT_FALSE(dsc::dsm_c0_make_obj(s.sss, s.ses, s.xrf, s.proto));
  ASSERT_EQ(dsc::rd16(s.sss.data(), dsc::H_FIELDS), 4u);
  int c = 0;
  for (int k = 1; k <= 4; ++k) c = name(k) == "c" ? k : c;
  ASSERT_NE(c, 0);
  field(c);
  EXPECT_EQ(s.fattr.def_type, 2);
  EXPECT_EQ(s.fattr.def_value, "b");
}

TEST_F(RezAttr, PrintPositionsMayNotOverlap) {
  rez::State &s = rez::st();
  field(2);  // b, five cells, printed on row 3 at columns 10 to 14
  s.fattr.print_row = 3;
  ASSERT_EQ(said(rez::dsa_x5_print_pos_col("10", nullptr, nullptr)), "");
  field(3);
  s.fattr.print_row = 3;
  EXPECT_EQ(said(rez::dsa_x5_print_pos_col("12", nullptr, nullptr)), "overlaps b");
  EXPECT_EQ(said(rez::dsa_x5_print_pos_col("15", nullptr, nullptr)), "");
  EXPECT_EQ(said(rez::dsa_x5_print_pos_col("256", nullptr, nullptr)), "between 1 and 255");
  s.fattr.print_column = 0;
  EXPECT_EQ(said(rez::dsa_x4_print_pos_line("3", nullptr, nullptr)), "") << "no column: no test";
}

TEST_F(RezAttr, HelpMinimumLengthAndCardReaderNames) {
  field(1);
  EXPECT_EQ(said(rez::dsa_x3_help_test("MAIN , myhelp.koz", nullptr, nullptr)), "");
  EXPECT_EQ(d_.buffers["section"]["fldhtext"], "MAIN,myhelp");
  EXPECT_EQ(said(rez::dsa_x3_help_test("1MAIN", nullptr, nullptr)), "ERR05SECALPH");
  EXPECT_EQ(said(rez::dsa_x3_help_test("MAIN,abcdefghijk", nullptr, nullptr)), "ERR07FIL2LONG");
  EXPECT_EQ(said(rez::dsa_x6_min_len("255", nullptr, nullptr)), "ERR21MIN2LONG");
  EXPECT_EQ(said(rez::dsa_x6_min_len("5", nullptr, nullptr)), "") << "7 - 1 - 1 for two places";
  EXPECT_EQ(said(rez::dsa_x6_min_len("6", nullptr, nullptr)), "ERR21MIN2LONG");
  EXPECT_EQ(said(rez::dsa_x9_fid_list("a,b", nullptr, nullptr)), "");
  EXPECT_EQ(said(rez::dsa_x9_fid_list("a,1b", nullptr, nullptr)), "ERR33ALPHETC");
  EXPECT_EQ(said(rez::dsa_x9_fid_list("a,goto", nullptr, nullptr)), "ERR15KEYWORD");
}

TEST_F(RezAttr, CardReaderOriginPacksTheNamesAndReadsThemBack) {
  rez::State &s = rez::st();
  field(2);
  s.fattr.origin = 5;
  s.fattr.bcr_fids = "a,b";
  rez::dsa_a0_make_sect_obj(2);
  ASSERT_TRUE(checked());
  const uint32_t at = dsc::dsr_16_find_field_opts(s.sss.data(), 2, 5);
  ASSERT_NE(at, 0u);
  const uint8_t *d = s.sss.data() + at + 4;
  EXPECT_EQ(d[0], 5);
  EXPECT_EQ(d[1], '%');
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(d + 2), 5), std::string("a\0b\0\0", 5));
  field(2);
  EXPECT_EQ(s.fattr.origin, 5);
  EXPECT_EQ(s.fattr.bcr_fids, "a,b");
  EXPECT_EQ(s.fattr.guid_mess, "from b") << "the other items stay";
}

TEST_F(RezAttr, LongTextsFromTheFormAreReadIntoTheirSizes) {
  rez::State &s = rez::st();
  s.wh.open = true;  // the extended form, which shows the guidance
  field(2);
  s.curField = 2;
  d_.sectionInput = {{"dvtext", std::string(200, 'v')}, {"gu", std::string(255, 'g')}, {"dv", "1"}};
  key(8, 5);
  EXPECT_EQ(rez::dsa_00_main(), 2);
  field(2);
  EXPECT_EQ(s.fattr.def_value.size(), 78u);
  EXPECT_EQ(s.fattr.guid_mess.size(), 79u);
  EXPECT_TRUE(checked());
}

TEST_F(RezAttr, CopyAndPasteStoreOnlyWhenTheSecondFieldIsLeft) {
  rez::State &s = rez::st();
  s.wh.open = true;  // the extended form, which shows the guidance
  s.curField = 2;
  d_.buffers["dial"]["FLDTITLE"] = "%s field %s";
  key(30, 34);  // copy b's form
  key(30, 32);  // store b, on to c
  key(30, 35);  // paste into c's form
  key(3, 24);   // leave without storing c
  EXPECT_EQ(rez::dsa_00_main(), 2);
  EXPECT_EQ(d_.buffers["section"]["gu"], "from b") << "c's form shows b's values";
  field(3);
  EXPECT_EQ(s.fattr.guid_mess, "") << "not stored";

  s.curField = 2;
  key(30, 34);
  key(30, 32);
  key(30, 35);
  key(8, 5);  // leaving c stores the pasted values
  rez::dsa_00_main();
  field(3);
  EXPECT_EQ(s.fattr.guid_mess, "from b");
  EXPECT_TRUE(checked());
}

TEST_F(RezAttr, TheBasicFormKeepsTheValuesItDoesNotShow) {
  rez::State &s = rez::st();
  s.wh.open = false;
  s.curField = 2;
  d_.sectionInput = {{"dv", "1"}, {"dvtext", "X1"}};
  key(8, 5);
  rez::dsa_00_main();
  field(2);
  EXPECT_EQ(s.fattr.def_value, "X1");
  EXPECT_EQ(s.fattr.guid_mess, "from b") << "the guidance is not on the basic form";
}

TEST_F(RezAttr, TheExtendedFormIsTakenOnce) {
  rez::State &s = rez::st();
  s.wh.open = false;
  s.curField = 1;
  key(30, 38);
  key(30, 38);
  key(8, 5);
  rez::dsa_00_main();
  int basic = 0, extended = 0;
  for (const auto &r : d_.of(0x4007)) {
    basic += r.sec == "DSCFA0";
    extended += r.sec == "DSCFA1";
  }
  EXPECT_EQ(basic, 1);
  EXPECT_EQ(extended, 1);
  EXPECT_TRUE(s.wh.open) << "the next dialogue opens with the extended form";
}

TEST_F(RezAttr, TheCursorFieldIsExportedWithItsAttributesAndCode) {
  ASSERT_EQ(rez::dsb_d4_basic("<1024 A>\n<4>\n<0 +>\n<100 b>\nlet b=\"x\"\n</0>\n</4>\n</1024>\n", 2, 2), 0);
  to(1, 4);
  ASSERT_EQ(rez::dsa_d1_cut_fattr("fop", 7), 0);
  auto &f = d_.buffers["fop"];
  EXPECT_EQ(f["fieldtype"], "alphanum");
  EXPECT_EQ(f["picture"], "XXXXX");
  EXPECT_EQ(f["fieldrow"], "2");
  EXPECT_EQ(f["fieldcol"], "4");
  EXPECT_EQ(f["cur_row"], "2");
  EXPECT_EQ(f["cur_col"], "5");
  EXPECT_EQ(f["keyvalue"], "7");
  EXPECT_EQ(f["fid"], "b");
  EXPECT_EQ(f["guid_mess"], "from b");
  EXPECT_EQ(f["origin"], "1");
  EXPECT_NE(f["bas_fld_post"].find("let b=\"x\""), std::string::npos) << f["bas_fld_post"];
  EXPECT_EQ(f["bas_fld_pre"], "");

  d_.buffers["fop"].clear();
  to(0, 1);
  ASSERT_EQ(rez::dsa_d1_cut_fattr("fop", 7), 0);
  EXPECT_EQ(f["fieldtype"], "static");
  EXPECT_EQ(f.count("fid"), 0u) << "a static cell has no attributes";
}

TEST_F(RezAttr, AFieldOperationHandsTheCursorFieldToItsDialogueUnderTheDialoguesMenus) {
  to(1, 4);
  std::string openDuringModel;
  d_.model = [&](cre::Double &d) { openDuringModel = d.buffers["skey"]["Open"]; };
  for (int command : {25, 43}) {
    d_.buffers["FLDOP"].clear();
    cmd(command);
    auto &f = d_.buffers["FLDOP"];
    EXPECT_EQ(f["keyvalue"], std::to_string(command));
    EXPECT_EQ(f["sectfids"], "<li>amount<li>b<li>c");
    EXPECT_EQ(f["fieldtype"], "alphanum");
    EXPECT_EQ(f["fid"], "b");
    EXPECT_EQ(openDuringModel, "0") << "the dialogues' menus while the model runs";
    EXPECT_EQ(d_.buffers["skey"]["Open"], "1") << "the editor's menus again";
  }
  const auto runs = d_.of(0x4007, 0x4000);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].sec, "FLDOP");
  EXPECT_EQ(d_.count(0x400A), 2);
}

TEST_F(RezAttr, TheInputOriginOpensTheSubFormOfItsKind) {
  rez::State &s = rez::st();
  d_.buffers["dial"]["EVENTDIAL"] = "3";
  const struct {
    const char *typed, *form, *item, *input;
    cre::Key end;
    bool extended;
    const char *evd, *fids;
    int row;
  } cases[] = {
      {"3", "UPSTR", "upstr", "EVD1", {8, 5}, false, "EVD1", "", 15},
      {"5", "FIDS", "fidlist", "a,b", {8, 5}, true, "", "a,b", 7},
      {"5", "FIDS", "fidlist", "a,b", {3, 24, 3}, false, "", "", 15},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    field(2);
    s.wh.open = c.extended;
    d_.requests.clear();
    d_.buffers["section"].clear();
    d_.sectionInput = {{c.item, c.input}};
    d_.keys.push_back(c.end);
    KOZ_PB *rec = awi_rec_pb();
    koz_puts(rec, HOI_CF_ID, HOI_CF_ID_SIZE, "id");
    EXPECT_EQ(said(rez::dsa_x8_input_device(c.typed, rec, nullptr)), "") << "it never refuses";
    const auto attached = d_.of(0x4007, 1);
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_EQ(attached[0].sec, c.form);
    const auto opened = d_.of(0x8002, 0x2000);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].row, c.row);
    EXPECT_EQ(opened[0].col, 10);
    EXPECT_EQ(d_.count(0x4008, 0x800), 1) << "the sub-form is deleted";
    EXPECT_EQ(d_.count(0x8003, 0x2000), 1) << "and its window closed";
    EXPECT_EQ(s.fattr.ev_dial_str, c.evd);
    EXPECT_EQ(s.fattr.bcr_fids, c.fids);
    char cf[HOI_CF_ID_SIZE] = {};
    koz_gets(awi_rec_pb(), HOI_CF_ID, HOI_CF_ID_SIZE, cf);
    EXPECT_STREQ(cf, "id") << "the form's receive block as it was";
  }
  d_.sectionInput.clear();
  d_.requests.clear();
  EXPECT_EQ(said(rez::dsa_x8_input_device("1", awi_rec_pb(), nullptr)), "");
  EXPECT_EQ(d_.count(0x8002), 0) << "the keyboard opens no sub-form";
}

TEST_F(RezAttr, WithoutFieldsTheDialogueDoesNotOpen) {
  section(4, 30);
  no();
  EXPECT_EQ(rez::dsa_00_main(), 2);
  EXPECT_EQ(countMessage("ERR11NOFIELD"), 1);
}

}  // namespace
