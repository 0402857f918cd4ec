// Storing and restoring documents: a document dialogue's current form
// packed into the filing handler's level before a store, and a retrieved
// document turned back into a form. Least form until the section packing
// is built: packing puts no document (a store then answers 95, "no
// document"), and restoring builds nothing and answers 0.
#include "veq/dmi_run.h"

extern "C" {

int dmi_pdoc(HOI_DD *) { return 0; }
int dmi_udoc(HOI_DD *) { return 0; }
int dmi_idoc(HOI_DD *, TLV_ADM *, int, int) { return 0; }

}  // extern "C"
