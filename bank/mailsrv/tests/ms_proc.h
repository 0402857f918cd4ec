// A program of the tests run in the background (torvane, alarmsim, a shell
// command): its standard output read line by line with a generous real
// time limit, and the program killed at the end of the case.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace mstest {

class Programa {
 public:
  explicit Programa(std::vector<std::string> argv) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      std::vector<char *> a;
      for (auto &x : argv) a.push_back(x.data());
      a.push_back(nullptr);
      execv(a[0], a.data());
      _exit(127);
    }
    close(fds[1]);
    fd_ = fds[0];
  }
  ~Programa() {
    mata();
    if (fd_ >= 0) close(fd_);
  }
  Programa(const Programa &) = delete;
  Programa &operator=(const Programa &) = delete;
  // Ends the program (SIGKILL) and reaps it.
  void mata() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  // The next line, or "<none>" after `seconds` of real time or at the end.
  std::string line(int seconds = 20) {
    for (;;) {
      const std::size_t nl = buf_.find('\n');
      if (nl != std::string::npos) {
        std::string l = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return l;
      }
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, seconds * 1000) <= 0) return "<none>";
      char b[512];
      const ssize_t n = read(fd_, b, sizeof b);
      if (n <= 0) return "<none>";
      buf_.append(b, static_cast<std::size_t>(n));
    }
  }
  // The lines up to and including the first that starts with `what`, each
  // with its line feed; empty when it does not come.
  std::string until(const std::string &what, int seconds = 20) {
    std::string seen;
    for (std::string l; (l = line(seconds)) != "<none>";) {
      seen += l + "\n";
      if (l.rfind(what, 0) == 0) return seen;
    }
    return {};
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string buf_;
};

}  // namespace mstest
