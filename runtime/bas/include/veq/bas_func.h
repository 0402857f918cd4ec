// Calls of declared functions from VEQ-Basic: the call statement, the
// function-call operator of expressions, and the automation interface,
// which this runtime does not support.
//
// A declared external function is called through veq/dci.h; "!retc" tells
// the outcome (0 called; -4 no memory or a name that does not evaluate, -3
// declaration missing, -5 declaration mismatch, -6 the call cannot be made,
// -1 DLL not found, -2 entry point not found) and every failure raises a
// fatal exception ("veqsys" 1100 or the call state, "dll" 1002, 1003,
// 2000, 2001). A name that is no declared external function goes to the
// graph-program functions.
#pragma once

#include <cstdint>

#include "veq/bas.h"
#include "veq/bas_expr.h"

extern "C" {

// call (op 12): sub-operation 3 a declared function, 4 and 5 automation
// (Basic error 7), 0 and 2 server calls (Basic error 7 until the server
// statements are there), others nothing.
int bas_call(BAS_STATE *state, const uint8_t *stmt, int opcode);
// The statement form of a declared call: name, then arguments up to the
// statement's end: 0.
int bas_func(BAS_STATE *state);
// Operator 69: pushes the function's return text ("" without one).
int bo_func(const uint8_t **cursor, BAS_VALUE *value, int kind, int flags, const uint8_t *bytes);

// Graph-program functions, in their least form: nothing is declared, and a
// call answers as for a missing declaration ("!retc" -3, "nusk" 1002).
int bas_gu_decl(void *node, const char *kind);
int bas_gu_c_call(BAS_STATE *state, void *decl);
int bas_gu_c_func(BAS_STATE *state, void *decl);

// Automation: not supported. Method and multi-dot calls answer Basic error
// 7; no object is known and no collection is found (a collection loop ends
// its node with 1).
int bas_obi_methodCall(BAS_STATE *state);
int bas_obi_multiDotCall(BAS_STATE *state);
int bas_obi_getObjectInfo(const char *name);
int bas_obi_initCollectionLoop(void);
int bas_obi_nextCollectionItem(void);
int bas_obi_exitCollectionLoop(void);
int bas_obi_delete(void);

}  // extern "C"
