// Object-file package state (the fih slot of a context): permission bits,
// the nesting of opens, the name copy areas and the default request.
#include <new>

#include "fih_int.h"

extern "C" {

int fihAlloc(COM_DLL *ctx) {
  auto *st = new (std::nothrow) FIH_STATE;
  *comDllFih(ctx) = st;
  return st ? 0 : 51;
}

void fihFree(COM_DLL *ctx) {
  FIH_STATE *st = fihState(ctx);
  if (st && st->defreq) {  // the work-file state (freed after us) still points at it
    if (WFH_BD *root = wfhbdroot(ctx); root && root->req == st->defreq) root->req = nullptr;
    comfree(ctx, st->defreq);
  }
  delete st;
  *comDllFih(ctx) = nullptr;
}

void *fihsperm(COM_DLL *ctx, uint32_t bits) {
  FIH_STATE *st = fihState(ctx);
  if (st) st->perm = bits;
  return st;
}

}  // extern "C"
