// Shared state and trace log: the segment every process sees, the attach
// of a process, its numbered log file and the trace line format.
//
// Log file: "<TMP>\TELCTI.nnn" (TMP, else "C:\TMP", mapped to a path of
// this machine), nnn the attached count after this process's attach with
// at least three digits, cut to three characters. A number whose file a
// live process still writes is skipped: each process holds a lifetime lock
// per number while its log is open. The file is deleted and made anew,
// never through a link (O_NOFOLLOW), mode 0600, regular files only. Trace
// lines go to this file only; the process's own standard output is left
// alone.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

#include "tc_int.h"
#include "veq/api.h"
#include "veq/kernel/process.h"
#include "veq/kernel/shm.h"
#include "veq/osd.h"
#include "veq/pm.h"

namespace telcti {

namespace {

namespace kn = veq::kernel;

struct process_state {
  kn::shared_segment shm;
  segment own{};  // stands in when the shared segment cannot be had
  segment *s = &own;
  bool shared = false;
  std::string role;
  std::mutex log_mu;
  int log_fd = -1;
  std::string log_path;
  kn::lifetime_lock log_lock;
  std::atomic<int> depth{1};
};

// Never destroyed: the detach runs after the language runtime may have
// destroyed the library's static objects.
process_state &ps() {
  static process_state *p = new process_state;
  return *p;
}

int load(const int32_t &v) { return std::atomic_ref<const int32_t>(v).load(); }

void first_values(segment &s) {
  s.verbose = 1;
  put_field(s.call_id, "0");
  put_field(s.line_state, "OFF");
  put_field(s.logon_state, "OFF");
  put_field(s.last_event_call, "0");
  s.ready = 1;
}

std::string tmp_dir() {
  const char *t = std::getenv("TMP");
  std::string d = t && *t ? t : "C:\\TMP";
  while (d.size() > 1 && (d.back() == '\\' || d.back() == '/')) d.pop_back();
  return d;
}

std::string local_path(const std::string &system_path) {
  char buf[PATH_MAX];
  if (!osd_path_map(system_path.c_str(), buf, sizeof buf)) return system_path;
  return buf;
}

std::string number_text(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%03d", n);
  return std::string(b, 3);
}

uint64_t fnv(std::string_view s) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ULL;
  return h;
}

// Makes the log file anew: a link or anything but a regular file planted
// under the name is not written through.
int open_log(const std::string &path) {
  unlink(path.c_str());
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return -1;
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Opens the log of number n or the next number that no live process holds.
void open_numbered_log(int n) {
  process_state &p = ps();
  const std::string dir = tmp_dir();
  const std::string local_dir = local_path(dir);
  char tag[24];
  std::snprintf(tag, sizeof tag, "%012llx", static_cast<unsigned long long>(fnv(local_dir) & 0xffffffffffffULL));
  for (int k = n < 1 ? 1 : n, tries = 0; tries < 1000; ++tries, k = k >= 999 ? 1 : k + 1) {
    const std::string num = number_text(k);
    kn::lifetime_lock l;
    if (kn::lifetime_lock::acquire(std::string("telcti-") + tag + "-" + num, l) != kn::err::ok) continue;
    p.log_lock = std::move(l);
    p.log_path = local_path(dir + "\\TELCTI." + num);
    p.log_fd = open_log(p.log_path);
    if (p.log_fd < 0) p.log_path.clear();
    return;
  }
}

void write_line(int depth, const char *text) {
  process_state &p = ps();
  timeval tv{};
  gettimeofday(&tv, nullptr);
  tm t{};
  const time_t secs = tv.tv_sec;
  localtime_r(&secs, &t);
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "%02d:%02d:%02d.%03u -%*s", t.tm_hour, t.tm_min, t.tm_sec,
                static_cast<unsigned>(tv.tv_usec / 1000), depth * 2, " ");
  std::string line = prefix;
  line += text;
  line += '\n';
  std::lock_guard<std::mutex> g(p.log_mu);
  if (p.log_fd < 0) return;
  const char *b = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t w = write(p.log_fd, b, left);
    if (w <= 0) break;
    b += w;
    left -= static_cast<std::size_t>(w);
  }
}

void attach() {
  process_state &p = ps();
  int count = 1;
  if (kn::shared_segment::open("TELCTI", sizeof(segment), p.shm) == kn::err::ok) {
    p.s = p.shm.at<segment>(0);
    p.shared = true;
    sweep_ended();
    seg_guard g;
    if (!p.s->ready) first_values(*p.s);
    count = ++p.s->attached;
  } else {
    first_values(p.own);
    p.own.attached = 1;
  }
  open_numbered_log(count);
  trace(1, "DLL_INIT: Abriendo fichero de Log...");
  trace(5, "DLL_INIT: %d usuarios activos", count);
}

