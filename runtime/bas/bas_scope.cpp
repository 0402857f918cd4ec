// Declaration scopes, in their least form (veq/bas_scope.h).
#include "veq/bas_scope.h"

extern "C" {

int bas_scope_init(void) { return 1; }

void bas_scope_kill(void) {}

}  // extern "C"
