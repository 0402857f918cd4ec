// Debugger hooks of the window handler: a procedure per event code that the
// handler calls when the operator asks for a debugger function (code 29 the
// call log, which the handler also calls with 30, 33 and 34; 23 the model
// debugger's toggle).
//
// Least form until the window handler is built: the hooks are kept and can
// be asked for; nothing calls them yet.
#pragma once

extern "C" {

typedef int (*VTH_TDEBPROC)(int event);

enum : int { VTH_TDEB_CODES = 64 };

// Installs proc for event code (0 to 63); null removes it. 0, or -1 for a
// code out of range.
int vth_tdeb(int code, VTH_TDEBPROC proc);
// The procedure installed for code, or null.
VTH_TDEBPROC vth_tdebHook(int code);

}  // extern "C"
