// Central dispatch: unknown operations, calls in a wrong state, the handler
// rows in table order, receive and send routing, and calls on a dialogue
// covered by an event dialogue.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddModQ.h"
#include "veq/hoi_func.h"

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
    hoi_esetrow(5, nullptr);
    hoi_esetrow(12, nullptr);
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
  EXPECT_EQ(call(0x0805, 0, pb), 0);  // dialogue buffers: no handler yet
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
  ASSERT_EQ(call(2, 0, pb), 0);
  EXPECT_EQ(call(0x400A, 0, pb), 0);  // empty queue: the operation runs
  ASSERT_EQ(hoi_ddModQ_exit(hoi_cddr()->cur->modQ, 5), 1);
  EXPECT_EQ(call(0x400A, 0, pb), 4);
  EXPECT_EQ(static_cast<int32_t>(hoi_pbu32(pb, HOI_EXT_RC)), 1);
  EXPECT_EQ(hoi_pbu16(pb, HOI_EXIT_NO), 64731);
  EXPECT_EQ(hoi_ddModQ_size(hoi_cddr()->cur->modQ), 1);  // nothing taken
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
  EXPECT_EQ(call(0x4007, 0x4000, pb), 0);
  EXPECT_EQ(call(0x6005, 0, pb), 0);
  EXPECT_EQ(g_nestedRc, 0);  // the same delete at depth 2 runs
  EXPECT_EQ(g_nestedDepth, 1);
  EXPECT_EQ(hoi_fdepth(), 0);
}

}  // namespace
