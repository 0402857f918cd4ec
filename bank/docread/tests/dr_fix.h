// The tests' readers: a scripted line inside the test (replies queued per
// packet sent, line errors and DSR set by the case, the settings asked of
// it recorded) and docsim on a pty; a configuration record builder; a run
// folder of the case's own, so the workstation's one reader is the case's.
#pragma once

#include <fcntl.h>
#include <poll.h>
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
#include "veq/kernel/module.h"
#include "veq/kernel/process.h"

namespace dr_fix {

namespace k = veq::kernel;
namespace fs = std::filesystem;

inline constexpr auto patience = std::chrono::seconds(30);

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
struct sim {
  k::child proc;
  k::unique_fd in, out;
  std::string pending, path;

  void start(const std::vector<std::string> &script = {}) {
    int i[2], o[2];
    ASSERT_EQ(pipe2(i, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(o, O_CLOEXEC), 0);
    k::spawn_options so;
    so.program = DOCSIM;
    so.argv = {"docsim"};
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
};

}  // namespace dr_fix
