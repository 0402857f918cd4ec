// Basic types of the window manager veqpm, shared by its window, drawing and
// back-end parts and by the operating-system layer built on it.
//
// Handles are 32-bit (they fit a VEQ-Basic long and can be sent to another
// process); 0 is "none" and the desktop window is 1. Coordinates grow to the
// right and upwards, with the origin at the bottom-left corner of a window.
// Message parameters and results are pointer-sized so that callers can pass
// addresses through them in this process.
#pragma once

#include <cstdint>

extern "C" {

typedef uint32_t PM_HWND;   // window
typedef uint32_t PM_HAB;    // anchor block (one per thread using windows)
typedef uint32_t PM_HPS;    // presentation space
typedef uint32_t PM_HBM;    // bitmap
typedef uint32_t PM_HPTR;   // icon or pointer
typedef uint32_t PM_HRGN;   // region
typedef uintptr_t PM_MP;    // message parameter
typedef uintptr_t PM_MR;    // message result

enum : PM_HWND { PM_HWND_DESKTOP = 1 };

// left, bottom, right, top; right and top are exclusive.
struct PM_RECT {
  int32_t xLeft, yBottom, xRight, yTop;
};

struct PM_POINT {
  int32_t x, y;
};

struct PM_SIZE {
  int32_t cx, cy;
};

// A queue message: window, message, two parameters, time (milliseconds of
// the monotonic clock) and the pointer position on the desktop.
struct PM_QMSG {
  PM_HWND hwnd;
  uint32_t msg;
  PM_MP mp1, mp2;
  uint32_t time;
  PM_POINT ptl;
};

typedef PM_MR (*PM_WNDPROC)(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);

}  // extern "C"
