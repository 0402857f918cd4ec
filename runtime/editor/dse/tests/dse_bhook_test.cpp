// The VEQ-Basic hooks of data sections: field attributes read, set and
// reset by name (abbreviated as far as each name allows), another field's
// code of the same kind, and both reached from field code.
#include "dse_fixture.h"

#include <filesystem>

#include "veq/bind_gdat.h"
#include "veq/dse_bfld.h"
#include "veq/dse_bhook.h"
#include "veq/dse_bvar.h"
#include "veq/vth.h"

namespace dse_bhook_test {

using namespace dsetest;

class DseHook : public DseInput {
 protected:
  void TearDown() override {
    dse_setcodeopt(0);
    DseInput::TearDown();
  }
  // AMOUNT (numeric, decimal entry "no", mandatory, common), COUNT
  // (numeric, "integer", local), CARD (text, origin "bcr2+kb", hidden).
  void attachForm() {
    Field amount{"AMOUNT", 0x20, 0x80 | 0x02, uint16_t(2 | 1 << 4), 9, 10, 0, 0, 1, 10, {}};
    Field count{"COUNT", 0x24, 0, 0, 5, 5, 0, 0, 2, 10, {}};
    Field card{"CARD", 0x01, 0x04, 0, 20, 20, 0, 0, 3, 10, {{5, std::string("\0\x05", 2)}}};
    save("HOOK", object({amount, count, card}, "ZZZ.ZZ9,99", 5, 40));
    ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "HOOK"), 0);
  }
  static std::string get(const char *field, const char *attr) {
    const char *t = dse_bfop(2, field, attr, nullptr);
    return t != nullptr ? t : "<none>";
  }
};

TEST_F(DseHook, AttributesAreReadByTheirNamesAndAbbreviations) {
  attachForm();
  struct Case {
    const char *field, *attr, *value;
  };
  const Case cases[] = {
      {"AMOUNT", "origin", "kb"},       {"CARD", "o", "bcr2+kb"},       {"AMOUNT", "mand", "yes"},
      {"COUNT", "MAND", "no"},          {"AMOUNT", "scope", "common"},  {"COUNT", "s", "local"},
      {"AMOUNT", "hidden", "no"},       {"CARD", "hi", "yes"},          {"CARD", "postproc", "always"},
      {"CARD", "po", "always"},         {"AMOUNT", "posting", "when changed"},  // the rest is not looked at
      {"AMOUNT", "p", "<none>"},        {"AMOUNT", "pr", "no"},         {"AMOUNT", "dec-enter", "no"},
      {"COUNT", "d", "integer"},        {"AMOUNT", "auto-eoi", "no"},   {"AMOUNT", "name", "AMOUNT"},
      {"AMOUNT", "*", "<none>"},        {"AMOUNT", "colour", "<none>"}, {"NOSUCH", "origin", "<none>"},
      {"NOFORM.AMOUNT", "origin", "<none>"},
  };
  for (const Case &c : cases) EXPECT_EQ(get(c.field, c.attr), c.value) << c.field << " " << c.attr;
  // The current field is the one without a name.
  dse_cur->cur_no = 2;
  EXPECT_EQ(get(nullptr, "name"), "COUNT");
  // An origin code of 8 or more has no name.
  dse_refa()[4 + DSE_FA_ORIGIN] = 9;
  EXPECT_EQ(get("AMOUNT", "origin"), "<none>");
}

