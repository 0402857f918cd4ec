// The document function step's document print and electronic form: the
// filed document checked or the unfiled one filed under a temporary name,
// the print subroutine run over its frame with the print buffer, its
// result items read back and the filing handler's codes passed on.
#include "eui_fixture.h"

#include <unistd.h>

#include <filesystem>

#include "veq/dmi_run.h"
#include "veq/hoi_item.h"
#include "veq/stk_veq.h"

namespace {

using euitest::g_answers;
using euitest::g_asked;
using euitest::g_docs;
using euitest::g_items;
using euitest::g_subs;

// What a print subroutine found while it ran.
struct Seen {
  int frame = -1;             // kind of the object stack's top frame
  bool oneBuffer = false;     // dialogue, section and step buffer the print buffer
  std::string dc, dd, df, dn;  // the step's document references
};

class EuiDocPrint : public EuiTest {
 protected:
  void SetUp() override {
    EuiTest::SetUp();
    if (HasFatalFailure()) return;
    // The runtime's start made the dialogue-model interpreter's record, with
    // its print buffer and the filing handler's block.
    ASSERT_NE(dmi_global, nullptr);
    ASSERT_NE(dmi_global->prt, nullptr);
    ASSERT_EQ(eui_srhpb(), &dmi_global->filing);
    // A model dialogue: its interpreter state with the step's model buffer.
    openDialogue(true);
    DMI_STATE *st = dmi::state(dd());
    ASSERT_NE(st, nullptr);
    step_ = st->attr;
    ASSERT_NE(step_, nullptr);
    seen_.clear();
    for (const char *name : {"VEQPRT.docprt", "VEQPRT.eform"}) {
      g_subs[name] = [this](TLV_ADM *dial, TLV_ADM *sect, TLV_ADM *step) {
        Seen s;
        s.frame = stk_veq_type(stk_veq_top(nullptr));
        s.oneBuffer = dial == dmi_global->prt && sect == dial && step == dial;
        s.dc = item(step_, "dc1");
        s.dd = item(step_, "dd1");
        s.df = item(step_, "df1");
        s.dn = item(step_, "dn1");
        seen_.push_back(s);
        for (const auto &[n, v] : answer_) euitest::put(dial, n.c_str(), v);
        return endState_;
      };
    }
  }
  static std::string item(TLV_ADM *h, const char *name) {
    const char *v = hoi_itext(h, name);
    return v != nullptr ? v : "<none>";
  }
  void param(const char *name, const std::string &v) {
    tlv_ditem(step_, TLV_BYTES, name);
    euitest::put(step_, name, v);
  }
  int32_t ext() { return static_cast<int32_t>(hoi_pbu32(dd()->pb, HOI_EXT_RC)); }
  // The filed withdrawal of office 0123.
  void filed(bool document) {
    param("dc1", "branch");
    param("dd1", "withdrawals");
    param("df1", "0123");
    if (document) param("dn1", "0000123");
  }

  TLV_ADM *step_ = nullptr;
  std::vector<Seen> seen_;
  std::map<std::string, std::string> answer_;  // the items the subroutine sets
  int endState_ = 0;
};

TEST_F(EuiDocPrint, AFiledDocumentIsCheckedAndPrintedOverTheDocumentPrintFrame) {
  struct Case {
    bool document;
    int flags;
    const char *name;  // the document name the check asked for
  } cases[] = {{true, 0x810, "0000123"}, {false, 0x410, ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.document ? "a document" : "a folder");
    tlv_dall(step_);
    filed(c.document);
    g_asked.clear();
    g_docs.clear();
    seen_.clear();
    g_answers[{6, c.flags}] = 0;
    euitest::put(curr_, "bname", "BANK");
    const int framesBefore = stk_veq_type(stk_veq_top(nullptr));
    EXPECT_EQ(eui_fdp(dd()), 0);
    EXPECT_EQ(g_asked, (std::vector<euitest::Request>{{6, c.flags}}));
    EXPECT_EQ(g_docs, (std::vector<std::string>{c.name}));
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].frame, STK_VEQ_DOCPRTSUBR);
    EXPECT_TRUE(seen_[0].oneBuffer);
    EXPECT_EQ(seen_[0].dn, c.document ? "0000123" : "<none>");
    EXPECT_EQ(stk_veq_type(stk_veq_top(nullptr)), framesBefore) << "the frame is popped";
    EXPECT_EQ(item(curr_, "bname"), "");
  }
}

TEST_F(EuiDocPrint, AFiledDocumentThatDoesNotExistGivesTheFilingErrorUnchanged) {
  for (const int refusal : {2, 24}) {
    SCOPED_TRACE(refusal);
    filed(true);
    g_answers[{6, 0x810}] = refusal;
    EXPECT_EQ(eui_fdp(dd()), refusal);
    EXPECT_TRUE(seen_.empty()) << "nothing printed";
  }
}

