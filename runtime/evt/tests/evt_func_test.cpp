// System events: naming the subroutine, the items of "veqevent" while it
// runs, what it may and may not change, "retfunc", keys, the debug flag,
// the object-stack frame and the once-only kill event.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "evt_fake.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/evt.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"
#include "veq/stk_veq.h"
#include "veq/tlv.h"
#include "veq/vth_evme.h"

namespace {

using evttest::Fake;
using evttest::SubRun;

// The live items of a buffer as name -> value (texts and numbers).
std::map<std::string, std::string> items(TLV_ADM *h) {
  std::map<std::string, std::string> out;
  for (TLV_ITEMREF *r = tlv_sstart(h); r != nullptr; r = tlv_snext(h)) {
    if (tlv_typeData(r->item) == TLV_DT_DELETED || tlv_typeFid(r->item) == 0) continue;
    out[tlv_dataFid(r->item)] = reinterpret_cast<const char *>(r->value);
  }
  return out;
}

// Frames on the current object stack.
int depth() {
  int n = 0;
  for (STK_VEQ_FRAME *f = stk_veq_top(nullptr); f != nullptr; f = stk_veq_next(nullptr, f)) ++n;
  return n;
}

uint16_t typeOf(TLV_ADM *h, const char *name) {
  TLV_ITEMREF *r = tlv_hsitem(h, TLV_BYTES, name, 0);
  return r != nullptr ? tlv_typeGet(r->item) : 0;
}

class Evt : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(comOpenDll(), nullptr);
    ASSERT_EQ(hoi_pball(&main_, 0), 0);
    ASSERT_EQ(hoi_ddstart(main_), 0);
    root_ = hoi_cddr();
    curr_ = tlv_openUsr("curr", 0, 1024);
    event_ = tlv_openUsr("veqevent", 0, 1024);
    dial_ = tlv_openUsr("dial", 0, 512);
    ASSERT_TRUE(curr_ && event_ && dial_);
    root_->globalCurr = root_->curr = curr_;
    root_->veqevent = event_;
    root_->dial = dial_;
    evttest::g_fake = &fake_;
    bridge_ = evttest::makeBridge();
    comSetRtBridge(&bridge_);
    while (vth_evme_takeKey(nullptr, nullptr) != 0) {}
  }
  void TearDown() override {
    comSetRtBridge(nullptr);
    evttest::g_fake = nullptr;
    root_->globalCurr = root_->curr = root_->veqevent = root_->dial = nullptr;
    tlv_close(curr_);
    tlv_close(event_);
    tlv_close(dial_);
    hoi_ddend();
    hoi_pbfree(&main_);
    comCloseDll();
  }
  void name(const char *item, const char *subroutine) {
    ASSERT_NE(tlv_witem(curr_, TLV_TEXT, item, 0, subroutine), nullptr);
  }
  KOZ_PB *main_ = nullptr;
  HOI_ROOT *root_ = nullptr;
  TLV_ADM *curr_ = nullptr, *event_ = nullptr, *dial_ = nullptr;
  Fake fake_;
  COM_RTBRIDGE bridge_{};
};

TEST_F(Evt, WithoutANamedSubroutineNothingRunsAndVeqeventIsUntouched) {
  ASSERT_NE(tlv_witem(event_, TLV_TEXT, "keep", 0, "me"), nullptr);
  ASSERT_NE(tlv_witem(curr_, TLV_TEXT, "ref", 0, "%nobuffer.nofield"), nullptr);
  const auto before = items(event_);
  // Unset, empty, and a reference that resolves to a reference again.
  EXPECT_EQ(evt_iconize(), 0);
  name("ICONSUB", "");
  EXPECT_EQ(evt_iconize(), 0);
  name("ICONSUB", "%curr.ref");
  EXPECT_EQ(evt_iconize(), 0);
  name("ICONSUB", "%curr.missing");
  EXPECT_EQ(evt_iconize(), 0);
  EXPECT_EQ(fake_.runs, 0);
  EXPECT_EQ(items(event_), before);
  EXPECT_EQ(evt_creator("", 1), 0);
  EXPECT_EQ(evt_hotKey(nullptr, nullptr, nullptr), 0);
}