TEST_F(DseHook, AttributesAreSetAndResetFromTheDescriptor) {
  attachForm();
  struct Case {
    const char *field, *attr, *value;
    const char *after;
  };
  const Case cases[] = {
      {"AMOUNT", "origin", "bcr2", "bcr2"},     // needs the whole word
      {"AMOUNT", "origin", "bcr", "bcr2"},      // matches nothing: unchanged
      {"AMOUNT", "origin", "bcr2+", "bcr2+kb"}, {"AMOUNT", "origin", "BCR3+KB", "bcr3+kb"},
      {"AMOUNT", "origin", "n", "nokb"},        {"AMOUNT", "mand", "n", "no"},
      {"COUNT", "scope", "external", "external"}, {"COUNT", "scope", "i", "invalid"},
      {"AMOUNT", "hidden", "yes", "yes"},       {"AMOUNT", "prot", "y", "yes"},
      {"AMOUNT", "dec-enter", "yes", "yes"},    // "no" to "yes"
      {"AMOUNT", "dec-enter", "float", "yes"},  // other kinds are never set
      {"COUNT", "dec-enter", "yes", "integer"}, // an "integer" field stays so
      {"AMOUNT", "name", "OTHER", "AMOUNT"},    // never changed
  };
  for (const Case &c : cases) {
    EXPECT_EQ(dse_bfop(1, c.field, c.attr, c.value), nullptr);
    EXPECT_EQ(get(c.field, c.attr), c.after) << c.field << " " << c.attr << " " << c.value;
  }
  // Reset: each attribute back to what the descriptor says.
  for (const char *attr : {"origin", "mand", "hidden", "prot", "dec-enter"}) dse_bfop(3, "AMOUNT", attr, nullptr);
  dse_bfop(3, "COUNT", "scope", nullptr);
  EXPECT_EQ(get("AMOUNT", "origin"), "kb");
  EXPECT_EQ(get("AMOUNT", "mand"), "yes");
  EXPECT_EQ(get("AMOUNT", "hidden"), "no");
  EXPECT_EQ(get("AMOUNT", "prot"), "no");
  EXPECT_EQ(get("AMOUNT", "dec-enter"), "no");
  EXPECT_EQ(get("COUNT", "scope"), "local");
}

TEST_F(DseHook, SettingTheOriginMovesTheFieldInAndOutOfInput) {
  attachForm();
  dse_cur->form_no = 1;  // a form of its own: fields of every row are entries
  ASSERT_EQ(dse_xopen(nullptr, attached()), 0);
  auto input = [] {
    for (int i = 0; i <= dse_cur->index.last; ++i)
      if (dse_cur->index.e[i].field == 1) return (dse_cur->index.e[i].flags & DSE_IEF_INPUT) != 0;
    return false;
  };
  EXPECT_TRUE(input());
  dse_bfop(1, "AMOUNT", "origin", "nokb");
  EXPECT_FALSE(input());
  dse_bfop(1, "AMOUNT", "origin", "func");
  EXPECT_TRUE(input());
}

TEST_F(DseHook, AnotherFieldsCodeOfTheKindRunning) {
  namespace fs = std::filesystem;
  const fs::path from = fs::path(DSE_CODE_DIR) / "CHOOK.DS";
  std::error_code ec;
  fs::copy_file(from, fs::path(dir_) / from.filename(), fs::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
  ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "CHOOK"), 0);
  // B has post-field code, C none; nothing runs: no kind asked.
  const uint8_t *start = nullptr;
  int32_t length = -1;
  EXPECT_EQ(dse_bgos("b", &start, &length), 0);
  EXPECT_EQ(start, nullptr);
  dse_setcodeopt(1);
  EXPECT_EQ(dse_bgos("b", &start, &length), 0);
  EXPECT_NE(start, nullptr);
  EXPECT_GT(length, 0);
  EXPECT_EQ(dse_bgos("c", &start, &length), 0);
  EXPECT_EQ(start, nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(dse_bgos("none", &start, &length), 0);
  EXPECT_EQ(start, nullptr);
  dse_setcodeopt(0);
  // A's post-field code reads attributes of B and C and runs B's
  // post-field code; B is never left (the read past the keys ends input).
  vth_keybuf("x", 8, 3);
  EXPECT_EQ(receive(0), 41);
  char text[32] = {};
  ASSERT_GT(tlv_ritem(ssm_dial(), TLV_BYTES, "pp", sizeof text - 1, text), 0);
  EXPECT_STREQ(text, "when changed");
  ASSERT_GT(tlv_ritem(ssm_dial(), TLV_BYTES, "chid", sizeof text - 1, text), 0);
  EXPECT_STREQ(text, "no");
  ASSERT_GT(tlv_ritem(ssm_dial(), TLV_BYTES, "bgos", sizeof text - 1, text), 0);
  EXPECT_STREQ(text, "1");
}

