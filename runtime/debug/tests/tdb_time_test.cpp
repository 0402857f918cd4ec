// Timers on an injected clock: suspensions that nest, the net time without
// them, the timer window and the trace time column.
#include <string>

#include "tdb_fixture.h"
#include "veq/upi.h"

namespace {

int64_t g_now = 0;
int64_t fakeClock() { return g_now; }

class TdbTime : public TdbWinTest {
 protected:
  void SetUp() override {
    TdbWinTest::SetUp();
    g_now = 100000;
    tdb_setClock(fakeClock);
    ASSERT_EQ(tdb_init(), 0);
    while (tdb_tinhCount() > 0) tdb_tenb();
  }
  void TearDown() override {
    tdb_kill();
    tdb_setClock(nullptr);
    TdbWinTest::TearDown();
  }
};

TEST_F(TdbTime, SuspendedIntervalsDoNotCount) {
  const int64_t start = tdb_netTime();
  g_now += 1500;  // application time
  EXPECT_EQ(tdb_netTime() - start, 1500);
  tdb_tinh();
  g_now += 7000;  // the developer in a debugger
  EXPECT_EQ(tdb_netTime() - start, 1500) << "while suspended the time stands at the snapshot";
  tdb_tinh();  // nested: a tool window from the debugger
  g_now += 2000;
  tdb_tenb();
  EXPECT_EQ(tdb_tinhCount(), 1);
  EXPECT_EQ(tdb_netTime() - start, 1500);
  tdb_tenb();
  EXPECT_EQ(tdb_tinhCount(), 0);
  EXPECT_EQ(tdb_netTime() - start, 1500);
  g_now += 250;
  EXPECT_EQ(tdb_netTime() - start, 1750);
}

TEST_F(TdbTime, AnUnbalancedResumeIsRepairedToZero) {
  const int64_t start = tdb_netTime();
  EXPECT_EQ(tdb_tenb(), 0);
  EXPECT_EQ(tdb_tinhCount(), 0);
  g_now += 300;
  EXPECT_EQ(tdb_netTime() - start, 300) << "the base did not move";
  // The next suspension works as usual.
  tdb_tinh();
  g_now += 1000;
  tdb_tenb();
  EXPECT_EQ(tdb_netTime() - start, 300);
}

TEST_F(TdbTime, TheTimeColumnWidensAndNeverCuts) {
  const struct {
    int64_t ms;
    const char *text;
  } cases[] = {{0, "  0.00"}, {1234, "  1.23"}, {999990, "999.99"}, {1000000, "1000.00"},
               {123456789, "123456.79"}};
  for (const auto &c : cases) {
    char t[32];
    tdb_timeColumn(t, sizeof t, c.ms);
    EXPECT_STREQ(t, c.text) << c.ms;
  }
}

TEST_F(TdbTime, TheTimerWindowShowsNetAndServerSeconds) {
  ASSERT_EQ(vth_ufkt(2, 0xC403, 0, nullptr), 0);  // the handler is open
  VTH_LS *ls = vth_opls("Timer", 3, 34, 0, 0, VTH_KIND_DEBUG, nullptr, 0, 0, 0);
  ASSERT_NE(ls, nullptr);
  vth_opwi(ls, 0, 0, 0, 0, 0, 3, 34);
  tdb_setTimerWindow(ls);
  g_now += 12340;
  upi_stats()->rt = 2500;
  tdb_utwin();
  std::string line = row(ls, 1, 34);
  EXPECT_EQ(line.substr(0, 14), std::string(9, ' ') + "12.34");
  EXPECT_EQ(line.substr(14, 16), std::string(12, ' ') + "2.50");
  // While suspended the value stays; the time of the debugger is not shown.
  tdb_tinh();
  g_now += 5000;
  tdb_utwin();
  EXPECT_EQ(row(ls, 1, 34).substr(0, 14), std::string(9, ' ') + "12.34");
  tdb_tenb();
  g_now += 10;
  tdb_utwin();
  EXPECT_EQ(row(ls, 1, 34).substr(0, 14), std::string(9, ' ') + "12.35");
  tdb_setTimerWindow(nullptr);
  tdb_utwin();  // no window: nothing
  vth_clls(ls);
}

}  // namespace

namespace {

class TdbTwin : public TdbTime {};

TEST_F(TdbTwin, TheTimerWindowOpensAtTheTopRightAndRefreshesByTheTimer) {
  ASSERT_EQ(vth_ufkt(2, 0xC403, 0, nullptr), 0);  // the handler is open
  ASSERT_EQ(tdb_otwin(), 0);
  VTH_LS *ls = tdb_timerWindow();
  ASSERT_NE(ls, nullptr);
  const int32_t screen = hoi_cddr()->psWidth > 0 ? hoi_cddr()->psWidth : vth_glob()->primary->visCols;
  EXPECT_EQ(ls->cellX, screen - 34) << "the window at column screen width - 34";
  EXPECT_EQ(ls->cellY, 0);
  EXPECT_EQ(row(ls, 0, 32), "          veq:            ups:");
  EXPECT_EQ(row(ls, 1, 32), " real:    0.00            0.00") << "a reset shows zeros at once";
  ASSERT_NE(vth_glob()->timerHook, nullptr) << "the primary window's timer refreshes it";
  // The next timer message shows the time since the reset.
  g_now += 4560;
  vth_glob()->timerHook(vth_glob());
  EXPECT_EQ(row(ls, 1, 32), " real:    4.56            0.00");
  EXPECT_EQ(tdb_otwin(), 0) << "open already: nothing";
  EXPECT_EQ(tdb_timerWindow(), ls);
  // A reset while open shows zeros at once; visualizing waits for one key.
  tdb_rtwin();
  EXPECT_EQ(row(ls, 1, 32), " real:    0.00            0.00");
  g_now += 1000;
  EXPECT_EQ(tdb_vtwin(), 0);
  EXPECT_EQ(row(ls, 1, 32), " real:    1.00            0.00");
  // Closed: no window, no timer hook.
  EXPECT_EQ(tdb_ctwin(), 0);
  EXPECT_EQ(tdb_timerWindow(), nullptr);
  EXPECT_EQ(vth_glob()->timerHook, nullptr);
}

}  // namespace
