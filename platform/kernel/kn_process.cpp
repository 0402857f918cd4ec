// Processes: posix_spawn with explicit argv and environment, children
// watched through pidfds, the process table of /proc.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "kn_internal.h"
#include "veq/kernel/process.h"

extern char **environ;

namespace veq::kernel {

namespace {

// Children whose owner let go of them while they ran; reaped once ended.
struct detached_list {
  std::mutex mu;
  std::vector<pid_t> pids;
};
detached_list &detached() {
  static detached_list d;
  return d;
}

void reap_detached() {
  auto &d = detached();
  std::lock_guard<std::mutex> lk(d.mu);
  std::erase_if(d.pids, [](pid_t p) {
    int st;
    pid_t r = waitpid(p, &st, WNOHANG);
    return r == p || (r < 0 && errno == ECHILD);
  });
}

int pidfd_open_(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

exit_status decode(int st) {
  exit_status s;
  if (WIFEXITED(st)) {
    s.exited = true;
    s.code = WEXITSTATUS(st);
  } else if (WIFSIGNALED(st)) {
    s.signal = WTERMSIG(st);
  }
  return s;
}

std::string env_value(const std::vector<std::string> &env, std::string_view name) {
  for (const auto &e : env)
    if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 &&
        e[name.size()] == '=')
      return e.substr(name.size() + 1);
  return {};
}

bool runnable(const std::string &p) {
  struct stat st{};
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
}

// The program's path: as given when it holds a '/', else the first match
// along PATH.
bool resolve(const spawn_options &o, std::string &path) {
  if (o.program.find('/') != std::string::npos) {
    path = o.program;
    return runnable(path);
  }
  std::string search;
  if (!o.inherit_env) search = env_value(o.env, "PATH");
  if (search.empty())
    if (const char *p = std::getenv("PATH")) search = p;
  if (search.empty()) search = "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= search.size()) {
    std::size_t end = search.find(':', start);
    if (end == std::string::npos) end = search.size();
    std::string dir = search.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string cand = dir + "/" + o.program;
    if (runnable(cand)) {
      path = std::move(cand);
      return true;
    }
    start = end + 1;
  }
  return false;
}

std::vector<char *> pointers(const std::vector<std::string> &v) {
  std::vector<char *> p;
  p.reserve(v.size() + 1);
  for (const auto &s : v) p.push_back(const_cast<char *>(s.c_str()));
  p.push_back(nullptr);
  return p;
}

// Fields of /proc/<pid>/stat after the command name.
bool read_stat(pid_t pid, process_info &info, char &state) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  std::ifstream f(path);
  if (!f) return false;
  std::string line;
  std::getline(f, line);
  auto open = line.find('(');
  auto close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  info.pid = pid;
  info.name = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  // Field 3 is the state, 4 the parent, 22 the start time.
  std::vector<std::string> fields;
  while (rest >> field) fields.push_back(field);
  if (fields.size() < 20) return false;
  state = fields[0].empty() ? '?' : fields[0][0];
  info.ppid = static_cast<pid_t>(std::strtol(fields[1].c_str(), nullptr, 10));
  info.start_time = std::strtoull(fields[19].c_str(), nullptr, 10);
  struct stat st{};
  std::snprintf(path, sizeof path, "/proc/%d", static_cast<int>(pid));
  info.uid = stat(path, &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
  return true;
}

}  // namespace

namespace detail {
uint64_t start_time_of(pid_t pid) {
  process_info info;
  char state;
  return read_stat(pid, info, state) ? info.start_time : 0;
}
}  // namespace detail

child::~child() {
  if (pid_ <= 0 || reaped_) return;
  int st;
  if (waitpid(pid_, &st, WNOHANG) == pid_) return;
  auto &d = detached();
  std::lock_guard<std::mutex> lk(d.mu);
  d.pids.push_back(pid_);
}

child::child(child &&o) noexcept
    : pid_(std::exchange(o.pid_, 0)), pidfd_(std::move(o.pidfd_)),
      reaped_(std::exchange(o.reaped_, false)), status_(o.status_) {}

child &child::operator=(child &&o) noexcept {
  if (this != &o) {
    child old(std::move(*this));
    pid_ = std::exchange(o.pid_, 0);
    pidfd_ = std::move(o.pidfd_);
    reaped_ = std::exchange(o.reaped_, false);
    status_ = o.status_;
  }
  return *this;
}

