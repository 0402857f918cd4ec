// Calendar times and their texts (local time of the machine).
#include <atomic>
#include <cstdio>
#include <ctime>

#include "trc_int.h"

namespace trace32 {
namespace {
std::atomic<long (*)(void)> source{nullptr};
}

long now_seconds() {
  long (*s)(void) = source.load();
  return s ? s() : static_cast<long>(std::time(nullptr));
}

}  // namespace trace32

void trc_set_time_source(long (*now)(void)) { trace32::source.store(now); }

long TIME_current(void) { return trace32::now_seconds(); }

const char *TIME_str(long calendar_time) {
  static thread_local char text[40];
  const time_t t = static_cast<time_t>(calendar_time);
  struct tm tmv{};
  localtime_r(&t, &tmv);
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_year % 100,
                tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
  return text;
}

const char *TIME_currentStr(void) { return TIME_str(trace32::now_seconds()); }
