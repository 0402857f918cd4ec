// The document function step's print-dialogue and edit-form commands, least
// form (veq/eui.h): each answers 0, nothing shown.
#include "veq/eui.h"

extern "C" {

int eui_fdp(HOI_DD *) { return 0; }
int eui_fef(HOI_DD *) { return 0; }

}  // extern "C"
