// The filing dialogue through the filing handler: browsing the docbase in
// lists side by side, filing without a form, storing the shown document
// and retrieving it into the dialogue again.
#include "eui_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "veq/bind_fih.h"
#include "veq/dmi_run.h"
#include "veq/hoi_serv.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"
#include "../../../cmake/toolpaths/veq_shortdir.h"

namespace {

namespace fs = std::filesystem;
using euitest::g_answers;
using euitest::g_asked;
using euitest::g_items;
using euitest::g_missing;

// A list form as the exit question finds it: its column and width.
struct Shown {
  int col, width;
  std::string title;
};
std::vector<std::vector<Shown>> g_seen;

// The exit question's answer "no", after noting the forms of the browse
// dialogue.
int noteForms() {
  std::vector<Shown> forms;
  HOI_DD *d = hoi_cddr()->cur;
  for (SSM_FD *fd = ssm_firstfd(d); fd != nullptr; fd = ssm_nextfd(fd)) {
    VTH_WINFO info{};
    if (fd->fwin != nullptr) vth_gtwi(fd->fwin, &info);
    forms.push_back({fd->pos_col, info.cols, fd->title != nullptr ? fd->title : ""});
  }
  g_seen.push_back(forms);
  return 0;
}

class EuiBrowse : public EuiTest {
 protected:
  void SetUp() override {
    EuiTest::SetUp();
    if (HasFatalFailure()) return;
    char tmpl[] = "/tmp/eui_filing_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    short_ = std::make_unique<VeqShortDir>(dir_.c_str());
    fih_Open(&fihStatus_);
    for (const char *f : {"FILDOC", "FILDBA"}) {
      const fs::path from = fs::path(EUI_FORMS_DIR) / (std::string(f) + ".DS");
      fs::copy_file(from, fs::path(dir_) / from.filename(), fs::copy_options::overwrite_existing);
    }
    std::free(hoi_cddr()->objBase);
    hoi_cddr()->objBase = strdup(dir_.c_str());
    for (const char *k : {"eu1", "eu2", "eu46", "eu4", "eu10", "eu11", "eu14", "eu18", "eu19", "eu20", "eu40", "eu62", "eu84"}) {
      const std::string v = t(k);
      tlv_witem(cust_, TLV_TEXT, k, static_cast<int32_t>(v.size() + 1), v.c_str());
    }
    g_seen.clear();
    slh_switch(SLH_OFF, 0);
  }
  void TearDown() override {
    eui_setexit(nullptr);
    EuiTest::TearDown();
    fih_Close();
    short_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string curr(const char *name) {
    char v[32] = {};
    return tlv_ritem(hoi_cddr()->curr, TLV_TEXT, name, sizeof v - 1, v) > 0 ? v : "<none>";
  }
  std::string dir_;
  std::unique_ptr<VeqShortDir> short_;
  int32_t *fihStatus_ = nullptr;
};

TEST_F(EuiBrowse, TheBrowseListsOpenSideBySideAndBackGoesUpALevel) {
  openDialogue();
  g_missing = 0;
  g_items[{6, 0x80}] = {{"KOZ_B06", "CABINET1\nCABINET2\n"}};
  g_items[{6, 0x100}] = {{"KOZ_B06", "DRAWER1\n"}};
  g_items[{6, 0x200}] = {{"KOZ_B06", "FOLDER1\n"}};
  g_items[{6, 0x400}] = {{"KOZ_B06", "LETTER\nMEMO\n"}};
  eui_setexit(noteForms);
  keys({{8, 5},            // the docbase form
        {8, 5}, {8, 5},    // cabinet 1, drawer 1: three lists
        {8, 15},           // seen: the form and three lists
        {3, 24},           // back to the drawers
        {8, 15},           // seen: two lists
        {8, 5}, {8, 5},    // drawer 1 again, folder 1
        });
  vth_keybuf("M", 8, 5);  // the second document
  EXPECT_EQ(eui_filingc(dd(), 20), 0);
  EXPECT_EQ(waiting(), 0);
  ASSERT_EQ(g_seen.size(), 2u);
  ASSERT_EQ(g_seen[0].size(), 4u);
  ASSERT_EQ(g_seen[1].size(), 3u);
  const std::vector<std::string> titles{t("eu40"), t("eu18"), t("eu19")};
  for (size_t i = 1; i < g_seen[0].size(); ++i) {
    SCOPED_TRACE(i);
    const Shown &list = g_seen[0][i];
    EXPECT_EQ(list.title, titles[i - 1]);
    EXPECT_GT(list.width, 2);
    // Each list starts where the lists before it end.
    if (i == 1) EXPECT_EQ(list.col, 1);
    else EXPECT_EQ(list.col, g_seen[0][i - 1].col + g_seen[0][i - 1].width);
  }
  EXPECT_EQ(g_seen[1][2].title, t("eu18"));
  const std::vector<euitest::Request> asked{{6, 0x80}, {6, 0x100}, {6, 0x200}, {6, 0x200}, {6, 0x400}};
  EXPECT_EQ(g_asked, asked);
  EXPECT_STREQ(eui_srhrec()->cname, "CABINET1");
  EXPECT_STREQ(eui_srhrec()->dname, "MEMO");
  EXPECT_EQ(curr("cname"), "CABINET1");
  EXPECT_EQ(curr("drname"), "DRAWER1");
  EXPECT_EQ(curr("fname"), "FOLDER1");
  EXPECT_EQ(curr("dname"), "MEMO");
}

TEST_F(EuiBrowse, AnEmptyLevelSaysSoAndTheWalkStays) {
  openDialogue();
  g_missing = 0;
  g_items[{6, 0x80}] = {{"KOZ_B06", "CABINET1\n"}};
  g_items[{6, 0x100}] = {{"KOZ_B06", "no line feed"}};
  keys({{8, 5}, {8, 5}, {8, 5},  // the form, cabinet 1, the message
        {3, 24}});                // out of the docbase list
  EXPECT_EQ(eui_filingc(dd(), 20), 0);
  EXPECT_EQ(std::string(mlh_lastWritten()), t("eu5"));
  EXPECT_EQ(waiting(), 0);
}

// The entries chosen in a list as the list hands them back.
class EuiSelection : public EuiBrowse {
 protected:
  void SetUp() override {
    EuiBrowse::SetUp();
    if (HasFatalFailure()) return;
    openDialogue();
    g_missing = 0;
    KOZ_PB *p = main_;
    for (const char *name : {"LETTER", "MEMO", "NOTE"})
      ASSERT_EQ(hoi_sr(16, name[0] == 'L' ? 0x80 : 1, &p, nullptr, nullptr, name, nullptr, nullptr, 0), 0);
    const TLV_ITEMREF *sel = tlv_sitem(hoi_fpbd(main_)->level, 0xD410, nullptr);
    ASSERT_NE(sel, nullptr);
    rq_.list = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
    ASSERT_NE(tlv_wnid(rq_.list, 0xD410, static_cast<int32_t>(sel->item + tlv_length(sel->item) - sel->value),
                       sel->value), nullptr);
    hoi_sr(9, 0x10, &p);  // the block's items go: the selection must come from the list
  }
  void TearDown() override {
    if (rq_.list != nullptr) tlv_close(rq_.list);
    EuiBrowse::TearDown();
  }
  std::vector<std::string> removed() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < g_asked.size(); ++i)
      if (g_asked[i] == euitest::Request(4, 4)) out.push_back(euitest::g_docs[i]);
    return out;
  }
  EUI_FREQ rq_{};
};

