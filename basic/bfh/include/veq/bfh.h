// VEQ-Basic form handler (libveqbfhp2): the plug-in through which the graph
// editor creates, copies, packs, unpacks and frees the data of one node of a
// graph program, and through which the editor's dialogues fetch, check and
// store a node's code, condition, comment, call text and declarations.
//
// Hosts load it by name ("veqbfh$$", osd_lib_load) and look every entry up
// by name, first without and then with a leading underscore; the library
// exports both spellings. Every entry is plain C.
//
// Node data in a graph program (an SDP item tree): the node item, whose Nid
// is the node type, holds a constructor (Nid 0, class 2, type 4, not
// expanded) with, when present and in this order: 101 the condition's byte
// code, 100 the code's byte code (both class 2, type 2, expanded), 103 the
// comment, 102 the call text (class 2, type 7, expanded, with the NUL), and
// 200 to 209 the items of a declaration (bfh_dpak.cpp).
//
// The dialogue entries (get..., put..., syntax...) take the node data and
// the dialogue step's TLV buffer and return
//   0 done; 4 no memory or a refused write of a check's result;
//   5 missing node data, buffer or item; 6 a text that cannot be printed or
//   compiled, or a refused write of a fetched text.
#pragma once

#include <cstdint>

#include "veq/api.h"
#include "veq/gtc.h"
#include "veq/sdp.h"
#include "veq/tlv.h"

extern "C" {

// Node types.
enum {
  BFH_LOOP = 1, BFH_CONDITION = 2, BFH_SWITCH = 3, BFH_BASIC = 4, BFH_CALL = 5,
  BFH_BREAK = 6, BFH_FUNCDECL = 7, BFH_STRUCTDECL = 8, BFH_EXCEPTION = 9, BFH_MAIN = 1024
};

// One node's data; zero-filled when created. A code block is a 16-bit
// length in machine order followed by that many bytes of byte code.
struct BFH_FORM {
  uint8_t *code;        // BASIC node's code block, or null
  uint8_t *condition;   // loop, condition or switch expression block, or null
  char *comment;        // NUL-terminated, or null
  char *call;           // the subroutine a call node calls, or null
  TLV_ADM *funcDecl;    // items of a function declaration, or null
  TLV_ADM *structDecl;  // items of a structure declaration, or null
  TLV_ADM *exception;   // items of an exception node, or null
  uint16_t type;        // node type, kept as given
};

// The record of frmExchange (the caller's) is the graph control's exchange
// record BFH_EXCHANGE (veq/gtc.h); for "Condition" its result is the
// unparser's result.

// The caller values are not used. frmCreate opens the library's
// common-library context when needed; null when no memory is left.
VEQ_API BFH_FORM *frmCreate(intptr_t caller, uint16_t type);
// A deep copy (each declaration buffer copied into a new one); null for
// null data or when a copy fails.
VEQ_API BFH_FORM *frmCopy(BFH_FORM *form, intptr_t caller);
// Writes the packed node data at h's current write level: nothing when the
// data is null or empty. Always 0.
VEQ_API int frmPack(BFH_FORM *form, intptr_t caller, SDP_ADM *h);
// New node data read from the node on which h stands; node is that node
// item (its Nid is the type). Parts that cannot be read stay null. Null
// when no memory is left.
VEQ_API BFH_FORM *frmUnpack(intptr_t caller, SDP_ADM *h, SDP_ITEM *node, intptr_t unused);
// Frees the data and all it holds; 5 for null data, else 0.
VEQ_API int frmRemove(BFH_FORM *form, intptr_t caller);
// 0: node data is always consistent.
VEQ_API int frmConsist(BFH_FORM *form, intptr_t caller);
// The text to show for a field of a node; 0.
VEQ_API int frmExchange(BFH_EXCHANGE *x);

// The dialogue entries; a and b are not used.
typedef int BFH_ENTRY(BFH_FORM *form, TLV_ADM *buf, intptr_t a, intptr_t b);
VEQ_API BFH_ENTRY getBasic, putBasic, getExpression, putExpression, getComment, putComment, getCall,
    putCall, getType, syntaxBasic, syntaxExpression, syntaxCall;
VEQ_API BFH_ENTRY getFuncDecl, putFuncDecl, getStructDecl, putStructDecl, getException,
    putException, syntaxFdecl, syntaxSdecl;

}  // extern "C"
