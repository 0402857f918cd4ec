// Small functions of every program: option arguments, pauses, the current
// directory and the empty slots of operation tables.
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "veq/bind_misc.h"
#include "veq/osd.h"

extern "C" {

int com_faopt(const char *text) { return comfaopt(comGetDllHandle(), text); }

const char *com_gcwd(void) {
  static std::string cwd;
  static bool known = false;
  static std::once_flag once;
  std::call_once(once, [] {
    char buf[301];
    if (osd_file_getcwd(buf, sizeof buf)) {
      cwd = buf;
      known = true;
    }
  });
  return known ? cwd.c_str() : nullptr;
}

int com_msleep(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  return 0;
}

int com_sleep(int seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::seconds(seconds));
  return 0;
}

int com_nullf(void) { return 0; }
int comNullf(void) { return 0; }
int com_nimpl(void) { return 99; }
short comNimpl(void) { return 99; }
void com_i_argx(void) {}
void com_Schedule(void) {}

}  // extern "C"