TEST_F(EuiSelection, DocumentsChosenInTheListAreDeletedOneAfterTheOther) {
  EXPECT_EQ(eui_dsel(main_, &rq_), "");
  EXPECT_EQ(removed(), (std::vector<std::string>{"LETTER", "MEMO", "NOTE"}));
}

TEST_F(EuiSelection, TheFirstRefusalEndsTheLoop) {
  g_answers[{4, 4}] = 2;
  EXPECT_EQ(eui_dsel(main_, &rq_), t("eu7"));
  EXPECT_EQ(removed(), (std::vector<std::string>{"LETTER"}));
  tlv_close(rq_.list);
  rq_.list = nullptr;
  EXPECT_EQ(eui_dsel(main_, &rq_), t("eu3")) << "no selection";
}

// A model dialogue with a form of one data section, filed in the run
// folder.
class EuiStore : public EuiBrowse {
 protected:
  void SetUp() override {
    EuiBrowse::SetUp();
    if (HasFatalFailure()) return;
    openDialogue(true);
    ASSERT_NE(dmi::state(dd()), nullptr);
    ASSERT_EQ(attach(1, SSM_PLAIN, 3), 0);
    file_ = dir_ + "/stored.doc";
    for (const int kind : {1, 2, 3, 5}) g_items[{4, kind}] = {{"dp", file_}};
    g_missing = 0;
  }
  void putCurr(const char *name, const char *value) {
    tlv_witem(hoi_cddr()->curr, TLV_TEXT, name, static_cast<int32_t>(std::strlen(value) + 1), value);
  }
  std::string file_;
};

