// In-process tests of KWEUPS2: its own service table reached through the
// framework's dispatcher, the reply kept in memory, a directory of the
// test for the files, and the framework's log captured for a call.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "k2_int.h"
#include "upf_image.h"
#include "upf_int.h"
#include "veq/upf_conf.h"
#include "veq/upf_local.h"
#include "veq/upf_svc.h"

namespace k2test {

using upflocal::image;

class Kweups2 : public ::testing::Test {
 protected:
  void SetUp() override {
    comOpenDll();
    veq::upf::set_reply_sink(&reply);
    veq::upf::upf_svc_reset();
    upf_trace_level = 0;
    const char *run = std::getenv("VEQ_RUNDIR");
    dir = std::string(run ? run : "/tmp") + "/k2" + std::to_string(getpid()) + "_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
  }
  void TearDown() override {
    veq::upf::upf_svc_reset();
    veq::upf::set_reply_sink(nullptr);
    veq::upf::fw().log_open = false;
    unsetenv("VEQ_CLAAUTORIZ");
  }
  // One request (parameters 1 and up), its reply fresh.
  int call(std::vector<std::string> params) {
    reply.clear();
    return upflocal::call(std::move(params));
  }
  // What the framework's log gets at `level` during f.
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
  std::string get(const std::string &buffer, const std::string &item) const {
    const auto v = reply.get(buffer, item);
    return v ? *v : "<none>";
  }
  std::vector<std::string> list(const std::string &buffer) const { return reply.list(buffer); }
  std::string file(const std::string &name, const std::string &bytes) {
    const std::string p = dir + "/" + name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  veq::upf::memory_reply reply;
  std::string dir;
};

}  // namespace k2test
