// The document function step (type 18) with the document filing handler,
// whose subroutine "VEQDOC.filing" is a stand-in of the test reached
// through the runtime bridge: it sees each request in "veqdoc" and answers
// there. Save, delete and open; the filing failures as the step's result
// 81 with the extended result and "!doc".
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "dmi_fixture.h"
#include "veq/bind_rtb.h"
#include "veq/srh.h"

namespace {

using dmitest::Model;

std::function<int(TLV_ADM *)> g_filing;  // the subroutine: its end state (0 normal)
std::vector<std::string> g_requests;       // "mf/sf/ca/dr/fo/do" of each request
int g_fnToken = 0, g_fnState = 0;
TLV_ADM *g_fnDial = nullptr;

std::string itemOf(TLV_ADM *h, const char *name) {
  char text[256] = {};
  return tlv_ritem(h, TLV_BYTES, name, sizeof text - 1, text) > 0 ? std::string(text) : std::string("-");
}

void *fnNewSubr(const char *) { return &g_fnToken; }
void fnFillPb(void *, const char *, TLV_ADM *dial, TLV_ADM *, TLV_ADM *, int *, int *, int, void *) { g_fnDial = dial; }
int fnIp(void *) {
  TLV_ADM *d = g_fnDial;
  g_requests.push_back(itemOf(d, "mf") + "/" + itemOf(d, "sf") + "/" + itemOf(d, "ca") + "/" + itemOf(d, "dr") + "/" +
                       itemOf(d, "fo") + "/" + itemOf(d, "do"));
  g_fnState = g_filing ? g_filing(d) : 0;
  return 0;
}
int fnState(void *) { return g_fnState; }
void fnDelete(void *) {}

void answer(TLV_ADM *d, const char *name, const std::string &v) {
  tlv_witem(d, TLV_TEXT, name, static_cast<int32_t>(v.size() + 1), v.c_str());
}

class DmiFunction : public DmiTest {
 protected:
  void SetUp() override {
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    bridge_.basNewSubr = fnNewSubr;
    bridge_.basFillPb = fnFillPb;
    bridge_.basIp = fnIp;
    bridge_.basState = fnState;
    bridge_.basDeleteSubr = fnDelete;
    comSetRtBridge(&bridge_);
    g_requests.clear();
    g_filing = [](TLV_ADM *d) {
      answer(d, "rc", "0");
      return 0;
    };
    openModelDialogue();
  }
  void TearDown() override {
    g_filing = nullptr;
    DmiTest::TearDown();
  }
  // A function step with the attributes, the document reference 1 and a
  // step after it.
  void functionModel(dmitest::Attrs attrs, bool reference = true) {
    if (reference) {
      attrs.push_back({"dc1", "loans"});
      attrs.push_back({"dd1", "2026"});
      attrs.push_back({"df1", "march"});
      attrs.push_back({"dn1", "%dial.docname"});
    }
    write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}},
                         {"fn", 1, 18, std::move(attrs)},
                         {"after", 1, 13, {}, "", "", "dial.after = \"ran\""}}});
    ASSERT_EQ(attachModel("main"), 0);
    tlv_witem(dial_, TLV_TEXT, "docname", 0, "contract-7");
  }
  std::string lastRequest() { return g_requests.empty() ? "(none)" : g_requests.back(); }
};

TEST_F(DmiFunction, AMissingOrUnknownFunctionDoesNothing) {
  for (const char *fu : {"", "zz"}) {
    g_requests.clear();
    dmitest::Attrs a;
    if (*fu != '\0') a.push_back({"fu", fu});
    functionModel(a);
    EXPECT_EQ(run(), 4) << fu;
    EXPECT_EQ(dialItem("after"), "ran") << fu;
    EXPECT_TRUE(g_requests.empty()) << fu;
  }
}

TEST_F(DmiFunction, SaveStoresByTheReferenceAutomaticPathsForce) {
  for (const auto &[pc, sf] : {std::pair{"", "store"}, std::pair{"au", "force"}}) {
    dmitest::Attrs a{{"fu", "sr"}};
    if (*pc != '\0') a.push_back({"pc", pc});
    functionModel(a);
    state()->viewAllowed = 1;
    // No document was packed: the store finds no document item, 95, and
    // the step reports 81 with the document's name.
    EXPECT_EQ(run(), 81) << pc;
    EXPECT_EQ(lastRequest(), std::string("cont/") + sf + "/loans/2026/march/contract-7") << pc;
    EXPECT_EQ(curr("!doc"), "contract-7");
  }
}

TEST_F(DmiFunction, SavingWhereViewingIsNotAllowedGives95As81) {
  functionModel({{"fu", "sr"}});
  state()->viewAllowed = 0;
  EXPECT_EQ(run(), 81);
  EXPECT_EQ(extRc(), 0u);
  EXPECT_TRUE(g_requests.empty()) << "nothing saved";
}

