// The tests' cash module for NOTEDSP: cashsim on a pty of its own with
// CASHLINK (the shipped library, loaded by module name) connected to it
// through NdpOpen, in a TMP folder of the case's own; a manual clock for the
// supervision threads and the unload waits; a headless window for message
// 4214; and a driver of the test's own for codes the module cannot be made
// to give.
#pragma once

#include <fcntl.h>
#include <poll.h>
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

#include "nd_int.h"
#include "veq/kernel/process.h"
#include "veq/pm.h"

namespace nd_fix {

namespace k = veq::kernel;
namespace fs = std::filesystem;

inline constexpr auto patience = std::chrono::seconds(30);

struct sim {
  k::child proc;
  k::unique_fd in, out;
  std::string pending, path;

  void start(const std::vector<std::string> &script = {}) {
    int i[2], o[2];
    ASSERT_EQ(pipe2(i, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(o, O_CLOEXEC), 0);
    k::spawn_options so;
    so.program = CASHSIM;
    so.argv = {"cashsim"};
    so.inherit_env = true;
    so.stdin_fd = i[0];
    so.stdout_fd = o[1];
    ASSERT_EQ(k::spawn(so, proc), k::err::ok);
    close(i[0]);
    close(o[1]);
    in.reset(i[1]);
    out.reset(o[0]);
    path = line();
    ASSERT_FALSE(path.empty());
    for (const std::string &l : script) ask(l);
  }
  ~sim() {
    if (in) {
      ask("quit");
      in.reset();
      k::exit_status st;
      proc.wait(st, patience);
    }
  }
  std::string line() {
    const auto end = std::chrono::steady_clock::now() + patience;
    for (;;) {
      if (auto nl = pending.find('\n'); nl != std::string::npos) {
        std::string l = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        return l;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd p{out.get(), POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char b[512];
      const ssize_t n = read(out.get(), b, sizeof b);
      if (n <= 0) return {};
      pending.append(b, static_cast<std::size_t>(n));
    }
  }
  std::vector<std::string> ask(const std::string &cmd) {
    const std::string l = cmd + "\n";
    EXPECT_EQ(write(in.get(), l.data(), l.size()), static_cast<ssize_t>(l.size()));
    std::vector<std::string> got;
    for (std::string r = line(); r != "ok"; r = line()) {
      EXPECT_TRUE(r.rfind("error", 0) != 0 && !r.empty()) << cmd << ": " << r;
      if (r.empty() || r.rfind("error", 0) == 0) break;
      got.push_back(r);
    }
    return got;
  }
  // The commands the module received (and forgets them).
  std::vector<std::string> commands() {
    std::vector<std::string> c;
    for (const std::string &l : ask("log"))
      if (l.rfind("cmd ", 0) == 0) c.push_back(l.substr(4));
    ask("clear");
    return c;
  }
  // The state line of position i: "code count capacity cassette status".
  std::string position(int i) {
    for (const std::string &l : ask("state"))
      if (l.rfind("pos " + std::to_string(i) + " ", 0) == 0) return l.substr(5 + std::to_string(i).size());
    return {};
  }
  std::string letters() {
    std::string s;
    for (const std::string &c : commands()) s += c.empty() ? '?' : c[0];
    return s;
  }
};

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
