// skhdemo: shows how the soft-key handler reads action lists and how the
// tool bar lays its elements out.
//   skhdemo --actions LIST [--dir DIR] [--lists] [--toolbar-keys]
//     makes the bars of LIST and prints one line per bar: first or sub,
//     directory, set, level and display kind.
//   skhdemo --toolbar
//     docks one element per edge (and a second at the top) to a 400x300
//     frame on the headless window manager and prints where each goes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/skh.h"
#include "veq/skh_alist.h"
#include "veq/usage.h"
#include "veq/vth_key.h"
#include "veq/vth_tbar.h"

namespace {

const char *const kUsage[] = {
    "usage: skhdemo --actions LIST [--dir DIR] [--lists] [--toolbar-keys]",
    "       skhdemo --toolbar",
    "    --actions makes the soft-key bars of an action list and prints each:",
    "    directory, set, level, display kind (--lists allows drop-down lists,",
    "    --toolbar-keys as when the tool bar shows the soft keys);",
    "    --toolbar docks five windows around a frame headless and prints where",
    "    each goes",
    nullptr,
};

void printBar(const char *role, SKH_BAR *bar) {
  std::printf("%-5s dir=%-8s set=%-10s level=%d kind=%d\n", role, skh_qdir(bar), skh_qsetn(bar), skh_qlevel(bar),
              skh_qkind(bar));
}

int actions(const char *list, const char *dir, int mode, int toolbarKeys) {
  vth_tbar_setSoftkey(toolbarKeys);
  SKH_BAR *bar = nullptr;
  if (skh_gact(nullptr, 1, mode, 0, dir, list, &bar) != 0) {
    std::fprintf(stderr, "skhdemo: out of memory\n");
    return 1;
  }
  if (bar == nullptr) {
    std::printf("no bar: no element of the list is good\n");
    return 0;
  }
  printBar("first", bar);
  for (int i = 0; SKH_BAR *sub = skh_qsub(bar, i); ++i) printBar("sub", sub);
  skh_qdel(bar);
  return 0;
}

int toolbar() {
  setenv("VEQ_DISPLAY", "headless", 0);
  PM_HAB hab = pm_initialize();
  if (hab == 0 || pm_createMsgQueue(hab, 0) == 0) {
    std::fprintf(stderr, "skhdemo: no window manager\n");
    return 1;
  }
  VTH_TBAR *tbar = vth_tbar_new();
  vth_tbar_setCurrent(tbar);
  PM_HWND frame = pm_createWindow(PM_HWND_DESKTOP, WC_STATIC, "frame", 0, 100, 50, 400, 300, 0, PM_HWND_TOP, 0,
                                  nullptr, nullptr);
  struct {
    const char *name;
    int kind;
    int32_t cx, cy;
  } els[] = {{"top", VTH_TBAR_TOP, 400, 24},   {"left", VTH_TBAR_LEFT, 32, 120}, {"right", VTH_TBAR_RIGHT, 40, 80},
             {"bottom", VTH_TBAR_BOTTOM, 300, 20}, {"top2", VTH_TBAR_TOP, 200, 16}};
  PM_HWND ws[5];
  for (int i = 0; i < 5; ++i) {
    ws[i] = pm_createWindow(PM_HWND_DESKTOP, WC_STATIC, els[i].name, 0, 0, 0, els[i].cx, els[i].cy, 0, PM_HWND_TOP,
                            0, nullptr, nullptr);
    vth_tbar_attach(ws[i], 0, els[i].kind, 3, nullptr, nullptr, nullptr, 0, 0, nullptr);
  }
  vth_tbar_set(ws[0], VTH_TBAR_SOFTKEY, "skey");
  vth_tbar_move(tbar->first, frame, 0, 0, 0, 0);
  std::printf("frame  x=100 y=50 cx=400 cy=300 (origin bottom-left)\n");
  for (int i = 0; i < 5; ++i) {
    PM_SWP swp{};
    pm_queryWindowPos(ws[i], &swp);
    std::printf("%-6s x=%d y=%d cx=%d cy=%d\n", els[i].name, static_cast<int>(swp.x), static_cast<int>(swp.y),
                static_cast<int>(swp.cx), static_cast<int>(swp.cy));
  }
  std::printf("soft keys on the tool bar: %d, buffer \"%s\"\n", vth_tbar_issoftkey(), vth_tbar_getsoftkeyname());
  vth_tbar_delete(vth_tbar_setCurrent(nullptr));
  for (PM_HWND w : ws) pm_destroyWindow(w);
  pm_destroyWindow(frame);
  pm_destroyMsgQueue(hab);
  pm_terminate(hab);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "skhdemo")) return 0;
  const char *list = nullptr, *dir = "";
  int mode = 0, toolbarKeys = 0;
  bool tbar = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--actions" && i + 1 < argc) {
      list = argv[++i];
    } else if (a == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (a == "--lists") {
      mode = 1;
    } else if (a == "--toolbar-keys") {
      toolbarKeys = 1;
    } else if (a == "--toolbar") {
      tbar = true;
    } else {
      return veq_usageFail(kUsage, 2);
    }
  }
  if (tbar) return toolbar();
  if (list == nullptr) return veq_usageFail(kUsage, 2);
  return actions(list, dir, mode, toolbarKeys);
}
