// Section manager: row 0 of the runtime's handler table, the operations 7
// to 12 of the dispatcher's operation table, and the section services the
// runtime host calls when dialogues close.
//
// Least form until the section manager and the dialogue-model interpreter
// are built:
//  - the row operations (ssm_init .. ssm_send), ssm_delete and ssm_print
//    succeed and do nothing;
//  - ssm_attach answers 20 (object not found): no model or section can be
//    loaded yet;
//  - ssm_dmi: a model execute (low byte 10) on a dialogue without a running
//    model answers 4 with ext_rc 3 (the dialogue has ended); model receive
//    and send (11, 12) answer 0;
//  - no dialogue has sections: ssm_reatt answers 22 (nothing to attach),
//    ssm_acurr copies nothing and answers 0, and ssm_stnd finds no installed
//    standard hook (99 for a model-driven dialogue, 90 for another);
//  - ssm_state answers 0: no dialogue model reports its step state.
#pragma once

#include "veq/hoi_dd.h"

extern "C" {

// Handler-table row 0.
int ssm_init(HOI_DD *dd);
int ssm_kill(HOI_DD *dd);
int ssm_open(HOI_DD *dd);
int ssm_close(HOI_DD *dd);
int ssm_receiv(HOI_DD *dd);
int ssm_send(HOI_DD *dd);

// Operations 7 (attach), 8 (delete), 9 (print) and 10 to 12 (dialogue-model
// execute, receive, send) of the dispatcher.
int ssm_attach(HOI_DD *dd);
int ssm_delete(HOI_DD *dd);
int ssm_print(HOI_DD *dd);
int ssm_dmi(HOI_DD *dd);

// Re-attaches the dialogue's current section: 0, 22 nothing to attach, or
// an error code.
int ssm_reatt(HOI_DD *dd);
// Copies the current section's data into the dialogue's block: 0 or an
// error code.
int ssm_acurr(HOI_DD *dd);
// Calls the interpreter's section standard hook for a model-driven
// dialogue: its result, 90 for another mode, 99 when no hook is installed.
int ssm_stnd(HOI_DD *dd);

// The state letter of the current dialogue's model ('E' execute, 'V' view,
// ...); 0 when there is none.
int ssm_state(void);

}  // extern "C"
