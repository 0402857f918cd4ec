// veq_schedule: the wait of servers between attempts.
#include <cerrno>
#include <ctime>

#include "veq/upx.h"

extern "C" int veq_schedule(int seconds) {
  if (seconds <= 0) return 0;
  timespec left{seconds, 0};
  // A signal cuts nanosleep short; the wait goes on for the time left.
  while (nanosleep(&left, &left) != 0)
    if (errno != EINTR) return errno;
  return 0;
}
