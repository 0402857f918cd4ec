// The program PRVW2 around its model: the main window with its menu, keys
// and mouse, the refresh thread, the dialogs and the options in the user
// profile. One pv_app per process; the window thread owns everything but
// the spare snapshot, which the refresh thread fills.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "veq/kernel/clock.h"
#include "veq/kernel/sem.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"
#include "veq/prvw2.h"

namespace prvw2 {

inline constexpr const char *pv_title = "Tasqo PM2 (32-bit)";
inline constexpr uint32_t pv_resources = 255;
// Menu items.
enum : uint16_t {
  PV_MENU_OPTIONS = 286,
  PV_CMD_ABOUT = 287,
  PV_CMD_COLORS = 289,
  PV_CMD_FONTS = 291,
  PV_CMD_REFRESH = 293,
  PV_CMD_CENTER = 295,
  PV_CMD_SAVEPOS = 297,
  PV_CMD_SAVEOPT = 299,
  PV_CMD_RESTOREPOS = 300,
  PV_CMD_RESTOREOPT = 301,
  PV_CMD_EXIT = 303,
};
// Dialogs and their controls.
enum : uint16_t {
  PV_DLG_PROCESS = 256,
  PV_PROC_NAME = 257, PV_PROC_PID = 258, PV_PROC_PPID = 259, PV_PROC_THREADS = 260, PV_PROC_CHILDREN = 261,
  PV_PROC_TERMINATE = 262, PV_PROC_TERMTREE = 263, PV_PROC_THREADINFO = 265, PV_PROC_SWITCH = 266,
  PV_DLG_THREADS = 272,
  PV_THR_DISPLAY = 273, PV_THR_TITLE = 274, PV_THR_TID = 275, PV_THR_PRIORITY = 280, PV_THR_STATE = 281,
  PV_THR_PROCESS = 282, PV_THR_PROGRAM = 283, PV_THR_LIST = 284,
  PV_DLG_ABOUT = 287,
  PV_DLG_COLORS = 289,
  PV_COL_FIRST = 310,  // 310..318: red, green, blue of background, text, lines
  PV_COL_BOX = 320,    // 320..322: the colour boxes
  PV_COL_TEST = 324,
  PV_DLG_FONTS = 291,
  PV_FONT_FACES = 292, PV_FONT_SIZES = 294,
  PV_DLG_REFRESH = 293,
  PV_REF_OFF = 296, PV_REF_ON = 298, PV_REF_SECONDS = 302,
};
// The private message: a new snapshot is shown. The second one carries a
// failed refresh's code to the window thread.
inline constexpr uint32_t PV_WM_NEWTREE = WM_USER;
inline constexpr uint32_t PV_WM_FAILED = WM_USER + 1;

struct pv_app {
  PM_HAB hab = 0;
  PM_HWND frame = 0, client = 0, menu = 0;
  PM_HACCEL accel = 0;
  PM_HSWITCH task = 0;
  std::string profile;

  prv_options current, saved;
  uint8_t work_colours[9] = {};  // the colour dialog's copies
  prv_winpos winpos, saved_winpos;
  prv_look look;
  uint32_t timer_ms = 0;  // period of the refresh timer as last started

  // Snapshots: `shown` is drawn under `guard`; the refresh thread fills
  // `spare` and swaps when it gets `guard` at once.
  prv_snapshot buffers[2];
  prv_snapshot *shown = &buffers[0], *spare = &buffers[1];
  veq::kernel::mutex_sem guard;
  veq::kernel::event_sem wanted;
  std::atomic<bool> refresh_active{true};
  std::atomic<bool> stopping{false};
  std::atomic<uint32_t> snapshots{0};  // taken so far (tests watch it)
  veq::kernel::thread refresher;
  int32_t selected = -1;

  // What the program asks of the outside; tests put their own here.
  std::function<int(prv_snapshot &)> take = prv_take_snapshot;
  std::function<uint32_t(const std::string &text, uint32_t style)> ask;
  std::function<uint32_t(pv_app &, uint16_t id, PM_WNDPROC proc, const std::vector<uint8_t> &tmpl, void *param)>
      dialog;
  std::function<int(pid_t, uint64_t)> end_process = prv_end_process;
  std::function<int(uint32_t)> switch_to = pm_switchToProcess;
  uint32_t dialog_result = 0;  // what the last dialog ended with
};

// The one application of the process (dialog procedures find it here);
// pv_renew_app puts a fresh one in its place (tests run several, one after
// the other, in one process).
pv_app &pv_the_app();
pv_app &pv_renew_app();

// Start: options, semaphores, first snapshot, refresh thread, window
// (steps 2 to 8 of the program). 0, or the exit code after the failure was
// shown.
int pv_start(pv_app &a);
// Runs the message loop until the window closes; pv_dispatch is one step
// of it for a message taken from the queue.
void pv_run(pv_app &a);
void pv_dispatch(pv_app &a, PM_QMSG &m);
// Stops the refresh thread, destroys the window and the queue.
void pv_end(pv_app &a);

// Shows a message box with the program's title (through a.ask).
uint32_t pv_message(pv_app &a, const std::string &text, uint32_t style);
// Runs a dialog (through a.dialog); pv_dismiss ends one with `result`.
uint32_t pv_run_dialog(pv_app &a, uint16_t id, PM_WNDPROC proc, const std::vector<uint8_t> &tmpl, void *param);
void pv_dismiss(pv_app &a, PM_HWND dlg, uint32_t result);

// The dialogs (pv_dlg.cpp). Each returns what the dialog ended with.
uint32_t pv_process_dialog(pv_app &a, int32_t node);
uint32_t pv_thread_dialog(pv_app &a, int32_t node);
uint32_t pv_about_dialog(pv_app &a);
uint32_t pv_colour_dialog(pv_app &a);
uint32_t pv_font_dialog(pv_app &a);
uint32_t pv_refresh_dialog(pv_app &a);
// Registers the class "ColorBox": a child that fills itself with the
// colour whose three bytes (blue, green, red) its window word 0 points at.
void pv_register_colour_box(PM_HAB hab);

// Reads the font metrics of the options' font into a.look.
void pv_select_font(pv_app &a);
// Asks the refresh thread for a snapshot.
void pv_want_snapshot(pv_app &a);
// Nominal point size in tenths of a font of that pixel height (96 dpi).
inline uint32_t pv_point_tenths(int32_t pixels) { return static_cast<uint32_t>(pixels) * 15 / 2; }

}  // namespace prvw2
