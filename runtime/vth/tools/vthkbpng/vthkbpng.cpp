// vthkbpng: the keyboard test of veqrun -kbtest, headless, with a few keys
// typed: the runtime starts as veqrun does (the primary frame from
// VEQ_PWIN, the key conversion tables from VEQ_CTAB), the keys go to the
// test window, and once they are listed its lines are printed and its
// picture written; then a space ends the test.
//
//   vthkbpng FILE     prints "line N: text" for the listed lines and
//                     "kbtest x=.. y=.. cx=.. cy=..": the place of the test
//                     window's frame in the primary frame, counted from the
//                     primary frame's top left corner
//
// Keys typed (as the X keyboard delivers them): 'a', Shift+F1, Ctrl+F1 and
// the numeric pad's 5 with Num Lock.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "veq/hoi_dd.h"
#include "veq/hoi_main.h"
#include "veq/hoi_start.h"
#include "veq/pm.h"
#include "veq/vth.h"
#include "veq/usage.h"

namespace {

const char *g_png = nullptr;
int g_step = 0;

// The test window: the handler's list window besides the primary one.
VTH_LS *testWindow() {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr || g->primary == nullptr) return nullptr;
  for (VTH_LS *ls = g->head.next; ls != &g->head; ls = ls->next)
    if (ls != g->primary) return ls;
  return nullptr;
}

void writeResult(VTH_LS *ls) {
  VTH_GLOB *g = vth_glob();
  pm_updateWindow(g->primary->frame);
  for (int32_t row = 0; row < 4; ++row) {
    char text[48] = {};
    pm_cellGridRead(ls->client, row, 0, 40, text, nullptr);
    std::string t(text);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    std::printf("line %d: %s\n", row, t.c_str());
  }
  PM_SWP prim{}, win{};
  pm_queryWindowPos(g->primary->frame, &prim);
  pm_queryWindowPos(ls->frame, &win);
  PM_POINT at{0, 0};
  pm_mapWindowPoints(ls->frame, g->primary->frame, &at, 1);
  if (pm_headlessWritePng(ls->frame, g_png) != 0)
    std::printf("kbtest x=%d y=%d cx=%d cy=%d\n", at.x, prim.cy - at.y - win.cy, win.cx, win.cy);
  else
    std::fprintf(stderr, "vthkbpng: cannot write %s\n", g_png);
  std::fflush(stdout);
}

// A timer message comes when the queue holds nothing else: the first one
// after the test window opened types the keys, the next finds them listed.
PM_MR ticks(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg != WM_TIMER) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  VTH_LS *ls = testWindow();
  if (ls == nullptr) return 0;
  if (g_step == 0) {
    g_step = 1;
    pm_headlessKey(KC_CHAR | KC_SCANCODE, 0x1E, 'a', 0);
    pm_headlessKey(KC_VIRTUALKEY | KC_SCANCODE | KC_SHIFT, 0x3B, 0, VK_F1);
    pm_headlessKey(KC_VIRTUALKEY | KC_SCANCODE | KC_CTRL, 0x3B, 0, VK_F1);
    pm_headlessKey(KC_CHAR | KC_SCANCODE, 0x4C, '5', 0);
  } else if (g_step == 1) {
    g_step = 2;
    pm_stopTimer(vth_glob()->hab, hwnd, 1);
    writeResult(ls);
    pm_headlessKey(KC_CHAR | KC_SCANCODE, 0x39, ' ', 0);  // ends the test
  }
  return 0;
}

}  // namespace

const char *const kUsage[] = {
    "usage: vthkbpng FILE",
    "    runs veqrun's keyboard test headless with 'a', Shift+F1, Ctrl+F1 and the",
    "    numeric pad's 5 typed, prints its lines and writes the window as PNG FILE;",
    "    the object base as for veqrun (VEQ_PATH, VEQ_SYSPATH with the system",
    "    directory \"veq\", VEQ_CTAB for the key tables)",
    nullptr,
};

int main(int argc, char **argv, char **envp) {
  if (veq_usage(argc, argv, kUsage, "vthkbpng")) return 0;
  if (argc != 2) return veq_usageFail(kUsage, 2);
  g_png = argv[1];
  setenv("VEQ_DISPLAY", "headless", 1);
  char kbtest[] = "-kbtest";
  char *args[] = {argv[0], kbtest, nullptr};
  if (const int rc = hoi_mstart(2, args, envp); rc >= 0) return rc;
  // The window system of this thread, which the runtime then takes over,
  // with a window of our own whose timer drives the typing.
  const PM_HAB hab = pm_initialize();
  pm_createMsgQueue(hab, 64);
  pm_registerClass(hab, "VTHKBPNG", ticks, 0, 0);
  const PM_HWND timer = pm_createWindow(PM_HWND_OBJECT, "VTHKBPNG", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 0, nullptr,
                                        nullptr);
  if (timer == 0 || pm_startTimer(hab, timer, 1, 20) == 0) return 1;
  hoi_kbtest(hoi_cddr()->cur);  // ends the process
}
