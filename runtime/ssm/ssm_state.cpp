// The section state the interpreter asks for, least form (veq/ssm.h).
#include "veq/ssm.h"

extern "C" {

int ssm_state(void) { return 0; }

}  // extern "C"
