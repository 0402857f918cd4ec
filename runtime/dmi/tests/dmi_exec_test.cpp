// The step loop: the order of stages and frames over a start step, a
// sequence and its leaves, step types passed over, repeats, guards, pre-step
// exits, end-of-step operations and immediate keys.
#include "dmi_fixture.h"
#include "veq/vth_key.h"

namespace {

using dmitest::Model;
using dmitest::Step;

class DmiExec : public DmiTest {
 protected:
  void SetUp() override {
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    openModelDialogue();
    tlv_witem(dial_, TLV_TEXT, "n", 0, "0");
  }

  // Attaches the model and walks its stages one by one as mode 'E' does,
  // noting "<stage><step id>" before each call; at most limit calls.
  std::vector<std::string> walk(const char *object, int limit = 400) {
    std::vector<std::string> seen;
    if (attachModel(object) != 0) return {"attach failed"};
    DMI_STATE *st = state();
    st->mode = 'E';
    st->pmode = 'E';
    st->executing = 1;
    st->stop = 0;
    while (st->stop == 0 && limit-- > 0) {
      seen.push_back(std::to_string(st->stage) + dmi::stepName(st->cursor));
      onStage(st);
      dmi_etab[st->stage](dd());
    }
    return seen;
  }
  virtual void onStage(DMI_STATE *) {}
};

std::vector<std::string> stages(const std::string &id, std::initializer_list<int> list) {
  std::vector<std::string> out;
  for (int s : list) out.push_back(std::to_string(s) + id);
  return out;
}
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Object-stack frame names from the top down while step "b" executes.
class DmiOrder : public DmiExec {
 protected:
  void onStage(DMI_STATE *st) override {
    if (st->stage != DMI_ST_STEP || std::string(dmi::stepName(st->cursor)) != "b" || !stack_.empty()) return;
    DMI_FRAME *f = dmi::newest(st);
    if (f != nullptr && f->item == st->cursor) return;  // only before its frame is made
    auto *stk = static_cast<STK_VEQ *>(dd()->objStack);
    for (STK_VEQ_FRAME *fr = stk_veq_top(stk); fr != nullptr; fr = stk_veq_next(stk, fr))
      stack_.push_back(std::string(stk_veq_text(fr)) + "/" + std::to_string(stk_veq_type(fr)));
  }
  std::vector<std::string> stack_;
};

TEST_F(DmiOrder, AStartStepWithASequenceOfTwoLeavesRunsEveryStageInModelOrderAndEnds) {
  write("main", Model{{{"main", 0, 0}, {"s", 1, 5}, {"a", 2, 13}, {"b", 2, 13}}});
  const auto full = [](const char *id) { return stages(id, {1, 2, 3, 4, 5, 6}); };
  const auto leaf = [&](const char *id) { return full(id) + stages(id, {6, 6, 7, 8, 0}); };
  const auto expected = full("main") + stages("main", {0}) + full("s") + stages("s", {0}) + leaf("a") + leaf("b") +
                        stages("s", {6, 6, 7, 8, 0}) + stages("main", {6, 6, 7, 8, 0});
  EXPECT_EQ(walk("main"), expected);
  EXPECT_EQ(dmi::rc(dd()), 4);
  EXPECT_EQ(extRc(), 3u);
  EXPECT_EQ(dmi::newest(state()), nullptr);
  // Before b's own frame: the sequence's and the start step's frames over
  // the model's start frame.
  ASSERT_GE(stack_.size(), 3u);
  EXPECT_EQ(stack_[0], "s/" + std::to_string(STK_VEQ_STEPOBJ));
  EXPECT_EQ(stack_[1], "main/" + std::to_string(STK_VEQ_STEPOBJ));
  EXPECT_EQ(stack_[2], "models.main/" + std::to_string(STK_VEQ_STARTMODEL));
  EXPECT_EQ(curr("!stepid"), "main");
}

TEST_F(DmiExec, ThroughTheHostAModelRunsToItsEndAndThenAsksForANewModel) {
  write("main", Model{{{"main", 0, 0, {}, "the head"}, {"s", 1, 5}, {"a", 2, 13, {}, "", "", "dial.a = \"ran\""}}});
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(extRc(), 3u);
  EXPECT_EQ(dialItem("a"), "ran");
  EXPECT_EQ(main_->bytes[HOI_CUR_STATE], ' ');
  EXPECT_EQ(state()->obj, nullptr);  // given back to the pool
  // No model: the model choice opens; left with the cancel key, the call
  // ends as a finished model's.
  vth_keybuf(nullptr, 3, 24);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(extRc(), 3u);
  EXPECT_EQ(vth_keybufCount(), 0);
  // The host's operation 10 reaches the same.
  ASSERT_EQ(attachModel("main"), 0);
  tlv_ditem(dial_, TLV_BYTES, "a");
  EXPECT_EQ(call(0x400A, 0), 4);
  EXPECT_EQ(dialItem("a"), "ran");
}

TEST_F(DmiExec, EveryStepTypeHasItsLetter) {
  const std::string letters = std::string("{}?*G(<DTPE@@@@@@IF") + '\xAB' + "BHL@BC";
  ASSERT_EQ(letters.size(), 26u);
  for (int t = 0; t < 26; ++t) EXPECT_EQ(dmi_stype(t), letters[static_cast<size_t>(t)]) << t;
  EXPECT_EQ(dmi_stab(26), nullptr);
}

TEST_F(DmiExec, StepsOfTypesWithoutBehaviourArePassedOverAndTheirTypeLetterIsPublished) {
  Model m{{{"main", 0, 0},
           {"s", 1, 5, {}, "", "", "dial.seq = !steptype"},
           {"x", 2, 10, {}, "", "", "dial.ext = !steptype"},
           {"skip", 2, 13, {}, "", "", "dial.t13 = !steptype"},
           {"kid", 3, 13, {}, "", "", "dial.kid = \"ran\""},
           {"after", 2, 13, {}, "", "", "dial.after = \"ran\""}}};
  write("main", m);
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("seq"), "(");
  EXPECT_EQ(dialItem("ext"), "E");
  EXPECT_EQ(dialItem("t13"), "@");
  EXPECT_EQ(dialItem("kid"), "(none)");  // a leaf's children are passed over with it
  EXPECT_EQ(dialItem("after"), "ran");
}

