// In-process tests of MAILSRV: its handlers called through the framework's
// dispatcher with the reply kept in memory and the mailbox clock a stepped
// manual clock (time moves only when the test advances it). The framework's
// log can be captured for a call.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ms_int.h"
#include "upf_server_fixture.h"
#include "veq/kernel/clock.h"

namespace mstest {

namespace k = veq::kernel;
namespace ms = veq::mailsrv;

class Mailsrv : public upflocal::Server {
 protected:
  void SetUp() override {
    openFramework();
    ms::reset();
    veq::upf::upf_set_clock(&clock);
    clock.advance(std::chrono::seconds(1000));
    makeDir("ms");
    ms::mb().logdir = dir;
  }
  void TearDown() override {
    ms::reset();
    closeFramework();
  }
  void advance(int seconds) { clock.advance(std::chrono::seconds(seconds)); }
  int64_t now() const { return ms::ahora(); }
  ms::Puesto *fisico(int32_t f) {
    auto it = ms::buscapuestopid(f);
    return it == ms::mb().puestos.end() ? nullptr : &*it;
  }
  ms::Puesto *logico(int32_t l) {
    auto it = ms::buscapuesto(l);
    return it == ms::mb().puestos.end() ? nullptr : &*it;
  }
  // "pNN" of the workstations in table order: (logical, physical).
  std::vector<std::pair<int, int>> tabla() const {
    std::vector<std::pair<int, int>> out;
    for (const auto &p : ms::mb().puestos) out.emplace_back(p.npuesto, p.pid);
    return out;
  }

  k::manual_clock clock{false};
};

// A child that sleeps until it is ended; its wait status on reap().
struct Child {
  pid_t pid = -1;
  Child() {
    pid = fork();
    if (pid == 0) {
      for (;;) pause();
    }
  }
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  // True when the child was ended by signal sig (waits up to ten seconds).
  bool endedBy(int sig) {
    int status = 0;
    for (int i = 0; i < 1000; ++i) {
      const pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        pid = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == sig;
      }
      usleep(10000);
    }
    return false;
  }
  bool alive() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
  // The signal that ended the child, ending it now with SIGKILL if it
  // still runs. A fatal signal takes effect when it is sent, with its own
  // number as the status: SIGTERM here means that someone ended it before.
  int endWith() {
    int status = 0;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
};

}  // namespace mstest
