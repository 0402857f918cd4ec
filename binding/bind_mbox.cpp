// Message boxes of a program and the switch that writes them as text
// (veq/bind_mbox.h).
#include <atomic>
#include <cstdio>

#include "veq/bind_mbox.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"

namespace {

std::atomic<int> boxesAsText{0};

}  // namespace

extern "C" {

int com_boxtext(int on) { return boxesAsText.exchange(on ? 1 : 0); }

uint32_t com_msgbox(const char *text, const char *title, uint32_t style) {
  if (boxesAsText.load()) {
    std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
    std::fflush(stderr);
    return pm_messageBoxDefault(style);
  }
  return pm_messageBox(PM_HWND_DESKTOP, PM_HWND_DESKTOP, text, title, 1, style);
}

}  // extern "C"