__attribute__((constructor)) void library_attach() {
  attach();
  // The window manager reaches other processes' windows through state it
  // makes at the first such post; made now, it outlives the detach below
  // (the language runtime ends objects in the reverse order of their making).
  // WM_NULL is never delivered to another process.
  pm_postMsg(0xff000001u, WM_NULL, 0, 0);
  // Run at the process's end (and when the library is freed) ahead of the
  // static objects that the attach made.
  std::atexit(detach);
}

__attribute__((destructor)) void library_detach() { detach(); }

}  // namespace

segment *seg() { return ps().s; }

seg_guard::seg_guard() : held_(false) {
  process_state &p = ps();
  if (p.shared) held_ = p.shm.lock(std::chrono::milliseconds(10000)) == kn::err::ok;
}

seg_guard::~seg_guard() {
  if (held_) ps().shm.unlock();
}

std::string last_error() {
  seg_guard g;
  return get_field(seg()->last_error);
}

void set_last_error(std::string_view text) {
  seg_guard g;
  put_field(seg()->last_error, text);
}

std::string call_id() {
  seg_guard g;
  return get_field(seg()->call_id);
}

uint32_t shared_socket() {
  seg_guard g;
  return seg()->socket;
}

const std::string &role() { return ps().role; }
void set_role(const char *name) { ps().role = std::string(name).substr(0, 15); }

uint64_t start_time_of(pid_t pid) {
  kn::process_info info;
  return kn::process_info_of(pid, info) == kn::err::ok ? info.start_time : 0;
}

void sweep_ended() {
  process_state &p = ps();
  if (!p.shared) return;
  std::vector<pid_t> dead;
  if (p.shm.sweep(dead) != kn::err::ok || dead.empty()) return;
  bool listener_gone = false;
  {
    seg_guard g;
    for (pid_t d : dead) {
      if (p.s->attached > 0) --p.s->attached;
      if (p.s->listener_pid == static_cast<uint32_t>(d)) {
        p.s->listener_pid = 0;
        p.s->listener_start = 0;
        listener_gone = true;
      }
      if (p.s->runtime_pid == static_cast<uint32_t>(d)) {
        p.s->runtime_pid = 0;
        p.s->runtime_start = 0;
      }
    }
  }
  for (pid_t d : dead) trace(2, "Proceso %d terminado sin DLL_TERM", static_cast<int>(d));
  if (listener_gone) {
    send_line_state("CAIDA_CONEXION");
    send_restart();
  }
}

int trace_level() { return load(ps().s->verbose); }

void vtrace(int level, const char *fmt, std::va_list ap) {
  if (trace_level() < level || level < 1) return;
  std::va_list copy;
  va_copy(copy, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n < 0) return;
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), fmt, ap);
  text.pop_back();
  write_line(ps().depth.load(), text.c_str());
}

void trace(int level, const char *fmt, ...) {
  std::va_list ap;
  va_start(ap, fmt);
  vtrace(level, fmt, ap);
  va_end(ap);
}

func_trace::func_trace(const char *name) : name_(name), counted_(false) {
  if (trace_level() < 4) return;
  trace(4, TC_T("%s: Entrada en la función"), name_);
  ps().depth.fetch_add(1);
  counted_ = true;
}

func_trace::~func_trace() {
  if (!counted_) return;
  if (ps().depth.load() > 1) ps().depth.fetch_sub(1);
  trace(4, TC_T("%s: Salida de la función"), name_);
}

void reset_depth() { ps().depth.store(1); }

std::string mask_password(std::string_view frame) {
  const std::size_t a = frame.find("<pwd>");
  if (a == std::string_view::npos) return std::string(frame);
  const std::size_t from = a + 5;
  const std::size_t b = frame.find("</pwd>", from);
  if (b == std::string_view::npos) return std::string(frame.substr(0, from)) + "********";
  return std::string(frame.substr(0, from)) + "********" + std::string(frame.substr(b));
}

const std::string &log_path() { return ps().log_path; }

// The end of the detach: the process's log is closed and its number freed.
void close_log() {
  process_state &p = ps();
  {
    std::lock_guard<std::mutex> g(p.log_mu);
    if (p.log_fd >= 0) close(p.log_fd);
    p.log_fd = -1;
  }
  p.log_lock.release();
}

// Leaves the segment (the last user removes it).
void leave_segment() {
  process_state &p = ps();
  if (!p.shared) return;
  p.shared = false;
  p.own = *p.s;
  p.s = &p.own;
  p.shm = kn::shared_segment{};
}

}  // namespace telcti

extern "C" {

VEQ_API int SetVerbose(int level) {
  telcti::func_trace f("SetVerbose");
  std::atomic_ref<int32_t>(telcti::seg()->verbose).store(level);
  if (level >= 1) telcti::trace(1, "SetVerbose: Nivel de log actualizado a: %d", level);
  telcti::reset_depth();
  return 0;
}

}  // extern "C"
