// The own process and its threads.
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "veq/osd.h"

extern "C" {

int32_t osd_process_getId(void) { return static_cast<int32_t>(getpid()); }

// exit() rather than _exit(): the profile cache and other exit work run.
void osd_process_exit(int code) { std::exit(code); }

// A single thread cannot be stopped and resumed from outside on this
// platform without risking the locks it holds, so suspending is refused:
// ESRCH for an id that is no thread of this process, else ENOTSUP.
int osd_thread_suspend(int32_t tid) {
  if (tid <= 0) return ESRCH;
  std::string task = "/proc/self/task/" + std::to_string(tid);
  if (access(task.c_str(), F_OK) != 0) return ESRCH;
  return ENOTSUP;
}

}  // extern "C"
