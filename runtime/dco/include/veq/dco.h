// The DLL access of declared VEQ-Basic functions: the list of loaded DLLs
// and the call builder behind it (veqdcop2, veq/dco_call.h).
//
// On this platform every entry point is a 64-bit one: dco_lib_nBits and
// dco_repr_nBits answer 1, entry names are looked up as declared, and the
// 16-bit call builder is never loaded.
#pragma once

#include <cstdint>

#include "veq/dco_call.h"

extern "C" {

// Starts the DLL access at interpreter start: 1 when its list exists.
int dco_lib_init(void);
// Frees every loaded DLL and the list at interpreter shut-down.
void dco_lib_kill(void);
// The module of a DLL, loaded on first use (by name, as the module loader
// finds it); null when it cannot be loaded.
void *dco_lib_get(const char *dll);
// The address of an entry point; null when it is missing.
void *dco_lib_getFuncPtr(void *module, const char *entry, int convention, int bits);
// 1: a 32/64-bit entry point (always on this platform).
int dco_lib_nBits(void *module, const char *entry, int convention);
int dco_repr_nBits(const char *dll, const char *entry, int convention);
// Loads, looks up and calls: 3 DLL missing, 4 entry missing, else the call
// builder's status (7 called).
int dco_repr_func(const char *dll, const char *entry, int convention, int align, int bits, DCO_DESC *result,
                  DCO_DESC *args);
uint32_t dco_repr_size(const DCO_DESC *root, int align, int bits);
uint32_t dco_repr_fillMem(void *mem, const DCO_DESC *root, int align, int bits);
uint32_t dco_repr_fillParam(DCO_DESC *root, const void *mem, int align, int bits);

}  // extern "C"
