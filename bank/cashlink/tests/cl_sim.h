// The tests' cash module: cashsim started as a process on a pty of its own,
// its script fed through its standard input, and the driver (linked into
// the test) connected to it on port 1 with a configuration in a folder of
// the case's own.
#pragma once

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
#include "cl_int.h"
#include "sp_int.h"
#include "veq/kernel/process.h"
#include "veq/serport.h"

namespace cl_sim {

namespace k = veq::kernel;
namespace fs = std::filesystem;

using sim = cl_cashsim;

// A driver of the test's own process, its state as at process start.
inline void reset_driver() {
  using namespace cashlink;
  SerialClose(1);
  serport::sp_use_clock(nullptr);
  cl_st() = cl_state();
  cl_link() = cl_link_state();
  cl_link().serial = {SerialOpen, SerialClose, SerialSend, SerialReceive, SerialNameFile};
  iSCX70 = 0;
  CMTYPE = 1;
  std::memset(VersionCX80, 0, sizeof VersionCX80);
  std::memset(GTotals, 0, sizeof GTotals);
  std::memset(CX80Currency, 0, sizeof CX80Currency);
}

// A folder of the case's own with a configuration for port 1.
struct folder {
  fs::path dir;
  folder() {
    std::string name = (fs::temp_directory_path() / "cashlink.XXXXXX").string();
    if (mkdtemp(name.data())) dir = name;
  }
  ~folder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string at(const std::string &name) const { return (dir / name).string(); }
  void write(const std::string &name, const std::string &text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::string read(const std::string &name) const {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The configuration CASHCFG would write, with `extra` lines after it.
  std::string config(const std::string &extra = "", bool totals = true) const {
    return "Port=1\nSpeed=9600\nBITS=8\nParity=None\nStopBits=1\nSide=O\nPassword=907518\n" +
           (totals ? "TotalsFile=" + at("TOTALS.DAT") + "\n" : std::string()) + "ValuesFile=" + at("VALUES.INI") +
           "\nTrace=NO\nAlgoritmo=2\nSimulad=NO\n" + extra;
  }
};

// A session of the driver with a fresh cashsim.
class session : public ::testing::Test {
 protected:
  folder f;
  sim dev;
  void SetUp() override { reset_driver(); }
  void TearDown() override {
    if (cashlink::cl_st().state == 'O') CX80Close();
    if (cashlink::cl_st().connected) CX80Disconnect();
    reset_driver();
    unsetenv("VEQ_COM1");
  }
  // Starts the module with `script`, writes the configuration and
  // connects: CX80Connect's result.
  int16_t connect(const std::vector<std::string> &script = {}, const std::string &extra = "Currency=EUR\n",
                  bool totals = true) {
    dev.start(script);
    setenv("VEQ_COM1", dev.path.c_str(), 1);
    f.write("CX80CONF.INI", f.config(extra, totals));
    const std::string name = f.at("CX80CONF");
    return CX80Connect(name.c_str(), static_cast<uint16_t>(name.size()));
  }
  // Connects and opens the left side with the configured key.
  void open(const std::vector<std::string> &script = {}, const std::string &extra = "Currency=EUR\n",
            bool totals = true) {
    ASSERT_EQ(connect(script, extra, totals), 0);
    ASSERT_EQ(CX80Open("", 1, 'L'), 0);
    dev.ask("clear");
  }
};

// Note records.
struct note {
  int32_t value;
  int16_t count;
  const char *cur;
};
inline std::vector<uint8_t> notes(const std::vector<note> &n, int size = 8) {
  std::vector<uint8_t> b(static_cast<std::size_t>(size) * CL_NOTE);
  for (std::size_t i = 0; i < n.size(); ++i) {
    cashlink::cl_note r;
    r.value = n[i].value;
    r.count = n[i].count;
    std::strncpy(r.cur, n[i].cur, 5);
    cashlink::cl_note_put(b.data(), static_cast<int>(i), r);
  }
  return b;
}
// "count x value cur" of the records with notes, joined by "; ".
inline std::string shown(const std::vector<uint8_t> &b) {
  std::string s;
  for (std::size_t i = 0; i < b.size() / CL_NOTE; ++i) {
    const cashlink::cl_note r = cashlink::cl_note_get(b.data(), static_cast<int>(i));
    if (r.count == 0) continue;
    if (!s.empty()) s += "; ";
    s += std::to_string(r.count) + " x " + std::to_string(r.value) + " " + r.cur;
  }
  return s;
}

}  // namespace cl_sim
