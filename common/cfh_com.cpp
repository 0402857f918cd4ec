// File commands: running a program on a file (cfh_com).
//
// The program is started through the kernel's process start with an
// argument vector { program, path }: no shell sees the path, so no name can
// change what runs. What the program writes on standard output is caught on
// a pipe.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cfh_int.h"
#include "com_pkg.h"
#include "veq/env.h"
#include "veq/kernel/process.h"
#include "veq/osd.h"

namespace vk = veq::kernel;

namespace {

bool hasSeparator(const char *p) {
  return std::strchr(p, '\\') || std::strchr(p, '/') || (p[0] && p[1] == ':');
}

// Reads the pipe to its end: at most cap bytes into out, the rest dropped.
size_t drain(int fd, char *out, size_t cap) {
  size_t got = 0;
  char sink[4096];
  for (;;) {
    char *to = got < cap ? out + got : sink;
    size_t room = got < cap ? cap - got : sizeof sink;
    ssize_t n = read(fd, to, room);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (to != sink) got += static_cast<size_t>(n);
  }
  return got;
}

}  // namespace

extern "C" {

int cfh_com(CFH_CB *cb) {
  if (!cb) return -1;
  if (!cb->path2 || !*cb->path2) return cfhFail(cb, EINVAL);
  if (cfh_stat(cb) != 0) return -1;  // the path must exist

  vk::spawn_options o;
  o.program = hasSeparator(cb->path2) ? cfhMap(cb->path2) : std::string(cb->path2);
  o.argv = {o.program, cfhMap(cb->path)};
  if (char **env = comenv(cb->ctx))
    for (; *env; ++env) o.env.emplace_back(*env);
  else
    o.inherit_env = true;

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return cfhFail(cb, errno);
  vk::unique_fd rd(fds[0]), wr(fds[1]);
  o.stdout_fd = wr.get();
  vk::child ch;
  vk::err e = vk::spawn(o, ch);
  wr.reset();  // the child holds the write end now
  if (e != vk::err::ok) {
    int en = vk::last_errno();
    return cfhFail(cb, en ? en : (e == vk::err::not_found ? ENOENT : EIO));
  }
  size_t cap = cb->data && cb->size > 0 ? static_cast<size_t>(cb->size) - 1 : 0;
  size_t got = drain(rd.get(), cb->data, cap);
  if (cb->data && cb->size > 0) cb->data[got] = '\0';
  vk::exit_status st;
  if (ch.wait(st) != vk::err::ok) return cfhFail(cb, EIO);
  if (!st.exited) return cfhFail(cb, EINTR);  // ended by a signal
  return st.code;
}

}  // extern "C"
