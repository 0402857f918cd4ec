// Object-file handler package state (the fih slot of a context).
//
// Least form: comOpenAll makes an empty state and comCloseAll frees it; the
// object-file handler fills it with its search lists and read status.
#include <new>

#include "com_pkg.h"

namespace {
struct FIH_STATE {
  int reserved = 0;
};
}  // namespace

extern "C" {

int fihAlloc(COM_DLL *ctx) {
  auto *st = new (std::nothrow) FIH_STATE;
  *comDllFih(ctx) = st;
  return st ? 0 : 51;
}

void fihFree(COM_DLL *ctx) {
  delete static_cast<FIH_STATE *>(*comDllFih(ctx));
  *comDllFih(ctx) = nullptr;
}

}  // extern "C"