TEST_F(Evt, TheSubroutineSeesOnlyItsEventAndItsChangesAreDropped) {
  HOI_DD *cur = root_->cur;
  cur->dirPath = strdup("APPL.KOZ");
  name("EXITSUB", "%curr.handler");
  name("handler", "EXITS.onExit");  // followed as a reference chain
  ASSERT_NE(tlv_witem(event_, TLV_TEXT, "old", 0, "event"), nullptr);
  const auto currBefore = items(curr_);
  const auto eventBefore = items(event_);
  const int frames = depth();
  std::map<std::string, std::string> seen;
  int seenDepth = -1, seenKind = -1;
  fake_.body = [&](SubRun &run) {
    seen = items(run.sect);
    seenDepth = depth();
    seenKind = stk_veq_type(stk_veq_top(nullptr));
    tlv_witem(curr_, TLV_TEXT, "written", 0, "by the subroutine");
    tlv_witem(curr_, TLV_TEXT, "EXITSUB", 0, "changed");
    tlv_witem(event_, TLV_TEXT, "retfunc", 0, "skip");
  };
  int kt = 7, kv = 7;
  EXPECT_EQ(evt_exit(0, &kt, &kv), 2);
  EXPECT_EQ(fake_.last.name, "EXITS.onExit");
  EXPECT_EQ(fake_.last.programFile, "APPL.KOZ");  // no model directory: the directory path
  EXPECT_EQ(fake_.last.userText, "exit");
  EXPECT_EQ(fake_.last.dial, dial_);
  EXPECT_EQ(fake_.last.sect, event_);
  EXPECT_EQ(fake_.last.step, event_);
  EXPECT_EQ(seen, (std::map<std::string, std::string>{{"session", "application"}, {"event", "exit"}}));
  EXPECT_EQ(seenDepth, frames + 1);
  EXPECT_EQ(seenKind, STK_VEQ_EVENTSUBR);
  EXPECT_EQ(depth(), frames);
  EXPECT_EQ(items(curr_), currBefore);
  EXPECT_EQ(items(event_), eventBefore);
  EXPECT_EQ(kt, 0);  // no key set: both 0
  EXPECT_EQ(kv, 0);

  // A model directory takes precedence over the directory path.
  cur->modelDir = strdup("MODELS.KOZ");
  evt_exit(1, nullptr, nullptr);
  EXPECT_EQ(fake_.last.programFile, "MODELS.KOZ");
  EXPECT_EQ(seen["session"], "system");
}

TEST_F(Evt, RetfuncIsComparedExactly) {
  name("CONTSUB", "S.cont");
  name("answer", "retry");
  const struct {
    const char *retfunc;  // null: none written
    int answer;
  } cases[] = {
      {nullptr, 1}, {"skip", 2}, {"exit", 3}, {"retry", 4}, {"Skip", 1},
      {"EXIT", 1},  {"", 1},     {"continue", 1}, {"%curr.answer", 4}, {"%curr.none", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.retfunc != nullptr ? c.retfunc : "(none)");
    fake_.body = [&](SubRun &run) {
      if (c.retfunc != nullptr) tlv_witem(run.sect, TLV_TEXT, "retfunc", 0, c.retfunc);
    };
    EXPECT_EQ(evt_continue(nullptr, nullptr), c.answer);
    EXPECT_EQ(tlv_sitem(event_, TLV_TEXT, "retfunc"), nullptr);  // dropped with the event
  }
  // A subroutine that ends in an error still answers by its "retfunc".
  fake_.endState = 2;
  fake_.body = [](SubRun &run) { tlv_witem(run.sect, TLV_TEXT, "retfunc", 0, "exit"); };
  EXPECT_EQ(evt_continue(nullptr, nullptr), 3);
}

TEST_F(Evt, KeysGoToTheCallerOrIntoTheKeyboardQueue) {
  name("HELPSUB", "S.help");
  name("ICONSUB", "S.icon");
  fake_.body = [](SubRun &run) {
    *run.keyType = 8;
    *run.keyValue = 15;
  };
  int kt = 0, kv = 0;
  EXPECT_EQ(evt_help(&kt, &kv), 1);
  EXPECT_EQ(kt, 8);
  EXPECT_EQ(kv, 15);
  EXPECT_EQ(vth_evme_keyCount(), 0);

  EXPECT_EQ(evt_iconize(), 1);
  EXPECT_EQ(vth_evme_keyCount(), 1);
  EXPECT_EQ(vth_evme_pending(), 1);
  EXPECT_EQ(vth_evme_takeKey(&kt, &kv), 1);
  EXPECT_EQ(kt, 8);
  EXPECT_EQ(kv, 15);

  fake_.body = nullptr;  // no key set: nothing queued
  EXPECT_EQ(evt_iconize(), 1);
  EXPECT_EQ(vth_evme_keyCount(), 0);
}

TEST_F(Evt, DebugFlagFollowsTheBasicDebuggerIndicatorExceptForDeactivateApp) {
  name("ACTIVATEAPPSUB", "S.act");
  name("DEACTIVATEAPPSUB", "S.deact");
  fake_.debugIndicator = 1;
  EXPECT_EQ(evt_activate_app(), 1);
  EXPECT_EQ(fake_.last.debug, 1);
  EXPECT_EQ(fake_.lastSlhOp, 4);
  EXPECT_EQ(fake_.lastSlhInd, 8);
  EXPECT_EQ(evt_deactivate_app(), 1);
  EXPECT_EQ(fake_.last.debug, 0);
  fake_.debugIndicator = -1;  // bad arguments answer -1: off
  evt_activate_app();
  EXPECT_EQ(fake_.last.debug, 0);
}

