// Section manager: row 0 of the runtime's handler table, the operations 7
// to 12 of the dispatcher's operation table, and the section services the
// runtime host calls when dialogues close. The forms, pages and sections,
// the section-editor table and the display services are in veq/ssm_rec.h.
//
// Printing (ssm_print): the print job, its parameters and its results are
// in veq/ssm_print.h.
#pragma once

#include "veq/hoi_dd.h"

extern "C" {

struct COM_SECATTR;

// Handler-table row 0. Each leaves its result in the descriptor's rc.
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

// Re-attaches the dialogue's current section: its editor's result, 22
// when there is nothing to attach.
int ssm_reatt(HOI_DD *dd);
// Copies the current section's data into the block and "curr": the
// dialogue's rc (22 without a current section when it was 0).
int ssm_acurr(HOI_DD *dd);
// Calls the interpreter's section standard hook for a model-driven
// dialogue: its result, 90 for another mode, 99 when no hook is installed.
int ssm_stnd(HOI_DD *dd);

// The state letter of the current dialogue's model ('E' execute, 'V' view,
// ...); 0 when there is none.
int ssm_state(void);

// What a section record tells of its presentation (the runtime bridge's
// secAttrs): 0, or 90 without a section.
int ssm_secattrs(void *section, COM_SECATTR *out);

}  // extern "C"
