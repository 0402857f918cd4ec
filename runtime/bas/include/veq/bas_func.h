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

// Graph-program functions (bas_gu.cpp). bas_gu_decl builds the declaration
// of a function-declaration node (SDP_ADM on the node) of kind "nusk",
// "nuskField" or "ups" and enters it into the scope: 0, -13 a bad node, -4
// no memory. bas_gu_c_call (statement: arguments up to the statement end)
// and bas_gu_c_func (operator 69: arguments up to opcode 71, then the
// result text pushed) call a declaration (null: not declared); the outcome
// is in "!retc" and, on failure, a fatal exception. Both return 0.
int bas_gu_decl(void *node, const char *kind);
const char *bas_gu_Decl_Name(void *decl);
// Frees a declaration that bas_gu_decl made (others are left alone).
void bas_gu_Decl_Delete(void *decl);
// Frees every declaration made by bas_gu_decl (bas_kill).
void bas_gu_kill(void);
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