TEST_F(DmiExec, ARepeatOfASequenceStartsAgainAtItsFirstChild) {
  write("main", Model{{{"main", 0, 0},
                       {"s", 1, 5},
                       {"first", 2, 13, {}, "", "", "dial.n = dial.n + 1"},
                       {"last", 2, 13, {{"eo", "r("}}, "", "if dial.n > 2 then !guard = 1"}}});
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("n"), "+3");  // twice repeated, then the guard skips the repeat
}

TEST_F(DmiExec, TheGuardDecidesWhetherAStepRuns) {
  struct Case {
    const char *guard;
    const char *ran;
  } cases[] = {
      {"!guard = \"0\"", "yes"},
      {"!guard = \"1\"", "(none)"},
      {"!guard = 1", "(none)"},
      {"dial.g = 1", "yes"},  // no "!guard": the step runs
  };
  for (const Case &c : cases) {
    tlv_ditem(dial_, TLV_BYTES, "ran");
    tlv_witem(curr_, TLV_TEXT, "!guard", 0, "1");  // left from before: deleted first
    write("main", Model{{{"main", 0, 0}, {"x", 1, 13, {}, "", c.guard, "dial.ran = \"yes\""}}});
    ASSERT_EQ(attachModel("main"), 0) << c.guard;
    EXPECT_EQ(run(), 4) << c.guard;
    EXPECT_EQ(dialItem("ran"), c.ran) << c.guard;
  }
}