TEST_F(DmiFunction, FilingFailuresBecome81WithTheirExtendedResult) {
  struct Case {
    const char *rc;  // the subroutine's answer to the delete
    int result;
    uint32_t ext;
  };
  const Case cases[] = {{"1", 81, 16}, {"2", 81, 23}, {"11", 81, 5}, {"0", 0, 0}, {"37", 37, 0}};
  for (const Case &c : cases) {
    functionModel({{"fu", "dl"}});
    const std::string rc = c.rc;
    g_filing = [rc](TLV_ADM *d) {
      if (itemOf(d, "mf") == "cont") {
        answer(d, "rc", rc);
        answer(d, "xc", "5");
      } else {
        answer(d, "rc", "0");
      }
      return 0;
    };
    const int got = run();
    if (c.result == 0) {
      EXPECT_EQ(got, 4) << c.rc << ": the model went on to its end";
      EXPECT_EQ(dialItem("after"), "ran");
    } else {
      EXPECT_EQ(got, c.result) << c.rc;
    }
    if (c.result == 81) {
      EXPECT_EQ(extRc(), c.ext) << c.rc;
      EXPECT_EQ(curr("!doc"), "contract-7") << c.rc;
    }
    EXPECT_EQ(lastRequest(), "cont/rem/loans/2026/march/contract-7") << c.rc;
  }
}

TEST_F(DmiFunction, AReferenceWithAPartMissingGives81) {
  functionModel({{"fu", "dl"}, {"dc1", "loans"}}, false);
  EXPECT_EQ(run(), 81);
  EXPECT_EQ(lastRequest(), "init/none////") << "the handler started, nothing deleted";
}

TEST_F(DmiFunction, OpenWithoutAFormLeavesTheInterpreterInCommandMode) {
  const char *run = std::getenv("VEQ_RUNDIR");
  const std::string file = std::string(run != nullptr ? run : "/tmp") + "/fndoc-" + std::to_string(getpid());
  {
    std::ofstream out(file, std::ios::binary);
    out << "stored";
  }
  g_filing = [file](TLV_ADM *d) {
    answer(d, "rc", "0");
    if (itemOf(d, "sf") == "retr") answer(d, "dp", file);
    return 0;
  };
  functionModel({{"fu", "rt"}});
  DmiTest::run();
  EXPECT_EQ(lastRequest(), "cont/retr/loans/2026/march/contract-7");
  // Command 28 in mode 'C' (whose command dialogues leave it again while
  // they are least forms).
  EXPECT_EQ(state()->cmd, 28);
  std::remove(file.c_str());
}

}  // namespace

namespace {

// The document input step (type 17) with the same stand-in filing
// subroutine: a document retrieved and inserted; one not found.
class DmiInput : public DmiFunction {
 protected:
  void inputModel(dmitest::Attrs attrs) {
    attrs.push_back({"dc1", "loans"});
    attrs.push_back({"dd1", "2026"});
    attrs.push_back({"df1", "march"});
    attrs.push_back({"dn1", "contract-9"});
    write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}},
                         {"in", 1, 17, std::move(attrs)},
                         {"after", 1, 13, {}, "", "", "dial.after = \"ran\""}}});
    ASSERT_EQ(attachModel("main"), 0);
  }
  std::string docFile() {
    const char *run = std::getenv("VEQ_RUNDIR");
    return std::string(run != nullptr ? run : "/tmp") + "/indoc-" + std::to_string(getpid());
  }
  void serve(const std::string &rc, const std::string &file) {
    g_filing = [rc, file](TLV_ADM *d) {
      const bool retrieve = itemOf(d, "sf") == "retr";
      answer(d, "rc", retrieve ? rc : "0");
      if (retrieve) answer(d, "dp", file);
      return 0;
    };
  }
};

TEST_F(DmiInput, ADocumentNotFoundEndsTheStepWith81) {
  struct Case {
    const char *rc;
    uint32_t ext;
  };
  for (const Case &c : {Case{"2", 23}, Case{"1", 16}}) {
    serve(c.rc, docFile());
    inputModel({});
    EXPECT_EQ(run(), 81) << c.rc;
    EXPECT_EQ(extRc(), c.ext) << c.rc;
    EXPECT_EQ(curr("!doc"), "contract-9") << c.rc;
    EXPECT_EQ(lastRequest(), "cont/retr/loans/2026/march/contract-9") << c.rc;
  }
  // The file the subroutine names is missing: the handler's own 2.
  serve("0", docFile() + "-absent");
  inputModel({});
  EXPECT_EQ(run(), 81);
  EXPECT_EQ(extRc(), 23u);
}

TEST_F(DmiInput, ARetrievedDocumentIsInsertedAndTheModelGoesOn) {
  {
    std::ofstream out(docFile(), std::ios::binary);
    out << "stored";
  }
  serve("0", docFile());
  inputModel({{"in", "no"}});
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("after"), "ran");
  std::remove(docFile().c_str());
}

TEST_F(DmiInput, AlwaysUpdateHandsTheDialogueToTheOperator) {
  {
    std::ofstream out(docFile(), std::ios::binary);
    out << "stored";
  }
  serve("0", docFile());
  inputModel({{"in", "al"}});
  run();
  EXPECT_EQ(dialItem("after"), "(none)") << "the step waits for the operator's update";
  DMI_FRAME *f = dmi::newest(state());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->type, 17);
  EXPECT_EQ(f->phase, DMI_PH_CONT);
  EXPECT_EQ(f->status, 2);
  std::remove(docFile().c_str());
}

}  // namespace
