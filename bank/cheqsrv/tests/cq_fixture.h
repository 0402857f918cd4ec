// In-process tests of CHEQSRV: its service table reached through the
// framework's dispatcher, the reply kept in memory, the test driver
// libocrtest.so with a script and a call log in a directory of the test,
// and the server's waits on a manual clock.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cq_int.h"
#include "upf_image.h"
#include "upf_int.h"
#include "veq/upf_local.h"

namespace cqtest {

inline int32_t self_pid() { return static_cast<int32_t>(getpid()); }

class Cheqsrv : public ::testing::Test {
 protected:
  void SetUp() override {
    comOpenDll();
    veq::upf::set_reply_sink(&reply);
    cqs::reset();
    cqs::set_clock(&clock);
    cqs::set_client_source(&self_pid);
    upf_trace_level = 0;
    const char *run = std::getenv("VEQ_RUNDIR");
    dir = std::string(run ? run : "/tmp") + "/cq" + std::to_string(getpid()) + "_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
    setenv("OCRTEST_SCRIPT", (dir + "/script").c_str(), 1);
    setenv("OCRTEST_LOG", (dir + "/calls").c_str(), 1);
    script("");
  }
  void TearDown() override {
    // A background read still waiting on its file is let go.
    file("go", "");
    cqs::reset();
    cqs::set_clock(nullptr);
    cqs::set_client_source(nullptr);
    veq::upf::set_reply_sink(nullptr);
    veq::upf::fw().log_open = false;
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  int start(std::vector<std::string> args) {
    args.insert(args.begin(), "CHEQSRV");
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    return cqs::start(static_cast<int>(argv.size()), argv.data());
  }
  int startTest(std::vector<std::string> more = {}) {
    more.insert(more.begin(), std::string("-m") + OCRTEST);
    return start(more);
  }
  void script(const std::string &text) { file("script", text); }
  int call(std::vector<std::string> params) {
    reply.clear();
    return upflocal::call(std::move(params));
  }
  // Allocate with the script given (read by the driver's open).
  int open(const std::string &text, std::vector<std::string> args = {"Allocate", "doc"}) {
    script(text);
    return call(std::move(args));
  }
  template <typename F>
  std::string logOf(int level, F f) {
    veq::upf::fw().log_open = true;
    const int before = upf_trace_level;
    upf_trace_level = level;
    ::testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    std::string out = ::testing::internal::GetCapturedStdout();
    upf_trace_level = before;
    veq::upf::fw().log_open = false;
    return out;
  }
  std::string get(const std::string &item) const {
    const auto v = reply.get("retd", item);
    return v ? *v : "<none>";
  }
  std::vector<std::string> list() const { return reply.list("retd"); }
  std::string file(const std::string &name, const std::string &bytes) {
    const std::string p = dir + "/" + name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  std::string read(const std::string &name) const {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Until the driver has been asked for its n-th read since the open (a
  // background read has begun).
  void waitReads(long n) {
    for (;;) {
      const auto c = calls();
      if (std::count_if(c.begin(), c.end(), [](const std::string &l) { return l.rfind("OCRREAD", 0) == 0; }) >= n) return;
      usleep(200);
    }
  }
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    std::istringstream in(read("calls"));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  veq::kernel::manual_clock clock{true};
  veq::upf::memory_reply reply;
  std::string dir;
};

}  // namespace cqtest
