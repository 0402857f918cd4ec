// The trace file of a process: opening it with its header, trace points
// with their time stamps, free text, the level changes, the system-wide
// trace lock and the shared formatting helper.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "trc_int.h"
#include "veq/kernel/clock.h"

namespace trace32 {

int write_all(const std::string &text) {
  process_state &p = ps();
  std::lock_guard<std::mutex> g(p.file_mutex);
  if (p.fd < 0) return -1;
  const char *d = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(p.fd, d, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    d += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

namespace {

std::string vformat(const char *format, va_list ap) {
  char small[512];
  va_list copy;
  va_copy(copy, ap);
  const int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, ap);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string format(const char *f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *f, ...) {
  va_list ap;
  va_start(ap, f);
  std::string s = vformat(f, ap);
  va_end(ap);
  return s;
}

bool has_file() {
  std::lock_guard<std::mutex> g(ps().file_mutex);
  return ps().fd >= 0;
}

// "New trace level: %d" under the trace lock, whatever the level.
void level_point(int level) {
  TRC_lock();
  TRC_tp("trc", __LINE__, trc_pushargs("New trace level: %d", level));
  TRC_unlock();
}

}  // namespace
}  // namespace trace32

using namespace trace32;

const char *trc_pushargs(const char *format, ...) {
  static thread_local char text[trc_text_max];
  va_list ap;
  va_start(ap, format);
  const int n = format ? std::vsnprintf(text, sizeof text, format, ap) : 0;
  va_end(ap);
  if (n < 0) {
    text[0] = '\0';
  } else if (static_cast<std::size_t>(n) >= sizeof text) {
    // Too long for the buffer: cut and say so rather than end the process.
    static constexpr char mark[] = "...[cut]";
    std::memcpy(text + sizeof text - sizeof mark, mark, sizeof mark);
  }
  return text;
}

const char *TRC_getpid(void) {
  static thread_local char text[48];
  std::snprintf(text, sizeof text, "%ld:%ld", static_cast<long>(ps().pid ? ps().pid : getpid()),
                static_cast<long>(veq::kernel::thread_id()));
  return text;
}

int TRC_lock(void) {
  process_state &p = ps();
  {
    std::lock_guard<std::mutex> g(p.trc_once);
    if (!p.trc_ok) p.trc_ok = named_mutex("\\SEM32\\TRC", p.trc) == veq::kernel::err::ok;
    if (!p.trc_ok) return 1;
  }
  return p.trc.request() == veq::kernel::err::ok ? 0 : 1;
}

int TRC_unlock(void) {
  process_state &p = ps();
  if (!p.trc_ok) return 1;
  return p.trc.release() == veq::kernel::err::ok ? 0 : 1;
}

int TRC_init(const char *file, int level) {
  process_state &p = ps();
  {
    std::lock_guard<std::mutex> g(p.file_mutex);
    if (p.fd >= 0) ::close(p.fd);
    p.fd = -1;
    // Created anew for this process only, never through a planted link.
    if (file && *file)
      p.fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  int32_t *cell = own_level();
  std::atomic_ref<int32_t>(*cell).store(level);
  const long now = now_seconds();
  p.stamp.store(now);
  write_all(format("\n\n*** TRACE FOR PROCESS %s STARTED AT %s, LEVEL=%d %08lx\n\n", TRC_getpid(), TIME_str(now),
                   level, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(cell) & 0xFFFFFFFFu)));
  return has_file() ? 0 : 1;
}

int TRC_tp(const char *source, int line, const char *text) {
  process_state &p = ps();
  if (!has_file()) return 0;
  // The stamp and its point go out in one write, under the trace lock when
  // the caller did not take it already (the lock is re-entrant).
  TRC_lock();
  std::string out;
  const long now = now_seconds();
  const long before = p.stamp.exchange(now);
  if (before != now)
    out = format("%s\t%s     \t\t\tDelta=%ld seconds: %s\n", TRC_getpid(), "  ", now - before, TIME_str(now));
  out += format("%s\t%s     \t%d\t%s\n", TRC_getpid(), source ? source : "", line, text ? text : "");
  const int rc = write_all(out);
  TRC_unlock();
  return rc;
}

int TRC_printf(const char *format, ...) {
  if (!format || !has_file()) return 0;
  va_list ap;
  va_start(ap, format);
  const std::string s = vformat(format, ap);
  va_end(ap);
  return write_all(s) == 0 ? static_cast<int>(s.size()) : -1;
}

int TRC_setLevel(int level) {
  if (level > 5 || level < 0) level = 5;
  std::atomic_ref<int32_t>(*own_level()).store(level);
  level_point(level);
  return level;
}

int TRC_incLevel(void) {
  int level = std::atomic_ref<int32_t>(*own_level()).load() + 1;
  if (level > 5 || level < 0) level = 0;
  std::atomic_ref<int32_t>(*own_level()).store(level);
  level_point(level);
  return level;
}
