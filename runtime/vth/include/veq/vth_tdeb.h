// Debugger hooks of the window handler: a procedure per event code that the
// handler calls when the operator asks for a debugger function (code 29 the
// call log, which the handler also calls with 30, 33 and 34; 23 the model
// debugger's toggle; 67 the primary window's timer; 70 the primary window's
// paint hook, which the section manager installs to repaint the root form).
#pragma once

extern "C" {

typedef int (*VTH_TDEBPROC)(int event);

enum : int { VTH_TDEB_CODES = 128 };

// Installs proc for event code (0 to 127); null removes it. 0, or -1 for a
// code out of range.
int vth_tdeb(int code, VTH_TDEBPROC proc);
// The procedure installed for code, or null.
VTH_TDEBPROC vth_tdebHook(int code);

}  // extern "C"
