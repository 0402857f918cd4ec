// The framework's state and its log: the numbered logs' locks, the log
// lines, the time stamp, the reports of failures and the formatting of
// texts.
#include <sys/time.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "upf_int.h"

int upf_trace_level = 0;

namespace veq::upf {

framework &fw() {
  static framework f;
  return f;
}

namespace {

// Lock names allow letters, digits, '.', '_' and '-': any other byte of the
// log name (and '_' itself) is written as '_' and two hex digits, so that
// different log names never share a lock.
std::string lockName(const std::string &name7, int index) {
  std::string out = "LOG.";
  for (unsigned char c : name7) {
    if (std::isalnum(c) || c == '.' || c == '-') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "_%02X", c);
      out += hex;
    }
  }
  return out + std::to_string(index) + ".log";
}

}  // namespace

int numbered_log(const std::string &name7, veq::kernel::lifetime_lock &lock) {
  for (int i = 1; i <= 8; ++i)
    if (veq::kernel::lifetime_lock::acquire(lockName(name7, i), lock) == veq::kernel::err::ok) return i;
  return 9;
}

void log_write(const char *fmt, ...) {
  if (!fw().log_open) return;
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stdout, fmt, ap);
  va_end(ap);
}

std::string format(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list again;
  va_copy(again, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<std::size_t>(n));
    std::vsnprintf(out.data(), out.size() + 1, fmt, again);
  }
  va_end(again);
  return out;
}

void report(const char *step, const std::string &text) {
  upf_pack_buffer("retd", "mensaje", text.c_str());
  upf_log(1, "%s: %s\n", step, text.c_str());
}

}  // namespace veq::upf

using namespace veq::upf;

extern "C" {

void upf_log(int level, const char *fmt, ...) {
  if (!fw().log_open || level > upf_trace_level) return;
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stdout, fmt, ap);
  va_end(ap);
}

const char *upf_timestamp(void) {
  static char text[32];
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm t{};
  localtime_r(&tv.tv_sec, &t);
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%.3hu", t.tm_hour, t.tm_min, t.tm_sec,
                static_cast<unsigned short>(tv.tv_usec / 1000));
  return text;
}

const char *upf_reply_buffer(void) { return fw().reply_buffer.c_str(); }

}  // extern "C"
