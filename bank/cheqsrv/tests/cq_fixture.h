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
#include "upf_server_fixture.h"

namespace cqtest {

inline int32_t self_pid() { return static_cast<int32_t>(getpid()); }

class Cheqsrv : public upflocal::Server {
 protected:
  void SetUp() override {
    openFramework();
    cqs::reset();
    cqs::set_clock(&clock);
    cqs::set_client_source(&self_pid);
    makeDir("cq");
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
    closeFramework();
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
  // Allocate with the script given (read by the driver's open).
  int open(const std::string &text, std::vector<std::string> args = {"Allocate", "doc"}) {
    script(text);
    return call(std::move(args));
  }
  // The server's results are in "retd".
  using upflocal::Server::get;
  using upflocal::Server::list;
  std::string get(const std::string &item) const { return get("retd", item); }
  std::vector<std::string> list() const { return list("retd"); }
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
};

}  // namespace cqtest