TEST_F(DseHook, ValuesStoredFromCodeReachSectionsInHandOrNot) {
  payment();  // PAYM: AMOUNT, NAME, NOTE
  SSM_SD *paym = attached();
  ASSERT_NE(paym, nullptr);
  // Sections are found by the name their dialogue step gives them.
  if (paym->infb == nullptr) paym->infb = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
  tlv_witem(paym->infb, TLV_TEXT, "se", 5, "PAYM");
  // The section in hand: a field, a '#' name as a text item, other names 3.
  EXPECT_EQ(dse_bdfi(nullptr, nullptr, "NAME", "Jones"), 0);
  EXPECT_EQ(value("NAME"), "Jones");
  EXPECT_EQ(dse_bdfi(nullptr, nullptr, "#note", "kept"), 0);
  EXPECT_NE(tlv_sitem(dse_cur->values, TLV_TEXT, "#note"), nullptr);
  EXPECT_EQ(dse_bdfi(nullptr, nullptr, "nosuch", "x"), 3);
  EXPECT_EQ(dse_bdfi(nullptr, nullptr, nullptr, "x"), 3);
  EXPECT_EQ(dse_bdfi("NOFORM", nullptr, "NAME", "x"), 95);
  // From a source buffer: the fields it holds.
  TLV_ADM *src = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
  tlv_witem(src, TLV_TEXT, "NOTE", 5, "memo");
  tlv_witem(src, TLV_TEXT, "OTHER", 2, "z");
  EXPECT_EQ(dse_bdfi(nullptr, src, nullptr, ""), 0);
  EXPECT_EQ(value("NOTE"), "memo");
  EXPECT_EQ(tlv_sitem(dse_cur->values, TLV_TEXT, "OTHER"), nullptr);
  tlv_close(src);
  // Another section attached: PAYM is out of hand, its stored copy changes
  // and its next receive shows the value.
  Field other{"X", 0x21, 0, 0, 5, 5, 0, 0, 1, 10, {}};
  save("OTHR", object({other}, "9", 5, 40));
  ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "OTHR"), 0);
  ASSERT_NE(attached(), paym);
  EXPECT_EQ(dse_bdfi("PAYM", nullptr, "NAME", "Brown"), 0);
  EXPECT_EQ(value("NAME"), "<none>") << "the values in hand are OTHR's";
  ASSERT_EQ(select(0x800, paym->seq_no), 0);
  ASSERT_EQ(attached(), paym);
  EXPECT_EQ(value("NAME"), "Brown");
  EXPECT_EQ(value("NOTE"), "memo");
}

TEST_F(DseHook, AKeyFromCodeIsPublishedInCurr) {
  // A's post-field code gives the dialogue step key 12/188: "!keytype" and
  // "!keyval" of "curr" carry it.
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::copy_file(fs::path(DSE_CODE_DIR) / "CGOST.DS", fs::path(dir_) / "CGOST.DS", fs::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
  ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "CGOST"), 0);
  vth_keybuf("x", 8, 3);
  receive(0);
  EXPECT_EQ(currText("!keytype"), "+12");
  EXPECT_EQ(currText("!keyval"), "+188");
}

TEST_F(DseHook, SystemFieldsOfFieldCodeAreTheKeyOfTheFieldRead) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::copy_file(fs::path(DSE_CODE_DIR) / "CSYS.DS", fs::path(dir_) / "CSYS.DS", fs::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
  ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "CSYS"), 0);
  vth_keybuf("x", 8, 3);  // A left with 8/3: its post-field code reads sys(1), sys(2)
  receive(0);
  char text[16] = {};
  ASSERT_GT(tlv_ritem(ssm_dial(), TLV_BYTES, "kt", sizeof text - 1, text), 0);
  EXPECT_STREQ(text, "+8");
  ASSERT_GT(tlv_ritem(ssm_dial(), TLV_BYTES, "kv", sizeof text - 1, text), 0);
  EXPECT_STREQ(text, "+3");
  EXPECT_EQ(dse_bosys(3), 0);
}

