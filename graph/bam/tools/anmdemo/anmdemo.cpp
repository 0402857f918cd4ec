// anmdemo: loads an animation description into a window, displays it and
// writes pictures of the window at chosen ticks.
//
//   anmdemo [--data DIR] [--size WxH] [--png STEM] [--at N,N,...] FILE|-
//
// FILE ('-': standard input) holds the description text (sequence name,
// then per bitmap: name, file, placement, step length, time between steps,
// number of positions, positions). --data names the folder of the image
// files; it becomes VEQ_EXTPATH of the program's context (default: the
// folder of FILE). The window's inside is WxH pels (default 320x200).
// --png draws on the headless back end: STEM-N.png after tick N of each
// --at (ticks are counted over all bitmaps), STEM-end.png when the display
// has ended; then the program ends. Without --png the window stays until
// it is closed (headless: until SIGTERM or Ctrl+C).
//
// Output: "load CODE", "png FILE tick N", "display CODE ticks N", then one
// line "window x X y Y cx CX cy CY shown|hidden" per bitmap window from the
// top of the z-order down (y counted from the top edge).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "veq/bam.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"
#include "veq/usage.h"

namespace {

const char *const kUsage[] = {
    "usage: anmdemo [--data DIR] [--size WxH] [--png STEM] [--at N,N,...] FILE|-",
    "    loads the animation description FILE ('-': standard input) into a window of",
    "    WxH pels (default 320x200), displays it and prints the bitmaps' places; the",
    "    image files are looked for in DIR (default: the folder of FILE). --png draws",
    "    headless and writes STEM-N.png after tick N of each --at and STEM-end.png.",
    nullptr,
};

[[noreturn]] void usage() { std::exit(veq_usageFail(kUsage, 2)); }

struct run {
  PM_HWND frame = 0, client = 0;
  std::string stem;
  std::set<long> at;
  long ticks = 0;
  std::map<PM_HWND, PM_WNDPROC> old;
} g;

void snap(const std::string &what) {
  if (g.stem.empty()) return;
  std::string path = g.stem + "-" + what + ".png";
  pm_invalidateRect(g.frame, nullptr, 1);
  pm_updateWindow(g.frame);
  if (!pm_headlessWritePng(g.frame, path.c_str()))
    std::fprintf(stderr, "anmdemo: cannot write %s\n", path.c_str());
  else
    std::printf("png %s tick %ld\n", path.c_str(), g.ticks);
  std::fflush(stdout);
}

// Counts the movement ticks of every bitmap window.
PM_MR counting(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  PM_MR r = g.old[hwnd](hwnd, msg, mp1, mp2);
  if (msg == WM_TIMER && g.at.count(++g.ticks)) snap(std::to_string(g.ticks));
  return r;
}

PM_MR clientProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_PAINT) {
    PM_HPS ps = pm_beginPaint(hwnd, nullptr);
    PM_RECT r{};
    pm_queryWindowRect(hwnd, &r);
    r = PM_RECT{0, 0, r.xRight - r.xLeft, r.yTop - r.yBottom};
    pm_gpiFillRect(ps, &r, CLR_WHITE);
    pm_endPaint(hwnd, ps);
    return 0;
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

std::vector<PM_HWND> bitmapWindows() {
  std::vector<PM_HWND> out;
  char cls[64];
  for (PM_HWND c = pm_queryWindow(g.client, QW_TOP); c; c = pm_queryWindow(c, QW_NEXT))
    if (pm_queryClassName(c, cls, sizeof cls) > 0 && std::strcmp(cls, "BamBitmapWindowClass") == 0) out.push_back(c);
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "anmdemo")) return 0;
  std::string data, file;
  long cx = 320, cy = 200;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "--data" && more) {
      data = argv[++i];
    } else if (a == "--size" && more) {
      if (std::sscanf(argv[++i], "%ldx%ld", &cx, &cy) != 2 || cx < 1 || cy < 1 || cx > 4096 || cy > 4096) usage();
    } else if (a == "--png" && more) {
      g.stem = argv[++i];
    } else if (a == "--at" && more) {
      for (char *p = argv[++i]; *p;) {
        char *end = nullptr;
        long n = std::strtol(p, &end, 10);
        if (end == p || n < 1) usage();
        g.at.insert(n);
        p = *end == ',' ? end + 1 : end;
        if (*end && *end != ',') usage();
      }
    } else if (file.empty() && (a == "-" || a[0] != '-')) {
      file = a;
    } else {
      usage();
    }
  }
  if (file.empty()) usage();
  std::string text;
  if (file == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "anmdemo: cannot read %s\n", file.c_str());
      return 1;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (data.empty()) data = file == "-" || file.find('/') == std::string::npos ? "." : file.substr(0, file.rfind('/'));
  if (!g.stem.empty()) setenv("VEQ_DISPLAY", "headless", 1);
  PM_HAB hab = pm_initialize();
  if (!hab || !pm_createMsgQueue(hab, 0) || !comOpenDll()) {
    std::fprintf(stderr, "anmdemo: no window manager\n");
    return 1;
  }
  com_penv("VEQ_EXTPATH", data.c_str());
  pm_registerClass(hab, "AnmDemoClient", clientProc, 0, 0);
  uint32_t fcf = FCF_TITLEBAR | FCF_SYSMENU;
  g.frame = pm_createStdWindow(PM_HWND_DESKTOP, 0, &fcf, "AnmDemoClient", "anmdemo", 0, 1, &g.client);
  if (!g.frame || !g.client) {
    std::fprintf(stderr, "anmdemo: no window\n");
    return 1;
  }
  // The frame is sized so that its inside is cx x cy.
  pm_setWindowPos(g.frame, 0, 40, 40, cx, cy, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  PM_RECT in{};
  pm_queryWindowRect(g.client, &in);
  pm_setWindowPos(g.frame, 0, 0, 0, 2 * cx - (in.xRight - in.xLeft), 2 * cy - (in.yTop - in.yBottom), SWP_SIZE);
  int16_t rc = bam_loadAnimation(text.c_str(), g.client, comGetDllHandle());
  std::printf("load %d\n", rc);
  for (PM_HWND w : bitmapWindows()) g.old[w] = pm_subclassWindow(w, counting);
  int32_t stop = 0;
  int16_t shown = bam_displayAll(g.client, &stop);
  std::printf("display %d ticks %ld\n", shown, g.ticks);
  // The bitmap windows from the top of the z-order down.
  for (PM_HWND w : bitmapWindows()) {
    PM_SWP swp{};
    pm_queryWindowPos(w, &swp);
    std::printf("window x %d y %ld cx %d cy %d %s\n", swp.x, cy - swp.y - swp.cy, swp.cx, swp.cy,
                pm_isWindowVisible(w) ? "shown" : "hidden");
  }
  snap("end");
  int status = rc == 0 && (shown == 0 || shown == 1) ? 0 : 1;
  if (g.stem.empty()) {
    if (std::strcmp(pm_backendName(), "headless") == 0) veq_waitNotice("anmdemo");
    PM_QMSG m;
    while (pm_getMsg(hab, &m, 0, 0, 0)) pm_dispatchMsg(hab, &m);
  }
  bam_cleanUp();
  pm_destroyWindow(g.frame);
  pm_destroyMsgQueue(hab);
  pm_terminate(hab);
  return status;
}
