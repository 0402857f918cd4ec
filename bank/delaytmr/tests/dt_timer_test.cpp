// DELAYTMR loaded by module name as a VEQ-Basic program loads it: message
// 4214 with the caller's value reaches a window of the calling thread at
// once for 0 seconds; a Cancelar before the delay keeps it from coming, one
// after it changes nothing; a second Activar replaces the armed timer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "veq/osd.h"
#include "veq/pm.h"

namespace dt_timer_test {

namespace fs = std::filesystem;

PM_MR quiet_proc(PM_HWND h, uint32_t m, PM_MP a, PM_MP b) { return pm_defWindowProc(h, m, a, b); }

class Delaytmr : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    dir_ = std::string(run ? run : "/tmp") + "/dt_" + std::to_string(getpid());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("TMP", dir_.c_str(), 1);
    setenv("VEQ_DISPLAY", "headless", 1);
    hab_ = pm_initialize();
    ASSERT_NE(hab_, 0u);
    pm_createMsgQueue(hab_, 0);
    ASSERT_TRUE(pm_registerClass(hab_, "dt_target", quiet_proc, 0, 0));
    hwnd_ = pm_createWindow(PM_HWND_OBJECT, "dt_target", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(hwnd_, 0u);
    mod_ = osd_lib_load("DELAYTMR");
    ASSERT_NE(mod_, nullptr);
    activar_ = reinterpret_cast<int32_t (*)(int32_t, int32_t, int32_t)>(osd_lib_getFunc(mod_, "Activar"));
    cancelar_ = reinterpret_cast<int32_t (*)()>(osd_lib_getFunc(mod_, "Cancelar"));
    ASSERT_NE(activar_, nullptr);
    ASSERT_NE(cancelar_, nullptr);
  }
  void TearDown() override {
    if (mod_) osd_lib_free(mod_);
    pm_destroyWindow(hwnd_);
    pm_destroyMsgQueue(hab_);
    fs::remove_all(dir_);
  }
  // The next message for the window.
  PM_QMSG next() {
    PM_QMSG m{};
    pm_getMsg(hab_, &m, hwnd_, 0, 0);
    return m;
  }
  std::string log() {
    std::stringstream s;
    s << std::ifstream(dir_ + "/DELAYTMR.LOG").rdbuf();
    return s.str();
  }

  std::string dir_;
  PM_HAB hab_ = 0;
  PM_HWND hwnd_ = 0;
  OSD_HMODULE mod_ = nullptr;
  int32_t (*activar_)(int32_t, int32_t, int32_t) = nullptr;
  int32_t (*cancelar_)() = nullptr;
};

TEST_F(Delaytmr, ZeroSecondsPostsMessage4214WithTheValueAndZero) {
  ASSERT_EQ(activar_(static_cast<int32_t>(hwnd_), 77, 0), 0);
  PM_QMSG m = next();
  EXPECT_EQ(m.msg, 4214u);
  EXPECT_EQ(m.mp1, 77u);
  EXPECT_EQ(m.mp2, 0u);
  // After the message a Cancelar changes nothing and answers 0.
  EXPECT_EQ(cancelar_(), 0);
  // A negative delay posts at once as 0 does.
  ASSERT_EQ(activar_(static_cast<int32_t>(hwnd_), 5, -3), 0);
  EXPECT_EQ(next().mp1, 5u);
}

TEST_F(Delaytmr, CancelarBeforeTheDelayPostsNothing) {
  EXPECT_EQ(cancelar_(), 0);  // nothing armed
  ASSERT_EQ(activar_(static_cast<int32_t>(hwnd_), 1, 3600), 0);
  EXPECT_EQ(cancelar_(), 0);
  // A marker behind it: the first message to come is the marker's.
  ASSERT_EQ(activar_(static_cast<int32_t>(hwnd_), 2, 0), 0);
  EXPECT_EQ(next().mp1, 2u);
  PM_QMSG m{};
  EXPECT_EQ(pm_peekMsg(hab_, &m, hwnd_, 0, 0, PM_REMOVE), 0);
}

TEST_F(Delaytmr, SecondActivarReplacesTheArmedTimer) {
  reinterpret_cast<void (*)(int, int)>(osd_lib_getFunc(mod_, "ChangeVerbose"))(0, 4);
  ASSERT_EQ(activar_(static_cast<int32_t>(hwnd_), 10, 3600), 0);
  ASSERT_EQ(activar_(static_cast<int32_t>(hwnd_), 11, 0), 0);
  EXPECT_EQ(next().mp1, 11u);
  ASSERT_EQ(activar_(static_cast<int32_t>(hwnd_), 12, 0), 0);
  EXPECT_EQ(next().mp1, 12u);
  EXPECT_NE(log().find("Esperando 3600 segundos"), std::string::npos) << log();
}

}  // namespace dt_timer_test
