// Processes for the server client's tests: the stand-in ambassador
// (servers/testtam), the chosen-answer server (upi_peer) and other servers,
// each on pipes named after this process.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace upitest {

inline std::string runDir() {
  const char *d = std::getenv("VEQ_RUNDIR");
  return d ? d : ".";
}
inline std::string uniq(const std::string &what) { return what + std::to_string(getpid()); }
// A pipe name of this process; "\\" forms for the command lines.
inline std::string pipeName(const std::string &what) { return "\\t\\" + uniq(what); }

inline std::vector<std::string> readLines(const std::string &file) {
  std::vector<std::string> v;
  std::ifstream in(file);
  for (std::string s; std::getline(in, s);) v.push_back(s);
  return v;
}

// A program started through the shell; its first output line must be
// "ready <pid>". Killed at the end.
class Proc {
 public:
  explicit Proc(const std::string &cmd) {
    p_ = popen(cmd.c_str(), "r");
    char line[64] = {};
    if (p_ && std::fgets(line, sizeof line, p_) && std::strncmp(line, "ready ", 6) == 0) pid_ = std::atoi(line + 6);
  }
  ~Proc() { stop(); }
  Proc(const Proc &) = delete;
  Proc &operator=(const Proc &) = delete;
  bool ok() const { return pid_ > 0; }
  // Kills the program and waits for its end.
  void stop() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    if (p_) pclose(p_);
    p_ = nullptr;
    pid_ = 0;
  }

 private:
  FILE *p_ = nullptr;
  int pid_ = 0;
};

// The ambassador, with "name=pipe[:op]" entries; sets TAM_PORT.
class Tam : public Proc {
 public:
  explicit Tam(const std::string &servers) : Proc(command(servers)) {
    setenv("TAM_PORT", pipeName("tam").c_str(), 1);
  }
  static std::string command(const std::string &servers) {
    std::remove(logFile().c_str());
    return std::string("exec ") + TESTTAM + " '" + pipeName("tam") + "' '" + logFile() + "' " + servers;
  }
  static std::string logFile() { return runDir() + "/" + uniq("tam") + ".log"; }
  std::vector<std::string> lines() const { return readLines(logFile()); }
};

}  // namespace upitest
