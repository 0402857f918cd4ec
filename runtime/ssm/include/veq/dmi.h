// The dialogue-model interpreter's operation table and interface table, as
// the section manager reaches them.
//
// The table lives with the interpreter (runtime/dmi): slots 0 init, 1 kill,
// 2 open, 3 close, 7 attach, 10 model execute, 11 receive, 12 send; the
// other slots are empty (99 through ssm_dmi). dmi_iftab holds dmi_sfod,
// dmi_stnd and dmi_csta.
#pragma once

#include "veq/hoi_dd.h"

extern "C" {

struct SSM_SD;

typedef int (*DMI_OPF)(HOI_DD *dd);
// dmi_delete (slot 8): the interpreter is told of a section that goes, with
// its predecessor.
typedef int (*DMI_DELF)(HOI_DD *dd, SSM_SD *sd, SSM_SD *prev);
typedef int (*DMI_IFF)(void *arg);

enum : int { DMI_FSIZ = 16, DMI_IFSIZ = 3, DMI_DELETE = 8 };

// The operation of a slot (the low byte of main_fun), null when empty.
DMI_OPF dmi_ftab(int slot);
// The interpreter's section-removal operation (slot 8), null while empty.
DMI_DELF dmi_delete(void);
// Interface slots: 0 dmi_sfod (section), 1 dmi_stnd (dialogue), 2
// dmi_csta (dialogue); null when empty.
DMI_IFF dmi_iftab(int slot);

// Replaces a slot for tests (null: the interpreter's own again): 0, or 99.
int dmi_setftab(int slot, DMI_OPF op);
int dmi_setdelete(DMI_DELF op);
int dmi_setiftab(int slot, DMI_IFF op);

}  // extern "C"