// The attribute statements of field code: each mode on the field's display
// attribute and protection, a field that is not there answers 12.
TEST_F(DseHook, AttributeStatementsChangeTheFieldsDisplayAttribute) {
  attachForm();
  SSM_SD *sd = attached();
  ASSERT_NE(sd, nullptr);
  auto attr = [&](uint8_t *prot = nullptr) {
    uint32_t fd = 0;
    uint8_t *fa = nullptr;
    EXPECT_EQ(dse_dfp_g(sd, 1, &fd, nullptr, &fa), 0);
    if (fa == nullptr) return 0u;
    if (prot != nullptr) *prot = fa[DSE_FA_PROT];
    return uint32_t(fa[DSE_FA_ATTR] | fa[DSE_FA_ATTR + 1] << 8 | fa[DSE_FA_ATTR + 2] << 16 |
                    uint32_t(fa[DSE_FA_ATTR + 3]) << 24);
  };
  const uint32_t start = attr();
  const struct {
    int mode;
    uint32_t value;
    uint32_t want;  // from 0x00FF00F0 before each row
  } rows[] = {
      {1, 0x00010203, 0x00010203},                           // set
      {2, 0x000000F0, 0x00FF0000},                           // clear
      {3, 0x00F0F0F0, 0x000FF000},                           // toggle
      {5, 0x00000400, (0x00FF00F0 & ~0x070500u) | 0x0400},   // keep all but 0x070500
      {6, 0x00080000, (0x00FF00F0 & ~0x380200u) | 0x80000},  // keep all but 0x380200
      {7, 0x00000001, 0x00FF00F0},                           // no such mode: unchanged
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.mode);
    ASSERT_EQ(dse_battr(sd, 1, 1, 0x80, 0x00FF00F0), 0);
    EXPECT_EQ(dse_battr(sd, 1, r.mode, 0x80, r.value), 0);
    EXPECT_EQ(attr(), r.want);
  }
  // Mode 4 goes back to the field's own attribute; the protection follows
  // flag 0x20 when set and cleared.
  EXPECT_EQ(dse_battr(sd, 1, 4, 0, 0), 0);
  EXPECT_EQ(attr(), start);
  uint8_t prot = 9;
  EXPECT_EQ(dse_battr(sd, 1, 1, 0x80 | 0x20, 0x1), 0);
  attr(&prot);
  EXPECT_EQ(prot, 1);
  EXPECT_EQ(dse_battr(sd, 1, 2, 0x80 | 0x20, 0x1), 0);
  attr(&prot);
  EXPECT_EQ(prot, 0);
  EXPECT_EQ(dse_battr(sd, 9, 1, 0x80, 0x1), 12);
  EXPECT_EQ(dse_battr(nullptr, 1, 1, 0x80, 0x1), 12);
}

}  // namespace dse_bhook_test

namespace dse_bfld_test {

using namespace dsetest;

class DseFieldRead : public DseInput {};

// The field reader and the buffer finder, called as the interpreter and the
// common library call them.
TEST_F(DseFieldRead, FieldValuesAndBuffersOfSectionsInHandOrNot) {
  payment();  // PAYM: AMOUNT numeric, NAME text, NOTE
  SSM_SD *paym = attached();
  ASSERT_NE(paym, nullptr);
  if (paym->infb == nullptr) paym->infb = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
  tlv_witem(paym->infb, TLV_TEXT, "se", 5, "PAYM");
  ASSERT_EQ(dse_bdfi(nullptr, nullptr, "NAME", "Jones"), 0);
  ASSERT_EQ(dse_bdfi(nullptr, nullptr, "AMOUNT", "12.5"), 0);
  uint16_t cls = 0;
  const char *v = dse_bfdat(nullptr, "NAME", &cls);
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(v, "Jones");
  EXPECT_EQ(cls, TLV_TEXT);
  v = dse_bfdat("PAYM", "AMOUNT", &cls);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(cls, TLV_NUMBER);
  EXPECT_EQ(dse_bfdat(nullptr, "NOSUCH", &cls), nullptr);
  EXPECT_EQ(dse_bfdat("NOFORM", "NAME", &cls), nullptr);
  EXPECT_EQ(dse_bfdat(nullptr, nullptr, &cls), nullptr);
  EXPECT_EQ(dse_bfbid(nullptr, 0), dse_cur->values);
  // Through the common library's data references: "PAYM.NAME" names no
  // buffer and reaches the section's field.
  uint16_t type = 0;
  const char *ref = com_gdata(1, "PAYM.NAME", nullptr, nullptr, nullptr, &type);
  ASSERT_NE(ref, nullptr);
  EXPECT_STREQ(ref, "Jones");

  // Out of hand: the stored copy answers.
  Field other{"X", 0x21, 0, 0, 5, 5, 0, 0, 1, 10, {}};
  save("OTHR", object({other}, "9", 5, 40));
  ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "OTHR"), 0);
  v = dse_bfdat("PAYM", "NAME", &cls);
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(v, "Jones");
  TLV_ADM *stored = dse_bfbid("PAYM", hoi_cddr()->cur->dialNo);
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(stored, dse_cur->values);
  EXPECT_NE(tlv_sitem(stored, TLV_BYTES, "NAME"), nullptr);
  EXPECT_EQ(dse_bfbid("PAYM", 0), nullptr) << "number 0 looks in the other dialogues only";
  EXPECT_EQ(dse_bfbid("NOFORM", hoi_cddr()->cur->dialNo), nullptr);
}

}  // namespace dse_bfld_test
