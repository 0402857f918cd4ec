// Declaration scopes of VEQ-Basic: the lists of declared functions,
// structures and graph-program functions.
//
// Least form until declarations are built: no list is made; start and end
// succeed.
#pragma once

extern "C" {

// Creates the three lists at interpreter start: 1 when all three exist.
int bas_scope_init(void);
// Frees every declaration and the lists at interpreter shut-down.
void bas_scope_kill(void);

}  // extern "C"
