// Entry code of every creator DLL and the callback wrappers. Interface:
// veq/koz.h.
#include "veq/bind.h"
#include "veq/koz.h"

namespace {

HOI_PROCINST g_cb = nullptr;
int g_argc = 0;
char **g_argv = nullptr;

intptr_t p(const void *ptr) { return reinterpret_cast<intptr_t>(ptr); }

}  // namespace

extern "C" {

void koz_loadds_dll(COM_DLL *ctx) { comSetDllHandle(ctx); }

int koz_dll_main(int argc, char **argv, HOI_PROCINST callback) {
  g_argc = argc;
  g_argv = argv;
  g_cb = callback;
  return creMain();
}

void koz_set_PWhwnd(void) {}

}  // extern "C"

HOI_PROCINST koz_callback(void) { return g_cb; }
int koz_argc(void) { return g_argc; }
void koz_set_callback(HOI_PROCINST callback) { g_cb = callback; }
char **koz_argv(void) { return g_argv; }

int koz_func(uint16_t mainFun, uint32_t subFun, KOZ_PB **pb) {
  if (g_cb == nullptr) return 99;
  return static_cast<int>(g_cb(1, mainFun, static_cast<intptr_t>(subFun), p(pb), 0, 0, 0, 0, 0, 0, 0));
}

int koz_sr(int function, int flags, KOZ_PB **pb, intptr_t a4, intptr_t a5, intptr_t a6, intptr_t a7,
           intptr_t a8, intptr_t a9, intptr_t a10) {
  if (g_cb == nullptr) return 99;
  return static_cast<int>(g_cb(2, function & 0xFFFF, flags, p(pb), a4, a5, a6, a7, a8, a9, a10));
}

TLV_ADM *koz_bopen(KOZ_PB **pb) {
  if (g_cb == nullptr) return nullptr;
  return reinterpret_cast<TLV_ADM *>(g_cb(3, p(pb), 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

void koz_bclose(TLV_ADM *level) {
  if (g_cb != nullptr) g_cb(4, p(level), 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

int koz_dll(void) { return 1; }

const char *koz_genv(const char *name) {
  if (g_cb == nullptr) return nullptr;
  return reinterpret_cast<const char *>(g_cb(8, p(name), 0, 0, 0, 0, 0, 0, 0, 0, 0));
}
