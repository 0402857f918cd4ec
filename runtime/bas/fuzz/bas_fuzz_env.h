// The runtime the fuzz targets run their code in: a BasEnv opened once for
// the process, with items of each kind the code may name (texts, a number,
// an indirect reference, a local item, an indexed item, octets without a
// terminator) and a user buffer "b".
#pragma once

#include <cstdio>
#include <cstdlib>

#include "bas_env.h"
#include "veq/bind_tbid.h"

// A failed check names its line in the fuzz log before the abort.
inline void bas_fuzzCheck(bool ok, const char *file = "", int line = 0) {
  if (ok) return;
  std::fprintf(stderr, "check failed at %s:%d\n", file, line);
  std::abort();
}
#define BAS_FUZZ_CHECK(ok) bas_fuzzCheck((ok), __FILE__, __LINE__)

// Writes the items the code may name into the buffers of e.
inline void bas_fuzzItems(BasEnv &e) {
  tlv_witem(e.sect, TLV_TEXT, "a", 0, "-12,5");
  tlv_witem(e.sect, TLV_NUMBER, "n", 0, "+7");
  tlv_witem(e.sect, TLV_TEXT, "r", 0, "%a");
  tlv_witem(e.local, TLV_TEXT, "#l", 0, "x");
  tlv_witem(e.dial, TLV_TEXT, "a[7]", 0, "seven");
  tlv_witem(e.sect, 0xDC00, "o", 3, "\x01\x02\x03");
}

// Opens the environment and writes the items; aborts when it cannot.
inline BasEnv *bas_fuzzEnv() {
  setenv("VEQ_DISPLAY", "headless", 1);  // clip_op stays inside the process
  auto *made = new BasEnv;
  bas_fuzzCheck(made->open("300", "3"));
  bas_fuzzItems(*made);
  tlv_openUsr("b", 0, 256);
  return made;
}
