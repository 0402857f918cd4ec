// Central dispatch of the runtime host and its two tables.
//
// hoi_func is the one entry of every runtime operation. The low byte of
// main_fun selects the operation: 0 init, 1 kill, 2 open, 3 close,
// 4 receive, 5 send, 7 attach, 8 delete, 9 print, 10-12 dialogue-model
// execute, receive and send; 6 and 13 or more answer 99. Receive and send
// reach the handler row main_fun >> 11 of the handler table, whose fourteen
// rows init, kill, open and close call in table order.
//
// Around the operation the dispatcher raises the "activate_dialog" event
// when a model execute switches dialogues, calls the section manager's focus
// hooks, hands data items between an event dialogue and its base, ends an
// event dialogue whose model has ended (hoi_kmod), runs the event check that
// starts an event dialogue model (hoi_imod) and turns a pending signal into
// the result rc 4, ext_rc 5, exit_no = signal number.
//
// Present in their least form until the services they need are built:
//  - operations 7 to 12 reach the section manager's forwarders in their
//    least forms (hoi_tab.cpp); components register their operations with
//    hoi_fsetop;
//  - the handler rows whose handlers are not built yet (message and status
//    lines, help, window handler, VEQ-Basic) hold operations that
//    succeed and do nothing, except the slots that are never implemented,
//    which answer 99; the section manager's row is its least form, the
//    dialogue, user and text buffer rows and the object-file row are real;
//  - the focus hooks run only once the section manager installs them
//    (hoi_fsethooks) and only for dialogues with interpreter state.
//
// Differences from the plain rules, kept on purpose: the close-all switch
// of the root record (set by an event model answering "quit" or "exit") is
// cleared once the event dialogues of the group have been ended, so that a
// later, unrelated event dialogue ends normally; an event dialogue model
// that could not be started is not started again within the same call; a
// refused switch back to a dialogue without reference name is queued by its
// number.
#pragma once

#include <cstdint>

#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"

extern "C" {

// An operation of the operation table or of a handler row: takes the
// dialogue descriptor, returns a 16-bit result code.
typedef int (*HOI_OPF)(HOI_DD *dd);

enum : int {
  HOI_FSIZ = 13,  // entries of the operation table
  HOI_ESIZ = 14,  // rows of the handler table
  HOI_HOPS = 6,   // slots of a row: init, kill, open, close, receiv, send
};

// One row of the handler table.
struct HOI_HROW {
  HOI_OPF op[HOI_HOPS];
};

// Performs the operation main_fun (0xFFFF keeps the block's own main_fun and
// sub_fun) on the dialogue that *pb names and returns the block's rc. *pb may
// be replaced by the block of the dialogue actually addressed (the top event
// dialogue of a covered dialogue); callers use the block found there after
// the call. 99 unknown operation, 97 handlers not initialised or no
// dialogue open, 90 refused external call on a model-driven dialogue (unless
// VEQ_OPT holds 'W'), 26 no such dialogue or not the current one, 51 no
// memory.
int hoi_func(uint16_t main_fun, uint32_t sub_fun, KOZ_PB **pb);
// The call depth: 0 outside hoi_func, 1 for an external call.
int hoi_fdepth(void);
// Registers op for operation code over the operation table's own entry
// (null: the table's entry again); used when a component registers its
// operation and by tests. 0, or 99 for a code of 13 or more.
int hoi_fsetop(int code, HOI_OPF op);
// Installs the section manager's focus hook and standard hook (null: none).
void hoi_fsethooks(HOI_OPF focus, HOI_OPF standard);

// The runtime's own operations 0 to 5 (handler rows in table order).
int hoi_init(HOI_DD *dd);
int hoi_kill(HOI_DD *dd);
int hoi_open(HOI_DD *dd);
int hoi_close(HOI_DD *dd);
int hoi_receiv(HOI_DD *dd);
int hoi_send(HOI_DD *dd);

// The operation of entry code of the operation table (null for 13 or more).
HOI_OPF hoi_ftab(int code);
// Row row of the handler table, or null for 14 or more.
const HOI_HROW *hoi_etab(int row);
// Replaces row row by ops (null: the row's built-in operations again); used
// when a handler registers itself and by tests. 0, or 99 for a row of 14 or
// more.
int hoi_esetrow(int row, const HOI_HROW *ops);
// The handlers-opened switch: 1 after the first dialogue open has opened
// every row, 0 again when every dialogue was closed.
int hoi_hod(void);
void hoi_sethod(int opened);

}  // extern "C"
