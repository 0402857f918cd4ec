// The other process of the cross-process window tests: "post <hwnd>" posts
// WM_USER + 7 with 0x1122334455 and 9 to the window and exits 0 when the
// post was sent.
#include <cstdlib>
#include <cstring>

#include "veq/pm.h"

int main(int argc, char **argv) {
  if (argc < 3 || std::strcmp(argv[1], "post") != 0) return 2;
  setenv("VEQ_DISPLAY", "headless", 1);
  PM_HAB hab = pm_initialize();
  if (!hab) return 3;
  PM_HWND h = static_cast<PM_HWND>(std::strtoul(argv[2], nullptr, 10));
  return pm_postMsg(h, WM_USER + 7, static_cast<PM_MP>(0x1122334455ull), 9) == 1 ? 0 : 4;
}