TEST_F(EuiStore, ANamedDocumentIsFiledWithoutAFormAndRetrievedIntoTheDialogue) {
  for (const auto &[n, v] : {std::pair{"bname", "BASE"}, {"cname", "CAB"}, {"drname", "DRW"}, {"fname", "FLD"},
                             {"dname", "LETTER"}})
    putCurr(n, v);
  ASSERT_EQ(curr("dname"), "LETTER");
  EXPECT_EQ(eui_filingc(dd(), 65), 0);
  EXPECT_EQ(waiting(), 0) << "no form was shown";
  ASSERT_FALSE(g_asked.empty());
  EXPECT_EQ(g_asked.back(), euitest::Request(4, 5));  // "cont" with "force"
  ASSERT_TRUE(fs::exists(file_));
  EXPECT_GT(fs::file_size(file_), 0u);

  // The form goes; retrieving the document builds it again.
  while (SSM_FD *fd = ssm_firstfd(dd())) ASSERT_EQ(ssm_fdkill(fd), 0);
  g_asked.clear();
  keys({{8, 5}});  // the form: the names from "curr"
  EXPECT_EQ(eui_filingc(dd(), 17), 0);
  EXPECT_EQ(waiting(), 0);
  EXPECT_EQ(g_asked.back(), euitest::Request(4, 3));
  SSM_FD *fd = nullptr;
  SSM_SD *sd = nullptr;
  ssm_cfps(dd(), &fd, nullptr, &sd);
  ASSERT_NE(fd, nullptr);
  ASSERT_NE(sd, nullptr);
  EXPECT_EQ(sd->type, SSM_PLAIN);
  EXPECT_EQ(dmi::state(dd())->mode, 'V');
  EXPECT_EQ(curr("dname"), "LETTER");
}

TEST_F(EuiStore, StoringWithoutADocumentSendsNothing) {
  while (SSM_FD *fd = ssm_firstfd(dd())) ASSERT_EQ(ssm_fdkill(fd), 0);
  keys({{8, 5}, {8, 5}});  // the form, the message
  EXPECT_EQ(eui_filingc(dd(), 16), 0);
  EXPECT_EQ(std::string(mlh_lastWritten()), t("eu2"));
  for (const auto &a : g_asked) EXPECT_NE(a.first, 4);
  EXPECT_FALSE(fs::exists(file_));
  waiting();
}

int sections(HOI_DD *dd) {
  SSM_PD *pd = nullptr;
  ssm_cfps(dd, nullptr, &pd, nullptr);
  int n = 0;
  for (SSM_SD *sd = pd != nullptr ? ssm_first(&pd->sects) : nullptr; sd != nullptr; sd = ssm_next(sd)) ++n;
  return n;
}

TEST_F(EuiStore, AStoredDocumentIsInsertedAtTheCursor) {
  putCurr("dname", "LETTER");
  ASSERT_EQ(eui_filingc(dd(), 65), 0);
  const int before = sections(dd());
  g_asked.clear();
  keys({{3, 24}});  // the insert dialogue left: nothing inserted
  EXPECT_EQ(eui_insdoc(dd()), 0);
  EXPECT_EQ(sections(dd()), before);
  for (const auto &a : g_asked) EXPECT_NE(a, euitest::Request(4, 3));
  keys({{8, 5}});  // the form with the names from "curr"
  EXPECT_EQ(eui_insdoc(dd()), 0);
  EXPECT_EQ(waiting(), 0);
  ASSERT_FALSE(g_asked.empty());
  EXPECT_EQ(g_asked.back(), euitest::Request(4, 3));
  EXPECT_GT(sections(dd()), before);
}

}  // namespace
