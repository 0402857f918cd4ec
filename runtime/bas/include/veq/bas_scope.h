// Declaration scopes of VEQ-Basic: the process-wide lists of declared
// structures, external (DLL) functions and graph-program functions, from
// interpreter start to shut-down. A name occurs once in a list and never
// as an external and a graph function at once; a redeclaration replaces
// the earlier one. Names are compared exactly.
#pragma once

struct DCI_FUDECL;
struct DCI_STDECL;

extern "C" {

// Creates the three lists at interpreter start: 1 when all three exist.
int bas_scope_init(void);
// Frees every declaration and the lists at interpreter shut-down.
void bas_scope_kill(void);
// Enter a declaration (owned by the scope from then on): 1, or 0 without
// lists. cFunc removes a graph function of the same name first,
// nusk_ups an external function.
int bas_scope_cStruct(DCI_STDECL *decl);
int bas_scope_cFunc(DCI_FUDECL *decl);
int bas_scope_nusk_ups(void *decl, const char *name);
DCI_STDECL *bas_scope_getCStruct(const char *name);
DCI_FUDECL *bas_scope_getCFunc(const char *name);
void *bas_scope_get_nusk_ups(const char *name);

}  // extern "C"
