// Central dispatch: unknown operations, calls in a wrong state, the handler
// rows in table order, receive and send routing, and calls on a dialogue
// covered by an event dialogue.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <cstring>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddBuf.h"
#include "veq/hoi_ddModQ.h"
#include "veq/hoi_emod.h"
#include "veq/hoi_func.h"
#include "veq/vth_evme.h"

namespace {

// Records which slot of which row was called, in order.
std::vector<std::string> g_calls;
int g_failInit = 0;

template <int Row, int Slot>
int record(HOI_DD *) {
  g_calls.push_back(std::to_string(Row) + ":" + std::to_string(Slot));
  return Slot == 0 ? g_failInit : 40 + Slot;  // receive 44, send 45
}

template <int Row>
HOI_HROW makeRow() {
  return HOI_HROW{{record<Row, 0>, [](HOI_DD *) { g_calls.push_back(std::to_string(Row) + ":1"); return 0; },
                   [](HOI_DD *) { g_calls.push_back(std::to_string(Row) + ":2"); return 0; },
                   [](HOI_DD *) { g_calls.push_back(std::to_string(Row) + ":3"); return 0; },
                   record<Row, 4>, record<Row, 5>}};
}

const HOI_HROW kRow5 = makeRow<5>();
const HOI_HROW kRow12 = makeRow<12>();

class HoiFunc : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("VEQ_OPT");  // no 'W': external calls on model dialogues restricted
    ASSERT_NE(comOpenDll(), nullptr);
    ASSERT_EQ(hoi_pball(&main_, 0), 0);
    ASSERT_EQ(hoi_ddstart(main_), 0);
    hoi_esetrow(5, &kRow5);
    hoi_esetrow(12, &kRow12);
    g_calls.clear();
    g_failInit = 0;
  }
  void TearDown() override {
    // The rows a case put in are gone with its body: the real ones first.
    hoi_esetrow(5, nullptr);
    hoi_esetrow(12, nullptr);
    // A case that ran init without kill would leave the handlers' state
    // (object pool requests among it) pointing into the library state that
    // comCloseDll ends: kill through the real rows.
    if (hoi_cddr() != nullptr && hoi_cddr()->handlersInit != 0) {
      hoi_fsetop(7, nullptr);
      hoi_fsetop(10, nullptr);
      KOZ_PB *pb = main_;
      hoi_func(1, 0, &pb);
    }
    hoi_sethod(0);
    hoi_ddend();
    for (KOZ_PB *&pb : blocks_) hoi_pbfree(&pb);
    hoi_pbfree(&main_);
    comCloseDll();
  }
  KOZ_PB *block() {
    KOZ_PB *pb = nullptr;
    EXPECT_EQ(hoi_pball(&pb, 0), 0);
    blocks_.push_back(pb);
    return pb;
  }
  int call(uint16_t mainFun, uint32_t subFun, KOZ_PB *&pb) {
    return hoi_func(mainFun, subFun, &pb);
  }
  KOZ_PB *main_ = nullptr;
  std::vector<KOZ_PB *> blocks_;
};

TEST_F(HoiFunc, OperationsOutsideTheTableAnswer99WithoutCallingAHandler) {
  KOZ_PB *pb = main_;
  ASSERT_EQ(call(0, 0, pb), 0);
  g_calls.clear();
  for (uint16_t mainFun : {0x000D, 0x00FF, 0x0006, 0x7004, 0x7005}) {
    SCOPED_TRACE(mainFun);
    EXPECT_EQ(call(mainFun, 0, pb), 99);
    EXPECT_EQ(static_cast<int16_t>(hoi_pbu16(pb, HOI_RC)), 99);
  }
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(hoi_fdepth(), 0);
  // Slots a handler never implements: help receive, VEQ-Basic send.
  EXPECT_EQ(call(0x3004, 0, pb), 99);
  EXPECT_EQ(call(0x5805, 0, pb), 99);
}

