// Test helpers: bank servers as real processes. The test ambassador
// (testtam) names a pipe for each server name; the test starts upfsrv or
// upfbare on that pipe with UPS_PORT set, its own arguments and a TMP
// directory of the test, and calls it through the client call library.
// Pipes, names and directories carry the test process's id, so the cases
// run side by side.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "veq/dnp.h"
#include "veq/kernel/pipe.h"
#include "veq/upx.h"

extern char **environ;

namespace upftest {

inline std::string stageBin() { return std::string(VEQ_STAGE_DIR) + "/bin/"; }
inline std::string uniq(const std::string &what) { return what + std::to_string(getpid()); }

// A directory of its own under the run directory, emptied first.
inline std::string scratch(const std::string &what) {
  const char *run = std::getenv("VEQ_RUNDIR");
  const auto *t = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string dir = std::string(run ? run : "/tmp") + "/" + what + "_" + t->name() + "_" + uniq("");
  std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
  return dir;
}

// What a shell command line prints on its standard output.
inline std::string commandOutput(const std::string &cmd) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  char line[1024];
  while (p && std::fgets(line, sizeof line, p)) out += line;
  if (p) pclose(p);
  return out;
}

inline std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The test ambassador with one pipe per server name.
class Ambassador {
 public:
  explicit Ambassador(const std::vector<std::string> &names) {
    std::string list;
    for (const auto &n : names) list += " '" + n + "=" + pipe(n) + "'";
    log_ = std::string(std::getenv("VEQ_RUNDIR") ? std::getenv("VEQ_RUNDIR") : "/tmp") + "/" + uniq("tam") + ".log";
    const std::string cmd = "exec " + stageBin() + "testtam '" + uniq("\\upft\\tam") + "' '" + log_ + "'" + list;
    p_ = popen(cmd.c_str(), "r");
    char line[64] = {};
    if (p_ && std::fgets(line, sizeof line, p_) && std::strncmp(line, "ready ", 6) == 0) pid_ = std::atoi(line + 6);
    setenv("TAM_PORT", uniq("\\upft\\tam").c_str(), 1);
    setenv("VEQ_DCTIMEOUT", ",20", 1);  // a server may still be starting
  }
  ~Ambassador() {
    upx_end();
    if (pid_ > 0) kill(pid_, SIGKILL);
    if (p_) pclose(p_);
    std::remove(log_.c_str());
  }
  bool ok() const { return pid_ > 0; }
  static std::string pipe(const std::string &name) { return uniq("\\upft\\" + name); }

 private:
  FILE *p_ = nullptr;
  int pid_ = 0;
  std::string log_;
};

// A bank test server (upfsrv or upfbare) on the pipe of `name`, with extra
// environment entries, started in directory cwd (when given).
class Server {
 public:
  Server(const std::string &program, const std::string &name, const std::vector<std::string> &args,
         const std::vector<std::string> &env = {}, const std::string &cwd = {}) {
    std::vector<std::string> e;
    for (char **p = environ; *p; ++p) e.emplace_back(*p);
    e.push_back("UPS_PORT=" + Ambassador::pipe(name));
    for (const auto &v : env) e.push_back(v);
    std::vector<std::string> a{stageBin() + program};
    for (const auto &x : args) a.push_back(x);
    pid_ = fork();
    if (pid_ == 0) {
      if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
      std::vector<char *> argv, envp;
      for (auto &x : a) argv.push_back(x.data());
      argv.push_back(nullptr);
      for (auto &x : e) envp.push_back(x.data());
      envp.push_back(nullptr);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    waitPipe(Ambassador::pipe(name));
  }
  ~Server() { stop(SIGKILL); }
  // Waits (up to ten seconds) for the socket of the server's pipe, so that
  // the first call finds it without the client's connect retries.
  static void waitPipe(const std::string &port) {
    char name[DNP_NAMELEN] = {};
    std::string path;
    if (dnp_pipename(port.c_str(), name, 0) != 0 || veq::kernel::pipe_path(name, path) != veq::kernel::err::ok) return;
    struct stat st{};
    for (int i = 0; i < 2000 && ::stat(path.c_str(), &st) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_t pid() const { return pid_; }
  // Ends the server; its wait status.
  int stop(int sig = SIGTERM) {
    int status = -1;
    if (pid_ > 0) {
      kill(pid_, sig);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
};

// Items of a result buffer of the last reply as "name=value".
inline std::vector<std::string> items(const char *buffer) {
  char **l = nullptr;
  std::vector<std::string> out;
  if (upx_glst(buffer, &l) != 0 || !l) return out;
  for (char **p = l; *p; ++p) out.emplace_back(*p);
  std::free(l);
  return out;
}

inline std::string field(const char *buffer, const char *item) {
  const char *v = upx_gfld(buffer, item);
  return v ? v : "<none>";
}

// A parameter of a request: a text, or a buffer of fields.
struct Param {
  Param(const char *t) : text(t) {}
  Param(std::string t) : text(std::move(t)) {}
  Param(std::initializer_list<std::pair<std::string, std::string>> f) : fields(f) {}
  std::string text;
  std::vector<std::pair<std::string, std::string>> fields;  // a buffer when not empty
};

// Calls function fn of the server with parameters 2 and up; its result.
inline int callWith(const std::string &server, const std::string &fn, const std::vector<Param> &params) {
  upx_pstr(1, fn.c_str());
  int i = 2;
  for (const Param &p : params) {
    if (p.fields.empty()) upx_pstr(i, p.text.c_str());
    for (const auto &[n, v] : p.fields) upx_pfld(i, n.c_str(), v.c_str());
    ++i;
  }
  return upx_exch(server.c_str());
}

// The top of the source tree, without a trailing '/'.
inline std::string treeRoot() {
  std::string root = veq_tree_path("");
  root.pop_back();
  return root;
}

// The "#->" lines that SRVTEST, started with args, prints for a script.
inline std::string srvtestResults(const std::string &args, const std::string &script) {
  unsetenv("UPXSERVER");
  unsetenv("UPXBUFFER");
  FILE *p = popen((stageBin() + "SRVTEST " + args + " < '" + script + "'").c_str(), "r");
  std::string got;
  char line[4096];
  while (p && std::fgets(line, sizeof line, p))
    if (std::strncmp(line, "#->", 3) == 0) got += line;
  if (p) pclose(p);
  return got;
}

// The lines of a log file.
inline std::vector<std::string> lines(const std::string &path) {
  std::vector<std::string> out;
  std::istringstream in(readFile(path));
  for (std::string s; std::getline(in, s);) out.push_back(s);
  return out;
}

inline bool contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

}  // namespace upftest
