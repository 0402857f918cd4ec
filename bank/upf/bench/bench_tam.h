// The test ambassador of the bank benchmarks: testtam on its own pipe with
// a pipe per server name ("name=pipe" entries); TAM_PORT names it for the
// calls of this process.
#pragma once

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../../bench/bench_spawn.h"

namespace benchspawn {

class test_ambassador {
 public:
  test_ambassador(const std::string &port, const std::string &log, const std::vector<std::string> &servers) : log_(log) {
    std::string cmd = "exec " + stageBin() + "testtam '" + port + "' '" + log + "'";
    for (const std::string &s : servers) cmd += " '" + s + "'";
    p_ = popen(cmd.c_str(), "r");
    char line[64] = {};
    if (p_ && std::fgets(line, sizeof line, p_) && std::strncmp(line, "ready ", 6) == 0) pid_ = std::atoi(line + 6);
    setenv("TAM_PORT", port.c_str(), 1);
  }
  ~test_ambassador() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    if (p_) pclose(p_);
    std::remove(log_.c_str());
  }
  bool ok() const { return pid_ > 0; }

 private:
  FILE *p_ = nullptr;
  pid_t pid_ = 0;
  std::string log_;
};

}  // namespace benchspawn