TEST_F(Evt, EachEventWritesItsItems) {
  for (const char *item : {"SIGSUB", "DDESUB", "DEACTIVATEDIALSUB", "ACTIVATEDIALSUB", "MISSINGOBJECT",
                           "CLOSEDIALSUB", "TERMINATESUB", "RIGHTMOUSESUB", "CANCELSUB", "DEICONSUB",
                           "hot"})
    name(item, "S.sub");
  std::map<std::string, std::string> seen;
  uint16_t signoType = 0;
  fake_.body = [&](SubRun &run) {
    seen = items(run.sect);
    signoType = typeOf(run.sect, "signo");
  };
  using Items = std::map<std::string, std::string>;
  const struct {
    std::function<int()> raise;
    Items expected;
  } cases[] = {
      {[] { return evt_signal(9); }, Items{{"signo", "+9"}, {"event", "signal"}}},
      {[] { return evt_ddeExec("BANK", "orders", "[open]"); },
       Items{{"application", "BANK"}, {"topic", "orders"}, {"command", "[open]"}, {"event", "DDEexec"}}},
      {[] { return evt_ddeAdvise("%curr.hot", "BANK", "orders", "rate", "RATE", "1.25"); },
       Items{{"application", "BANK"}, {"topic", "orders"}, {"serveritem", "rate"}, {"veqitem", "RATE"},
             {"veqitemContents", "1.25"}, {"event", "DDEadvise"}}},
      {[] { return evt_ddeAdvise("%curr.hot", "BANK", "orders", "rate", "RATE", nullptr); },
       Items{{"application", "BANK"}, {"topic", "orders"}, {"serveritem", "rate"}, {"veqitem", "RATE"},
             {"event", "DDEadvise"}}},
      {[] { return evt_deactivate_dial("orders", 2, "", 0); },
       Items{{"deactdialref", "orders"}, {"deactdialno", "+2"}, {"event", "deactivate_dialog"}}},
      {[] { return evt_activate_dial(nullptr, 0, "teller", -3); },
       Items{{"actdialref", "teller"}, {"actdialno", "-3"}, {"event", "activate_dialog"}}},
      {[] { return evt_missingObject("APPL.KOZ", "MAIN", 'I', EVT_OBJNOTFOUND); },
       Items{{"directory", "APPL"}, {"object", "MAIN"}, {"type", "DM"}, {"eventReason", "ObjectNotFound"},
             {"event", "missingObject"}}},
      {[] { return evt_missingObject("NOWHERE", "BOX", 'X', EVT_DIRNOTFOUND); },
       Items{{"directory", "NOWHERE"}, {"object", "BOX"}, {"type", "DX"},
             {"eventReason", "DirectoryNotFound"}, {"event", "missingObject"}}},
      {[] { return evt_missingObject("D.KOZ", "S1", 'S', 0); },
       Items{{"directory", "D"}, {"object", "S1"}, {"type", "DS"}, {"eventReason", "UnknownError"},
             {"event", "missingObject"}}},
      {[] { return evt_close_dial(); }, Items{{"event", "close_dialog"}}},
      {[] { return evt_terminate(); }, Items{{"event", "terminate"}}},
      {[] { return evt_deiconize(); }, Items{{"event", "deiconize"}}},
      {[] { return evt_rightMouseClick(nullptr, nullptr); }, Items{{"event", "rightMouseClick"}}},
      {[] { return evt_cancel(nullptr, nullptr); }, Items{{"event", "cancel"}}},
      {[] { return evt_hotKey("%curr.hot", nullptr, nullptr); }, Items{{"event", "hotkey"}}},
      {[] { return evt_creator("CREATOR.onClick", 2); }, Items{{"action", "dbclick"}, {"event", "creator"}}},
  };
  int i = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(i++);
    seen.clear();
    EXPECT_EQ(c.raise(), 1);
    EXPECT_EQ(seen, c.expected);
  }
  EXPECT_EQ(fake_.last.name, "CREATOR.onClick");  // the creator names its subroutine itself
  evt_signal(9);
  EXPECT_EQ(signoType, TLV_NUMBER);
}

TEST_F(Evt, KillRunsItsSubroutineOncePerProcess) {
  name("KILLSUB", "S.kill");
  EXPECT_EQ(evt_kill(), 1);
  EXPECT_EQ(evt_kill(), 0);
  EXPECT_EQ(fake_.runs, 1);
}

TEST_F(Evt, ASubroutineThatCannotRunAnswersZeroAndChangesNothing) {
  comSetRtBridge(nullptr);  // no interpreter
  name("SIGSUB", "S.sig");
  ASSERT_NE(tlv_witem(event_, TLV_TEXT, "keep", 0, "me"), nullptr);
  const auto before = items(event_);
  const int frames = depth();
  int kt = 1, kv = 1;
  EXPECT_EQ(evt_signal(3), 0);
  EXPECT_EQ(evt_exit(0, &kt, &kv), 0);
  EXPECT_EQ(kt, 0);
  EXPECT_EQ(items(event_), before);
  EXPECT_EQ(depth(), frames);
}

}  // namespace
