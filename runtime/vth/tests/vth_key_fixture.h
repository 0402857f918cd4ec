// The window handler started as in vth_fixture.h, with an object path in a
// private folder where tests write key conversion tables, and helpers that
// feed WM_CHAR messages and key bytes to the key road.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "veq/vth_evme.h"
#include "veq/vth_key.h"
#include "vth_ctw.h"
#include "veq/bind_fih.h"
#include "vth_fixture.h"
#include "../vth_keys.h"

namespace fs = std::filesystem;

class VthKeyTest : public VthTest {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    root_ = fs::path(run ? run : "/tmp") /
            ("vthkey-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "keys");
    setenv("VEQ_PATH", root_.c_str(), 1);
    setenv("VEQ_SYSPATH", root_.c_str(), 1);
    unsetenv("VEQ_PRIVATE");
    unsetenv("VEQ_DIR");
    unsetenv("VEQ_CTAB");
    unsetenv("VEQ_KSUB");
    unsetenv("VEQ_KMOD");
    unsetenv("VEQ_OPT");
    VthTest::SetUp();
    int32_t *st = nullptr;
    ASSERT_EQ(fih_Open(&st), 0);
    alarms_ = pm_headlessAlarms();
  }
  void TearDown() override {
    vth_tbar_setSoftkey(0);
    VthTest::TearDown();
    fs::remove_all(root_);
  }

  // Writes the key list as table object dir/name (dir is made).
  void table(const std::string &dir, const std::string &name, const std::string &keys) {
    std::vector<uint8_t> object;
    std::string error;
    ASSERT_TRUE(vth_ctwrite(keys, object, error)) << error;
    writeObject(dir, name, object);
  }
  void writeObject(const std::string &dir, const std::string &name, const std::vector<uint8_t> &object) {
    fs::create_directories(root_ / dir);
    std::ofstream out(root_ / dir / (name + ".CT"), std::ios::binary);
    out.write(reinterpret_cast<const char *>(object.data()), static_cast<std::streamsize>(object.size()));
  }

  // A list window of lines x cols shown at (line, col) of the screen, with
  // the keyboard queue emptied.
  static VTH_LS *window(int32_t kind, int32_t lines, int32_t cols, int32_t line = 0, int32_t col = 0) {
    VTH_LS *ls = vth_opls("Keys", lines, cols, 0, 0, kind, nullptr, 0, 0, 0);
    if (ls != nullptr) vth_opwi(ls, 0, 0, 0, line, col, lines, cols);
    vth_pmkb(1, nullptr, 0, 0);
    return ls;
  }
  // A WM_CHAR message.
  static PM_QMSG charMsg(uint32_t flags, int repeat, int scan, int ch, int vk) {
    PM_QMSG m{};
    m.msg = WM_CHAR;
    m.mp1 = static_cast<PM_MP>(flags | static_cast<uint32_t>(repeat) << 16 | static_cast<uint32_t>(scan) << 24);
    m.mp2 = static_cast<PM_MP>(static_cast<uint32_t>(ch) | static_cast<uint32_t>(vk) << 16);
    return m;
  }
  // Queues raw bytes into the keyboard queue.
  static void queue(const std::vector<uint8_t> &bytes) {
    vth_pmkb(1, bytes.data(), static_cast<int32_t>(bytes.size()), 1);
  }
  // The next converted byte from the keyboard queue; -99 instead of
  // waiting when nothing is queued.
  static int conv() {
    const VTH_KEYS &k = vth_keys();
    if (vth_pmkb(-1, nullptr, 0, 0) < 0 && k.circRead == k.circWrite && k.pushback < 0) return -99;
    int32_t n = 0;
    const uint8_t *m = vth_ctMain(&n);
    return vth_krconv(nullptr, m, vth_ctge_isDB() != 0 ? vth_ctDB(nullptr) : nullptr, nullptr, 0, nullptr,
                      nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  int alarms() const { return pm_headlessAlarms() - alarms_; }

  fs::path root_;
  int alarms_ = 0;
};