TEST_F(HoiFunc, CallsInAWrongStateAnswer97) {
  KOZ_PB *pb = main_;
  for (uint16_t mainFun : {1, 2, 3, 4, 5, 0x6005}) {
    SCOPED_TRACE(mainFun);
    EXPECT_EQ(call(mainFun, 0, pb), 97);
  }
  EXPECT_TRUE(g_calls.empty());
  ASSERT_EQ(call(0, 0, pb), 0);
  EXPECT_EQ(call(0, 0, pb), 97);  // a second init
  ASSERT_EQ(call(3, 0x4, pb), 0);  // close all
  EXPECT_EQ(hoi_cddr()->openCount, 0);
  EXPECT_EQ(call(0x2804, 0, pb), 97);
  EXPECT_EQ(call(3, 0x4, pb), 97);
  EXPECT_EQ(call(2, 0, pb), 0);  // open succeeds again
  EXPECT_EQ(call(0x2804, 0, pb), 44);
}

TEST_F(HoiFunc, InitAndOpenCallTheRowsInTableOrder) {
  KOZ_PB *pb = main_;
  ASSERT_EQ(call(0, 0, pb), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"5:0", "12:0"}));
  g_calls.clear();
  ASSERT_EQ(call(2, 0, pb), 0);  // first open: every row
  EXPECT_EQ(g_calls, (std::vector<std::string>{"5:2", "12:2"}));
  EXPECT_EQ(hoi_hod(), 1);
  g_calls.clear();
  KOZ_PB *second = block();
  ASSERT_EQ(call(2, 0x1, second), 0);  // further open: dialogue buffers only
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(hoi_cddr()->openCount, 2);
  // Closing all: the last close runs every row's close; the next open
  // opens every row again.
  ASSERT_EQ(call(3, 0x4, pb), 0);
  EXPECT_EQ(hoi_cddr()->openCount, 0);
  EXPECT_EQ(hoi_pbu16(pb, HOI_DIAL_NO), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"5:3", "12:3"}));
  g_calls.clear();
  ASSERT_EQ(call(2, 0, pb), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"5:2", "12:2"}));
}

TEST_F(HoiFunc, AFailingInitStopsTheWalkAndLeavesHandlersDown) {
  g_failInit = 7;
  KOZ_PB *pb = main_;
  EXPECT_EQ(call(0, 0, pb), 7);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"5:0"}));
  EXPECT_EQ(call(2, 0, pb), 97);
  g_failInit = 0;
  EXPECT_EQ(call(0, 0, pb), 0);
}

TEST_F(HoiFunc, ReceiveAndSendReachTheRowInMainFun) {
  KOZ_PB *pb = main_;
  ASSERT_EQ(call(0, 0, pb), 0);
  ASSERT_EQ(call(2, 0, pb), 0);
  g_calls.clear();
  EXPECT_EQ(call(0x2804, 0, pb), 44);
  EXPECT_EQ(call(0x6005, 0, pb), 45);
  EXPECT_EQ(call(0x5004, 0, pb), 99);  // row 10 is empty
  EXPECT_EQ(g_calls, (std::vector<std::string>{"5:4", "12:5"}));
}

TEST_F(HoiFunc, AddressingADialogueThatIsNotCurrent) {
  KOZ_PB *pb = main_;
  ASSERT_EQ(call(0, 0, pb), 0);
  ASSERT_EQ(call(2, 0, pb), 0);
  KOZ_PB *second = block();
  ASSERT_EQ(call(2, 0x1, second), 0);  // the new dialogue becomes current
  ASSERT_EQ(hoi_cddr()->cur->pb, second);
  hoi_pbput16(pb, HOI_DIAL_NO, 1);
  EXPECT_EQ(call(5, 0, pb), 26);           // no routing bits
  EXPECT_EQ(call(0x2805, 0, pb), 45);      // row 5, bits 8-10 clear
  EXPECT_EQ(hoi_cddr()->cur->pb, second);  // the current one stays
  hoi_pbput16(pb, HOI_DIAL_NO, 77);
  EXPECT_EQ(call(0x2805, 0, pb), 26);      // no such dialogue
}

