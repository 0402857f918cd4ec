// Work-file handler package state (the wfh slot of a context).
//
// Least form: comOpenAll makes an empty state and comCloseAll frees it; the
// work-file handler fills it with its settings and open work files.
#include <new>

#include "com_pkg.h"

namespace {
struct WFH_STATE {
  int reserved = 0;
};
}  // namespace

extern "C" {

int wfhAlloc(COM_DLL *ctx) {
  auto *st = new (std::nothrow) WFH_STATE;
  *comDllWfh(ctx) = st;
  return st ? 0 : 51;
}

void wfhFree(COM_DLL *ctx) {
  delete static_cast<WFH_STATE *>(*comDllWfh(ctx));
  *comDllWfh(ctx) = nullptr;
}

}  // extern "C"
