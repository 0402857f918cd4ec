// The window handler's worker threads for blocking operations: pipe
// exchanges of the transport, the operating-system statement of VEQ-Basic
// and card-reader reads run on a worker while the window thread keeps
// dispatching its messages, so windows repaint and timers fire meanwhile.
//
// vth_twin is the transport callback (dih_func index -1, installed by
// vth_init) and the interpreter's hook 7 (installed by vth_open). Only the
// window thread starts operations and reads their results; a worker reports
// the end of its operation with message VTH_WM_READY (0x1002, the thread's
// number in mp1) to the primary window's client, whose procedure calls
// vth_twin_threadReady.
//
// Threads have the platform's default stack (at least 256 KiB).
#pragma once

#include <cstdint>

extern "C" {

// Operation numbers of vth_twin.
enum : int {
  VTH_TWIN_ENABLE = 0,   // dih_enable ... dih_get: the transport's port operations
  VTH_TWIN_GET = 5,
  VTH_TWIN_OSOP = 6,     // VEQ-Basic operating-system operation
  VTH_TWIN_BCR = 7,      // card-reader read of the data section editor
  VTH_TWIN_END = 8,      // ends the worker that runs it
  VTH_TWIN_OPS = 9,
};

// An operation of the table: two arguments, an integer result.
typedef int (*VTH_TWINOP)(void *arg1, void *arg2);

// Runs operation op with the two arguments and returns its result; on a
// worker while the handler's primary window is open, else on the calling
// thread. -1 for an operation out of range (or without a procedure) or
// when no worker can be had. op -1 ends every worker and removes the
// transport callback.
int vth_twin(int op, void *arg1, void *arg2);
// vth_twin with the transport callback's own type (installed by vth_init
// with dih_func index -1).
struct DIH_CB;
struct DNP_CONN;
int vth_twin_transport(int index, DIH_CB *cb, DNP_CONN **port);
// Message VTH_WM_READY of the worker with that thread number: marks its
// operation done.
void vth_twin_threadReady(uint32_t threadNo);
// Ends every worker (the first one last) and removes the transport callback.
void vth_twin_terminateThread(void);
// Operations 6 and 7 belong to the interpreter and the data section editor,
// which fill them in (null empties the entry; until then they answer -1).
// 0, or -1 for another operation number.
int vth_twin_setOperation(int op, VTH_TWINOP proc);
// The number of workers alive.
int vth_twin_workers(void);

}  // extern "C"
