// The receive loop on the system forms: the name fields' exit numbers run
// their handlers, a message keeps the form in input, the keys that end
// input.
#include "eui_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "veq/bind_fih.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_run.h"
#include "veq/rle.h"
#include "veq/skh.h"
#include "veq/skh_set.h"
#include "../../../cmake/toolpaths/veq_shortdir.h"

namespace {

namespace fs = std::filesystem;
using euitest::g_answers;
using euitest::g_asked;

class EuiForm : public EuiTest {
 protected:
  void SetUp() override {
    EuiTest::SetUp();
    if (HasFatalFailure()) return;
    char tmpl[] = "/tmp/eui_form_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    short_ = std::make_unique<VeqShortDir>(dir_.c_str());
    fih_Open(&fihStatus_);
    openDialogue();
    std::free(dd()->dirPath);
    dd()->dirPath = strdup(dir_.c_str());
    slh_switch(SLH_OFF, 0);
  }
  void TearDown() override {
    EuiTest::TearDown();
    fih_Close();
    short_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void form(const char *name, const char *dir = EUI_FORMS_DIR) {
    const fs::path from = fs::path(dir) / (std::string(name) + ".DS");
    std::error_code ec;
    fs::copy_file(from, fs::path(dir_) / from.filename(), fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << from << ": " << ec.message();
    ASSERT_EQ(attach(1, SSM_DATA, 8, 17, 1, 0x8000, 40, 0, name), 0);
  }
  std::string dir_;
  std::unique_ptr<VeqShortDir> short_;
  int32_t *fihStatus_ = nullptr;
};

TEST_F(EuiForm, ANameWithASlashIsRefusedAndInputGoesOn) {
  form("FILDOC");
  EUI_FREQ rq{};
  rq.cmd_group = 4;
  rq.cmd = 1;
  vth_keybuf("B1", 8, 3);   // docbase
  vth_keybuf("C/1", 8, 3);  // cabinet: exit 5
  keys({{8, 7}, {3, 24}});   // the error is acknowledged; then the form is left
  EXPECT_EQ(eui_receiv(main_, 1, &rq), 3);
  EXPECT_EQ(std::string(mlh_lastWritten()), t("eu83"));
  EXPECT_TRUE(g_asked.empty());
  EXPECT_EQ(waiting(), 0);
}

TEST_F(EuiForm, AFolderThatIsThereCannotBeCreated) {
  form("FILFLD");
  EUI_FREQ rq{};
  rq.cmd_group = 7;
  rq.cmd = 0x401;
  g_answers = {{{6, 0x110}, 0}, {{6, 0x210}, 0}, {{6, 0x410}, 0}};
  vth_keybuf("B1", 8, 3);
  vth_keybuf("C1", 8, 3);  // cabinet: exit 5, found
  vth_keybuf("D1", 8, 3);  // drawer: exit 6, found
  vth_keybuf("F1", 8, 3);  // folder: exit 4, found
  keys({{8, 7}, {3, 24}});
  EXPECT_EQ(eui_receiv(main_, 1, &rq), 3);
  EXPECT_EQ(std::string(mlh_lastWritten()), t("eu8"));
  EXPECT_STREQ(eui_srhrec()->fname, "F1");
  EXPECT_STREQ(eui_srhrec()->cname, "C1");
}

TEST_F(EuiForm, ExitsWithoutAHandlerKeepTheFormInInput) {
  form("XEXIT", EUI_TEST_FORMS_DIR);
  for (const char *v : {"a", "b", "c", "d"}) vth_keybuf(v, 8, 3);  // exits 1, 2, 12, 13
  vth_keybuf("e", 8, 5);
  EXPECT_EQ(eui_receiv(main_, 1, nullptr), 0);
  EXPECT_EQ(waiting(), 0);
}

TEST_F(EuiForm, KeysThatEndInput) {
  struct Case {
    std::pair<int, int> key;
    int rc;
  };
  form("FILDOC");
  for (const Case &c : {Case{{3, 24}, 3}, Case{{8, 9}, 3}}) {
    SCOPED_TRACE(testing::Message() << c.key.first << "/" << c.key.second);
    vth_keybuf(nullptr, c.key.first, c.key.second);
    EXPECT_EQ(eui_receiv(main_, 1, nullptr), c.rc);
    EXPECT_EQ(waiting(), 0);
  }
  // The exit key asks the exit question: not confirmed, input goes on.
  keys({{8, 15}, {8, 9}, {8, 5}});
  EXPECT_EQ(eui_receiv(main_, 1, nullptr), 0);
  EXPECT_EQ(waiting(), 0);
}

}  // namespace

namespace {

class EuiFilingDialogue : public EuiForm {
 protected:
  void SetUp() override {
    EuiForm::SetUp();
    if (HasFatalFailure()) return;
    std::free(hoi_cddr()->objBase);
    hoi_cddr()->objBase = strdup(dir_.c_str());
    for (const char *f : {"FILDRW", "FILACC"}) {
      const fs::path from = fs::path(EUI_FORMS_DIR) / (std::string(f) + ".DS");
      fs::copy_file(from, fs::path(dir_) / from.filename(), fs::copy_options::overwrite_existing);
    }
    // Every request succeeds; the drawer's content is not empty.
    euitest::g_missing = 0;
    euitest::g_items[{6, 0x202}] = {{"KOZ_B06", "F1\nF2\n"}};
    for (const char *k : {"eu38", "eu43", "eu72", "eu89"}) {
      const std::string v = t(k);
      tlv_witem(cust_, TLV_TEXT, k, static_cast<int32_t>(v.size() + 1), v.c_str());
    }
  }
};

TEST_F(EuiFilingDialogue, ADrawerThatIsNotEmptyIsNotDeleted) {
  keys({{8, 5}, {8, 5}});  // the form, the message
  EXPECT_EQ(eui_filingc(dd(), 24), 0);
  EXPECT_EQ(std::string(mlh_lastWritten()), t("eu38"));
  for (const auto &a : g_asked) EXPECT_NE(a, std::make_pair(7, 0x202)) << "no delete was sent";
  waiting();
}

TEST_F(EuiFilingDialogue, AnEmptyDrawerIsDeletedAfterTheQuestion) {
  euitest::g_missing = 2;
  euitest::g_items.clear();
  g_answers = {{{0, 0}, 0}, {{2, 0}, 0}, {{6, 0x202}, 0}, {{6, 0x210}, 0}, {{6, 0x220}, 0}, {{7, 0x202}, 0}};
  keys({{8, 5}, {8, 5}});  // the form, the question
  EXPECT_EQ(eui_filingc(dd(), 24), 0);
  EXPECT_EQ(std::string(mlh_lastWritten()), t("eu89"));
  ASSERT_FALSE(g_asked.empty());
  EXPECT_EQ(g_asked.back(), std::make_pair(7, 0x202));
  waiting();
  // Refused by the question: nothing deleted.
  g_asked.clear();
  keys({{8, 5}, {8, 9}});
  EXPECT_EQ(eui_filingc(dd(), 24), 0);
  for (const auto &a : g_asked) EXPECT_NE(a, std::make_pair(7, 0x202));
  waiting();
}

}  // namespace

namespace {

class EuiTextVariable : public EuiForm {
 protected:
  void SetUp() override {
    EuiForm::SetUp();
    if (HasFatalFailure()) return;
    std::free(hoi_cddr()->objBase);
    hoi_cddr()->objBase = strdup(dir_.c_str());
    const fs::path from = fs::path(EUI_FORMS_DIR) / "TVDEF.DS";
    fs::copy_file(from, fs::path(dir_) / from.filename(), fs::copy_options::overwrite_existing);
    saved_ = hoi_cddr()->form;
    form_ = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
    hoi_cddr()->form = form_;
  }
  void TearDown() override {
    hoi_cddr()->form = saved_;
    tlv_close(form_);
    EuiForm::TearDown();
  }
  std::string picture(const char *name) {
    TLV_ADM *var = tlv_lor(form_, TLV_NAMEDCONS, name, nullptr);
    if (var == nullptr) return "<none>";
    char v[64] = {};
    tlv_ritem(var, 0xCC00, "pic", sizeof v - 1, v);
    tlv_close(var);
    return v;
  }
  TLV_ADM *form_ = nullptr, *saved_ = nullptr;
};

TEST_F(EuiTextVariable, ADefinitionWithAPictureStoresItUnderTheName) {
  vth_keybuf("AMOUNT", 8, 3);  // the name: exit 7 looks for its picture
  vth_keybuf("ZZ9,99", 8, 5);
  char name[33] = {};
  EXPECT_EQ(eui_tvdef(dd(), main_, 0, name, 0), 0);
  EXPECT_STREQ(name, "AMOUNT");
  EXPECT_EQ(picture("AMOUNT"), "ZZ9,99");
  // Left with the cancel key: nothing is defined.
  vth_keybuf("OTHER", 3, 24);
  char other[33] = {};
  EXPECT_EQ(eui_tvdef(dd(), main_, 0, other, 1), 0);
  EXPECT_STREQ(other, "");
  EXPECT_EQ(picture("OTHER"), "<none>");
}

TEST_F(EuiTextVariable, ADefinitionTheTextSectionTakesShowsNoMessage) {
  const std::string v = t("eu61");
  tlv_witem(cust_, TLV_TEXT, "eu61", static_cast<int32_t>(v.size() + 1), v.c_str());
  ASSERT_EQ(attach(1, SSM_TEXT, 3, 17, 1, 0, 60), 0);
  hoi_pbput16(dd()->pb, HOI_SEC_SEQ_NO, attached()->seq_no);
  vth_keybuf("AMT", 8, 3);
  vth_keybuf("ZZ9", 8, 5);
  const int written = mlh_writeCount();
  EXPECT_EQ(eui_tvc(dd(), '\''), 0);
  EXPECT_EQ(mlh_writeCount(), written) << mlh_lastWritten();
  EXPECT_EQ(picture("AMT"), "ZZ9");
  EXPECT_EQ(hoi_pbu32(dd()->pb, HOI_RC), 0u);
}

}  // namespace

namespace {

class EuiRuler : public EuiForm {
 protected:
  void SetUp() override {
    EuiForm::SetUp();
    if (HasFatalFailure()) return;
    std::free(hoi_cddr()->objBase);
    hoi_cddr()->objBase = strdup(dir_.c_str());
    const fs::path from = fs::path(EUI_FORMS_DIR) / "RULATT.DS";
    fs::copy_file(from, fs::path(dir_) / from.filename(), fs::copy_options::overwrite_existing);
    for (const char *k : {"eu67", "eu69"}) {
      const std::string v = t(k);
      tlv_witem(cust_, TLV_TEXT, k, static_cast<int32_t>(v.size() + 1), v.c_str());
    }
    dd()->mode = HOI_DD_MODEL;  // the ruler toggle works in model dialogues
    ASSERT_EQ(attach(1, SSM_PLAIN, 2, 17, 1, 0, 78), 0);
    ASSERT_EQ(attach(1, SSM_RULER, 1, 17, 1, 0, 0), 0);
    ruler_ = attached();
    ASSERT_NE(ruler_, nullptr);
    ASSERT_EQ(ruler_->type, SSM_RULER);
    ASSERT_EQ(page()->cur_ruler, ruler_);
  }
  std::string line() { return static_cast<Rle_Sect *>(ruler_->editor_data)->saved_line; }
  std::string info(const char *name) {
    char v[64] = {};
    TLV_ADM *infb = ssm_infb(ruler_, 0);
    if (infb != nullptr) tlv_ritem(infb, 0xCC00, name, sizeof v - 1, v);
    return v;
  }
  SSM_SD *ruler_ = nullptr;
};

TEST_F(EuiRuler, EditingInPlaceKeepsTheRulerIndicatorAsItWas) {
  for (int verbose : {SLH_OFF, SLH_ON}) {
    SCOPED_TRACE(verbose);
    slh_switch(verbose, 10);
    const int before = slh_switch(SLH_QUERY, 10);
    keys({{8, 5}});  // checked and taken over
    EXPECT_EQ(eui_rulerc(dd(), '/'), 0);
    EXPECT_EQ(slh_switch(SLH_QUERY, 10), before);
    EXPECT_EQ(waiting(), 0);
  }
}

TEST_F(EuiRuler, TheAttributeKeyOpensTheAttributesAndTheEditGoesOn) {
  const int opened = eui_rulatt();
  keys({{8, 99}, {8, 5}, {8, 5}});  // the attribute key, RULATT ended, the edit ended
  EXPECT_EQ(eui_rulerc(dd(), '/'), 0);
  EXPECT_EQ(eui_rulatt(), opened + 1);
  EXPECT_EQ(waiting(), 0);
}

TEST_F(EuiRuler, ViewingTheAttributesNeverChangesTheRuler) {
  TLV_ADM *infb = ssm_infb(ruler_, 1);
  ASSERT_NE(infb, nullptr);
  tlv_witem(infb, 0xCC00, "pt", 3, "xx");
  const std::string before = line();
  vth_keybuf("pr", 8, 5);  // typed into the view and ended normally
  EXPECT_EQ(eui_rulerc(dd(), '9'), 0);
  EXPECT_EQ(info("pt"), "xx");
  EXPECT_EQ(line(), before);
  waiting();
}

// A page of two named rulers, "one" governing sections a and b, "two"
// governing c, in a model dialogue so that a chosen ruler is applied.
class EuiRulerChoice : public EuiRuler {
 protected:
  void SetUp() override {
    EuiRuler::SetUp();
    if (HasFatalFailure()) return;
    for (const char *k : {"eu66", "eu68", "eu87"}) {
      const std::string v = t(k);
      tlv_witem(cust_, TLV_TEXT, k, static_cast<int32_t>(v.size() + 1), v.c_str());
    }
    dd()->dmi = &st_;
    st_.mode = 'C';
    one_ = ruler_;
    name(one_, "one");
    for (const char *s : {"a", "b"}) section(s);
    ASSERT_EQ(attach(1, SSM_RULER, 1, 17, 1, 0, 0), 0);
    two_ = attached();
    name(two_, "two");
    section("c");
    for (auto &[sd, n] : names_) sd->rul_no = n == "c" ? two_->seq_no : one_->seq_no;
    current("b");
  }
  void TearDown() override {
    dd()->dmi = nullptr;
    EuiRuler::TearDown();
  }
  static void name(SSM_SD *r, const char *n) {
    tlv_witem(ssm_infb(r, 1), TLV_TEXT, "rs", static_cast<int32_t>(std::strlen(n) + 1), n);
  }
  void section(const char *n) {
    ASSERT_EQ(attach(1, SSM_PLAIN, 1, 17, 1, 0, 78), 0);
    names_.push_back({attached(), n});
  }
  void current(const char *n) {
    for (auto &[sd, s] : names_)
      if (s == n) {
        hoi_pbput16(main_, HOI_SEC_SEQ_NO, sd->seq_no);
        ASSERT_EQ(call(0x4007, 0x800), 0);
      }
  }
  // The sections of each ruler: "one: a b | two: c".
  std::string governed() {
    std::string out;
    for (SSM_SD *r : {one_, two_}) {
      out += out.empty() ? "" : " | ";
      out += r == one_ ? "one:" : "two:";
      for (auto &[sd, n] : names_)
        if (sd->rul_no == r->seq_no) out += " " + n;
    }
    return out;
  }
  DMI_STATE st_{};
  SSM_SD *one_ = nullptr, *two_ = nullptr;
  std::vector<std::pair<SSM_SD *, std::string>> names_;
};

TEST_F(EuiRulerChoice, AChosenOrPreviousRulerGovernsTheSectionsTheCommandNames) {
  struct Case {
    int cmd;
    const char *current;
    // Typed before the key (null: nothing). The list drops a letter typed
    // twice in a row, also across lists: each begins with "z", which names
    // no ruler.
    const char *typed;
    std::pair<int, int> key;
    int exitAnswer;  // the exit question's answer (-1: not asked)
    int rc;
    const char *after;
    const char *shown;  // the question on the message line ("": none)
  } cases[] = {
      {'0', "a", "zt", {8, 5}, -1, 0, "one: | two: a b c", ""},      // from here on: a and b shared ruler one
      {'1', "a", "zt", {8, 5}, -1, 0, "one: b | two: a c", ""},      // this section only
      {'0', "b", "zo", {8, 5}, -1, 0, "one: a b | two: c", ""},      // the ruler it has already
      {'0', "a", "zt", {3, 24}, -1, 0, "one: a b | two: c", ""},     // abandoned
      {'1', "a", "zt", {8, 15}, 1, 3, "one: a b | two: c", ""},      // left by the exit key
      {'2', "c", nullptr, {8, 5}, -1, 0, "one: a b c | two:", "eu87"},  // the previous section's ruler
      {'2', "c", nullptr, {3, 24}, -1, 0, "one: a b | two: c", "eu87"},  // refused
      {'2', "b", nullptr, {8, 5}, -1, 0, "one: a b | two: c", "eu87"},   // the previous one has it already
  };
  static int answer = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.cmd)) + " on " + c.current + " key " + std::to_string(c.key.first) +
                 "/" + std::to_string(c.key.second));
    for (auto &[sd, n] : names_) sd->rul_no = n == "c" ? two_->seq_no : one_->seq_no;
    current(c.current);
    answer = c.exitAnswer;
    eui_setexit(c.exitAnswer < 0 ? nullptr : +[] { return answer; });
    mlh_write(1, "", 0);
    vth_keybuf(c.typed, c.key.first, c.key.second);
    EXPECT_EQ(eui_rulerc(dd(), c.cmd), c.rc);
    EXPECT_EQ(hoi_pbu32(dd()->pb, HOI_RC), static_cast<uint32_t>(c.rc));
    EXPECT_EQ(governed(), c.after);
    EXPECT_EQ(std::string(mlh_lastWritten()), c.shown[0] != '\0' ? t(c.shown) : "");
    EXPECT_EQ(waiting(), 0);
    eui_setexit(nullptr);
    while (mlh_count() > 0 && mlh_erase() == 0) {
    }
  }
}

