// The module's common-library context and runtime-stack record. Both are
// statics of the module's own copy of this library, read from every thread,
// set at start and end.
#include "veq/bind.h"

namespace {
COM_DLL *g_ctx = nullptr;
void *g_veqStack = nullptr;
}  // namespace

extern "C" {

COM_DLL *comOpenDll(void) {
  if (!g_ctx) {
    COM_DLL *ctx = comxOpenDll();
    // comxOpenDll may have opened this module's context already: it does so
    // for veqcomp2's own copy at the first call of a process.
    if (g_ctx) {
      comxCloseDll(ctx);
      return g_ctx;
    }
    if (ctx && !comOpenAll(ctx)) ctx = comxCloseDll(ctx);
    g_ctx = ctx;
  }
  return g_ctx;
}

void comCloseDll(void) {
  if (!g_ctx) return;
  comCloseAll(g_ctx);
  comxCloseDll(g_ctx);
  g_ctx = nullptr;
}

COM_DLL *comGetDllHandle(void) { return g_ctx; }

void comSetDllHandle(COM_DLL *ctx) { g_ctx = ctx; }

void *comGetVeqStack(void) { return g_veqStack; }

void comSetVeqStack(void *record) { g_veqStack = record; }

}  // extern "C"
