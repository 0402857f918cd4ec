// The control step (type 25) with the sample note pair: a normal end, a
// failing control, a control that cannot be made, a click with and without
// a queued model request, clicks suppressed and the event subroutine, the
// end-of-input outcomes, and the work file's path.
#include <string>
#include <vector>

#include "bas_cobj.h"
#include "dmi_fixture.h"
#include "veq/dmi_e25.h"
#include "veq/gtc_rt.h"
#include "veq/hoi_ddModQ.h"

namespace {

using dmitest::Model;

class DmiControl : public DmiTest {
 protected:
  void SetUp() override {
    setenv("VEQ_LIBPATH", GTC_TEST_LIBDIR, 1);
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    openModelDialogue();
    // Where the runtime describes an event to its subroutine.
    event_ = tlv_openUsr("veqevent", 0, 256);
    ASSERT_NE(event_, nullptr);
    hoi_cddr()->veqevent = event_;
  }
  void TearDown() override {
    hoi_cddr()->veqevent = nullptr;
    tlv_close(event_);
    DmiTest::TearDown();
  }
  int step(dmitest::Attrs attrs) {
    write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}},
                         {"c", 1, 25, std::move(attrs)},
                         {"after", 1, 13, {}, "", "", "dial.after = \"ran\""}}});
    EXPECT_EQ(attachModel("main"), 0);
    tlv_ditem(dial_, TLV_BYTES, "after");
    return run();
  }
  dmitest::Attrs control(const char *note) {
    tlv_witem(dial_, TLV_TEXT, "note", 0, note);
    return {{"pp", "gtcnote$$"}, {"fp", "gtcnotef$$"}, {"cu", "dial.note"}};
  }
  // What the control saved into dial.saved ("rf"), "(none)" without it.
  std::string saved() {
    TLV_ITEMREF *r = tlv_sitem(dial_, TLV_BYTES, "saved");
    return r ? std::string(reinterpret_cast<const char *>(r->value),
                           reinterpret_cast<const uint8_t *>(r->item) + tlv_length(r->item) - r->value)
             : std::string("(none)");
  }
  TLV_ADM *event_ = nullptr;
};

TEST_F(DmiControl, ANormalEndGoesOnWithTheModelAndEndsTheControl) {
  EXPECT_EQ(step(control("note")), 4);  // the model's end
  EXPECT_EQ(dialItem("after"), "ran");
  EXPECT_EQ(gtc_current(), nullptr);
}

TEST_F(DmiControl, FailuresGive95WithTheirExtendedCode) {
  EXPECT_EQ(step(control("fail")), 95);
  EXPECT_EQ(extRc(), 7u);
  EXPECT_EQ(step({{"pp", "nosuch$$"}, {"fp", "gtcnotef$$"}}), 95);
  EXPECT_EQ(extRc(), 2u);
  EXPECT_EQ(dialItem("after"), "(none)");
}

TEST_F(DmiControl, AClickWithAQueuedRequestLeavesTheStep) {
  ASSERT_EQ(hoi_ddModQ_nextDial(), 1);
  EXPECT_EQ(step(control("click")), 4);
  EXPECT_EQ(extRc(), 2u);
  EXPECT_EQ(hoi_pbu16(main_, HOI_EXIT_NO), 0xFCDB);
  char model[HOI_MODQ_MODELSIZE] = {};
  while (hoi_ddModQ_size(hoi_ddModQ_para()) > 0)
    if (hoi_ddModQ_pullInfo(hoi_ddModQ_para(), nullptr, model, nullptr, nullptr, nullptr) == 0) break;
  // Suppressed, the click ends nothing: the control's run ends normally.
  dmitest::Attrs a = control("click");
  a.push_back({"ex", "ye"});
  EXPECT_EQ(step(a), 4);
  EXPECT_EQ(dialItem("after"), "ran");
}

// A click or double click without a queued model request runs the control
// again; its second run ends normally and saves its note into "rf".
TEST_F(DmiControl, AClickWithoutAQueuedRequestRunsTheControlAgain) {
  for (const char *note : {"clickonce", "dclickonce"}) {
    dmitest::Attrs a = control(note);
    a.push_back({"rf", "dial.saved"});
    EXPECT_EQ(step(a), 4) << note;
    EXPECT_EQ(dialItem("after"), "ran") << note;
    EXPECT_NE(saved().find(std::string(note) == "clickonce" ? "clicked, ran again" : "double-clicked, ran again"),
              std::string::npos)
        << note;
  }
}

// The step's "ac" subroutine sees the action of the click or double click;
// with "ex" "ye" a click ends nothing (the control's run ends normally) but
// a double click still runs it.
TEST_F(DmiControl, SuppressedClicksEndNothingAndADoubleClickStillRunsTheSubroutine) {
  std::vector<uint8_t> obj;
  std::string failed;
  ASSERT_EQ(bas_cobj(bas_splitRoutines("[onClick]\n  dial.seen = veqevent.action\n"), "test", obj, &failed), 0)
      << failed;
  dmitest::fs::create_directories(base_ / "lib");
  ASSERT_EQ(bas_wobj("lib", "obj", obj), 0);
  struct Case {
    const char *note;
    bool suppress;
    const char *seen, *saved;
  } cases[] = {{"clickonce", false, "click", "clicked, ran again"},
               {"clickonce", true, "(none)", "clicked, ran again"},
               {"dclickonce", true, "dbclick", "double-clicked, ran again"},
               {"dclickonce", false, "dbclick", "double-clicked, ran again"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.note) + (c.suppress ? " suppressed" : ""));
    for (const char *n : {"seen", "saved"}) tlv_ditem(dial_, TLV_BYTES, n);
    dmitest::Attrs a = control(c.note);
    a.push_back({"rf", "dial.saved"});
    a.push_back({"ac", "lib.obj.onClick"});
    if (c.suppress) a.push_back({"ex", "ye"});
    EXPECT_EQ(step(a), 4);
    EXPECT_EQ(dialItem("after"), "ran");
    EXPECT_EQ(dialItem("seen"), c.seen);
    EXPECT_NE(saved().find(c.saved), std::string::npos) << saved();
  }
}

// An end-of-input outcome of 0 (a menu notification without a queued key)
// runs the control again; a non-zero one (help without a help subroutine
// hands the key to the host, rc 3) ends the step with the block's rc.
TEST_F(DmiControl, AnOutcomeOfZeroRunsTheControlAgainANonZeroOneReturnsRc) {
  dmitest::Attrs a = control("menuonce");
  a.push_back({"rf", "dial.saved"});
  EXPECT_EQ(step(a), 4);
  EXPECT_EQ(dialItem("after"), "ran");
  EXPECT_NE(saved().find("menu, ran again"), std::string::npos) << saved();
  EXPECT_EQ(step(control("help")), 3);
  EXPECT_EQ(dialItem("after"), "(none)");
}

TEST(DmiControlWorkFile, PathsAreMadeAndNormalised) {
  struct Case {
    const char *tm;
    const char *want;
  } cases[] = {{nullptr, "\\tmp\\x\\_veqgraf.box"},
               {"", "\\tmp\\x\\"},
               {"/abs/./dir/../file.box", "\\abs\\file.box"},
               {"c:\\a\\b\\..\\f", "c:\\a\\f"},
               {"sub/f.box", "\\tmp\\x\\sub\\f.box"}};
  for (const Case &c : cases) EXPECT_EQ(dmi_e25_workFile(c.tm, "/tmp/x"), c.want) << (c.tm ? c.tm : "(absent)");
}

}  // namespace
