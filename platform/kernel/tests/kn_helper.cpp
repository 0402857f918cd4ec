// The other process of the kernel tests. argv[1] is the mode; what it prints
// on standard output is read by the test. Modes that hold something print a
// line once they hold it and then wait until standard input ends (the test
// closes it, or kills the helper).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "veq/kernel/kernel.h"

namespace k = veq::kernel;

namespace {

void say(const std::string &s) {
  std::string line = s + "\n";
  ssize_t r = write(1, line.data(), line.size());
  (void)r;
}

// Until standard input ends.
void hold() {
  char b[64];
  while (read(0, b, sizeof b) > 0) {
  }
}

int code(k::err e) { return static_cast<int>(e); }

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 100;
  std::string mode = argv[1];
  if (mode == "exit" && argc > 2) return std::atoi(argv[2]);
  if (mode == "crash") {
    signal(SIGSEGV, SIG_DFL);  // a sanitizer's handler would turn it into an exit
    raise(SIGSEGV);
    return 101;
  }
  if (mode == "args") {
    for (int i = 2; i < argc; ++i) say(argv[i]);
    return 0;
  }
  if (mode == "env" && argc > 2) {
    const char *v = std::getenv(argv[2]);
    say(v ? v : "<unset>");
    return 0;
  }
  if (mode == "sid") {
    say(std::to_string(getsid(0)) + " " + std::to_string(getpid()));
    return 0;
  }
  if (mode == "pwd") {
    char buf[4096];
    say(getcwd(buf, sizeof buf) ? buf : "?");
    return 0;
  }
  if (mode == "fds") {
    // Descriptors above 2 (the directory being read is left out).
    DIR *d = opendir("/proc/self/fd");
    if (!d) return 107;
    std::string list;
    while (dirent *e = readdir(d)) {
      int fd = std::atoi(e->d_name);
      if (e->d_name[0] != '.' && fd > 2 && fd != dirfd(d)) list += std::to_string(fd) + " ";
    }
    closedir(d);
    say(list.empty() ? "none" : list);
    return 0;
  }
  if (mode == "wait") {
    say("ready");
    hold();
    return 0;
  }
  if (mode == "tree") {
    // A grandchild for the process-tree test; it ends with our input.
    k::spawn_options o;
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 102;
    self[n] = '\0';
    o.program = self;
    o.argv = {"kn_helper", "wait"};
    o.inherit_env = true;
    int nul = ::open("/dev/null", O_WRONLY);
    o.stdout_fd = nul;
    k::child c;
    if (k::spawn(o, c) != k::err::ok) return 103;
    say(std::to_string(c.pid()));
    hold();
    c.kill(SIGKILL);
    k::exit_status st;
    c.wait(st);
    return 0;
  }
  if (mode == "mutex" && argc > 2) {
    k::mutex_sem m;
    if (k::err e = k::mutex_sem::open(argv[2], m); e != k::err::ok) return 110 + code(e);
    if (m.request() != k::err::ok) return 104;
    say("held");
    hold();
    return 0;
  }
  if (mode == "event" && argc > 2) {
    k::event_sem ev;
    if (k::err e = k::event_sem::open(argv[2], ev); e != k::err::ok) return 110 + code(e);
    ev.post();
    return 0;
  }
  if (mode == "event-create" && argc > 2) {
    k::event_sem ev;
    if (k::err e = k::event_sem::create(argv[2], false, ev); e != k::err::ok) return 110 + code(e);
    say("made");
    hold();
    return 0;
  }
  if ((mode == "segment" || mode == "segment-lock") && argc > 3) {
    k::shared_segment s;
    if (k::err e = k::shared_segment::open(argv[2], std::strtoul(argv[3], nullptr, 10), s);
        e != k::err::ok)
      return 110 + code(e);
    s.lock();
    // The first word counts the processes that wrote here.
    ++*s.at<uint32_t>(0);
    if (mode == "segment") s.unlock();
    say(mode == "segment" ? "ready" : "held");
    hold();
    return 0;
  }
  if (mode == "lock" && argc > 2) {
    k::lifetime_lock l;
    if (k::err e = k::lifetime_lock::acquire(argv[2], l); e != k::err::ok) return 110 + code(e);
    say("held");
    hold();
    return 0;
  }
  if (mode == "sigwait") {
    // Reports the first signal: its number, and 1 when it came on the
    // queue's reading thread.
    std::mutex mu;
    std::condition_variable cv;
    bool got = false;
    int32_t number = 0;
    pid_t on = 0;
    k::signal_queue q;
    k::err e = k::signal_queue::create(
        [&](int32_t n) {
          std::lock_guard<std::mutex> lk(mu);
          if (got) return;
          number = n;
          on = k::thread_id();
          got = true;
          cv.notify_all();
        },
        q);
    if (e != k::err::ok) return 110 + code(e);
    say("ready");
    std::unique_lock<std::mutex> lk(mu);
    if (!cv.wait_for(lk, std::chrono::seconds(20), [&] { return got; })) return 105;
    say(std::to_string(number) + " " + (on == q.reader_tid() ? "1" : "0"));
    return 0;
  }
  if (mode == "pipe-echo" && argc > 2) {
    // Opens a pipe, sends one message, prints the reply.
    k::pipe_end end;
    if (k::err e = k::pipe_open(argv[2], end, std::chrono::seconds(20)); e != k::err::ok)
      return 110 + code(e);
    const char msg[] = "from helper";
    end.write(msg, sizeof msg - 1);
    char buf[256];
    std::size_t got = 0;
    if (end.read(buf, sizeof buf, got, nullptr, std::chrono::seconds(20)) != k::err::ok) return 106;
    say(std::string(buf, got));
    return 0;
  }
  if (mode == "pipe-serve" && argc > 2) {
    // Serves one client of a pipe: answers every message with "echo:" and
    // the message, prints "closed" once the client has gone.
    k::pipe_listener lis;
    k::pipe_instance inst;
    if (k::err e = k::pipe_listener::create(argv[2], 1, lis); e != k::err::ok) return 110 + code(e);
    if (k::err e = lis.new_instance(inst); e != k::err::ok) return 110 + code(e);
    say("ready");
    if (inst.connect(std::chrono::seconds(20)) != k::err::ok) return 105;
    for (int i = 0; i < 1000; ++i) {
      std::string msg;
      bool more = true;
      while (more) {
        char buf[4096];
        std::size_t got = 0;
        if (inst.read(buf, sizeof buf, got, &more, std::chrono::seconds(20)) != k::err::ok)
          return 106;
        if (got == 0) {
          say("closed");
          return 0;
        }
        msg.append(buf, got);
      }
      std::string reply = "echo:" + msg;
      if (inst.write(reply.data(), reply.size()) != k::err::ok) return 107;
    }
    return 108;
  }
  return 100;
}
