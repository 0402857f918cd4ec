// Runtime debuggers and tool box: start and end.
//
// Least form until the debuggers are built: tdb_init only opens the user
// buffer "veqdeb" that the debugger keeps its state in, and tdb_kill closes
// it; no timers, traces or server statistics are started.
#pragma once

extern "C" {

// Starts the debugger and tool box, once after the TLV package: 0, or 51
// when "veqdeb" cannot be opened.
int tdb_init(void);
// Stops the debugger and frees its buffers: 0.
int tdb_kill(void);

}  // extern "C"
