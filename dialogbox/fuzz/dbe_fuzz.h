// Shared by the fuzz targets of the editor's plug-ins: a box without
// windows whose host callbacks reach the form plug-in directly, and the
// unpacking of a packet into it and its packing again.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dbe_int.h"
#include "veq/dbe_host.h"
#include "veq/bind.h"

// fontconfig (the font metrics behind dialog units) keeps part of its
// parsed configuration unreachable for the life of the process; not ours.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {


// Unpacks a packed object into a box without windows and packs it again.
void round_trip(const uint8_t *data, size_t size) {
  SDP_ADM *h = sdp_oprdl(nullptr, data, static_cast<uint32_t>(size));
  if (!h) return;
  GTC_CB cb{};
  cb.unpack = dbe_host_unpack;
  cb.pack = dbe_host_pack;
  cb.remove = dbe_host_remove;
  cb.exchange = dbe_host_exchange;
  DbeBox box;
  box.cb = &cb;
  if (dbe_unpack(&box, h) == 0) {
    SDP_ADM *out = sdp_open(nullptr, 256);
    dbe_pack(&box, out);
    sdp_close(out);
  }
  dbe_freeContent(&box);
  sdp_close(h);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("VEQ_DISPLAY", "headless", 1);
  setenv("VEQ_LIBPATH", "/nonexistent", 1);  // no control library is found
  comOpenDll();
  return 0;
}
