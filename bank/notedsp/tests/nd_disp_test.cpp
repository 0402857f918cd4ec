// Paying out against cashsim: the plan over cassettes of one value, too
// few notes, a disabled cassette, a bad side; and the supervision threads
// with message 4214 on a headless window, their time-out on the manual
// clock, the abort, and one thread per side.
#include "nd_fix.h"

namespace nd_disp_test {

using namespace nd_fix;

#include <algorithm>

struct plan_case {
  const char *name;
  std::vector<std::string> script;
  int16_t in[6];
  int16_t result;
  int16_t out[6];
  uint16_t index;
};

const plan_case kPlans[] = {
    // The cassettes behind counts 2 and 5 hold 50, 5 notes each: the
    // highest position gives first.
    {"same value", {"pos 1 EUGA 5 400 B Y", "pos 4 EUGA 5 400 E Y"}, {0, 3, 0, 0, 0, 0}, 0, {0, 0, 0, 0, 3, 0}, 89},
    {"spread", {"pos 1 EUGA 5 400 B Y", "pos 4 EUGA 5 400 E Y"}, {0, 7, 0, 0, 0, 0}, 0, {0, 2, 0, 0, 5, 0}, 89},
    // More than the enabled cassettes hold: 103, index 104, the partial plan.
    {"too many", {"pos 1 EUGA 5 400 B Y", "pos 4 EUGA 5 400 E Y"}, {0, 12, 0, 0, 0, 0}, 103, {0, 5, 0, 0, 5, 0}, 104},
    // Only the disabled cassette C holds the value.
    {"disabled", {"pos 2 EUHA 50 400 C N"}, {0, 0, 2, 0, 0, 0}, 103, {0, 0, 0, 0, 0, 0}, 184},
};

class MovePlan : public ndp, public ::testing::WithParamInterface<int> {};

TEST_P(MovePlan, CountsResultAndIndex) {
  const plan_case &c = kPlans[GetParam()];
  SCOPED_TRACE(c.name);
  ASSERT_EQ(open(c.script), 0);
  int16_t n[6];
  std::memcpy(n, c.in, sizeof n);
  EXPECT_EQ(NdpMoveNotes(1, 'D', &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]), c.result);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(n[i], c.out[i]) << "count " << i + 1;
  EXPECT_EQ(index(), c.index);
  if (c.result != 0) {
    // The pending request is empty: nothing leaves a cassette.
    int16_t d[6];
    NdpDeliverNotes(1, 'D', &d[0], &d[1], &d[2], &d[3], &d[4], &d[5]);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d[i], 0);
  }
}
INSTANTIATE_TEST_SUITE_P(Plans, MovePlan, ::testing::Range(0, 4));

TEST_F(ndp, BadSideClearsTheCountsAndLogsOnlyTheEntry) {
  ASSERT_EQ(open(), 0);
  const std::size_t before = log().size();
  int16_t n[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(NdpMoveNotes(1, 'X', &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]), 102);
  for (int16_t v : n) EXPECT_EQ(v, 0);
  const std::string added = log().substr(before);
  EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
  EXPECT_NE(added.find("<NdpMoveNotes> Inicio"), std::string::npos);
  EXPECT_EQ(NdpDeliverNotes(1, 'X', &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]), 102);
  EXPECT_EQ(dev.letters(), "");
}

TEST_F(ndp, NotesInTheMouthStopAMove) {
  ASSERT_EQ(open({"mouth L 3"}), 0);
  int16_t n[6] = {1, 0, 0, 0, 0, 0};
  EXPECT_EQ(NdpMoveNotes(1, 'I', &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]), 104);
  EXPECT_EQ(index(), 160);
}