TEST_F(HoiFunc, CallsOnACoveredDialogueGoToTheTopEventDialogue) {
  KOZ_PB *pb = main_;
  ASSERT_EQ(call(0, 0, pb), 0);
  ASSERT_EQ(call(2, 0, pb), 0);
  KOZ_PB *event = block();
  ASSERT_EQ(call(2, 0x40000001, event), 0);
  KOZ_PB *top = block();
  ASSERT_EQ(call(2, 0x40000001, top), 0);
  HOI_DD *base = hoi_ddget(1, nullptr);
  ASSERT_NE(base, nullptr);
  ASSERT_NE(base->stack, nullptr);
  ASSERT_EQ(base->stack->pb, top);

  g_calls.clear();
  KOZ_PB *caller = pb;
  hoi_pbput16(caller, HOI_DIAL_NO, 1);
  EXPECT_EQ(call(0x2805, 0, caller), 45);
  EXPECT_EQ(caller, top);  // the caller now holds the top's block
  EXPECT_EQ(static_cast<int16_t>(hoi_pbu16(top, HOI_RC)), 45);
  // The covered event dialogue in the middle is routed the same way.
  caller = event;
  EXPECT_EQ(call(0x6004, 0, caller), 44);
  EXPECT_EQ(caller, top);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"5:5", "12:4"}));

  // Once the top is closed the one below it becomes the top.
  caller = top;
  ASSERT_EQ(call(0x4003, 0x4000, caller), 0);
  ASSERT_EQ(base->stack->pb, event);
  caller = pb;
  hoi_pbput16(caller, HOI_DIAL_NO, 1);
  EXPECT_EQ(call(0x2805, 0, caller), 45);
  EXPECT_EQ(caller, event);

  // Kill closes the base together with the event dialogue on it.
  caller = pb;
  EXPECT_EQ(call(1, 0, caller), 0);
  EXPECT_EQ(hoi_cddr()->openCount, 0);
  EXPECT_EQ(hoi_cddr()->handlersInit, 0);
  EXPECT_EQ(call(2, 0, caller), 97);
}

TEST_F(HoiFunc, CloseWithAnUnsupportedFlagAnswers99) {
  KOZ_PB *pb = main_;
  ASSERT_EQ(call(0, 0, pb), 0);
  ASSERT_EQ(call(2, 0, pb), 0);
  EXPECT_EQ(call(3, 0x1, pb), 99);
  EXPECT_EQ(hoi_cddr()->openCount, 1);
}

TEST_F(HoiFunc, ModelExecuteWithQueuedRequestsLeavesForTheQueue) {
  KOZ_PB *pb = main_;
  ASSERT_EQ(call(0, 0, pb), 0);
  ASSERT_EQ(call(2, 0x80, pb), 0);    // a dialogue with a model
  EXPECT_EQ(call(0x400A, 0, pb), 4);  // empty queue: the operation runs, no model: ended
  EXPECT_EQ(static_cast<int32_t>(hoi_pbu32(pb, HOI_EXT_RC)), 3);
  // A queued request leaves the model before it runs (rc 4, ext_rc 1,
  // exit_no 64731); the event check then starts the request's model as an
  // event dialogue model. Its attach fails here, so the execute runs again.
  static int execs;
  static std::string attached;
  execs = 0;
  attached.clear();
  hoi_fsetop(10, [](HOI_DD *) { return ++execs, 0; });
  hoi_fsetop(7, [](HOI_DD *dd) {
    attached = reinterpret_cast<const char *>(dd->pb->bytes + HOI_SEC);
    return 20;
  });
  ASSERT_EQ(hoi_ddModQ_exit(hoi_cddr()->cur->modQ, 5), 1);
  EXPECT_EQ(call(0x400A, 0, pb), 0);
  EXPECT_EQ(attached, "EVENT");
  EXPECT_EQ(execs, 1);  // only after the failed start
  EXPECT_EQ(hoi_ddModQ_size(hoi_cddr()->cur->modQ), 0);
  EXPECT_EQ(hoi_cddr()->openCount, 1);
  hoi_fsetop(10, nullptr);
  hoi_fsetop(7, nullptr);
}

