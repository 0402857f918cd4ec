// The snapshot's reading of /proc: the stat line parser, the processes
// (the kernel's process list), their program files and their threads.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include "veq/prvw2.h"

namespace prvw2 {

namespace {

struct dir_closer {
  void operator()(DIR *d) const { closedir(d); }
};
using dir_ptr = std::unique_ptr<DIR, dir_closer>;

// Reads a small /proc file whole into `out`; false when it cannot be read
// (the process went away meanwhile).
bool read_small(const std::string &path, std::string &out) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    if (out.size() > (1u << 16)) break;  // a command line this long says enough
  }
  ::close(fd);
  return !out.empty();
}

template <class T>
bool number(std::string_view s, T &v) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool is_number(const char *name) {
  if (*name == '\0') return false;
  for (; *name; ++name)
    if (*name < '0' || *name > '9') return false;
  return true;
}

// The program file: the target of exe (without " (deleted)"), else the
// first word of the command line; "" with neither (kernel threads,
// zombies, processes gone).
void read_module(prv_snapshot &s, const std::string &dir, prv_process &p) {
  char link[4096];
  const ssize_t n = ::readlink((dir + "/exe").c_str(), link, sizeof link - 1);
  if (n > 0) {
    std::string_view v(link, static_cast<size_t>(n));
    constexpr std::string_view deleted = " (deleted)";
    if (v.size() > deleted.size() && v.substr(v.size() - deleted.size()) == deleted)
      v.remove_suffix(deleted.size());
    p.module.assign(v);
    return;
  }
  p.module.clear();
  if (read_small(dir + "/cmdline", s.text)) p.module.assign(s.text.c_str());
}

void read_threads(prv_snapshot &s, const std::string &dir, prv_process &p) {
  p.first_thread = static_cast<uint32_t>(s.threads.size());
  p.threads = 0;
  dir_ptr d(::opendir((dir + "/task").c_str()));
  if (!d) return;
  prv_stat st;
  while (dirent *e = ::readdir(d.get())) {
    if (!is_number(e->d_name)) continue;
    if (!read_small(dir + "/task/" + e->d_name + "/stat", s.text) || !prv_parse_stat(s.text, st)) continue;
    prv_thread t;
    t.tid = static_cast<uint32_t>(st.pid);
    t.priority = st.priority;
    t.state = prv_state_code(st.state);
    s.threads.push_back(t);
    ++p.threads;
  }
}

}  // namespace

bool prv_parse_stat(std::string_view line, prv_stat &out) {
  const size_t open = line.find('(');
  const size_t close = line.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
  std::string_view head = line.substr(0, open);
  while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
  if (!number(head, out.pid)) return false;
  out.comm.assign(line.substr(open + 1, close - open - 1));
  // Fields from 3 (state) on, separated by blanks.
  std::string_view rest = line.substr(close + 1);
  int field = 2;
  bool have_start = false;
  while (!rest.empty()) {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\n')) rest.remove_prefix(1);
    if (rest.empty()) break;
    size_t end = rest.find_first_of(" \n");
    std::string_view f = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    ++field;
    switch (field) {
      case 3:
        if (f.size() != 1) return false;
        out.state = f[0];
        break;
      case 4:
        if (!number(f, out.ppid)) return false;
        break;
      case 18:
        if (!number(f, out.priority)) return false;
        break;
      case 22:
        if (!number(f, out.start_time)) return false;
        have_start = true;
        break;
      default:
        break;
    }
    if (have_start) break;
  }
  return have_start;
}

uint8_t prv_state_code(char letter) {
  switch (letter) {
    case 'R': return 5;
    case 'S':
    case 'D': return 2;
    default: return 0;
  }
}

int prv_take_snapshot(prv_snapshot &s) {
  if (veq::kernel::process_list(s.listed) != veq::kernel::err::ok) return errno != 0 ? errno : EIO;
  s.procs.clear();
  s.threads.clear();
  for (const auto &pi : s.listed) {
    prv_process p;
    p.pid = pi.pid;
    p.ppid = pi.ppid;
    p.start_time = pi.start_time;
    const std::string dir = "/proc/" + std::to_string(pi.pid);
    read_module(s, dir, p);
    read_threads(s, dir, p);
    s.procs.push_back(std::move(p));
  }
  prv_build_tree(s);
  return 0;
}

int prv_take_snapshot_from(prv_snapshot &s, const std::string &proc_root) {
  dir_ptr d(::opendir(proc_root.c_str()));
  if (!d) return errno;
  s.procs.clear();
  s.threads.clear();
  prv_stat st;
  while (dirent *e = ::readdir(d.get())) {
    if (!is_number(e->d_name)) continue;
    const std::string dir = proc_root + "/" + e->d_name;
    if (!read_small(dir + "/stat", s.text) || !prv_parse_stat(s.text, st)) continue;  // gone or cut
    prv_process p;
    p.pid = st.pid;
    p.ppid = st.ppid;
    p.start_time = st.start_time;
    read_module(s, dir, p);
    read_threads(s, dir, p);
    s.procs.push_back(std::move(p));
  }
  // The directory's order is no order: by process id, as the list is.
  std::sort(s.procs.begin(), s.procs.end(), [](const prv_process &a, const prv_process &b) { return a.pid < b.pid; });
  prv_build_tree(s);
  return 0;
}

}  // namespace prvw2
