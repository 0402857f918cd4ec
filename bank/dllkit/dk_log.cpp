// The trace log of a library on the template: "<TMP>\<tag>.LOG" (or
// "<TMP>\<tag>.%03d" for a user above 1 when each user keeps its own),
// opened at the first line and written unbuffered. A shared log is opened
// for appending by every user after the first; the others truncate it. The
// process that opens a log while no other user is attached first deletes
// the old logs "<TMP>\<tag>.*". The file is never opened through a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <ctime>

#include "dk_int.h"

namespace dllkit {

std::string log_path() {
  const process_state &p = proc();
  char name[32];
  if (p.per_user_log && p.index > 1) std::snprintf(name, sizeof name, ".%03d", p.index);
  else std::snprintf(name, sizeof name, ".LOG");
  return dll_tmp_dir() + "\\" + p.tag + name;
}

void log_close() {
  process_state &p = proc();
  std::lock_guard<std::mutex> g(p.log_lock);
  if (p.log) std::fclose(p.log);
  p.log = nullptr;
  p.log_tried = false;
}

namespace {

std::FILE *stream() {
  process_state &p = proc();
  std::lock_guard<std::mutex> g(p.log_lock);
  if (p.log || p.log_tried) return p.log;
  p.log_tried = true;
  if (alone()) delete_quietly((dll_tmp_dir() + "\\" + p.tag + ".*").c_str());
  const bool append = !p.per_user_log && p.index >= 2;
  const std::string path = dll_local_path(log_path());
  // Every user of a shared log writes at its end, the first too (after
  // cutting it), so that no user writes over the lines of the others.
  const int fd = open(path.c_str(),
                      O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC) |
                          (p.per_user_log ? 0 : O_APPEND),
                      0600);
  if (fd < 0) return nullptr;
  p.log = fdopen(fd, append ? "a" : "w");
  if (!p.log) {
    close(fd);
    return nullptr;
  }
  std::setvbuf(p.log, nullptr, _IONBF, 0);
  return p.log;
}

}  // namespace

}  // namespace dllkit

void LogVPrintf(const char *fmt, std::va_list ap) {
  if (std::FILE *f = dllkit::stream()) std::vfprintf(f, fmt, ap);
}

void LogPrintf(const char *fmt, ...) {
  std::va_list ap;
  va_start(ap, fmt);
  LogVPrintf(fmt, ap);
  va_end(ap);
}

void dll_log(int level, const char *tag, const char *fmt, ...) {
  if (dllkit::own_verbose() < level) return;
  LogHeader(tag);
  std::va_list ap;
  va_start(ap, fmt);
  LogVPrintf(fmt, ap);
  va_end(ap);
}

void LogLine(const char *fmt, ...) {
  std::FILE *f = dllkit::stream();
  if (!f) return;
  // One write for the text and its line end, so that lines of the users of
  // a shared log do not mix.
  char small[512];
  std::va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(small, sizeof small - 1, fmt, ap);
  va_end(ap);
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof small - 1) {
    small[n] = '\n';
    std::fwrite(small, 1, static_cast<std::size_t>(n) + 1, f);
    return;
  }
  va_start(ap, fmt);
  std::vfprintf(f, fmt, ap);
  va_end(ap);
  std::fputc('\n', f);
}

void LogHeader(const char *name) {
  const dllkit::process_state &p = dllkit::proc();
  std::string head;
  if (!p.per_user_log) head = std::to_string(p.index) + " ";
  if (dllkit::own_verbose() >= 3)
    for (int i = 0; i < p.depth; ++i) head += "    ";
  LogPrintf("%s%s[%s]: ", head.c_str(), name ? name : "", LogTime());
}

const char *LogTime(void) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  localtime_r(&ts.tv_sec, &t);
  char *out = dllkit::proc().time_text;
  std::snprintf(out, sizeof dllkit::proc().time_text, "%02d:%02d:%02d.%.3hu", t.tm_hour, t.tm_min, t.tm_sec,
                static_cast<unsigned short>(ts.tv_nsec / 1000000));
  return out;
}

dll_trace::dll_trace(const char *name) : name_(name) {
  ++dllkit::proc().depth;
  if (dllkit::own_verbose() >= 3) {
    LogHeader(name_);
    LogLine(">");
  }
}

dll_trace::~dll_trace() {
  if (dllkit::own_verbose() >= 3) {
    LogHeader(name_);
    LogLine("<");
  }
  --dllkit::proc().depth;
}

void dll_start_lines(void) {
  if (dllkit::own_verbose() >= 3) {
    LogHeader("dll_init");
    LogLine(">>>");
  }
  if (dllkit::own_verbose() >= 1) {
    LogHeader("dll_init");
    LogLine("Start...");
  }
  if (dllkit::own_verbose() >= 3) {
    LogHeader("dll_init");
    LogLine("<");
  }
}

void dll_end_lines(void) {
  if (dllkit::own_verbose() >= 1) {
    LogHeader("dll_term");
    LogLine("Terminamos...");
  }
}
