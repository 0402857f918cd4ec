// Internals of the class library shared by its modules. Not installed.
#pragma once

#include "veq/pm.h"

// The height of a window (of its own rectangle).
inline long osc_windowHeight(PM_HWND window) {
  PM_RECT r{};
  pm_queryWindowRect(window, &r);
  return r.yTop - r.yBottom;
}