err child::wait(exit_status &st, nanos timeout, clock &c) {
  if (pid_ <= 0) return detail::fail(err::invalid);
  if (reaped_) {
    st = status_;
    return err::ok;
  }
  deadline dl(timeout, c);
  for (;;) {
    int raw;
    pid_t r = waitpid(pid_, &raw, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      status_ = decode(raw);
      pidfd_.reset();
      st = status_;
      return err::ok;
    }
    if (r < 0 && errno != EINTR) return detail::from_errno(errno);
    if (dl.passed()) return detail::fail(err::timeout);
    int ms = dl.next_poll_ms();
    if (pidfd_) {
      pollfd p{pidfd_.get(), POLLIN, 0};
      poll(&p, 1, ms);
    } else {
      // No pidfd: look again every 10 ms.
      poll(nullptr, 0, ms < 0 ? 10 : std::min(ms, 10));
    }
  }
}

bool child::running() {
  if (pid_ <= 0 || reaped_) return false;
  int raw;
  pid_t r = waitpid(pid_, &raw, WNOHANG);
  if (r == pid_) {
    reaped_ = true;
    status_ = decode(raw);
    pidfd_.reset();
    return false;
  }
  return r == 0;
}

err child::kill(int sig) {
  if (pid_ <= 0 || reaped_) return detail::fail(err::closed);
  if (pidfd_) {
    if (syscall(SYS_pidfd_send_signal, pidfd_.get(), sig, nullptr, 0) == 0) return err::ok;
    if (errno != ENOSYS) return detail::from_errno(errno);
  }
  return ::kill(pid_, sig) == 0 ? err::ok : detail::from_errno(errno);
}

err spawn(const spawn_options &o, child &out) {
  reap_detached();
  if (o.program.empty()) return detail::fail(err::invalid);
  std::string path;
  if (!resolve(o, path)) return detail::fail(err::not_found, ENOENT);

  std::vector<std::string> args = o.argv;
  if (args.empty()) args.push_back(o.program);
  std::vector<std::string> env = o.inherit_env ? environment_copy() : o.env;
  auto argp = pointers(args);
  auto envp = pointers(env);

  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&attr);
  if (o.stdin_fd >= 0) posix_spawn_file_actions_adddup2(&fa, o.stdin_fd, 0);
  if (o.stdout_fd >= 0) posix_spawn_file_actions_adddup2(&fa, o.stdout_fd, 1);
  if (o.stderr_fd >= 0) posix_spawn_file_actions_adddup2(&fa, o.stderr_fd, 2);
  if (!o.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, o.cwd.c_str());
  // Only 0, 1 and 2 go to the child, whatever this process left open
  // without close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  // The child starts with default signal actions and no blocked signals,
  // whatever this process ignores or blocks.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (o.new_session) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attr, flags);

  pid_t pid = 0;
  int rc = posix_spawn(&pid, path.c_str(), &fa, &attr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    if (rc == ENOENT || rc == EACCES || rc == ENOEXEC) return detail::fail(err::not_found, rc);
    return detail::from_errno(rc);
  }
  child c;
  c.pid_ = pid;
  int pfd = pidfd_open_(pid);
  if (pfd >= 0) {
    fcntl(pfd, F_SETFD, FD_CLOEXEC);
    c.pidfd_.reset(pfd);
  }
  out = std::move(c);
  return err::ok;
}

err exec(const spawn_options &o) {
  if (o.program.empty()) return detail::fail(err::invalid);
  std::string path;
  if (!resolve(o, path)) return detail::fail(err::not_found, ENOENT);
  std::vector<std::string> args = o.argv;
  if (args.empty()) args.push_back(o.program);
  std::vector<std::string> env = o.inherit_env ? environment_copy() : o.env;
  auto argp = pointers(args);
  auto envp = pointers(env);
  if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) return detail::from_errno(errno);
  for (int i = 0; i < 3; ++i) {
    const int fd = i == 0 ? o.stdin_fd : i == 1 ? o.stdout_fd : o.stderr_fd;
    if (fd >= 0 && fd != i && dup2(fd, i) < 0) return detail::from_errno(errno);
  }
  if (o.new_session) setsid();
  // The program starts as a spawned child does: no blocked signals and
  // default actions for the ones this process ignores.
  sigset_t none, old;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, &old);
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  std::vector<std::pair<int, struct sigaction>> ignored;
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction cur{};
    if (sig == SIGKILL || sig == SIGSTOP || sigaction(sig, nullptr, &cur) != 0) continue;
    if (cur.sa_handler == SIG_IGN) {
      ignored.emplace_back(sig, cur);
      sigaction(sig, &dfl, nullptr);
    }
  }
  execve(path.c_str(), argp.data(), envp.data());
  const int e = errno;
  // Still here: this process goes on as it was.
  for (const auto &[sig, act] : ignored) sigaction(sig, &act, nullptr);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (e == ENOENT || e == EACCES || e == ENOEXEC) return detail::fail(err::not_found, e);
  return detail::from_errno(e);
}

