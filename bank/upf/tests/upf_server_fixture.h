// In-process tests of a bank server built on the framework: the server's
// own service table reached through the framework's dispatcher, the reply
// kept in memory, a directory of the test for the files, and the
// framework's log captured for a call. A server's fixture derives from
// upflocal::Server, calls openFramework and makeDir in its SetUp and
// closeFramework in its TearDown, around its own state.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "upf_image.h"
#include "upf_int.h"
#include "veq/upf_local.h"
#include "veq/upf_svc.h"

namespace upflocal {

class Server : public ::testing::Test {
 protected:
  // The framework ready for requests: the reply kept in memory, the shared
  // services' tables cleared, no trace.
  void openFramework() {
    comOpenDll();
    veq::upf::set_reply_sink(&reply);
    veq::upf::upf_svc_reset();
    upf_trace_level = 0;
  }
  // The framework as it was before the test: no reply sink, the real
  // clock, the shared services' tables cleared, the log closed.
  void closeFramework() {
    veq::upf::upf_svc_reset();
    veq::upf::set_reply_sink(nullptr);
    veq::upf::upf_set_clock(nullptr);
    veq::upf::fw().log_open = false;
  }
  // `dir`: "<prefix><pid>_<test name>" under the run directory, made empty
  // (with the subfolder `sub` when one is given).
  void makeDir(const std::string &prefix, const std::string &sub = {}) {
    const char *run = std::getenv("VEQ_RUNDIR");
    dir = std::string(run ? run : "/tmp") + "/" + prefix + std::to_string(getpid()) + "_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + (sub.empty() ? "" : "/" + sub) + "'").c_str());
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
  // An item of a result buffer of the reply; "<none>" when it has none.
  std::string get(const std::string &buffer, const std::string &item) const {
    const auto v = reply.get(buffer, item);
    return v ? *v : "<none>";
  }
  std::vector<std::string> list(const std::string &buffer) const { return reply.list(buffer); }
  // Writes the file `name` of the directory; its path.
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

  veq::upf::memory_reply reply;
  std::string dir;
};

}  // namespace upflocal
