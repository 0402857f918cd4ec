// The tests' readers: a scripted line inside the test (replies queued per
// packet sent, line errors and DSR set by the case, the settings asked of
// it recorded) and docsim on a pty; a configuration record builder; a run
// folder of the case's own, so the workstation's one reader is the case's.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dr_int.h"
#include "kn_simproc.h"
#include "veq/kernel/module.h"
#include "veq/kernel/process.h"

namespace dr_fix {

namespace k = veq::kernel;
namespace fs = std::filesystem;

struct script {
  std::deque<std::string> replies;  // one per packet sent (not ACK)
  std::string input;                // bytes waiting to be read
  std::vector<std::string> sent;    // data of the packets sent
  std::vector<bool> lrc_ok;
  int acks = 0;
  int reads = 0;
  int frame_at = -1;  // a framing error shows after this read
  bool dsr = true;
  std::string port;
  docread::dr_settings settings;
  bool configured = false;
  bool closed = false;
};
inline script sc;

class script_line final : public docread::dr_line {
 public:
  int open(const std::string &port) override {
    sc.port = port;
    return 0;
  }
  int configure(const docread::dr_settings &s) override {
    sc.settings = s;
    sc.configured = true;
    return 0;
  }
  void close() override { sc.closed = true; }
  bool discard_input() override { return true; }
  bool write(const uint8_t *p, std::size_t n) override {
    if (n == 1 && p[0] == docread::ACK) {
      ++sc.acks;
      return true;
    }
    uint8_t lrc = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) lrc ^= p[i];
    sc.lrc_ok.push_back(n >= 3 && p[0] == docread::STX && p[n - 2] == docread::ETX && p[n - 1] == lrc);
    sc.sent.emplace_back(reinterpret_cast<const char *>(p) + 1, n - 3);
    if (!sc.replies.empty()) {
      sc.input += sc.replies.front();
      sc.replies.pop_front();
    }
    return true;
  }
  int read1(uint8_t &b, k::nanos) override {
    ++sc.reads;
    if (sc.input.empty()) return 0;
    b = static_cast<uint8_t>(sc.input[0]);
    sc.input.erase(0, 1);
    return 1;
  }
  bool errors(k::serial_counts &c) override {
    c = {};
    if (sc.frame_at >= 0 && sc.reads > sc.frame_at) c.frame = 1;
    return true;
  }
  bool lines(uint32_t &l) override {
    l = sc.dsr ? static_cast<uint32_t>(k::line_dsr) : 0u;
    return true;
  }
};

inline std::unique_ptr<docread::dr_line> make_script_line() { return std::make_unique<script_line>(); }

// A reply packet with its LRC.
inline std::string pkt(const std::string &d) {
  const std::vector<uint8_t> p = docread::dr_packet(d);
  return std::string(p.begin(), p.end());
}

struct config {
  uint8_t b[DR_CFG_SIZE] = {};
  config(const char *port = "COM1", uint16_t pockets = 6, const char *ocr = "OCRB", const char *micr = "CMC7",
         uint16_t banda = 4, char timbre = 'S', uint16_t timeout = 100) {
    std::memcpy(b + DR_CFG_PORT, port, std::min<std::size_t>(std::strlen(port), 5));
    b[DR_CFG_BAUD] = 0x80;
    b[DR_CFG_BAUD + 1] = 0x25;  // 9600
    b[DR_CFG_PARITY] = 'E';
    b[DR_CFG_DATA] = 7;
    b[DR_CFG_STOP] = 2;
    b[DR_CFG_TIMEOUT] = static_cast<uint8_t>(timeout);
    b[DR_CFG_TIMEOUT + 1] = static_cast<uint8_t>(timeout >> 8);
    b[DR_CFG_TIMBRE] = static_cast<uint8_t>(timbre);
    b[DR_CFG_CAJETIN] = static_cast<uint8_t>(pockets);
    std::memcpy(b + DR_CFG_MICR, micr, std::min<std::size_t>(std::strlen(micr), 4));
    std::memcpy(b + DR_CFG_OCR, ocr, std::min<std::size_t>(std::strlen(ocr), 4));
    b[DR_CFG_BANDA] = static_cast<uint8_t>(banda);
  }
};

// A case with its own run folder (the reader's owner record) and clock.
class reader : public ::testing::Test {
 protected:
  fs::path dir;
  k::manual_clock clk;
  uint16_t h = 0;
  config cfg;  // the record stays valid while the port is open

  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "docread.XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir = name;
    setenv("VEQ_RUNDIR", dir.c_str(), 1);
    setenv("VEQ_LIBPATH", (std::string(VEQ_STAGE_DIR) + "/lib").c_str(), 1);
    docread::dr_reset();
    sc = script();
    docread::dr_use_line(make_script_line);
    docread::dr_use_clock(&clk);
  }
  void TearDown() override {
    docread::dr_reset();
    docread::dr_use_line(nullptr);
    docread::dr_use_clock(nullptr);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Opens on the scripted line (its reset answered 'S' '0').
  uint16_t open(const config &c = config()) {
    cfg = c;
    sc.replies.push_back(pkt("S0"));
    return OCROPEN(&h, cfg.b);
  }
  std::string error_text(uint16_t &code) {
    char t[128];
    code = OCRERROR(t, sizeof t);
    return t;
  }
};

// docsim on a pty of its own, its script on its standard input.
struct sim : kn_sim {
  void start(const std::vector<std::string> &script = {}) { kn_sim::start(DOCSIM, "docsim", script); }
};

}  // namespace dr_fix
