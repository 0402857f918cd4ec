// A device simulator run by a test: the program started as a process with
// its script fed through its standard input and its answers read from its
// standard output. The first line it prints is the path of its pty (the
// device's port); each script line is answered by the lines it prints and
// then "ok", or by a line starting "error".
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veq/kernel/process.h"

struct kn_sim {
  // Upper bound of a wait for the simulator; reached only when it is broken.
  static constexpr auto patience = std::chrono::seconds(30);

  veq::kernel::child proc;
  veq::kernel::unique_fd in, out;
  std::string pending, path;

  kn_sim() = default;
  kn_sim(const kn_sim &) = delete;
  kn_sim &operator=(const kn_sim &) = delete;

  // Starts `program` (argv[0] `name`), reads its pty path and runs `script`.
  void start(const std::string &program, const std::string &name, const std::vector<std::string> &script) {
    int i[2], o[2];
    ASSERT_EQ(pipe2(i, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(o, O_CLOEXEC), 0);
    veq::kernel::spawn_options so;
    so.program = program;
    so.argv = {name};
    so.inherit_env = true;
    so.stdin_fd = i[0];
    so.stdout_fd = o[1];
    ASSERT_EQ(veq::kernel::spawn(so, proc), veq::kernel::err::ok);
    close(i[0]);
    close(o[1]);
    in.reset(i[1]);
    out.reset(o[0]);
    path = line();
    ASSERT_FALSE(path.empty());
    for (const std::string &l : script) ask(l);
  }
  ~kn_sim() {
    if (in) {
      ask("quit");
      in.reset();
      veq::kernel::exit_status st;
      proc.wait(st, patience);
    }
  }
  // The next line the simulator prints; empty when it is gone or silent.
  std::string line() {
    const auto end = std::chrono::steady_clock::now() + patience;
    for (;;) {
      if (auto nl = pending.find('\n'); nl != std::string::npos) {
        std::string l = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        return l;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd p{out.get(), POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char b[512];
      const ssize_t n = read(out.get(), b, sizeof b);
      if (n <= 0) return {};
      pending.append(b, static_cast<std::size_t>(n));
    }
  }
  // Runs a script line: the lines printed before its "ok".
  std::vector<std::string> ask(const std::string &cmd) {
    const std::string l = cmd + "\n";
    EXPECT_EQ(write(in.get(), l.data(), l.size()), static_cast<ssize_t>(l.size()));
    std::vector<std::string> got;
    for (std::string r = line(); r != "ok"; r = line()) {
      EXPECT_TRUE(r.rfind("error", 0) != 0 && !r.empty()) << cmd << ": " << r;
      if (r.empty() || r.rfind("error", 0) == 0) break;
      got.push_back(r);
    }
    return got;
  }
};
