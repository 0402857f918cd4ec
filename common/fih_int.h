// Internals of the object-file package shared by its modules (fih_*.cpp):
// the fih state of a context and the object-length rules.
//
// Not installed: nothing outside common/ (and its tests) includes it.
#pragma once

#include <cstdint>

#include "com_pkg.h"
#include "veq/fih.h"
#include "veq/wfh.h"

// The fih state (the fih slot of a context), made zeroed by fihAlloc.
struct FIH_STATE {
  uint32_t perm = 0;          // FIH_PERM_* bits, set by fihsperm
  int32_t first = 1;          // the next command makes the default request
  int32_t opens = 0;          // nesting of fihOpen / fihClose
  char fname[33] = {};        // copy area of fihfname
  char namew[82] = {};        // copy area of fihnamew
  WFH_REQ *defreq = nullptr;  // the default request (context memory), hung
                              // on the work-file root record
};

inline FIH_STATE *fihState(COM_DLL *ctx) {
  return ctx ? static_cast<FIH_STATE *>(*comDllFih(ctx)) : nullptr;
}

inline uint16_t fih_get16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline void fih_put16(uint8_t *p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

// Stored length of the object of letter in the first size bytes of buf, as
// the object's own header gives it: the 16-bit word at 6 for a data section
// (S), the packet item's total length for a packet (X), the TLV length of the
// first item otherwise. -1 when the header does not fit into size bytes, the
// length is shorter than the header or runs past size.
int64_t fih_objlen(int letter, const uint8_t *buf, uint32_t size);

// Header of the packet item at p within n bytes: its total length and the
// offset of its data. false when the header or the total runs past n or the
// total is shorter than the header.
bool fih_sdphdr(const uint8_t *p, uint32_t n, uint32_t *total, uint32_t *dataOff);

// fihuprobj on an object of size valid bytes (after a read: the bytes read).
int fih_uprot(COM_DLL *ctx, int letter, uint8_t *obj, uint32_t size, int32_t *isProt);
