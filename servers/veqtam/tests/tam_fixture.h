// A real ambassador for the tests: started on a pipe and a server pipe
// directory of the calling test process, with the capability files of a
// private directory, and stopped (with every server it started) at the end.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/bind_tbid.h"
#include "veq/dnp.h"
#include "veq/kernel/process.h"
#include "veq/tai.h"
#include "veq/tlv_levl.h"
#include "tam_sample.h"

namespace tamtest {

inline std::string runDir() {
  const char *d = std::getenv("VEQ_RUNDIR");
  return d ? d : "/tmp";
}

inline std::string stageBin() {
  std::string e = ECHOSRV;
  return e.substr(0, e.find_last_of('/'));
}

// The running case's name as one plain word (parameterised cases hold '/').
inline std::string caseName() {
  const auto *t = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string n = std::string(t->test_suite_name()) + "_" + t->name();
  for (char &c : n)
    if (c == '/') c = '_';
  return n;
}

class Tam {
 public:
  // tb: the text of the one capability file "test.tb".
  explicit Tam(const std::string &tb, const std::vector<std::pair<std::string, std::string>> &env = {}) {
    tag_ = caseName() + "_" + std::to_string(getpid());
    dir_ = runDir() + "/cap_" + tag_;
    std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str());
    writeCap(tb);
    veq::kernel::spawn_options o;
    o.program = VEQTAM;
    o.env = veq::kernel::environment_copy();
    auto set = [&](const std::string &n, const std::string &v) {
      for (auto &x : o.env)
        if (x.rfind(n + "=", 0) == 0) {
          x = n + "=" + v;
          return;
        }
      o.env.push_back(n + "=" + v);
    };
    port_ = "\\tam\\" + tag_;
    set("TAM_PORT", port_);
    set("VEQ_PPORT", "\\tp\\" + tag_);
    set("VEQ_RADAZE", dir_);
    set("VEQ_DISPLAY", "headless");
    set("VEQ_RECOVERY", "no");
    set("PATH", stageBin() + ":/usr/bin:/bin");
    for (const auto &kv : env) set(kv.first, kv.second);
    int fds[2];
    if (pipe(fds) != 0) return;
    o.stdout_fd = fds[1];
    if (veq::kernel::spawn(o, proc_) != veq::kernel::err::ok) return;
    close(fds[1]);
    out_ = fdopen(fds[0], "r");
    // Warnings about the capability files may come before "ready".
    char line[512] = {};
    while (out_ && !ok_ && std::fgets(line, sizeof line, out_)) {
      if (std::strncmp(line, "ready ", 6) == 0) ok_ = true;
      else early_ += line;
    }
    setenv("TAM_PORT", port_.c_str(), 1);
  }
  ~Tam() {
    std::vector<pid_t> kids;
    veq::kernel::process_descendants(proc_.pid(), kids);
    proc_.kill(SIGKILL);
    for (pid_t k : kids) kill(k, SIGKILL);
    if (out_) fclose(out_);
  }
  bool ok() const { return ok_; }
  pid_t pid() const { return proc_.pid(); }
  const std::string &dir() const { return dir_; }
  const std::string &tag() const { return tag_; }
  void writeCap(const std::string &tb, const std::string &name = "test.tb") const {
    std::ofstream(dir_ + "/" + name) << tb;
  }
  std::vector<pid_t> servers() const {
    std::vector<pid_t> kids;
    veq::kernel::process_descendants(proc_.pid(), kids);
    return kids;
  }
  veq::kernel::child &proc() { return proc_; }

 private:
  std::string tag_, dir_, port_;
  veq::kernel::child proc_;
  FILE *out_ = nullptr;
  bool ok_ = false;
  std::string early_;

 public:
  // What the ambassador printed before it was ready.
  const std::string &early() const { return early_; }
};

inline int request(int code, const char *sn = "", int32_t pid = 0) {
  TAI_PB *pb = block(sn);
  if (pid) pb->pi = pid;
  return tai_func(code, pb);
}

// The environment of process pid as NAME -> value lines.
inline std::vector<std::string> environOf(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  std::vector<std::string> out;
  for (std::string s; std::getline(f, s, '\0');) out.push_back(s);
  return out;
}
inline std::string envVal(const std::vector<std::string> &env, const std::string &name) {
  for (const auto &e : env)
    if (e.rfind(name + "=", 0) == 0) return e.substr(name.size() + 1);
  return "<unset>";
}

// The environment of server process pid once it runs the server's image (it
// names its pipe in UPS_PORT); waits up to ten seconds, see serverOf.
inline std::vector<std::string> serverEnv(pid_t pid) {
  for (int i = 0; i < 1000; ++i) {
    auto env = environOf(pid);
    if (envVal(env, "UPS_PORT") != "<unset>") return env;
    usleep(10000);
  }
  return environOf(pid);
}

// The server process of the ambassador whose environment names pipe pn, or
// 0. A load is answered once the server is spawned, which can be before it
// has replaced the ambassador's image: its own environment shows up a moment
// later, so the lookup waits for it (up to ten seconds).
inline pid_t serverOf(const Tam &tam, const std::string &pn) {
  for (int i = 0; i < 1000; ++i) {
    for (pid_t k : tam.servers())
      if (envVal(environOf(k), "UPS_PORT") == pn) return k;
    usleep(10000);
  }
  return 0;
}

}  // namespace tamtest
