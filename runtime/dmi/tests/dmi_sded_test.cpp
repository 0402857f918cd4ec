// Dialogue start and end steps, and subroutines of the running model called
// from step code.
#include "dmi_fixture.h"
#include "veq/ssm_rec.h"

namespace {

using dmitest::Model;
using dmitest::Step;

class DmiDialogue : public DmiTest {
 protected:
  void SetUp() override {
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    openModelDialogue();
  }
  // Attaches and walks the stages until the step id reaches stage cpat.
  void walkTo(const char *object, const char *id) {
    ASSERT_EQ(attachModel(object), 0);
    DMI_STATE *st = state();
    st->mode = st->pmode = 'E';
    st->executing = 1;
    st->stop = 0;
    for (int n = 0; n < 200 && st->stop == 0; ++n) {
      if (st->stage == DMI_ST_GUARD && std::string(dmi::stepName(st->cursor)) == id) return;
      dmi_etab[st->stage](dd());
    }
    FAIL() << id << " not reached";
  }
};

TEST_F(DmiDialogue, TheTopDialogueIsTitledByItsModelAndExcludesFilingWithoutPrinterMask) {
  write("main", Model{{{"main", 0, 0, {{"is", "no"}, {"ex", "pr"}, {"tm", "Teller"}}}, {"x", 1, 13}}});
  walkTo("main", "x");
  EXPECT_EQ(text(state()->param, "pw"), "VEQ models.main");
  EXPECT_EQ(text(state()->param, "ex"), "prfi");
  EXPECT_EQ(text(state()->param, "tm"), "Teller");
  // With the printer mask given at start-up the file functions stay.
  setenv("VEQ_PMSK", "1", 1);
  walkTo("main", "x");
  EXPECT_EQ(text(state()->param, "ex"), "pr");
  unsetenv("VEQ_PMSK");
  write("own", Model{{{"own", 0, 0, {{"pw", "Cash"}, {"is", "no"}}}, {"x", 1, 13}}});
  walkTo("own", "x");
  EXPECT_EQ(text(state()->param, "pw"), "Cash");
  EXPECT_EQ(text(state()->param, "ex"), "fi");
}

TEST_F(DmiDialogue, ADialogueWithoutWindowOpensNoFormAndRunsWithFormZero) {
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}}, {"x", 1, 13}}});
  walkTo("main", "x");
  EXPECT_EQ(ssm_firstfd(dd()), nullptr);
  EXPECT_EQ(static_cast<int16_t>(hoi_pbu16(main_, HOI_FORM_NO)), 0);
  write("form", Model{{{"form", 0, 0}, {"x", 1, 13}}});
  walkTo("form", "x");
  EXPECT_NE(ssm_firstfd(dd()), nullptr);  // its own form
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(ssm_firstfd(dd()), nullptr);  // closed at the end
}

TEST_F(DmiDialogue, AnEndStepThatViewsFirstGoesOnWhenThereIsNothingToView) {
  tlv_witem(dial_, TLV_TEXT, "n", 0, "0");
  write("main", Model{{{"main", 0, 0},
                       {"s", 1, 5},
                       {"end", 2, 1, {{"ed", "vi"}}},
                       {"never", 2, 13, {}, "", "", "dial.never = 1"},
                       {"after", 1, 13, {}, "", "", "dial.after = 1"}}});
  ASSERT_EQ(attachModel("main"), 0);
  // No page to view while the model executes: back to the steps, and the
  // end step ends the dialogue.
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(extRc(), 3u);
  EXPECT_EQ(dialItem("never"), "(none)");
  EXPECT_EQ(dialItem("after"), "(none)");
}

TEST_F(DmiDialogue, AnEndStepEndsADocumentDialogueAtOnceWhenItContinues) {
  write("main", Model{{{"main", 0, 0, {{"dd", "do"}}},
                       {"end", 1, 1, {{"ed", "co"}}},
                       {"never", 1, 13, {}, "", "", "dial.never = 1"}}});
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("never"), "(none)");
  // Without "co" a document dialogue is viewed first: with nothing to view
  // it ends all the same.
  write("view", Model{{{"view", 0, 0, {{"dd", "do"}}}, {"end", 1, 1}, {"never", 1, 13, {}, "", "", "dial.never = 2"}}});
  ASSERT_EQ(attachModel("view"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("never"), "(none)");
}

TEST_F(DmiDialogue, AnEndStepWithoutStartFrameActsAsALeafStep) {
  write("main", Model{{{"main", 0, 0}, {"x", 1, 13}}});
  ASSERT_EQ(attachModel("main"), 0);
  DMI_STATE *st = state();
  // An end step met while no dialogue start frame is active.
  DMI_FRAME f{};
  f.type = DMI_T_END;
  f.phase = DMI_PH_EXEC;
  com_ilink(&st->frames);
  EXPECT_EQ(dmi_e01_ed(dd(), &f), 0);
  EXPECT_EQ(f.phase, DMI_PH_EXIT);
  EXPECT_EQ(st->stop, 0);
  EXPECT_EQ(st->mode, ' ');
}