// In view mode the command works on the section at the view position and
// ends on it again; a view position on no section ends the command at once.
TEST_F(EuiRulerChoice, InViewModeTheSectionAtTheViewPositionIsTheOneChanged) {
  SSM_SD *a = names_[0].first, *b = names_[1].first;
  st_.pmode = 'V';
  st_.curRow = a->row;
  st_.curCol = 0;
  current("b");
  vth_keybuf("zt", 8, 5);
  EXPECT_EQ(eui_rulerc(dd(), '1'), 0);
  EXPECT_EQ(governed(), "one: b | two: a c") << "a, at the view position, gets the ruler, not b";
  EXPECT_EQ(attached(), a) << "the command ends on the section at the view position";
  EXPECT_EQ(hoi_pbu16(dd()->pb, HOI_CUR_ROW), 1);
  EXPECT_EQ(waiting(), 0);

  for (auto &[sd, n] : names_) sd->rul_no = n == "c" ? two_->seq_no : one_->seq_no;
  current("b");
  st_.curRow = 500;  // below every section
  mlh_write(1, "", 0);
  vth_keybuf("zt", 8, 5);
  EXPECT_EQ(eui_rulerc(dd(), '1'), 0);
  EXPECT_EQ(governed(), "one: a b | two: c");
  EXPECT_EQ(attached(), b);
  EXPECT_EQ(std::string(mlh_lastWritten()), "");
  EXPECT_EQ(waiting(), 1) << "no list was shown to read the keys";
  st_.pmode = 0;
}

