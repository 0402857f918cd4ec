// veqres: option scanning, message boxes and the tool's window.
#include <cstdio>
#include <cstring>
#include <string>

#include "res_int.h"
#include "veq/pm.h"

namespace {

const char *progName = nullptr;
PM_HAB hab = 0;
PM_HWND frame = 0;

// System commands that would show the window; it stays minimised.
constexpr uint32_t SC_SIZE = 0x8000, SC_MAXIMIZE = 0x8003, SC_RESTORE = 0x8008;

PM_MR res_WndProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_TIMER) return 0;
  if (msg == WM_SYSCOMMAND) {
    const uint32_t cmd = static_cast<uint32_t>(mp1 & 0xFFFF);
    if (cmd == SC_SIZE || cmd == SC_MAXIMIZE || cmd == SC_RESTORE) return 0;
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

int wcu_gopt(int &argc, char **argv, const char *name) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '-' || std::strcmp(argv[i] + 1, name) != 0) continue;
    for (int j = i; j < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    return 1;
  }
  return 0;
}

const char *wcu_fopt(int argc, char **argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] == '-') return argv[i];
  return nullptr;
}

void res_msgbox(const char *title, const std::string &text) {
  std::printf("%s\n%s", title, text.c_str());
  if (text.empty() || text.back() != '\n') std::printf("\n");
  std::fflush(stdout);
}

void res_perror(const std::string &text) { res_msgbox(progName && *progName ? progName : "VEQ", text); }

int res_veqerror(int code, const std::string &why) {
  res_perror(std::string(res_progname()) + ": VEQ error code " + std::to_string(code) + " (" + why + ")\n");
  return code;
}

const char *res_progname(void) { return progName ? progName : "veqres"; }
void res_setprogname(const char *name) { progName = name; }

int res_win(void) {
  hab = pm_initialize();
  if (!hab || !pm_createMsgQueue(hab, 0)) return 0;
  if (!pm_registerClass(hab, "VeqReset", res_WndProc, 0, 0)) return 0;
  // Created without WS_VISIBLE: the tool's window is never shown.
  frame = pm_createWindow(PM_HWND_DESKTOP, "VeqReset", "Reset VEQTAM", 0, 0, 0, 100, 30, 0, PM_HWND_TOP, 0,
                          nullptr, nullptr);
  return frame ? 1 : 0;
}

void res_winEnd(void) {
  if (frame) pm_destroyWindow(frame);
  if (hab) {
    pm_destroyMsgQueue(hab);
    pm_terminate(hab);
  }
  frame = 0;
  hab = 0;
}
