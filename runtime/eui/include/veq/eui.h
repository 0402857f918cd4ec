// The runtime's built-in system dialogues, least form: the exit and the
// cancel question. Until the dialogues themselves are built each question
// answers as it does when its question text is missing (1: exit, cancel);
// an operator's answer can be given through the seams below.
#pragma once

#include <cstdint>

#include "veq/hoi_pb.h"

extern "C" {

struct HOI_DD;

// Asks the exit question: 1 to exit, 0 not.
int eui_exit(KOZ_PB *pb);
// Asks whether to cancel (sections modified or added since the stamp): 1
// cancel, 0 refused, negative when the section is to be reset instead.
int eui_cancel(HOI_DD *dd, int32_t stamp);

// The operator's answers: a function giving the next answer (null: the
// built-in one); the former function.
typedef int (*EUI_ANSWER)(void);
EUI_ANSWER eui_setexit(EUI_ANSWER fn);
EUI_ANSWER eui_setcancel(EUI_ANSWER fn);
// Printing dialogues of the document function step and the filing
// handler's defaults, least form: each answers 0 (nothing printed, no
// defaults) until the system dialogues are built.
int eui_fdp(HOI_DD *dd);
int eui_fef(HOI_DD *dd);
int eui_fprfil(HOI_DD *dd);
int eui_fpmem(HOI_DD *dd);
int eui_fhc(HOI_DD *dd);
int eui_isrh(HOI_DD *dd);
int eui_defa(HOI_DD *dd);

// How many exit and cancel questions were asked since the process began.
int eui_exitCount(void);
int eui_cancelCount(void);

}  // extern "C"
