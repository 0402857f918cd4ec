// The call builder (libveqdcop2.so): calls a function of a loaded library
// with arguments described by a list of value descriptors, and lays
// structures out as memory images and reads them back.
//
// Value descriptor: kind, an 8-byte value field, the next descriptor of the
// same list (the next parameter, or the next member of a structure). Kinds
// and their sizes and natural alignments in a structure image:
//
//   0 char    1 byte   align 1      4 float   4 bytes  align 4
//   1 short   2 bytes  align 2      5 double  8 bytes  align 8
//   2 int     4 bytes  align 4      6 pointer 8 bytes  align 8
//   3 long    4 bytes  align 4      7 structure passed by value
//
// Kinds 0 to 5 hold the value from the first byte of the field in the
// machine's byte order; kind 6 holds an address (values passed by
// reference, strings, structures passed by reference); kind 7 holds the
// address of its first member descriptor. Any other kind has size 0.
// VEQ "long" is 32 bits (int32_t), as the project's own libraries declare
// it.
//
// The descriptors are built and owned by the caller; the call builder
// writes only the value fields of a result descriptor and of its members.
#pragma once

#include <stdint.h>

#include "veq/api.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DCO_DESC {
  int16_t kind;
  union {
    char c;
    int16_t s;
    int32_t i;
    float f;
    double d;
    void *p;
    struct DCO_DESC *members;
    unsigned char bytes[8];
  } value;
  struct DCO_DESC *next;
} DCO_DESC;

enum {
  DCO_CHAR = 0,
  DCO_SHORT = 1,
  DCO_INT = 2,
  DCO_LONG = 3,
  DCO_FLOAT = 4,
  DCO_DOUBLE = 5,
  DCO_POINTER = 6,
  DCO_STRUCT = 7,
};

// dco_func's status.
enum {
  DCO_NOMEM = 0,     // an area cannot be allocated; nothing was called
  DCO_TOOBIG = 1,    // result over 4,096 or parameter image over 2,048 bytes
  DCO_BADCONV = 2,   // the convention is neither 1 nor 2
  DCO_REFUSED = 5,   // a structure passed or returned by value whose packed
                     // layout the platform's convention cannot pass
  DCO_CALLED = 7,    // called; the result descriptor holds the result
};

// Conventions: "cdecl" and "pascal" both call the platform's one convention.
enum { DCO_CDECL = 1, DCO_PASCAL = 2 };

// Nothing to open; the runtime calls it once when its DLL access starts.
VEQ_API void dco_dll_open(void);

// Calls function with the parameter list params (null: none) under the
// convention and the structure packing pack (1, 2, 4 or 8); writes its
// result into result (null: the function returns nothing). Returns the
// status above.
VEQ_API int16_t dco_func(void *function, int16_t convention, int16_t pack, DCO_DESC *result,
                         DCO_DESC *params);

// Size in bytes of a value: a structure laid out under pack, a simple kind
// its size; null 0.
VEQ_API uint32_t dco_stru_size(const DCO_DESC *desc, int16_t pack);
// Writes desc's value (a structure: every member at its offset) into the
// image at mem; returns the bytes the image covers. Gap bytes are left as
// they were.
VEQ_API uint32_t dco_stru_fillMem(void *mem, const DCO_DESC *desc, int16_t pack);
// Reads the image at mem back into desc's value field and its members'
// value fields, each only as many bytes as its kind covers; returns the
// bytes the image covers.
VEQ_API uint32_t dco_stru_fillParam(DCO_DESC *desc, const void *mem, int16_t pack);

#ifdef __cplusplus
}
#endif