TEST_F(EuiDocPrint, UnfiledDocumentsAreFiledUnderNamesThatDifferInTheCounter) {
  ASSERT_EQ(attach(1, SSM_PLAIN, 2, 17, 1, 0, 40), 0);
  const char *rundir = std::getenv("VEQ_RUNDIR");
  const std::string file = std::string(rundir != nullptr ? rundir : "/tmp") + "/eui-dprt-" + std::to_string(getpid());
  g_answers[{4, 5}] = 0;
  g_items[{4, 5}] = {{"dp", file}};
  EXPECT_EQ(eui_fdp(dd()), 0);
  EXPECT_GT(std::filesystem::file_size(file), 4u) << "the document was stored";
  std::filesystem::remove(file);
  param("dnbr", "99");  // no such dialogue: its own is printed
  tlv_ditem(step_, TLV_BYTES, "dc1");  // the step names no filed document again
  EXPECT_EQ(eui_fdp(dd()), 0);
  std::filesystem::remove(file);
  ASSERT_EQ(g_asked, (std::vector<euitest::Request>{{4, 5}, {4, 5}}));
  ASSERT_EQ(seen_.size(), 2u);
  const std::string prefix = std::to_string(getpid()) + "e";
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(g_docs[i].rfind(prefix, 0), 0u) << g_docs[i];
    EXPECT_EQ(seen_[i].dc, "_D");
    EXPECT_EQ(seen_[i].dd, "_D");
    EXPECT_EQ(seen_[i].df, "_D");
    EXPECT_EQ(seen_[i].dn, g_docs[i]) << "the subroutine finds the name in the step";
  }
  EXPECT_EQ(std::stol(g_docs[1].substr(prefix.size())), std::stol(g_docs[0].substr(prefix.size())) + 1);
}

TEST_F(EuiDocPrint, AFailedStoreGivesItsCodeAndTheHandlersStatus) {
  ASSERT_EQ(attach(1, SSM_PLAIN, 2, 17, 1, 0, 40), 0);
  g_answers[{4, 5}] = 11;
  g_items[{4, 5}] = {{"xc", "+5"}};
  EXPECT_EQ(eui_fdp(dd()), 11);
  EXPECT_EQ(ext(), 5);
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(item(step_, "dn1"), "<none>");
}

TEST_F(EuiDocPrint, AFailedOpeningOfTheFilingConnectionGivesItsCodeAndStatus) {
  uint8_t **block = eui_srhpb();
  srh_func(SRH_KILL, 0, block);
  srh_sr(2, nullptr, block);
  *block = nullptr;
  g_answers[{SRH_OPEN, 0}] = 95;
  g_items[{SRH_OPEN, 0}] = {{"xc", "+4"}};
  filed(true);
  EXPECT_EQ(eui_fdp(dd()), 95);
  EXPECT_EQ(ext(), 4);
  EXPECT_TRUE(seen_.empty());
}

// One after the other in the same process: the items a run left in the
// print buffer are no result of the next.
TEST_F(EuiDocPrint, TheSubroutinesRcAndXcComeBackAndTheHandlersStatusWins) {
  struct Case {
    const char *what;
    std::map<std::string, std::string> answer;
    const char *checkStatus;  // "xc" of the existence check, or null
    int endState;
    int rc;
    int32_t ext;
  } cases[] = {
      {"rc and xc", {{"rc", "+3"}, {"xc", "+7"}}, nullptr, 0, 3, 7},
      {"none set", {}, nullptr, 0, 0, 0},
      {"the filing status replaces xc", {{"rc", "+0"}, {"xc", "+7"}}, "+9", 0, 0, 9},
      {"the subroutine ended in an error", {{"rc", "+0"}}, nullptr, 3, 98, 0},
  };
  filed(true);
  g_answers[{6, 0x810}] = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    answer_ = c.answer;
    endState_ = c.endState;
    g_items[{6, 0x810}].clear();
    if (c.checkStatus != nullptr) g_items[{6, 0x810}] = {{"xc", c.checkStatus}};
    hoi_pbput32(dd()->pb, HOI_EXT_RC, 0);
    EXPECT_EQ(eui_fdp(dd()), c.rc);
    EXPECT_EQ(ext(), c.ext);
  }
}

TEST_F(EuiDocPrint, TheElectronicFormRunsOverItsFrameAndGivesRcAndXc) {
  struct Case {
    const char *what;
    std::map<std::string, std::string> answer;
    int endState;
    int rc;
    int32_t ext;
  } cases[] = {
      {"rc and xc", {{"rc", "+6"}, {"xc", "+2"}}, 0, 6, 2},
      {"none set", {}, 0, 0, 0},
      {"the subroutine ended in an error", {{"rc", "+0"}}, 3, 98, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    answer_ = c.answer;
    endState_ = c.endState;
    seen_.clear();
    hoi_pbput32(dd()->pb, HOI_EXT_RC, 0);
    EXPECT_EQ(eui_fef(dd()), c.rc);
    EXPECT_EQ(ext(), c.ext);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].frame, STK_VEQ_EFORMSUBR);
    EXPECT_TRUE(seen_[0].oneBuffer);
  }
  EXPECT_TRUE(g_asked.empty()) << "no filing request";
}

}  // namespace