err run_command_line(std::string_view line, const spawn_options &o, child &out) {
  spawn_options so = o;
  so.program = "/bin/sh";
  so.argv = {"sh", "-c", std::string(line)};
  return spawn(so, out);
}

std::vector<std::string> environment_copy() {
  std::vector<std::string> v;
  for (char **e = environ; e && *e; ++e) v.emplace_back(*e);
  return v;
}

pid_t process_id() { return getpid(); }

err process_info_of(pid_t pid, process_info &out) {
  process_info info;
  char state;
  if (pid <= 0 || !read_stat(pid, info, state)) return detail::fail(err::not_found, ESRCH);
  out = std::move(info);
  return err::ok;
}

err process_list(std::vector<process_info> &out) {
  DIR *d = opendir("/proc");
  if (!d) return detail::from_errno(errno);
  out.clear();
  while (dirent *e = readdir(d)) {
    char *end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    process_info info;
    char state;
    if (read_stat(static_cast<pid_t>(pid), info, state)) out.push_back(std::move(info));
  }
  closedir(d);
  return err::ok;
}

err process_descendants(pid_t root, std::vector<pid_t> &out) {
  std::vector<process_info> all;
  if (err e = process_list(all); e != err::ok) return e;
  std::multimap<pid_t, pid_t> kids;
  for (const auto &p : all) kids.emplace(p.ppid, p.pid);
  out.clear();
  std::vector<pid_t> level{root};
  while (!level.empty()) {
    std::vector<pid_t> next;
    for (pid_t p : level) {
      auto [b, e] = kids.equal_range(p);
      for (auto it = b; it != e; ++it) {
        if (std::find(out.begin(), out.end(), it->second) != out.end()) continue;
        out.push_back(it->second);
        next.push_back(it->second);
      }
    }
    level = std::move(next);
  }
  return err::ok;
}

bool process_alive(pid_t pid, uint64_t start_time) {
  if (pid <= 0) return false;
  process_info info;
  char state;
  if (!read_stat(pid, info, state)) return false;
  if (state == 'Z' || state == 'X') return false;
  return start_time == 0 || info.start_time == start_time;
}

err process_signal(pid_t pid, uint64_t start_time, int sig) {
  if (pid <= 0) return detail::fail(err::invalid);
  // The pidfd pins the process: once it is open, the number can no longer
  // pass to another process, so the start time read after it is that of
  // the process the signal goes to.
  unique_fd fd(pidfd_open_(pid));
  if (!fd) return errno == ESRCH ? detail::fail(err::not_found, ESRCH) : detail::from_errno(errno);
  if (!process_alive(pid, start_time)) return detail::fail(err::not_found, ESRCH);
  if (syscall(SYS_pidfd_send_signal, fd.get(), sig, nullptr, 0) != 0)
    return errno == ESRCH ? detail::fail(err::not_found, ESRCH) : detail::from_errno(errno);
  return err::ok;
}

err process_wait_end(pid_t pid, nanos timeout, clock &c) {
  if (pid <= 0) return detail::fail(err::invalid);
  unique_fd fd(pidfd_open_(pid));
  if (!fd) return errno == ESRCH ? err::ok : detail::from_errno(errno);
  deadline dl(timeout, c);
  for (;;) {
    pollfd p{fd.get(), POLLIN, 0};
    const int n = poll(&p, 1, dl.next_poll_ms());
    if (n > 0) return err::ok;
    if (n < 0 && errno != EINTR) return detail::from_errno(errno);
    if (dl.passed()) return detail::fail(err::timeout);
  }
}

}  // namespace veq::kernel
