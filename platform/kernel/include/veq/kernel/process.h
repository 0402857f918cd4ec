// Processes: start with posix_spawn, watch, end, and the process tree.
//
// A program is started with an explicit argument vector and environment and
// never through a shell; run_command_line is the one place where a command
// line is the job, and it runs /bin/sh -c with the line as one argument.
// A started child is watched through a pidfd, so a child that crashed is
// seen as ended (with its signal) like one that exited. A child gets only
// the descriptors 0, 1 and 2.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "veq/kernel/base.h"
#include "veq/kernel/clock.h"

namespace veq::kernel {

struct spawn_options {
  // A path, or a bare name searched along PATH of `env` (of this process
  // when env has none).
  std::string program;
  // The argument vector including argv[0]; empty means { program }.
  std::vector<std::string> argv;
  // "NAME=value" entries, given to the child as they stand.
  std::vector<std::string> env;
  bool inherit_env = false;  // take this process's environment instead
  std::string cwd;           // empty: this process's
  // Descriptors that become the child's 0, 1, 2; -1 keeps this process's.
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
  // Start the child in a session of its own (setsid), detached from this
  // process's terminal and process group.
  bool new_session = false;
};

struct exit_status {
  bool exited = false;  // ended by exit; code is valid
  int code = 0;
  int signal = 0;       // ended by this signal (a crash: SIGSEGV, ...)
};

class VEQ_API child {
 public:
  child() = default;
  // A child that has ended is reaped; one still running is left running and
  // reaped later by the library once it ends.
  ~child();
  child(child &&) noexcept;
  child &operator=(child &&) noexcept;
  child(const child &) = delete;
  child &operator=(const child &) = delete;

  pid_t pid() const { return pid_; }
  // Readable once the child has ended (for poll loops); -1 when none.
  int pollable_fd() const { return pidfd_.get(); }
  // Waits until the child ends and reaps it: ok with the status, timeout.
  // A child already reaped gives its status again.
  err wait(exit_status &st, nanos timeout = forever,
           clock &c = system_clock());
  bool running();
  err kill(int sig);

 private:
  friend VEQ_API err spawn(const spawn_options &o, child &out);
  pid_t pid_ = 0;
  unique_fd pidfd_;
  bool reaped_ = false;
  exit_status status_{};
};

// not_found: the program does not exist or cannot be run; invalid: empty
// program; io: posix_spawn failed otherwise.
VEQ_API err spawn(const spawn_options &o, child &out);
// Runs the program in place of this process, with the argument vector and
// environment as spawn takes them (o.cwd, the descriptors and new_session
// are applied to this process first). Returns only when the start failed:
// not_found, invalid, or the system's error; this process goes on.
VEQ_API err exec(const spawn_options &o);
// /bin/sh -c `line`; o.program and o.argv are ignored.
VEQ_API err run_command_line(std::string_view line, const spawn_options &o,
                             child &out);
// A copy of this process's environment as "NAME=value" entries.
VEQ_API std::vector<std::string> environment_copy();

struct process_info {
  pid_t pid = 0;
  pid_t ppid = 0;
  uid_t uid = 0;
  uint64_t start_time = 0;  // clock ticks after boot (tells reused pids apart)
  std::string name;         // the command name of /proc/<pid>/stat
};

VEQ_API pid_t process_id();
// Every process of /proc (processes that end while being read are left out).
VEQ_API err process_list(std::vector<process_info> &out);
VEQ_API err process_info_of(pid_t pid, process_info &out);
// The children, grandchildren, ... of `root`, parents before children.
VEQ_API err process_descendants(pid_t root, std::vector<pid_t> &out);
// True while `pid` exists and is not a zombie; with start_time != 0 also
// only when it is the same process (not a reused pid).
VEQ_API bool process_alive(pid_t pid, uint64_t start_time = 0);
// Sends `sig` to process `pid` (any process of the user) through a pidfd,
// only while it is the process that started at `start_time` (0: any
// process of that number): a number recorded long ago may name another
// process by now. ok when sent; not_found when there is no such process (or
// only another one of that number); invalid for pid <= 0; denied.
VEQ_API err process_signal(pid_t pid, uint64_t start_time, int sig);
// Waits until process `pid` (any process, not only a child) has ended: ok
// when it has, at once when there is none; timeout; invalid for pid <= 0;
// the system's error when it cannot be watched.
VEQ_API err process_wait_end(pid_t pid, nanos timeout = forever, clock &c = system_clock());

}  // namespace veq::kernel