// '0' on a text section in view mode ends on the row below the view
// position (where the rest of a split text goes); on other sections and
// with other commands on the view position's own row.
TEST_F(EuiRulerChoice, InViewModeChoosingFromHereOnForATextEndsOneRowBelow) {
  ASSERT_EQ(attach(1, SSM_TEXT, 1, 17, 1, 0, 78), 0);
  SSM_SD *text = attached();
  section("d");
  SSM_SD *below = attached();
  ASSERT_EQ(below->row, text->row + 1);
  SSM_SD *a = names_[0].first;
  struct Case {
    int cmd;
    SSM_SD *at, *after;
  } cases[] = {
      {'0', text, below},
      {'1', text, text},
      {'0', a, a},
  };
  st_.pmode = 'V';
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.cmd)) + " on section " + std::to_string(c.at->seq_no));
    st_.curRow = c.at->row;
    st_.curCol = 0;
    current("b");
    vth_keybuf("z", 3, 24);  // the list is abandoned
    EXPECT_EQ(eui_rulerc(dd(), c.cmd), 0);
    EXPECT_EQ(attached(), c.after);
    EXPECT_EQ(waiting(), 0);
  }
  st_.pmode = 0;
}

// The step's soft keys do not stay on while a ruler command runs.
TEST_F(EuiRulerChoice, TheStepSoftKeysAreCleared) {
  DMI_REC rec{};
  DMI_REC *const was = dmi_global;
  if (was == nullptr) dmi_global = &rec;
  SKH_BAR *bar = nullptr;
  ASSERT_EQ(skh_qinsSet(1, "STEP", "", std::vector<uint8_t>{1, 2, 3, 4}, &bar), 0);
  SKH_BAR *const kept = reinterpret_cast<SKH_BAR *>(dmi_global->skq);
  dmi_global->skq = bar;
  ASSERT_EQ(skh_qisempty(bar), 0);
  EXPECT_EQ(eui_rulerc(dd(), 'x'), 0);
  EXPECT_EQ(skh_qisempty(bar), 1);
  dmi_global->skq = kept;
  skh_qdel(bar);
  dmi_global = was;
}

