// Signals: a number sent by another process reaches the callback on the
// reading thread; sends to processes without a queue fail; one queue per
// process; termination signals arrive as numbers; with a registered window
// the numbers arrive as window messages on the window's thread, and the
// queue carries window messages posted by other processes.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <vector>

#include "veq/osd.h"
#include "veq/pm.h"

extern char **environ;

namespace {

struct Seen {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::pair<int32_t, long>> got;  // number, thread id
};
Seen g_seen;

void onSignal(int32_t n) {
  std::lock_guard<std::mutex> lock(g_seen.m);
  g_seen.got.emplace_back(n, syscall(SYS_gettid));
  g_seen.cv.notify_all();
}

// Waits for the next number (ten seconds is far beyond any delivery).
bool next(int32_t &n, long &tid) {
  std::unique_lock<std::mutex> lock(g_seen.m);
  if (!g_seen.cv.wait_for(lock, std::chrono::seconds(10), [] { return !g_seen.got.empty(); })) return false;
  n = g_seen.got.front().first;
  tid = g_seen.got.front().second;
  g_seen.got.erase(g_seen.got.begin());
  return true;
}

// Runs a program with two arguments and returns its exit code.
int runProgram(const char *program, const std::string &a, const std::string &b) {
  std::string x = a, y = b;
  char *argv[] = {const_cast<char *>(program), x.data(), y.data(), nullptr};
  pid_t child;
  if (posix_spawn(&child, program, nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs osd_sigsend <pid> <number> and returns its exit code.
int sendFromAnotherProcess(pid_t pid, int number) {
  return runProgram(OSD_SIGSEND, std::to_string(pid), std::to_string(number));
}

class OsdSignal : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> lock(g_seen.m);
    g_seen.got.clear();
  }
};

TEST_F(OsdSignal, AnotherProcessReachesTheCallbackOnTheReadingThread) {
  OSD_SIGNAL *reg = osd_signal_register(onSignal, 0, 0);
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(sendFromAnotherProcess(getpid(), 42), 0);
  int32_t n = 0;
  long tid = 0;
  ASSERT_TRUE(next(n, tid));
  EXPECT_EQ(n, 42);
  EXPECT_EQ(tid, reg->tid);
  EXPECT_NE(tid, syscall(SYS_gettid));
  // The own process may signal itself; numbers keep their order.
  EXPECT_EQ(osd_signal(getpid(), 7), 0);
  EXPECT_EQ(osd_signal(getpid(), -9), 0);
  ASSERT_TRUE(next(n, tid));
  EXPECT_EQ(n, 7);
  ASSERT_TRUE(next(n, tid));
  EXPECT_EQ(n, -9);
  EXPECT_EQ(osd_signal_unregister(reg), nullptr);
}

TEST_F(OsdSignal, SendsThatFailReturnMinusOne) {
  EXPECT_EQ(osd_signal(getpid(), 1), -1);   // not registered
  EXPECT_EQ(osd_signal(getppid(), 1), -1);  // a process without a queue
  EXPECT_EQ(osd_signal(0, 1), -1);
  EXPECT_EQ(osd_signal(-1, 1), -1);
  EXPECT_EQ(sendFromAnotherProcess(getpid(), 5), 1);
  EXPECT_EQ(osd_signal_unregister(nullptr), nullptr);
}

TEST_F(OsdSignal, OneQueuePerProcess) {
  OSD_SIGNAL *reg = osd_signal_register(onSignal, 0, 0);
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(osd_signal_register(onSignal, 0, 0), nullptr);
  osd_signal_unregister(reg);
  EXPECT_EQ(osd_signal(getpid(), 3), -1);  // the queue went with the registration
  reg = osd_signal_register(onSignal, 0, 0);
  ASSERT_NE(reg, nullptr);
  osd_signal_unregister(reg);
}

TEST_F(OsdSignal, TerminationSignalsArriveAsNumbers) {
  OSD_SIGNAL *reg = osd_signal_register(onSignal, 0, 0);
  ASSERT_NE(reg, nullptr);
  kill(getpid(), SIGTERM);
  int32_t n = 0;
  long tid = 0;
  ASSERT_TRUE(next(n, tid));
  EXPECT_EQ(n, 15);
  EXPECT_EQ(tid, reg->tid);
  osd_signal_unregister(reg);
}

// A window that receives the signals: its procedure notes each message
// with the thread it runs on.
struct WinSeen {
  uint32_t msg;
  PM_MP mp1, mp2;
  long tid;
};
std::vector<WinSeen> g_winSeen;  // the test's thread only

PM_MR sigWinProc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  g_winSeen.push_back({msg, mp1, mp2, static_cast<long>(syscall(SYS_gettid))});
  if (msg == WM_CLOSE) return 0;  // stays open for the next number
  return pm_defWindowProc(h, msg, mp1, mp2);
}

constexpr uint32_t kSignalMsg = 4214;
constexpr uint32_t kWatchdog = 77;  // a timer that ends a wait gone wrong

class OsdSignalWindow : public OsdSignal {
 protected:
  void SetUp() override {
    OsdSignal::SetUp();
    setenv("VEQ_DISPLAY", "headless", 1);
    hab = pm_initialize();
    ASSERT_NE(hab, 0u);
    ASSERT_EQ(pm_createMsgQueue(hab, 0), 1);
    ASSERT_EQ(pm_registerClass(hab, "SigWin", sigWinProc, 0, 0), 1);
    hwnd = pm_createWindow(PM_HWND_DESKTOP, "SigWin", "", 0, 0, 0, 10, 10, 0, PM_HWND_TOP, 1,
                           nullptr, nullptr);
    ASSERT_NE(hwnd, 0u);
    ASSERT_NE(pm_startTimer(hab, hwnd, kWatchdog, 10000), 0u);
    g_winSeen.clear();
  }
  void TearDown() override {
    pm_destroyMsgQueue(hab);
    pm_terminate(hab);
  }
  // Dispatches messages until the window has seen one more message other
  // than WM_TIMER; false when the watchdog fired first.
  bool nextForWindow(WinSeen &out) {
    PM_QMSG m;
    while (pm_getMsg(hab, &m, 0, 0, 0)) {
      if (m.msg == WM_TIMER && m.mp1 == kWatchdog) return false;
      size_t before = g_winSeen.size();
      pm_dispatchMsg(hab, &m);
      for (size_t i = before; i < g_winSeen.size(); ++i)
        if (g_winSeen[i].msg != WM_TIMER) {
          out = g_winSeen[i];
          return true;
        }
    }
    return false;
  }
  PM_HAB hab = 0;
  PM_HWND hwnd = 0;
};

TEST_F(OsdSignalWindow, NumbersArriveAsMessagesOnTheWindowsThread) {
  OSD_SIGNAL *reg = osd_signal_register(onSignal, hwnd, kSignalMsg);
  ASSERT_NE(reg, nullptr);
  long self = syscall(SYS_gettid);
  WinSeen s{};
  // From another process: 15 closes, 9 is the registered message.
  EXPECT_EQ(sendFromAnotherProcess(getpid(), 15), 0);
  ASSERT_TRUE(nextForWindow(s));
  EXPECT_EQ(s.msg, WM_CLOSE);
  EXPECT_EQ(s.tid, self);
  EXPECT_EQ(sendFromAnotherProcess(getpid(), 9), 0);
  ASSERT_TRUE(nextForWindow(s));
  EXPECT_EQ(s.msg, kSignalMsg);
  EXPECT_EQ(s.mp1, PM_MP{9});
  EXPECT_EQ(s.mp2, PM_MP{0});
  EXPECT_EQ(s.tid, self);
  // Every closing number, and the neighbours that are not.
  struct Case {
    int32_t number;
    bool closes;
  } cases[] = {{1, true}, {2, true},  {3, true},  {4, true},   {5, true}, {6, true},
               {7, false}, {10, true}, {11, false}, {15, true}, {16, false}, {0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.number);
    ASSERT_EQ(osd_signal(getpid(), c.number), 0);
    ASSERT_TRUE(nextForWindow(s));
    EXPECT_EQ(s.msg, c.closes ? uint32_t{WM_CLOSE} : kSignalMsg);
    if (!c.closes) {
      EXPECT_EQ(s.mp1, static_cast<PM_MP>(c.number));
    }
  }
  // With a window the callback is not called.
  {
    std::lock_guard<std::mutex> lock(g_seen.m);
    EXPECT_TRUE(g_seen.got.empty());
  }
  osd_signal_unregister(reg);
}

TEST_F(OsdSignalWindow, TheQueueCarriesPostsFromOtherProcesses) {
#ifdef PM_HELPER
  OSD_SIGNAL *reg = osd_signal_register(nullptr, hwnd, kSignalMsg);
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(runProgram(PM_HELPER, "post", std::to_string(hwnd)), 0);
  WinSeen s{};
  ASSERT_TRUE(nextForWindow(s));
  EXPECT_EQ(s.msg, uint32_t{WM_USER + 7});
  EXPECT_EQ(s.mp1, static_cast<PM_MP>(0x1122334455ull));
  EXPECT_EQ(s.mp2, PM_MP{9});
  osd_signal_unregister(reg);
#else
  GTEST_SKIP() << "the window manager's posting helper is not built";
#endif
}

}  // namespace
