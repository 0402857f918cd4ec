// Test library libveqgedp2.so: loaded by name by the module tests.
#include "veq/api.h"

extern "C" {

VEQ_API int ged_probe(void) { return 4711; }

VEQ_API int _ged_hidden_name(void) { return 815; }

}  // extern "C"
