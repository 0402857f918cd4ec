// Processes with TRACE32 loaded (trc_helper), each case in a registry of
// its own: the helpers get a run folder of the case, which names the
// shared segment and the semaphores.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace trctest {

// An empty folder of the running case under the test's run folder.
inline std::string caseDir() {
  const char *run = std::getenv("VEQ_RUNDIR");
  const auto *t = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string n = std::string(t->test_suite_name()) + "_" + t->name();
  for (char &c : n)
    if (c == '/') c = '_';
  const std::string dir = std::string(run ? run : "/tmp") + "/" + n + "_" + std::to_string(getpid());
  std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
  return dir;
}

inline std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string s; std::getline(in, s);) out.push_back(s);
  return out;
}

class Helper {
 public:
  explicit Helper(const std::string &rundir) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      setenv("VEQ_RUNDIR", rundir.c_str(), 1);
      execl(TRC_HELPER, TRC_HELPER, static_cast<char *>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
  }
  ~Helper() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (to_) fclose(to_);
    if (from_) fclose(from_);
  }
  Helper(const Helper &) = delete;
  Helper &operator=(const Helper &) = delete;
  // Sends a command; its answer line.
  std::string ask(const std::string &cmd) {
    if (!to_ || !from_) return "<none>";
    std::fprintf(to_, "%s\n", cmd.c_str());
    std::fflush(to_);
    char line[8192] = {};
    if (!std::fgets(line, sizeof line, from_)) return "<eof>";
    line[std::strcspn(line, "\n")] = '\0';
    return line;
  }
  int num(const std::string &cmd) { return std::atoi(ask(cmd).c_str()); }
  // Ends the process as it would end normally; its exit status.
  int quit() {
    ask("exit");
    int st = -1;
    if (pid_ > 0) waitpid(pid_, &st, 0);
    pid_ = -1;
    return st;
  }
  void killNow() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  FILE *to_ = nullptr;
  FILE *from_ = nullptr;
};

}  // namespace trctest
