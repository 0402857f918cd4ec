// Shared by the kernel tests: the helper program (tests/kn_helper.cpp) run
// with its standard input and output on pipes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veq/kernel/process.h"

namespace kn_test {

namespace k = veq::kernel;

// Upper bound of any wait for the other process; reached only when it is
// broken, never as a means of synchronisation.
inline constexpr auto patience = std::chrono::seconds(20);

struct helper {
  k::child proc;
  k::unique_fd in;   // its standard input
  k::unique_fd out;  // its standard output
  std::string pending;

  // Starts the helper with `args` after the program name.
  static helper start(const std::vector<std::string> &args) {
    helper h;
    int i[2], o[2];
    EXPECT_EQ(pipe2(i, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(o, O_CLOEXEC), 0);
    k::spawn_options so;
    so.program = KN_HELPER;
    so.argv = {"kn_helper"};
    so.argv.insert(so.argv.end(), args.begin(), args.end());
    so.inherit_env = true;
    so.stdin_fd = i[0];
    so.stdout_fd = o[1];
    EXPECT_EQ(k::spawn(so, h.proc), k::err::ok);
    close(i[0]);
    close(o[1]);
    h.in.reset(i[1]);
    h.out.reset(o[0]);
    return h;
  }

  // The next line it printed; "" when it ended first.
  std::string line() {
    auto end = std::chrono::steady_clock::now() + patience;
    for (;;) {
      if (auto nl = pending.find('\n'); nl != std::string::npos) {
        std::string l = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        return l;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd p{out.get(), POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char b[256];
      ssize_t n = read(out.get(), b, sizeof b);
      if (n <= 0) return {};
      pending.append(b, static_cast<std::size_t>(n));
    }
  }

  // Writes one command line to its input; the line it answers.
  std::string ask(const std::string &cmd) {
    const std::string l = cmd + "\n";
    EXPECT_EQ(write(in.get(), l.data(), l.size()), static_cast<ssize_t>(l.size()));
    return line();
  }

  // Ends its input and waits for it to end.
  k::exit_status finish() {
    in.reset();
    k::exit_status st;
    EXPECT_EQ(proc.wait(st, patience), k::err::ok);
    return st;
  }

  k::exit_status kill() {
    proc.kill(SIGKILL);
    k::exit_status st;
    EXPECT_EQ(proc.wait(st, patience), k::err::ok);
    return st;
  }
};

}  // namespace kn_test
