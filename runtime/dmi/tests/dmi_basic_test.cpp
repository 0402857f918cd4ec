// VEQ-Basic procedures of steps and boxes: the operator's answer to a Basic
// error message, the exit question, the debugger's user text and the model
// debugger's calls, and the end states of box procedures.
#include <deque>

#include "dmi_fixture.h"
#include "veq/dmi_dbox.h"
#include "veq/dmi_tdeb.h"
#include "veq/eui.h"
#include "veq/mlh_msg.h"
#include "veq/sdp.h"
#include "veq/slh.h"

namespace {

using dmitest::Model;
using dmitest::Step;

std::deque<std::pair<int, int>> g_acks;
std::deque<int> g_exitAnswers;
int g_ackCount = 0;

int ack(uint8_t *type, uint8_t *value) {
  ++g_ackCount;
  const auto k = g_acks.empty() ? std::pair<int, int>{8, 5} : g_acks.front();
  if (!g_acks.empty()) g_acks.pop_front();
  *type = static_cast<uint8_t>(k.first);
  *value = static_cast<uint8_t>(k.second);
  return 0;
}
int exitAnswer() {
  const int a = g_exitAnswers.empty() ? 1 : g_exitAnswers.front();
  if (!g_exitAnswers.empty()) g_exitAnswers.pop_front();
  return a;
}

class DmiBasic : public DmiTest {
 protected:
  void SetUp() override {
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    openModelDialogue();
    g_acks.clear();
    g_exitAnswers.clear();
    g_ackCount = 0;
    dmi_setack(ack);
    eui_setexit(exitAnswer);
    dmi_tdeb_clear();
  }
  void TearDown() override {
    dmi_tdeb_answer(-1);
    hoi_cddr()->background = 0;
    dmi_setack(nullptr);
    eui_setexit(nullptr);
    slh_switch(2, 8);
    slh_switch(2, 9);
    DmiTest::TearDown();
  }
  // A model whose step "x" counts its pre-step runs and ends with an error
  // message; "y" notes that it ran.
  void errorModel() {
    write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}},
                         {"x", 1, 13, {}, "", "", "dial.n = dial.n + 1\nerr \"check the amount\""},
                         {"y", 1, 13, {}, "", "", "dial.y = 1"}}});
    tlv_witem(dial_, TLV_TEXT, "n", 0, "0");
    ASSERT_EQ(attachModel("main"), 0);
  }
};

TEST_F(DmiBasic, TheOperatorsAnswerToAnErrorMessage) {
  struct Case {
    std::pair<int, int> key;
    int rc;
    const char *y;  // whether the next step ran
  };
  const Case cases[] = {
      {{8, 5}, 4, "+1"},       // go on: the model runs to its end
      {{8, 9}, 4, "(none)"},   // end the step level: the model ends at once
      {{8, 7}, 4, "(none)"},
  };
  for (const Case &c : cases) {
    errorModel();
    tlv_ditem(dial_, TLV_BYTES, "y");
    g_acks = {c.key};
    EXPECT_EQ(run(), c.rc) << c.key.second;
    EXPECT_EQ(dialItem("y"), c.y) << c.key.second;
    EXPECT_EQ(std::string(mlh_text()), "") << "the message is removed";
  }
}

TEST_F(DmiBasic, AGuardsErrorAnsweredWithTheEndKeyEndsTheStepLevel) {
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}},
                       {"x", 1, 13, {}, "", "err \"no account\"", "dial.x = 1"},
                       {"y", 1, 13, {}, "", "", "dial.y = 1"}}});
  ASSERT_EQ(attachModel("main"), 0);
  g_acks = {{8, 9}};
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("x"), "(none)") << "the guarded step does not run on";
  EXPECT_EQ(dialItem("y"), "(none)");
  // Acknowledged with 8/5 the guard goes on and the step runs.
  ASSERT_EQ(attachModel("main"), 0);
  g_acks = {{8, 5}};
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("x"), "+1");
  EXPECT_EQ(dialItem("y"), "+1");
}

