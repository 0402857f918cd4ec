// Declarations of external (DLL) functions and native structures, and the
// call of a declared function: arguments marshalled into the call
// builder's value descriptors (veq/dco_call.h), the call, and the results
// converted back into VEQ-Basic texts and buffer items.
//
// Types: 0 void, 1 char, 2 short, 3 int (32 bits), 4 long (32 bits),
// 5 float, 6 double, 7 string (NUL-terminated text), 8 struct. Access 1
// "ByVal", else 0 (by reference). Direction "in" 0, "out" 1, "inout" 2.
// Convention "pascal" 1, else 0; both are called alike.
//
// Call states: 10 ready or called; 0, 1, 5 no memory; 2 declaration
// missing; 3 declaration mismatch; 4, 8 the call cannot be made (a
// structure result, a structure the call builder cannot pass by value);
// 6 DLL not found; 7 entry point not found.
#pragma once

#include <cstdint>

#include "veq/sdp.h"
#include "veq/tlv.h"

extern "C" {

struct DCI_FUDECL;
struct DCI_STDECL;
struct DCI_FUCALL;
struct DCI_STCALL;
// The structure-declaration lookup of a call: the declaration of name or
// null.
typedef DCI_STDECL *(*DCI_STLOOKUP)(const char *name);

// Name space: where argument and member items are read and written.
struct DCI_NMSPACE {
  TLV_ADM *local, *deflt, *dial;
};
void dci_data_nmSpace(DCI_NMSPACE *ns, TLV_ADM *local, TLV_ADM *deflt, TLV_ADM *dial);
// As dci_data_nmSpace; with buf, buf is the default and dialogue buffer.
void dci_data_setDefBuf(DCI_NMSPACE *ns, TLV_ADM *local, TLV_ADM *deflt, TLV_ADM *dial, TLV_ADM *buf);
// The item's text ("" when missing): buffer.item, #name (local), !name
// ("curr"), else the default buffer, then the dialogue buffer.
const char *dci_data_get(const char *name, const DCI_NMSPACE *ns);
// Writes the text item (null: ""): 1, or 0 when there is no buffer.
int dci_data_put(const char *name, const DCI_NMSPACE *ns, const char *text);

// Reading declaration nodes of graph programs (h on the node): 10 entered
// into the scope; 5 a required item missing, an unknown word, a length
// that is no number, a text by value without length, or no memory.
int dci_fuObj(SDP_ADM *h);
int dci_stObj(SDP_ADM *h);
int dci_fuObj_conv_type(const char *word);
int dci_fuObj_conv_access(const char *word);

// Function declarations.
DCI_FUDECL *dci_fuDecl_new(const char *name, int convention, int retType, int retAccess, const char *dll,
                           const char *entry);
void dci_fuDecl_delete(DCI_FUDECL *d);
const char *dci_fuDecl_name(const DCI_FUDECL *d);
int dci_fuDecl_state(const DCI_FUDECL *d);
// Appends a parameter (direction 0 in, 1 out, 2 inout): d, or null.
DCI_FUDECL *dci_fuDecl_param(DCI_FUDECL *d, int type, int access, int direction, int strLength,
                             const char *structName);

// Structure declarations.
DCI_STDECL *dci_stDecl_new(const char *name, const char *defBuffer);
void dci_stDecl_delete(DCI_STDECL *d);
const char *dci_stDecl_name(const DCI_STDECL *d);
int dci_stDecl_state(const DCI_STDECL *d);
// Appends a member: type, access, text length (+1 for the terminator, 0
// for "-"), item name, nested structure name, nested buffer name.
DCI_STDECL *dci_stDecl_member(DCI_STDECL *d, int type, int access, int strLength, const char *item,
                              const char *nested, const char *nestedBuffer);

// Calls.
DCI_FUCALL *dci_fuCall_new(DCI_FUDECL *decl, DCI_STLOOKUP lookup, void *userData, TLV_ADM *local,
                           TLV_ADM *deflt, TLV_ADM *dial);
int dci_fuCall_apField(DCI_FUCALL *c, const char *item);
int dci_fuCall_apConst(DCI_FUCALL *c, const char *text);
int dci_fuCall_apStruct(DCI_FUCALL *c, const char *structName, TLV_ADM *buffer);
int dci_fuCall_call(DCI_FUCALL *c);
const char *dci_fuCall_retStr(DCI_FUCALL *c);
int dci_fuCall_state(const DCI_FUCALL *c);
void dci_fuCall_delete(DCI_FUCALL *c);

// Structure images (the DDE client's structure pokes and requests).
DCI_STCALL *dci_stCall_new(DCI_STDECL *decl, DCI_STLOOKUP lookup, void *userData, int packing, int bits,
                           TLV_ADM *buffer, TLV_ADM *local, TLV_ADM *deflt, TLV_ADM *dial);
int dci_stCall_fillMem(DCI_STCALL *s);
void *dci_stCall_getMem(DCI_STCALL *s);
uint32_t dci_stCall_memSize(DCI_STCALL *s);
int dci_stCall_fillBuf(DCI_STCALL *s, const void *mem);
int dci_stCall_state(const DCI_STCALL *s);
void dci_stCall_delete(DCI_STCALL *s);

// Significant digits: the decimals that show digits significant digits of
// value, and the room its text needs.
void dci_serv_calcFloatString(int *size, int *decimals, double value, int digits);
// Removes trailing zeros behind a '.' and a '.' left last.
char *dci_serv_rmFloatTail(char *text);

}  // extern "C"