TEST_F(DmiDialogue, AContinuingDialogueKeepsTheEnclosingParameterBuffer) {
  write("main", Model{{{"main", 0, 0, {{"tm", "Outer"}}},
                       {"inner", 1, 0, {{"dd", "co"}}},
                       {"in", 2, 13},
                       {"after", 1, 13}}});
  walkTo("main", "inner");
  TLV_ADM *outer = state()->param;
  walkTo("main", "after");
  EXPECT_EQ(state()->param, outer);
  EXPECT_EQ(text(state()->param, "tm"), "Outer");
  // A dialogue of its own inside gives the outer buffer back at its end.
  write("own", Model{{{"own", 0, 0, {{"tm", "Outer"}}}, {"inner", 1, 0, {{"tm", "Inner"}}}, {"in", 2, 13},
                      {"after", 1, 13}}});
  walkTo("own", "in");
  EXPECT_EQ(text(state()->param, "tm"), "Inner");
  walkTo("own", "after");
  EXPECT_EQ(text(state()->param, "tm"), "Outer");
}

TEST_F(DmiDialogue, TheNamedBufferServesAsDefaultBufferWhileTheDialogueRuns) {
  TLV_ADM *account = tlv_openUsr("account", 0, 512);
  ASSERT_NE(account, nullptr);
  tlv_witem(account, TLV_TEXT, "owner", 0, "Smith");
  tlv_witem(dial_, TLV_TEXT, "own", 0, "dialogue");
  write("main", Model{{{"main", 0, 0, {{"db", "account"}}}, {"x", 1, 13, {}, "", "", "dial.seen = dial.owner"}}});
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("own"), "dialogue");  // swapped back
  EXPECT_EQ(dialItem("seen"), "(none)");
  EXPECT_EQ(text(account, "seen"), "Smith");  // written while the account stood in
  EXPECT_EQ(tlv_admBufType(account, 2), 0);
  tlv_close(account);
}

// Subroutines: top-level items of the running model named by gosub.
TEST_F(DmiDialogue, GosubTakesTheNamedStepsCodeOfTheRunningKind) {
  tlv_witem(dial_, TLV_TEXT, "n", 0, "0");
  write("main", Model{{{"main", 0, 0},
                       {"x", 1, 13, {}, "", "", "gosub helper", "gosub helper"},
                       {"helper", 1, 13, {}, "", "!guard = 1", "dial.pre = \"p\"", "dial.post = \"q\""}}});
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("pre"), "p");
  EXPECT_EQ(dialItem("post"), "q");
  // Looked up directly: the kind chooses the item; none gives nothing.
  ASSERT_EQ(attachModel("main"), 0);
  dmi_global->running = dd();
  const uint8_t *code = nullptr;
  int32_t len = -1;
  dmi_global->basKind = 3;  // pre-section code: the helper has none
  EXPECT_EQ(dmi_bgos("helper", &code, &len), 0);
  EXPECT_EQ(code, nullptr);
  EXPECT_EQ(len, 0);
  dmi_global->basKind = 2;
  EXPECT_EQ(dmi_bgos("nosuch", &code, &len), 0);
  EXPECT_EQ(code, nullptr);
  EXPECT_EQ(dmi_bgos("helper", &code, &len), 0);
  ASSERT_NE(code, nullptr);
  EXPECT_GT(len, 0);
  // Converted once: the Nid bit is set and a second lookup leaves the code.
  dmi::Item helper, q;
  ASSERT_TRUE(dmi::find(state()->obj + 4, state()->obj + state()->objSize, "helper", &helper));
  ASSERT_TRUE(dmi::find(helper.value, helper.end, "q", &q));
  EXPECT_EQ(q.at[1] & 1, 1);
  const std::vector<uint8_t> once(code, code + len);
  EXPECT_EQ(dmi_bgos("helper", &code, &len), 0);
  EXPECT_EQ(std::vector<uint8_t>(code, code + len), once);
  EXPECT_EQ(dmitest::compiled("dial.post = \"q\""), [&] {
    std::vector<uint8_t> stored = once;
    com_pcbas(stored.data(), static_cast<uint32_t>(stored.size()));
    return stored;
  }());
  dmi_global->running = nullptr;
}

TEST_F(DmiDialogue, ASubroutineThatCallsItselfWithoutEndStopsTheModel) {
  write("main", Model{{{"main", 0, 0}, {"loop", 1, 13, {}, "", "", "gosub loop"}, {"y", 1, 13, {}, "", "", "dial.y = 1"}}});
  ASSERT_EQ(attachModel("main"), 0);
  // The lookup gives up at its nesting limit: the calls unwind and the model
  // goes on instead of descending until memory runs out.
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("y"), "+1");
}

TEST_F(DmiDialogue, StepCodeIsConvertedOnlyOnItsFirstRun) {
  tlv_witem(dial_, TLV_TEXT, "n", 0, "0");
  write("main", Model{{{"main", 0, 0},
                       {"s", 1, 5},
                       {"x", 2, 13, {}, "", "", "dial.n = dial.n + 1"},
                       {"last", 2, 13, {{"eo", "r("}}, "", "if dial.n > 2 then !guard = 1"}}});
  ASSERT_EQ(attachModel("main"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("n"), "+3");  // the same code ran three times, converted once
}

}  // namespace