TEST_F(DmiBasic, TheExitQuestionDeclinedRunsTheProcedureAgain) {
  errorModel();
  g_acks = {{8, 15}, {8, 15}};
  g_exitAnswers = {0, 1};
  EXPECT_EQ(run(), 3);
  EXPECT_EQ(dialItem("n"), "+2") << "declined once: the procedure ran twice";
  EXPECT_EQ(main_->bytes[HOI_KEY_TYPE], 8);
  EXPECT_EQ(main_->bytes[HOI_KEY_VAL], 15);
  EXPECT_EQ(dialItem("y"), "(none)");
}

TEST_F(DmiBasic, DebuggersSeeTheProcedureAndTheStep) {
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}},
                       {"x", 1, 13, {}, "", "dial.g = 1", "", "dial.q = 1"}}});
  ASSERT_EQ(attachModel("main"), 0);
  slh_switch(1, 8);
  slh_switch(1, 9);
  // The model debugger answers "go on" without a window; the line
  // debugger's reads end at once without an operator (it runs on).
  dmi_tdeb_answer(0);
  hoi_cddr()->background = 1;
  EXPECT_EQ(run(), 4);
  // Guard and post code each told the model debugger before (+8) and after
  // (+16); the option byte is 0 here.
  std::vector<int> values;
  for (int i = 0; i < dmi_tdeb_count(); ++i)
    if (dmi_tdeb_value(i) >= 8) values.push_back(dmi_tdeb_value(i));
  EXPECT_EQ(values, (std::vector<int>{8, 16, 8, 16}));
  slh_switch(2, 9);
  // The user text names the kind and the step.
  write("guard", Model{{{"guard", 0, 0, {{"wn", "ml"}}}, {"gs", 1, 13, {}, "", "dial.g = 2"}}});
  ASSERT_EQ(attachModel("guard"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("g"), "+2");
  EXPECT_EQ(dmi_global->lastUserText, "Guard step = gs");
  // Without the Basic debugger there is no user text.
  slh_switch(2, 8);
  ASSERT_EQ(attachModel("guard"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dmi_global->lastUserText, "");
}

TEST_F(DmiBasic, BoxProceduresTurnErrorsIntoZeroAndKeysIntoImmediateKeys) {
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}}, {"x", 1, 13}}});
  ASSERT_EQ(attachModel("main"), 0);
  struct Case {
    const char *source;
    int state;
  };
  const Case cases[] = {
      {"err \"x\"", 0},
      {"warn \"x\"", 0},
      {"dial.b = 1", 0},
      {"exit 3", 5},  // any other end state goes back to the caller
  };
  for (const Case &c : cases) {
    const dmitest::Bytes code = dmitest::compiled(c.source);
    ASSERT_FALSE(code.empty()) << c.source;
    SDP_ADM *h = sdp_open(nullptr, 256);
    sdp_append(h, 1, 0, 2, 4, 101, static_cast<uint32_t>(code.size()), code.data());
    const auto *item = reinterpret_cast<const SDP_ITEM *>(sdp_buffer(h));
    uint8_t kt = 0, kv = 0;
    EXPECT_EQ(dmi_basic(item, "DBOX post-processing", &kt, &kv, main_, dial_, dial_, dd(), "models"), c.state)
        << c.source;
    EXPECT_EQ(dmi_global->lastUserText, "DBOX post-processing");
    sdp_close(h);
  }
  EXPECT_EQ(dialItem("b"), "+1");
}

TEST_F(DmiBasic, SectPrefetchesWithoutStoppingTheProcedure) {
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}},
                       {"x", 1, 13, {}, "", "", "sect \"NOSUCH\"\ndial.after = 1"}}});
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("after"), "+1");
}

}  // namespace