// A send handler that makes a nested delete call on its own dialogue.
int g_nestedRc = -1;
int g_nestedDepth = -1;
int nestedDelete(HOI_DD *dd) {
  KOZ_PB *pb = dd->pb;
  g_nestedRc = hoi_func(0x4008, 0, &pb);
  g_nestedDepth = hoi_fdepth();
  return 0;
}

TEST_F(HoiFunc, ExternalCallsThatDisturbAModelAreRefusedOnlyAtDepthOne) {
  const HOI_HROW nested{{nullptr, nullptr, nullptr, nullptr, nullptr, nestedDelete}};
  HOI_HROW row = kRow12;
  row.op[5] = nested.op[5];
  hoi_esetrow(12, &row);
  KOZ_PB *pb = main_;
  ASSERT_EQ(call(0, 0, pb), 0);
  ASSERT_EQ(call(2, 0x80, pb), 0);  // model-driven dialogue
  ASSERT_EQ(hoi_cddr()->cur->mode, HOI_DD_MODEL);
  EXPECT_EQ(call(0x4008, 0, pb), 90);
  EXPECT_EQ(call(0x4007, 0, pb), 90);
  EXPECT_EQ(call(0x4007, 0x4000, pb), 47);  // admitted; the dialogue names no object directory
  EXPECT_EQ(call(0x6005, 0, pb), 0);
  EXPECT_EQ(g_nestedRc, 0);  // the same delete at depth 2 runs
  EXPECT_EQ(g_nestedDepth, 1);
  EXPECT_EQ(hoi_fdepth(), 0);
}

}  // namespace