TEST_F(EuiRuler, AProtectedRulerIsNotEdited) {
  TLV_ADM *infb = ssm_infb(ruler_, 1);
  tlv_witem(infb, 0xCC00, "pt", 3, "pr");
  keys({{8, 5}});  // acknowledges the message
  EXPECT_EQ(eui_rulerc(dd(), '/'), 0);
  EXPECT_EQ(std::string(mlh_lastWritten()), t("eu67"));
  EXPECT_EQ(waiting(), 0);
}

}  // namespace

namespace {

class EuiDocument : public EuiForm {
 protected:
  void SetUp() override {
    EuiForm::SetUp();
    if (HasFatalFailure()) return;
    for (const char *k : {"eu59", "eu60", "eu81", "eu82"}) {
      const std::string v = t(k);
      tlv_witem(cust_, TLV_TEXT, k, static_cast<int32_t>(v.size() + 1), v.c_str());
    }
  }
  std::vector<int> types() {
    std::vector<int> out;
    if (SsmTest::form() == nullptr || page() == nullptr) return out;
    for (SSM_SD *sd = ssm_first(&page()->sects); sd != nullptr; sd = ssm_next(sd)) out.push_back(sd->type);
    return out;
  }
};

TEST_F(EuiDocument, APageBreakGoesBeforeTheFirstRowOfADataSection) {
  form("FILDOC");
  hoi_pbput16(dd()->pb, HOI_CUR_ROW, 3);
  keys({{8, 5}});  // acknowledges the message
  mlh_write(1, "", 0);
  mlh_erase();
  eui_ipbrk(dd());
  EXPECT_EQ(std::string(mlh_lastWritten()), t("eu59"));
  EXPECT_EQ(types(), (std::vector<int>{SSM_DATA}));
  waiting();
  hoi_pbput16(dd()->pb, HOI_CUR_ROW, 1);
  mlh_write(1, "none", 0);
  mlh_erase();
  EXPECT_EQ(eui_ipbrk(dd()), 0);
  EXPECT_EQ(std::string(mlh_lastWritten()), "none") << "no message";
  EXPECT_EQ(types(), (std::vector<int>{SSM_BAR, SSM_DATA}));
}

TEST_F(EuiDocument, DeletingSectionsAndPageBreaks) {
  ASSERT_EQ(attach(1, SSM_PLAIN, 2, 17, 1, 0, 40), 0);
  keys({{8, 5}});  // the page break is not the current section
  EXPECT_EQ(eui_dpbrk(dd()), 0);
  EXPECT_EQ(std::string(mlh_lastWritten()), t("eu60"));
  keys({{8, 9}});  // the question refused: kept
  eui_dsec(dd());
  EXPECT_EQ(std::string(mlh_lastWritten()), t("eu81"));
  EXPECT_EQ(types(), (std::vector<int>{SSM_PLAIN}));
  ASSERT_EQ(attach(1, SSM_BAR, 1), 0);
  keys({{8, 5}});  // a bar is no section to delete with this command
  eui_dsec(dd());
  EXPECT_EQ(std::string(mlh_lastWritten()), t("eu82"));
  EXPECT_EQ(eui_dpbrk(dd()), 0);
  EXPECT_EQ(types(), (std::vector<int>{SSM_PLAIN}));
  keys({{8, 5}});  // confirmed: deleted
  EXPECT_EQ(eui_dsec(dd()), 0);
  EXPECT_EQ(types(), (std::vector<int>{}));
  waiting();
}

}  // namespace
