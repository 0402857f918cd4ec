// Signals: a number sent by another process reaches the callback on the
// reading thread; sends to processes without a queue fail; one queue per
// process; termination signals arrive as numbers.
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

// Runs osd_sigsend <pid> <number> and returns its exit code.
int sendFromAnotherProcess(pid_t pid, int number) {
  std::string p = std::to_string(pid), n = std::to_string(number);
  char *argv[] = {const_cast<char *>(OSD_SIGSEND), p.data(), n.data(), nullptr};
  pid_t child;
  if (posix_spawn(&child, OSD_SIGSEND, nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

}  // namespace
