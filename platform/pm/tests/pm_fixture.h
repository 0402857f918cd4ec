// Shared set-up of the window tests: the headless back end, an anchor block
// and a queue on the test's thread, and a recording window class.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "veq/pm.h"

struct pm_seen {
  PM_HWND hwnd;
  uint32_t msg;
  PM_MP mp1, mp2;
  std::thread::id thread;
};

// Messages that the "Rec" class's procedure saw (any thread).
inline std::mutex &pm_seen_mu() {
  static std::mutex m;
  return m;
}
inline std::vector<pm_seen> &pm_seen_log() {
  static std::vector<pm_seen> v;
  return v;
}
inline std::vector<pm_seen> pm_seen_of(uint32_t msg) {
  std::lock_guard lk(pm_seen_mu());
  std::vector<pm_seen> out;
  for (auto &s : pm_seen_log())
    if (s.msg == msg) out.push_back(s);
  return out;
}

inline PM_MR pm_rec_proc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  {
    std::lock_guard lk(pm_seen_mu());
    pm_seen_log().push_back({h, msg, mp1, mp2, std::this_thread::get_id()});
  }
  return pm_defWindowProc(h, msg, mp1, mp2);
}

// The headless back end with an anchor block and a queue on the test's
// thread, ended after the test. Fixtures of other window tests build on it:
// their SetUp calls this one first and stops on its failure.
class PmQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VEQ_DISPLAY", "headless", 1);
    hab = pm_initialize();
    ASSERT_NE(hab, 0u);
    ASSERT_EQ(pm_createMsgQueue(hab, 0), 1);
  }
  void TearDown() override {
    pm_destroyMsgQueue(hab);
    pm_terminate(hab);
  }
  PM_HAB hab = 0;
};

class PmTest : public PmQueueTest {
 protected:
  void SetUp() override {
    PmQueueTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(pm_registerClass(hab, "Rec", pm_rec_proc, 0, 16), 1);
    std::lock_guard lk(pm_seen_mu());
    pm_seen_log().clear();
  }
  PM_HWND top(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t style = WS_VISIBLE) {
    return pm_createWindow(PM_HWND_DESKTOP, "Rec", "top", style, x, y, cx, cy, 0,
                           PM_HWND_TOP, 1, nullptr, nullptr);
  }
  PM_HWND child(PM_HWND parent, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t id = 2) {
    return pm_createWindow(parent, "Rec", "", WS_VISIBLE, x, y, cx, cy, 0, PM_HWND_TOP, id,
                           nullptr, nullptr);
  }
  // Dispatches what is queued now (no waiting).
  void drain() {
    PM_QMSG m;
    while (pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE)) pm_dispatchMsg(hab, &m);
  }
};
