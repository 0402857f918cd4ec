// Packed dialog boxes and Windows dialog templates from files are not
// trusted: unpacking a random packet (without windows) and converting a
// random Windows template must end in a result code, never outside the
// input. The first byte chooses which one; the next two give the template
// offset, the next two the owner's height.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dbr_int.h"
#include "veq/bind.h"

// fontconfig (the font metrics behind dialog units) keeps part of its
// parsed configuration unreachable for the life of the process; not ours.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("VEQ_DISPLAY", "headless", 1);
  setenv("VEQ_LIBPATH", "/nonexistent", 1);  // no control library is found
  comOpenDll();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 5) return 0;
  // A copy of exactly the input: a read past it is seen by the sanitizer.
  std::vector<uint8_t> in(data + 5, data + size);
  uint32_t offset = static_cast<uint32_t>(data[1] | data[2] << 8);
  int32_t height = static_cast<int16_t>(data[3] | data[4] << 8);
  if (data[0] & 1) {
    uint8_t *block = in.data();
    uint32_t len = static_cast<uint32_t>(in.size());
    if (dbw_win2pm(&block, &len, &offset, height) == 0) dbw_win2pm_free(&block);
    return 0;
  }
  SDP_ADM *h = sdp_oprdl(nullptr, in.data(), static_cast<uint32_t>(in.size()));
  if (!h) return 0;
  DbrBox box;
  box.libs.reset(dbr_custom_new());
  box.type = static_cast<uint8_t>(data[1] % 3);
  dbr_unpack(&box, h);
  dbr_dbox_destroy(&box);
  sdp_close(h);
  return 0;
}
