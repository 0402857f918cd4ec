// Command runner of the module (com_pipcmd, com_pipargv): runs a command
// line, or a program with an argument vector, and catches what it writes on
// its standard output.
//
// A line runs through a shell with the line as one argument: the program
// that COMSPEC names when it is set, else /bin/sh, as <program> -c <line>.
// An argument vector starts its program directly, with no shell between.
// The child gets its own pipe as standard output; the caller's standard
// output is never touched, so commands may run on several threads at once.
// The child's error stream is discarded (" 2>/dev/null" is appended) unless
// the line redirects it itself ("2>"); a program started from an argument
// vector writes its error stream to /dev/null.
//
// What the command writes beyond the caller's buffer is read and dropped,
// so the child never blocks on a full pipe. The child runs in a session of
// its own; when it ends, whatever it left behind in that session is ended
// too, and its output up to then is taken.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/env.h"
#include "veq/kernel/process.h"

namespace {

namespace kn = veq::kernel;

// Gathers output into the caller's buffer while there is room and drops the
// rest.
class Sink {
 public:
  Sink(char *out, int outlen) : out_(out), room_(out && outlen > 0 ? static_cast<size_t>(outlen) : 0) {
    if (room_) std::memset(out_, 0, room_);
  }
  // Reads once from fd; false at the end of the pipe or on an error (or
  // when nothing is waiting on a non-blocking descriptor).
  bool readFrom(int fd) {
    char drop[4096];
    const size_t want = used_ < room_ ? room_ - used_ : sizeof drop;
    char *dest = used_ < room_ ? out_ + used_ : drop;
    ssize_t n;
    do n = ::read(fd, dest, want);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    if (used_ < room_) used_ += static_cast<size_t>(n);
    return true;
  }
  // Ends the text: NUL after the data, or on the last byte of a full
  // buffer; carriage returns go (the rest moves up), tabs become blanks.
  void finish() {
    if (!room_) return;
    size_t len = used_ < room_ ? used_ : room_ - 1;
    out_[len] = '\0';
    size_t w = 0;
    for (size_t r = 0; r < len; ++r) {
      if (out_[r] == '\r') continue;
      out_[w++] = out_[r] == '\t' ? ' ' : out_[r];
    }
    std::memset(out_ + w, 0, len - w);
  }

 private:
  char *out_;
  size_t room_;
  size_t used_ = 0;
};

// The command processor: COMSPEC of the module's environment, else none.
std::string commandProcessor() {
  COM_DLL *ctx = comGetDllHandle();
  const char *v = ctx ? comgenv(ctx, "COMSPEC") : std::getenv("COMSPEC");
  return v ? v : "";
}

// The environment for the child: the module's own when it has one.
void childEnvironment(kn::spawn_options &o) {
  COM_DLL *ctx = comGetDllHandle();
  char **env = ctx ? comenv(ctx) : nullptr;
  if (!env) {
    o.inherit_env = true;
    return;
  }
  for (char **e = env; *e; ++e) o.env.emplace_back(*e);
}

// Starts the child with o (its standard output set here) and catches its
// output: 0, or -1 when it cannot start or ends with a result other than 0.
template <class Start>
int runCaptured(kn::spawn_options &o, Start start, char *out, int outlen) {
  Sink sink(out, outlen);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  kn::unique_fd readEnd(fds[0]), writeEnd(fds[1]);

  o.stdout_fd = writeEnd.get();
  o.new_session = true;
  childEnvironment(o);
  kn::child child;
  const kn::err e = start(o, child);
  writeEnd.reset();  // the child holds the only write end now
  if (e != kn::err::ok) return -1;

  // Read until the pipe ends or the child ends; then take what is waiting.
  pollfd p[2] = {{readEnd.get(), POLLIN, 0}, {child.pollable_fd(), POLLIN, 0}};
  const nfds_t np = p[1].fd >= 0 ? 2 : 1;
  bool pipeOpen = true, ended = false;
  while (pipeOpen && !ended) {
    if (::poll(p, np, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[0].revents) pipeOpen = sink.readFrom(readEnd.get());
    ended = np == 2 && p[1].revents;
  }
  // Wait for the command to end (it may have closed its output early) and
  // end what it left running in its session. The child is not yet reaped
  // here, so its group id cannot have been reused.
  if (np == 2) {
    while (!ended) {
      pollfd w{child.pollable_fd(), POLLIN, 0};
      const int n = ::poll(&w, 1, -1);
      if (n < 0 && errno != EINTR) break;
      ended = n > 0;
    }
    if (ended) ::kill(-child.pid(), SIGKILL);
  }
  // Take what is still waiting in the pipe; a writer that escaped the
  // session cannot keep the call here for ever.
  if (pipeOpen) {
    fcntl(readEnd.get(), F_SETFL, fcntl(readEnd.get(), F_GETFL) | O_NONBLOCK);
    for (int i = 0; i < 1024 && sink.readFrom(readEnd.get()); ++i) {
    }
  }
  readEnd.reset();
  sink.finish();

  kn::exit_status st;
  if (child.wait(st) != kn::err::ok) return -1;
  return st.exited && st.code == 0 ? 0 : -1;
}

int runCommand(const char *cmd, char *out, int outlen) {
  std::string line(cmd);
  if (line.find("2>") == std::string::npos) line += " 2>/dev/null";
  kn::spawn_options o;
  const std::string shell = commandProcessor();
  return runCaptured(
      o,
      [&](kn::spawn_options &opt, kn::child &child) {
        if (shell.empty()) return kn::run_command_line(line, opt, child);
        opt.program = shell;
        opt.argv = {shell, "-c", line};
        return kn::spawn(opt, child);
      },
      out, outlen);
}

int runProgram(const char *const *argv, char *out, int outlen) {
  kn::unique_fd null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  kn::spawn_options o;
  o.program = argv[0];
  for (const char *const *a = argv; *a; ++a) o.argv.emplace_back(*a);
  o.stderr_fd = null.get();
  return runCaptured(o, [](kn::spawn_options &opt, kn::child &child) { return kn::spawn(opt, child); }, out, outlen);
}

}  // namespace

extern "C" int com_pipcmd(const char *cmd, char *out, int outlen) {
  if (out && outlen > 0) out[0] = '\0';
  if (!cmd) return -1;
  try {
    return runCommand(cmd, out, outlen);
  } catch (const std::bad_alloc &) {
    return -2;
  }
}

extern "C" int com_pipargv(const char *const *argv, char *out, int outlen) {
  if (out && outlen > 0) out[0] = '\0';
  if (!argv || !argv[0] || !*argv[0]) return -1;
  try {
    return runProgram(argv, out, outlen);
  } catch (const std::bad_alloc &) {
    return -2;
  }
}
