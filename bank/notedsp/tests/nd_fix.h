// The tests' cash module for NOTEDSP: cashsim on a pty of its own with
// CASHLINK (the shipped library, loaded by module name) connected to it
// through NdpOpen, in a TMP folder of the case's own; a manual clock for the
// supervision threads and the unload waits; a headless window for message
// 4214; and a driver of the test's own for codes the module cannot be made
// to give.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cl_cashsim.h"
#include "nd_int.h"
#include "veq/kernel/process.h"
#include "veq/pm.h"

namespace nd_fix {

namespace k = veq::kernel;
namespace fs = std::filesystem;

using sim = cl_cashsim;

inline PM_MR quiet_proc(PM_HWND h, uint32_t m, PM_MP a, PM_MP b) { return pm_defWindowProc(h, m, a, b); }

// A case with its own TMP folder, NOTEDSP as at load, a manual clock.
class ndp : public ::testing::Test {
 protected:
  fs::path dir;
  sim dev;
  k::manual_clock clk;
  bool opened = false;
  PM_HAB hab = 0;
  PM_HWND hwnd = 0;

  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "notedsp.XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir = name;
    setenv("TMP", dir.c_str(), 1);
    setenv("VEQ_LIBPATH", (std::string(VEQ_STAGE_DIR) + "/lib").c_str(), 1);
    notedsp::nd_reset();
    notedsp::nd_use_driver(nullptr);
    notedsp::nd_use_clock(&clk);
  }
  void TearDown() override {
    NdpAbortSupvNotes();
    if (opened) NdpClose();
    notedsp::nd_reset();
    notedsp::nd_use_driver(nullptr);
    notedsp::nd_use_clock(nullptr);
    if (hwnd) pm_destroyWindow(hwnd);
    if (hab) pm_destroyMsgQueue(hab);
    std::error_code ec;
    fs::remove_all(dir, ec);
    unsetenv("VEQ_COM1");
  }
  void window() {
    setenv("VEQ_DISPLAY", "headless", 1);
    hab = pm_initialize();
    ASSERT_NE(hab, 0u);
    pm_createMsgQueue(hab, 0);
    ASSERT_TRUE(pm_registerClass(hab, "nd_target", quiet_proc, 0, 0));
    hwnd = pm_createWindow(PM_HWND_OBJECT, "nd_target", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(hwnd, 0u);
  }
  // The next message of the window.
  PM_QMSG next() {
    PM_QMSG m{};
    pm_getMsg(hab, &m, hwnd, 0, 0);
    return m;
  }
  void write(const std::string &name, const std::string &text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::string read(const std::string &name) const {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string log() const { return read("NOTEDSP.LOG"); }
  std::string config() const {
    return "Port=1\nSpeed=9600\nBITS=8\nParity=None\nStopBits=1\nSide=O\nPassword=907518\nTotalsFile=" +
           (dir / "TOTALS.DAT").string() + "\nValuesFile=" + (dir / "VALUES.INI").string() +
           "\nTrace=NO\nAlgoritmo=2\nSimulad=NO\nCurrency=EUR\n";
  }
  // Starts the module with the four euro cassettes and `script`, then
  // NdpOpen: its result.
  int16_t open(const std::vector<std::string> &script = {}, bool euro = true) {
    std::vector<std::string> s;
    if (euro)
      s = {"pos 0 EUEA 100 400 A Y", "pos 1 EUGA 100 400 B Y", "pos 2 EUHA 50 400 C Y", "pos 3 EUIA 30 400 D Y"};
    s.insert(s.end(), script.begin(), script.end());
    dev.start(s);
    setenv("VEQ_COM1", dev.path.c_str(), 1);
    write("CX80CONF.INI", config());
    int32_t h = 0;
    const int16_t rc = NdpOpen(&h, hwnd);
    opened = rc == 0;
    if (opened) {
      EXPECT_EQ(h, 1);
    }
    dev.ask("clear");
    return rc;
  }
  uint16_t index() {
    uint16_t i = 0, v[6];
    NdpGetRequestRc(0, &i, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    return i;
  }
};

// Position records.
inline std::vector<uint8_t> positions(const std::vector<std::pair<int32_t, int16_t>> &e, int n = 6) {
  std::vector<uint8_t> b(static_cast<std::size_t>(n) * NDP_POS);
  for (std::size_t i = 0; i < e.size(); ++i) notedsp::nd_pos_put(b.data(), static_cast<int>(i), e[i].first, e[i].second);
  return b;
}

}  // namespace nd_fix