TEST_F(ndp, PaymentThenSupervisionPostsTheSignalWhenTaken) {
  window();
  ASSERT_EQ(open({"autotake 3"}), 0);
  int16_t n[6] = {0, 2, 1, 0, 0, 0};
  ASSERT_EQ(NdpMoveNotes(1, 'I', &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]), 0);
  ASSERT_EQ(NdpDeliverNotes(1, 'I', &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]), 0);
  EXPECT_EQ(n[1], 2);
  EXPECT_EQ(n[2], 1);
  ASSERT_EQ(NdpSupvNotesTaken(1, 7, 8, 1000), 0);
  const PM_QMSG m = next();
  EXPECT_EQ(m.msg, 4214u);
  EXPECT_EQ(m.mp1, 7u);
  EXPECT_EQ(m.mp2, 0u);
  notedsp::nd_reap(true);
  EXPECT_NE(log().find("<WaitThreadLeft> Funci\xA2n de Hilo finalizada por Recogida de billetes"), std::string::npos);
}

TEST_F(ndp, TimeOutZeroChecksOnceAndPostsTheSignal) {
  window();
  ASSERT_EQ(open({"mouth L 2"}), 0);
  int16_t n[6] = {};
  notedsp::nd_st().last_side = 'L';
  const k::nanos t0 = clk.now();
  ASSERT_EQ(NdpSupvNotesTaken(1, 7, 8, 0), 0);
  const PM_QMSG m = next();
  EXPECT_EQ(m.mp1, 7u);
  notedsp::nd_reap(true);
  EXPECT_EQ(clk.now() - t0, std::chrono::seconds(1));
  const std::string l = log();
  EXPECT_NE(l.find("<WaitThreadLeft> Fin por Timeout"), std::string::npos);
  EXPECT_EQ(l.find("Esperando timeout"), l.rfind("Esperando timeout"));
  (void)n;
}

TEST_F(ndp, BeforeAnyDeliverTheRightMouthIsWatched) {
  window();
  // Notes lie in the left mouth only: the right one is empty at once.
  ASSERT_EQ(open({"mouth L 2"}), 0);
  ASSERT_EQ(NdpSupvNotesTaken(1, 5, 6, 1000), 0);
  EXPECT_EQ(next().mp1, 5u);
  notedsp::nd_reap(true);
  EXPECT_NE(log().find("<WaitThreadRight> Funci\xA2n de Hilo finalizada porque no hay billetes en la boca de salida"),
            std::string::npos);
}

TEST_F(ndp, OneThreadPerSideAndTheAbortPostsTheErrorValue) {
  window();
  ASSERT_EQ(open({"mouth L 2", "mouth R 2"}), 0);
  notedsp::nd_st().last_side = 'L';
  ASSERT_EQ(NdpSupvNotesTaken(1, 7, 8, 1000000), 0);
  EXPECT_EQ(NdpSupvNotesTaken(1, 7, 8, 1000000), 104);
  notedsp::nd_st().last_side = 'R';
  ASSERT_EQ(NdpSupvNotesTaken(1, 17, 18, 1000000), 0);
  EXPECT_EQ(NdpAbortSupvNotes(), 0);
  std::vector<uint32_t> got = {static_cast<uint32_t>(next().mp1), static_cast<uint32_t>(next().mp1)};
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<uint32_t>{8, 18}));
  EXPECT_NE(log().find("<NdpAbortSupvNotes> Fin: 0"), std::string::npos);
  // Nothing runs any more: a new thread may start on either side.
  EXPECT_EQ(NdpAbortSupvNotes(), 0);
  EXPECT_NE(log().find("No Existen HILOS Activos"), std::string::npos);
}

TEST_F(ndp, SupervisionThreadsHaveABigStackAndAtomicFlags) {
  // The flags are atomics shared with the threads; the stack is the kernel's
  // minimum thread stack, far above the 8,192 bytes once asked for.
  static_assert(std::is_same_v<decltype(notedsp::nd_watch::running), std::atomic<bool>>);
  static_assert(k::min_stack >= 256 * 1024);
  window();
  ASSERT_EQ(open({"mouth R 2"}), 0);
  ASSERT_EQ(NdpSupvNotesTaken(1, 7, 8, 1000000), 0);
  EXPECT_NE(notedsp::nd_st().watch[1]->id.load(), -1);
  EXPECT_EQ(NdpClose(), 0);
  opened = false;
  EXPECT_EQ(next().mp1, 8u);
}

}  // namespace nd_disp_test
