// The dialogue-model interpreter's operation table and interface table, as
// the section manager reaches them.
//
// Least form until the interpreter is built: dmi_ftab answers 0 for init,
// kill, open and close (slots 0 to 3), keeps what the runtime host answered
// before the manager was built (attach 20; model execute 4 with ext_rc 3,
// so a dialogue with a model ends at once; receive and send 0) and has no
// operation in its other slots (99 through ssm_dmi); dmi_iftab is empty.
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

// Replaces a slot for tests (null: the least form again): 0, or 99.
int dmi_setftab(int slot, DMI_OPF op);
int dmi_setdelete(DMI_DELF op);
int dmi_setiftab(int slot, DMI_IFF op);

}  // extern "C"
