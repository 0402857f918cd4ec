// Operating-system layer package state.
//
// This is the least form the common-library context needs: the osd slot is
// allocated and freed with the context, and holds no settings yet. The
// installation directories and platform code of the package fill it.
#include <unistd.h>

#include <new>

#include "veq/osd.h"

namespace {
struct OSD_STATE {
  int reserved = 0;
};
}  // namespace

extern "C" {

int osdAlloc(COM_DLL *ctx) {
  void **slot = comDllOsd(ctx);
  auto *st = new (std::nothrow) OSD_STATE;
  *slot = st;
  return st ? 0 : 51;
}

void osdFree(COM_DLL *ctx) {
  void **slot = comDllOsd(ctx);
  delete static_cast<OSD_STATE *>(*slot);
  *slot = nullptr;
}

int32_t osd_process_getId(void) { return static_cast<int32_t>(getpid()); }

}  // extern "C"
