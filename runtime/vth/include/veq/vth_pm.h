// Window handler: setting up and taking down the window system for the
// runtime, the procedure instances handed to the common-library context, the
// keyboard test window and the saved window state of parallel dialogues.
//
// vth_pmin starts the window manager on the calling thread (which becomes
// the handler's window thread), registers the classes "VEQPRIM", "VEQ" and
// "VEQMENU", writes "!WH" and "!OS_VE" into buffer "curr" and gives the root
// record the terminal size (20 rows, 80 columns) unless the runtime runs
// without a terminal.
#pragma once

#include "veq/com.h"

extern "C" {

// Sets up the window system for the runtime: 1, or -1 when it is set up
// already or the window manager cannot start.
int vth_pmin(void);
// Takes the window system down: 1; nothing happens when it was never set up.
int vth_pmex(void);
// 1 while the window system is set up.
int vth_pmup(void);

// Make and release a procedure instance; both hand the procedure back.
COM_PIPCMD vth_mkproc(COM_PIPCMD proc);
COM_PIPCMD vth_frproc(COM_PIPCMD proc);

// The keyboard test window (veq/vth_key.h).
int vth_kblay(const char *title, void *none);

// Parallel window state of a dialogue (found by number): start attaches a
// fresh state (empty title and status, the default task text, the initial
// icon) unless it has one, switch makes it the front one and shows its
// title, icon and task text, end drops its state. 0, or 26 when no open
// dialogue has that number.
int vth_dial_parallelStart(int dialNo);
int vth_dial_parallelSwitch(int dialNo);
int vth_dial_parallelEnd(int dialNo);
// The number of the dialogue whose window state is in front, 0 for none.
int vth_dial_parallelFront(void);

}  // extern "C"
