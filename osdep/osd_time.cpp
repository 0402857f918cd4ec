// Time of day.
#include <sys/time.h>

#include <ctime>

#include "veq/osd.h"

extern "C" {

int32_t osd_clkticks(void) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t;
  localtime_r(&ts.tv_sec, &t);
  // The clock counts in hundredths of a second.
  return t.tm_hour * 3600000 + t.tm_min * 60000 + t.tm_sec * 1000 + static_cast<int32_t>(ts.tv_nsec / 10000000) * 10;
}

struct tm *osd_time_getlocal(void) {
  time_t now = time(nullptr);
  return localtime(&now);
}

}  // extern "C"
