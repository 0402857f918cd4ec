// The control record and the debugger view behind the opaque handles of
// veq/ged_ctl.h, and the class window's record helpers (for the tests).
#pragma once

#include "ged_window.h"
#include "veq/ged_ctl.h"

// One graph control: in plug-in mode the handle ctlInit answers; in a
// class window the record in the window words points to it.
struct gedAdm : public bclObject {
  PM_HWND parent = 0;
  PM_HWND owner = 0;
  gedWindowClass *windowClass = nullptr;  // plug-in mode only; owned
  gedWindow *window = nullptr;            // owned
  long x = 0, y = 0, cx = 0, cy = 0;
  char *title = nullptr;    // owned copy
  char *binFile = nullptr;  // owned copy
  gedAdm() = default;
  ~gedAdm();
  gedAdm(const gedAdm &) = delete;
  gedAdm &operator=(const gedAdm &) = delete;
};

// The debugger's frame class: no style, menu "debmenu" (no menu of that
// name exists: the frame gets none).
class debWindowClass : public gedWindowClass {
 public:
  debWindowClass() {
    Style(0);
    Menu("debmenu");
    Name("GraphDebuggerWindowClass");
  }
};

// One debugger view: the handle ged_deb_new answers.
struct gedDebug : public bclObject {
  debWindowClass *windowClass = nullptr;  // owned
  debugWindow *window = nullptr;          // owned
  SDP_ADM *packet = nullptr;              // while the view is built
  gedGraphStep *cursor = nullptr;         // the step the cursor stands on
  gedDebug() = default;
  ~gedDebug();
  gedDebug(const gedDebug &) = delete;
  gedDebug &operator=(const gedDebug &) = delete;
};

// The record a class window keeps in its third window word.
struct gedRecord : public bclObject {
  gedAdm *adm = nullptr;
};
gedRecord *GedGetAdm(PM_HWND window);
void GedSetAdm(PM_HWND window, gedRecord *record);
gedRecord *GedNewAdm(PM_HWND window);
void GedDeleteAdm(gedRecord *record);
// The control record of a class window (none without one).
gedAdm *GedControlOf(PM_HWND window);
