// Field names: the check, the cross-reference entries, the names written
// into the object with the value references following them, the list and
// the dialogue.
#include "dsc_text.h"
#include "rez_fixture.h"

namespace {

// Five fields a, bb, c, d, e; a's default value names "total", c's
// duplicate value is field 2.
std::string namesSectionText() {
  std::string t =
      "dsc-text 1\nname \"NAMES\"\nversion 18\nprotected 0\nwritten 1\npl 0\nae 0\ndp 0\nea 0\nml 5\nmc 20\n"
      "mode 0\nddsri 0\nddsul 0\nddsto 0\nddsbl 0\ndddri 0\ndddul 0\ndddto 0\ndddbl 0\ndate 0\nupdate 0\n"
      "form\n|A: XXX\n|B: XXX\n|C: XXX\n|D: XXX\n|E: XXX\nend\n"
      "fields\n|...[==\n|...[==\n|...[==\n|...[==\n|...[==\nend\ndecorations\nend\n";
  const char *names[] = {"a", "bb", "c", "d", "e"};
  for (int k = 0; k < 5; ++k) {
    t += "field " + std::to_string(k + 1) + " at " + std::to_string(k) + ",3\n  name \"" + names[k] + "\"\n";
    t += "  must_enter 0\n  min_in_len 0\n  scope 0\n  post_basic_exec 0\n  hidden 0\n  auto_eoi 0\n"
         "  decimal_enter 1\n  lr_adjust 0\n  auto_sdb 0\n  protection 0\n";
    if (k == 0) t += "  def_value % \"total\"\n";
    if (k == 2) t += "  dup_value # 2\n";
    t += "end\n";
  }
  return t;
}

class RezNames : public RezEditTest {
 protected:
  void SetUp() override {
    RezEditTest::SetUp();
    dsc::Object obj;
    const dsc::Error e = dsc::dsc_text_make(namesSectionText(), obj);
    ASSERT_FALSE(e) << e.what << " line " << e.place;
    obj.resize(dsc::rd16(obj.data(), dsc::H_LENGTH) + 72);
    section(5, 20, &obj);
    // Message texts are their keys.
    for (const char *k : {"ERR11NOFIELD", "ERR12ALPH", "ERR13LETDIG", "ERR14DOUBLE", "ERR15KEYWORD", "ERR18FID2LONG"})
      d_.buffers["dial"][k] = k;
  }
  // The check of name as field n's new name; the message it showed ("" none).
  std::string check(const std::string &name, int n = 2) {
    rez::State &s = rez::st();
    s.curFieldName = name;
    const size_t before = messages().size();
    no();  // answers a message
    const int rc = rez::dsn_n3_validate_id(n);
    const std::vector<std::string> m = messages();
    if (m.size() == before) d_.keys.pop_back();
    EXPECT_EQ(rc, m.size() == before ? 0 : 1) << name;
    return m.size() == before ? "" : m.back();
  }
  std::string objName(int k) const {
    const uint8_t *o = rez::st().sss.data();
    return reinterpret_cast<const char *>(o) + dsc::rd16(o, dsc::kHeadLen + dsc::kEntryLen * uint32_t(k - 1));
  }
  dsc::ValueProgram value(int field, int item) const {
    dsc::ValueProgram vp;
    const uint8_t *o = rez::st().sss.data();
    const uint32_t at = dsc::dsr_20_find_dd_opts(o, field, item);
    EXPECT_NE(at, 0u);
    if (at != 0) {
      EXPECT_TRUE(dsc::dsc_read_value(o, at, vp));
    }
    return vp;
  }
  size_t entries() const { return rez::st().xrf.entries.size(); }
};

TEST_F(RezNames, TheNameCheck) {
  const struct {
    const char *name, *key;
  } cases[] = {
      {"amount", ""},           {"amount[12]", ""},          {"amount[]", ""},           {"a_b", ""},
      {"Goto", ""},             {"Len", ""},                 {"Veqdir", ""},            {"\xC4rger", ""},
      {"amount[1a]", "ERR13LETDIG"}, {"amount[12]x", "ERR13LETDIG"}, {"a-b", "ERR13LETDIG"},
      {"1amount", "ERR12ALPH"}, {"_a", "ERR12ALPH"},         {"goto", "ERR15KEYWORD"},  {"len", "ERR15KEYWORD"},
      {"veqdir", "ERR15KEYWORD"}, {"e", "ERR14DOUBLE"},
  };
  for (const auto &c : cases) {
    const size_t was = entries();
    EXPECT_EQ(check(c.name), c.key) << c.name;
    if (*c.key != '\0') {
      EXPECT_EQ(entries(), was) << "a refused name changes nothing: " << c.name;
    }
    check("bb");  // back to the field's own name
  }
  EXPECT_EQ(check(std::string(31, 'n')), "ERR18FID2LONG");
  EXPECT_EQ(check(std::string(30, 'n')), "");
}

TEST_F(RezNames, TheSameNameAgainChangesNothing) {
  const dsc::Xrf before = rez::st().xrf;
  EXPECT_EQ(check("bb"), "");
  ASSERT_EQ(rez::st().xrf.entries.size(), before.entries.size());
  for (size_t i = 0; i < before.entries.size(); ++i) {
    EXPECT_EQ(rez::st().xrf.entries[i].name, before.entries[i].name);
    EXPECT_EQ(rez::st().xrf.entries[i].newNo, before.entries[i].newNo);
  }
}

TEST_F(RezNames, ANameADefaultValueRefersToIsReusedAndItsReferenceBecomesTheField) {
  ASSERT_EQ(entries(), 6u) << "the five fields and the name \"total\"";
  EXPECT_EQ(check("total"), "");
  EXPECT_EQ(entries(), 6u) << "the entry of total takes the field; the old name stays as an entry";
  EXPECT_EQ(rez::st().xrf.entries[5].name, "total");
  EXPECT_EQ(rez::st().xrf.entries[5].newNo, 2);
  rez::dsn_03_make_obj();
  EXPECT_EQ(objName(2), "total");
  const dsc::ValueProgram def = value(1, 6);
  EXPECT_EQ(def.token, dsc::T_FIELD);
  EXPECT_EQ(def.field, 2);
  // c's '#' reference to field 2 keeps the name it meant.
  EXPECT_EQ(value(3, 3).token, dsc::T_NAME);
  EXPECT_EQ(value(3, 3).text, "bb");
  EXPECT_FALSE(dsc::dsc_check(std::span<const uint8_t>(rez::st().sss.data(), dsc::rd16(rez::st().sss.data(), dsc::H_LENGTH))));
}

TEST_F(RezNames, AfterARenameReferencesToTheFieldKeepItsOldName) {
  EXPECT_EQ(check("amount"), "");
  rez::dsn_03_make_obj();
  EXPECT_EQ(objName(2), "amount");
  // c's '#' reference to field 2 becomes '%' with the old name.
  const dsc::ValueProgram dup = value(3, 3);
  EXPECT_EQ(dup.token, dsc::T_NAME);
  EXPECT_EQ(dup.text, "bb");
  EXPECT_EQ(rez::st().xrf.entries.size(), 7u) << "fields, \"total\" and \"bb\" again from the references";
  EXPECT_FALSE(dsc::dsc_check(std::span<const uint8_t>(rez::st().sss.data(), dsc::rd16(rez::st().sss.data(), dsc::H_LENGTH))));
}

TEST_F(RezNames, TheFieldNameList) {
  ASSERT_EQ(rez::dsn_d1_send_fids("mybuf"), 0);
  EXPECT_EQ(d_.buffers["mybuf"]["sectfids"], "<li>a<li>bb<li>c<li>d<li>e");
}

TEST_F(RezNames, TheDialogueRenamesTheCurrentFieldAndWritesTheObject) {
  rez::State &s = rez::st();
  s.curField = 0;
  d_.sectionInput["fid"] = "amount";
  d_.buffers["dial"]["ALPHANUM"] = "Alphanumeric";
  key(8, 5);
  EXPECT_EQ(rez::dsn_00_main(), 2);
  EXPECT_EQ(objName(1), "amount") << "the first field when none is current";
  EXPECT_EQ(d_.buffers["veqabout"]["object_modified"], "yes");
  EXPECT_EQ(d_.buffers["curr"]["!b1dclk"], "1");
  EXPECT_EQ(d_.buffers["section"]["ftyp"], "Alphanumeric") << "the kind of the X picture from the creator's texts";
  EXPECT_EQ(d_.count(0x4007), 1) << "DSCNAM attached";
  EXPECT_EQ(d_.count(0x4008), 1) << "and deleted";
}

TEST_F(RezNames, TheDialogueShowsARefusedNameAgainAndMovesOnByItsKeys) {
  rez::State &s = rez::st();
  s.curField = 1;
  d_.sectionInput["fid"] = "goto";
  key(30, 32);  // refused: the same field again
  no();         // the message
  key(3, 24);   // left without taking anything more
  EXPECT_EQ(rez::dsn_00_main(), 2);
  EXPECT_EQ(countMessage("ERR15KEYWORD"), 1);
  EXPECT_EQ(objName(1), "a");
  EXPECT_EQ(s.curField, 1);
}

TEST_F(RezNames, WithoutFieldsTheDialogueDoesNotOpen) {
  section(5, 20);
  no();
  EXPECT_EQ(rez::dsn_00_main(), 2);
  EXPECT_EQ(countMessage("ERR11NOFIELD"), 1);
  EXPECT_EQ(d_.count(0x4007), 0);
}

}  // namespace
