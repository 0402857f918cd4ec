// hostsim3270 for the tests: a screen script written to a directory of the
// case, the simulator started on a free port, its address read from its
// first line, and the simulator killed at the end of the case.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "veq/hllapi.h"

namespace hltest {

inline std::string scratch(const std::string &what) {
  const char *run = std::getenv("VEQ_RUNDIR");
  const auto *t = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = t->name();
  for (char &c : name)
    if (c == '/') c = '_';
  const std::string dir = std::string(run ? run : "/tmp") + "/" + what + "_" + name + "_" + std::to_string(getpid());
  std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
  return dir;
}

class HostSim {
 public:
  HostSim(const std::string &dir, const std::string &script, const std::string &program = HOSTSIM3270) {
    const std::string path = dir + "/screens.txt";
    std::ofstream(path) << script;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      execl(program.c_str(), "hostsim3270", path.c_str(), static_cast<char *>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    char buf[64] = {};
    if (poll(&p, 1, 20000) > 0) {
      const ssize_t n = read(fds[0], buf, sizeof buf - 1);
      if (n > 0) addr_.assign(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    while (!addr_.empty() && (addr_.back() == '\n' || addr_.back() == '\r')) addr_.pop_back();
  }
  ~HostSim() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  HostSim(const HostSim &) = delete;
  HostSim &operator=(const HostSim &) = delete;
  const std::string &addr() const { return addr_; }

 private:
  pid_t pid_ = -1;
  std::string addr_;
};

// One EHLLAPI call with the four variables.
struct Call {
  int32_t fn = 0, len = 0, rc = 0;
  char data[2001] = {};
  int operator()(int32_t f, const std::string &d, int32_t l = -1, int32_t r = 0) {
    fn = f;
    std::snprintf(data, sizeof data, "%s", d.c_str());
    len = l < 0 ? static_cast<int32_t>(d.size()) : l;
    rc = r;
    HLLAPI(&fn, data, &len, &rc);
    return rc;
  }
  std::string text() const { return data; }
};

}  // namespace hltest
