// Printing of sections, least form (veq/ssm.h).
#include "veq/ssm.h"

extern "C" {

int ssm_print(HOI_DD *) { return 0; }

}  // extern "C"