TEST_F(DmiExec, PreStepCodeThatExitsLeavesTheModelWithItsExitNumber) {
  write("main", Model{{{"main", 0, 0}, {"x", 1, 13, {}, "", "", "exit 17"}, {"y", 1, 13, {}, "", "", "dial.y = 1"}}});
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(extRc(), 1u);
  EXPECT_EQ(hoi_pbu16(main_, HOI_EXIT_NO), 17);
  EXPECT_EQ(dialItem("y"), "(none)");
  // Post-step code: ext_rc 2.
  write("post", Model{{{"post", 0, 0}, {"x", 1, 13, {}, "", "", "", "exit 9"}}});
  ASSERT_EQ(attachModel("post"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(extRc(), 2u);
  EXPECT_EQ(hoi_pbu16(main_, HOI_EXIT_NO), 9);
}

TEST_F(DmiExec, EndOfStepOperationsThatNameNoFrameDoNothing) {
  for (const char *eo : {"e", ":nostep", "d:nostep", "ex", "d?"}) {
    tlv_witem(dial_, TLV_TEXT, "n", 0, "0");
    write("main", Model{{{"main", 0, 0},
                         {"s", 1, 5},
                         {"a", 2, 13, {{"eo", eo}}, "", "", "dial.n = dial.n + 1"},
                         {"b", 2, 13, {}, "", "", "dial.n = dial.n + 1"}}});
    ASSERT_EQ(attachModel("main"), 0) << eo;
    EXPECT_EQ(run(), 4) << eo;
    EXPECT_EQ(dialItem("n"), "+2") << eo;  // both steps ran
  }
}

TEST_F(DmiExec, EndingToTheStartFrameSkipsTheRestOfTheDialogue) {
  write("main", Model{{{"main", 0, 0},
                       {"s", 1, 5},
                       {"a", 2, 13, {{"eo", "e{"}}, "", "", "dial.a = 1"},
                       {"b", 2, 13, {}, "", "", "dial.b = 1"},
                       {"c", 1, 13, {}, "", "", "dial.c = 1"}}});
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(extRc(), 3u);
  EXPECT_EQ(dialItem("a"), "+1");
  EXPECT_EQ(dialItem("b"), "(none)");
  EXPECT_EQ(dialItem("c"), "(none)");
}

TEST_F(DmiExec, DoneWithTheSequenceGoesOnBehindIt) {
  write("main", Model{{{"main", 0, 0},
                       {"s", 1, 5},
                       {"a", 2, 13, {{"eo", "d("}}, "", "", "dial.a = 1"},
                       {"b", 2, 13, {}, "", "", "dial.b = 1"},
                       {"c", 1, 13, {}, "", "", "dial.c = 1"}}});
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("a"), "+1");
  EXPECT_EQ(dialItem("b"), "(none)");
  EXPECT_EQ(dialItem("c"), "+1");
}

TEST_F(DmiExec, ImmediateKeysSetStageStatusAndEndOfStepAction) {
  struct Case {
    int key;
    int stage;      // stage afterwards
    int status;     // the newest frame's status
    int stop;
    const char *eo;  // "eo" in the attribute buffer, or null for none
    char mode;
  } cases[] = {
      {3, DMI_ST_DEBUG, 2, 5, nullptr, 'V'},   // from stage guard
      {6, DMI_ST_EOS, 0, 0, "e{", 'E'},        {59, DMI_ST_EOS, 0, 0, "e*", 'E'},
      {63, DMI_ST_EOS, 0, 0, "e^", 'E'},       {64, DMI_ST_EOS, 0, 0, "r^", 'E'},
      {60, DMI_ST_EOS, 0, 0, nullptr, 'E'},    {61, DMI_ST_POST, 0, 0, nullptr, 'E'},
      {62, DMI_ST_NEXT, 0, 0, nullptr, 'E'},   {66, DMI_ST_GUARD, 2, 1, nullptr, 'E'},
      {40, DMI_ST_GUARD, 2, 5, nullptr, 'C'},  // any other key: a command
  };
  write("main", Model{{{"main", 0, 0}, {"s", 1, 5}, {"a", 2, 13}}});
  for (const Case &c : cases) {
    ASSERT_EQ(attachModel("main"), 0) << c.key;
    DMI_STATE *st = state();
    st->mode = 'E';
    st->stop = 0;
    // Up to the leaf's guard stage.
    while (!(st->stage == DMI_ST_GUARD && std::string(dmi::stepName(st->cursor)) == "a")) dmi_etab[st->stage](dd());
    EXPECT_EQ(dmi_ikey(dd(), c.key), 0) << c.key;
    EXPECT_EQ(st->stage, c.stage) << c.key;
    EXPECT_EQ(dmi::newest(st)->status, c.status) << c.key;
    EXPECT_EQ(st->stop, c.stop) << c.key;
    EXPECT_EQ(text(st->attr, "eo"), c.eo != nullptr ? c.eo : "(none)") << c.key;
    EXPECT_EQ(st->mode, c.mode) << c.key;
    if (c.key == 40) {
      EXPECT_EQ(st->cmd, 40);
    }
    if (c.key == 66) {
      EXPECT_EQ(dmi::rc(dd()), DMI_RC_CANCEL);
    }
  }
}

TEST_F(DmiExec, AKeyThatEndsAWaitingStepRunsItsExitAndReturnAtOnce) {
  write("main", Model{{{"main", 0, 0}, {"s", 1, 5}, {"a", 2, 13}}});
  ASSERT_EQ(attachModel("main"), 0);
  DMI_STATE *st = state();
  st->mode = 'E';
  while (!(st->stage == DMI_ST_STEP && std::string(dmi::stepName(st->cursor)) == "a")) dmi_etab[st->stage](dd());
  dmi_etab[DMI_ST_STEP](dd());  // execute: the leaf waits in stage step with its phase exit
  DMI_FRAME *a = dmi::newest(st);
  ASSERT_EQ(std::string(dmi::stepName(a->item)), "a");
  EXPECT_EQ(dmi_ikey(dd(), 61), 1);
  EXPECT_EQ(st->stage, DMI_ST_POST);
  EXPECT_EQ(std::string(dmi::stepName(dmi::newest(st)->item)), "s");  // a's frame is gone
}

TEST_F(DmiExec, EachStepPublishesItsSystemItems) {
  write("main", Model{{{"main", 0, 0}, {"x", 1, 13, {}, "the step", "", "dial.id = !stepid\ndial.cmt = !stepcmt"}}});
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("id"), "x");
  EXPECT_EQ(dialItem("cmt"), "the step");
  for (const char *n : {"!steprc", "!extrc", "!exitno", "!keytype", "!keyval"}) EXPECT_EQ(curr(n), "+0") << n;
  EXPECT_EQ(curr("!steptype"), "{");
}

}  // namespace