// Event dialogues, the event check, signals, the activation event and the
// focus hooks.
namespace {

TLV_ADM *listedBuf(HOI_DD *dd, const char *name) {
  for (int i = 0; dd != nullptr && i < hoi_ddBuf_size(dd->bufList, 3); ++i) {
    TLV_ADM *h = hoi_ddBuf_at(dd->bufList, 3, i);
    if (h->name != nullptr && std::strcmp(h->name, name) == 0) return h;
  }
  return nullptr;
}

// Model attach and model execute stand in for the interpreter: an event
// dialogue's model ends at once (rc 4, ext_rc 3); a base dialogue answers
// from a script and records what it was given.
std::string g_attached;
std::vector<int> g_baseAnswers;
std::vector<std::string> g_execs;

int attachOp(HOI_DD *dd) {
  g_attached = reinterpret_cast<const char *>(dd->pb->bytes + HOI_SEC);
  return 0;
}

int executeOp(HOI_DD *dd) {
  if (dd->base != nullptr) {
    g_execs.push_back("event");
    hoi_pbput32(dd->pb, HOI_EXT_RC, 3);
    return 4;
  }
  g_execs.push_back("base sub=" + std::to_string(hoi_pbu32(dd->pb, HOI_SUB_FUN)) +
                    " rc=" + std::to_string(static_cast<int16_t>(hoi_pbu16(dd->pb, HOI_RC))));
  if (g_baseAnswers.empty()) return 0;
  const int rc = g_baseAnswers.front();
  g_baseAnswers.erase(g_baseAnswers.begin());
  return rc;
}

class HoiFuncEvent : public HoiFunc {
 protected:
  void SetUp() override {
    HoiFunc::SetUp();
    curr_ = tlv_openUsr("curr", 0, 1024);
    event_ = tlv_openUsr("veqevent", 0, 1024);
    ASSERT_TRUE(curr_ && event_);
    hoi_cddr()->globalCurr = hoi_cddr()->curr = curr_;
    hoi_cddr()->veqevent = event_;
    hoi_fsetop(7, attachOp);
    hoi_fsetop(10, executeOp);
    g_attached.clear();
    g_baseAnswers.clear();
    g_execs.clear();
    KOZ_PB *pb = main_;
    ASSERT_EQ(call(0, 0, pb), 0);
    ASSERT_EQ(call(2, 0x80, pb), 0);  // model-driven
    base_ = hoi_cddr()->cur;
  }
  void TearDown() override {
    hoi_fsetop(7, nullptr);
    hoi_fsetop(10, nullptr);
    hoi_fsethooks(nullptr, nullptr);
    unsetenv("VEQ_EDIR");
    unsetenv("VEQ_EMOD");
    KOZ_PB *pb = main_;
    hoi_func(1, 0, &pb);
    hoi_cddr()->globalCurr = hoi_cddr()->curr = hoi_cddr()->veqevent = nullptr;
    tlv_close(curr_);
    tlv_close(event_);
    HoiFunc::TearDown();
  }
  // Starts an event dialogue on the current one, as the event check would.
  HOI_DD *startEvent(const char *model) {
    EXPECT_EQ(hoi_imod(hoi_cddr()->cur->pb, "EVDIR", model, nullptr, nullptr), 0);
    return hoi_cddr()->cur;
  }
  TLV_ADM *curr_ = nullptr, *event_ = nullptr;
  HOI_DD *base_ = nullptr;
};

TEST_F(HoiFuncEvent, AnEndedEventModelHandsItsAnswerToTheInterruptedDialogue) {
  HOI_DD *ev = startEvent("EVENT");
  ASSERT_NE(ev, base_);
  tlv_witem(listedBuf(ev, "veqint"), TLV_TEXT, "retfunc", 0, "nextfld");
  // An external execute on the covered base reaches the event dialogue.
  KOZ_PB *caller = main_;
  hoi_pbput16(caller, HOI_DIAL_NO, 1);
  EXPECT_EQ(call(0x400A, 0, caller), 0);
  EXPECT_EQ(caller, main_);
  EXPECT_EQ(g_execs, (std::vector<std::string>{"event", "base sub=16384 rc=3"}));
  EXPECT_EQ(hoi_cddr()->cur, base_);
  EXPECT_EQ(base_->stack, nullptr);
  EXPECT_EQ(hoi_cddr()->openCount, 1);
}

TEST_F(HoiFuncEvent, AnErrorOfAModelDrivenDialogueStartsTheEventModel) {
  setenv("VEQ_EDIR", "EDIR", 1);
  setenv("VEQ_EMOD", "EVMOD", 1);
  g_baseAnswers = {3, 0};  // an error, then done
  KOZ_PB *pb = main_;
  EXPECT_EQ(call(0x400A, 0, pb), 0);
  EXPECT_EQ(g_attached, "EVMOD");
  // Without "retfunc" the interrupted execute goes on with the event's "ec".
  EXPECT_EQ(g_execs, (std::vector<std::string>{"base sub=0 rc=0", "event", "base sub=16384 rc=3"}));
  EXPECT_EQ(pb, main_);
  EXPECT_EQ(hoi_cddr()->openCount, 1);

  // A caller-driven dialogue keeps its error: no event model.
  base_->mode = HOI_DD_CALLER;
  g_execs.clear();
  g_attached.clear();
  g_baseAnswers = {3};
  EXPECT_EQ(call(0x400A, 0, pb), 3);
  EXPECT_TRUE(g_attached.empty());
  EXPECT_EQ(g_execs.size(), 1u);
}

TEST_F(HoiFuncEvent, QuitEndsEveryEventDialogueOfTheGroupOnce) {
  startEvent("FIRST");
  HOI_DD *top = startEvent("SECOND");
  ASSERT_EQ(top->stack->base, base_);
  tlv_witem(listedBuf(top, "veqint"), TLV_TEXT, "retfunc", 0, "quit");
  KOZ_PB *pb = top->pb;
  EXPECT_EQ(call(0x400A, 0, pb), 3);
  EXPECT_EQ(pb, main_);
  EXPECT_EQ(main_->bytes[HOI_KEY_TYPE], 8);
  EXPECT_EQ(main_->bytes[HOI_KEY_VAL], 15);
  EXPECT_EQ(hoi_cddr()->cur, base_);
  EXPECT_EQ(hoi_cddr()->openCount, 1);
  // The switch is spent: a later event dialogue ends on its own.
  EXPECT_EQ(hoi_cddr()->closeEvents, 0);
  HOI_DD *later = startEvent("LATER");
  pb = later->pb;
  g_execs.clear();
  EXPECT_EQ(call(0x400A, 0, pb), 0);
  EXPECT_EQ(g_execs.front(), "event");
  EXPECT_EQ(pb, main_);
}

TEST_F(HoiFuncEvent, APendingSignalEndsAnExternalCallThatWaitedForInput) {
  static const HOI_HROW waits{{record<5, 0>, [](HOI_DD *) { return 0; }, [](HOI_DD *) { return 0; },
                        [](HOI_DD *) { return 0; }, [](HOI_DD *) { return 41; }, record<5, 5>}};
  hoi_esetrow(5, &waits);
  ASSERT_NE(tlv_witem(curr_, 0xCE00, "!signo", 0, "+9"), nullptr);
  EXPECT_EQ(hoi_xsignal(9), 1);
  EXPECT_EQ(vth_ssig_get(), 1);
  KOZ_PB *pb = main_;
  EXPECT_EQ(call(0x2804, 0, pb), 4);
  EXPECT_EQ(static_cast<int32_t>(hoi_pbu32(pb, HOI_EXT_RC)), 5);
  EXPECT_EQ(hoi_pbu16(pb, HOI_EXIT_NO), 9);
  EXPECT_EQ(hoi_cddr()->signal, 0);
  EXPECT_EQ(vth_ssig_get(), 0);
  EXPECT_EQ(tlv_sitem(curr_, 0xCC00, "!signo"), nullptr);
  EXPECT_EQ(call(0x2804, 0, pb), 41);  // exactly once
}

TEST_F(HoiFuncEvent, DataItemsOfAnExternalCallOnAnEventDialogueEndWithItsBase) {
  HOI_DD *ev = startEvent("EVENT");
  TLV_ADM *baseArea = hoi_fpbd(main_)->level;
  ASSERT_NE(tlv_witem(baseArea, TLV_TEXT, "fromBase", 0, "b"), nullptr);
  static bool seenBaseItem;
  seenBaseItem = false;
  static const HOI_HROW writes{{record<5, 0>, [](HOI_DD *) { return 0; }, [](HOI_DD *) { return 0; },
                         [](HOI_DD *) { return 0; }, record<5, 4>, [](HOI_DD *dd) {
                           seenBaseItem = tlv_sitem(dd->level, TLV_TEXT, "fromBase") != nullptr;
                           tlv_witem(dd->level, TLV_TEXT, "fromEvent", 0, "e");
                           return 0;
                         }}};
  hoi_esetrow(5, &writes);
  KOZ_PB *pb = ev->pb;
  EXPECT_EQ(call(0x2805, 0, pb), 0);
  EXPECT_TRUE(seenBaseItem);
  EXPECT_NE(tlv_sitem(baseArea, TLV_TEXT, "fromEvent"), nullptr);
  EXPECT_EQ(tlv_sitem(hoi_fpbd(ev->pb)->level, TLV_TEXT, "fromEvent"), nullptr);
}

std::vector<std::string> g_hooks;

TEST_F(HoiFuncEvent, FocusHooksRunWhenTheFocusMovesBetweenCallerDrivenDialogues) {
  hoi_fsethooks([](HOI_DD *dd) { g_hooks.push_back("focus " + std::to_string(dd->dialNo)); return 0; },
                [](HOI_DD *dd) { g_hooks.push_back("standard " + std::to_string(dd->dialNo)); return 0; });
  g_hooks.clear();
  KOZ_PB *second = block();
  ASSERT_EQ(call(2, 0x1, second), 0);
  HOI_DD *other = hoi_cddr()->cur;
  int state = 0;
  auto *const baseState = base_->dmi, *const otherState = other->dmi;  // given back for the close
  base_->dmi = other->dmi = &state;  // both run a model
  KOZ_PB *pb = main_;
  hoi_pbput16(pb, HOI_DIAL_NO, 1);
  EXPECT_EQ(call(0x2805, 0, pb), 45);
  EXPECT_EQ(g_hooks, (std::vector<std::string>{"focus 2", "standard 1"}));
  base_->dmi = baseState;
  other->dmi = otherState;
}

}  // namespace
