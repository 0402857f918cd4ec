// Shared by the distributor's tests and those of its users: each case runs
// in a run directory of its own (the distributor's state is a segment of
// the run directory, so parallel cases never meet) with a TMP directory of
// its own, and has a window of the test process for notifications.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "kn_test_util.h"
#include "veq/pm.h"

namespace rq_test {

namespace fs = std::filesystem;

class run_case : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    base_ = std::string(run ? run : "/tmp") + "/c" + std::to_string(getpid());
    fs::remove_all(base_);
    fs::create_directories(base_ + "/run");
    fs::create_directories(base_ + "/tmp");
    chmod((base_ + "/run").c_str(), 0700);
    setenv("VEQ_RUNDIR", (base_ + "/run").c_str(), 1);
    setenv("TMP", tmp().c_str(), 1);
    setenv("VEQ_LIBPATH", (std::string(VEQ_STAGE_DIR) + "/lib").c_str(), 1);
  }
  void TearDown() override {
    if (hab_) pm_terminate(hab_);
    fs::remove_all(base_);
  }

  std::string tmp() const { return base_ + "/tmp"; }
  std::string base() const { return base_; }

  // A window of this process that receives the distributor's posts.
  PM_HWND window() {
    if (win_) return win_;
    hab_ = pm_initialize();
    pm_createMsgQueue(hab_, 0);
    pm_openPostPort(nullptr, nullptr);
    pm_registerClass(hab_, "RQTEST", pm_defWindowProc, 0, 0);
    win_ = pm_createWindow(PM_HWND_OBJECT, "RQTEST", "", 0, 0, 0, 1, 1, 0, PM_HWND_TOP, 0, nullptr, nullptr);
    return win_;
  }

  // The next post of message `msg` to the window: "p1 p2", "none" when none
  // comes within the patience.
  std::string wait_post(uint32_t msg = 4200) {
    const auto end = std::chrono::steady_clock::now() + kn_test::patience;
    PM_QMSG m{};
    while (std::chrono::steady_clock::now() < end) {
      if (pm_peekMsg(hab_, &m, 0, 0, 0, 1)) {
        if (m.msg == msg) return std::to_string(m.mp1) + " " + std::to_string(m.mp2);
        pm_dispatchMsg(hab_, &m);
        continue;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return "none";
  }

  // True when no post of `msg` is waiting now.
  bool no_post(uint32_t msg = 4200) {
    PM_QMSG m{};
    return !pm_peekMsg(hab_, &m, 0, msg, msg, 0);
  }

 private:
  std::string base_;
  PM_HAB hab_ = 0;
  PM_HWND win_ = 0;
};

inline std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Waits until pred() holds; false after the patience.
template <class P>
bool eventually(P pred) {
  const auto end = std::chrono::steady_clock::now() + kn_test::patience;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

}  // namespace rq_test
