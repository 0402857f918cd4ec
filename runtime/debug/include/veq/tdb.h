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

// The key reader's debugger services, least form: the run-time timers are
// suspended and resumed by a nesting count; the buffer viewers, the quick
// keys, the tool box and the buffer list show nothing (0).
int tdb_tinh(void);
int tdb_tenb(void);
// Nesting count of tdb_tinh less tdb_tenb.
int tdb_tinhCount(void);
int tdb_sctlv(void *buffer, const char *name, void *object, int *keyType, int *keyValue);
int tdb_sctl_fast(void *object, int *keyType, int *keyValue);
int tdb_tools(void);
int tdb_lbids(int mode);

}  // extern "C"
