// A bank server's benchmark program: a folder of its own under /tmp, the
// test ambassador with one pipe for the server, the staged server started
// on that pipe, the benchmarks run once the server has answered a first
// request, and the server ended and the folder removed at the end. Also the
// timing loop of a call and the "upf_getpid" floor that every server's
// figures are read against.
#pragma once

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_tam.h"
#include "veq/bind.h"
#include "veq/upx.h"

namespace benchspawn {

// Times `call` (true when it succeeded) until the run ends or a call
// fails; a failure ends the benchmark with `error`.
template <typename F>
void timeCalls(benchmark::State &state, const char *error, F call) {
  for (auto _ : state)
    if (!call()) {
      state.SkipWithError(error);
      break;
    }
}

// "upf_getpid" of `server` through upx_call: the cost of a call.
inline void getpidFloor(benchmark::State &state, const char *server) {
  timeCalls(state, "call failed", [server] { return upx_call(server, "upf_getpid", nullptr) == 0; });
}

class bank_bench {
 public:
  // `name` names the program in its messages; its folder is
  // /tmp/<name><pid>, with the subfolder `sub` when one is given.
  explicit bank_bench(std::string name, const std::string &sub = {})
      : name_(std::move(name)), id_(std::to_string(getpid())), dir_("/tmp/" + name_ + id_) {
    made_ = std::system(("mkdir -p '" + dir_ + (sub.empty() ? "" : "/" + sub) + "'").c_str()) == 0;
  }
  ~bank_bench() {
    stop();
    tam_.reset();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  bank_bench(const bank_bench &) = delete;
  bank_bench &operator=(const bank_bench &) = delete;

  bool made() const { return made_; }
  const std::string &dir() const { return dir_; }
  const std::string &id() const { return id_; }

  // Starts the test ambassador with one pipe for `server`, then the staged
  // program `server` on it with `args` and, besides UPS_PORT, the
  // environment entries `env`; the calls of this process go to that
  // ambassador. False, said on stderr, when the ambassador does not start.
  bool start(const std::string &server, const std::vector<std::string> &args = {},
             const std::vector<std::string> &env = {}) {
    std::string lower;
    for (char c : server) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string port = "\\b\\" + lower + id_;
    tam_ = std::make_unique<test_ambassador>("\\b\\" + lower + "tam" + id_, dir_ + "/tam.log",
                                             std::vector<std::string>{server + "=" + port});
    if (!tam_->ok()) {
      std::fprintf(stderr, "%s: the test ambassador did not start\n", name_.c_str());
      return false;
    }
    std::vector<std::string> argv{stageBin() + server};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp{"UPS_PORT=" + port};
    envp.insert(envp.end(), env.begin(), env.end());
    srv_ = spawn(argv, envp);
    comOpenDll();
    return true;
  }

  // Runs the benchmarks when `ready` (the server answered); otherwise says
  // `problem` on stderr. The exit code of the program.
  int run(int &argc, char **argv, bool ready, const char *problem) {
    if (!ready) {
      std::fprintf(stderr, "%s: %s\n", name_.c_str(), problem);
      return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
  }

  // Ends this process's calls and the server.
  void stop() {
    if (tam_) upx_end();
    if (srv_ > 0) {
      kill(srv_, SIGTERM);
      waitpid(srv_, nullptr, 0);
    }
    srv_ = -1;
  }

 private:
  std::string name_, id_, dir_;
  bool made_ = false;
  std::unique_ptr<test_ambassador> tam_;
  pid_t srv_ = -1;
};

// A helper program whose first line on standard output says where it
// serves (a simulator's pty or address); ended when this ends.
class reporting_child {
 public:
  reporting_child(const char *path, const std::vector<std::string> &args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      std::vector<char *> argv{const_cast<char *>(path)};
      for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      execv(path, argv.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fdopen(fds[0], "r");
    char line[256] = {};
    if (pid_ > 0 && out_ && std::fgets(line, sizeof line, out_)) {
      first_ = line;
      first_.erase(first_.find_last_not_of('\n') + 1);
    }
  }
  ~reporting_child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_) std::fclose(out_);
  }
  reporting_child(const reporting_child &) = delete;
  reporting_child &operator=(const reporting_child &) = delete;

  // Its first line, without the line end; empty when it did not start.
  const std::string &first() const { return first_; }

 private:
  pid_t pid_ = -1;
  FILE *out_ = nullptr;
  std::string first_;
};

}  // namespace benchspawn
