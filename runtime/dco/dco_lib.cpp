// DLL access of declared functions (veq/dco.h): the loaded DLLs, kept by
// name until the interpreter ends, and the call builder behind them.
#include <dlfcn.h>

#include <cstring>
#include <string>
#include <utility>
#include <list>
#include <new>

#include "veq/dco.h"
#include "veq/osd.h"

namespace {

struct Loaded {
  std::string name;
  OSD_HMODULE module;
  void *direct;  // a file name the module loader does not take, loaded as given
};

std::list<Loaded> *g_dlls = nullptr;

}  // namespace

extern "C" {

int dco_lib_init(void) {
  if (g_dlls == nullptr) g_dlls = new (std::nothrow) std::list<Loaded>();
  dco_dll_open();
  return g_dlls != nullptr ? 1 : 0;
}

void dco_lib_kill(void) {
  if (g_dlls == nullptr) return;
  for (Loaded &l : *g_dlls) {
    if (l.module != nullptr) osd_lib_free(l.module);
    if (l.direct != nullptr) dlclose(l.direct);
  }
  delete g_dlls;
  g_dlls = nullptr;
}

void *dco_lib_get(const char *dll) {
  if (dll == nullptr || dll[0] == '\0') return nullptr;
  if (g_dlls == nullptr && dco_lib_init() == 0) return nullptr;
  for (Loaded &l : *g_dlls)
    if (l.name == dll) return &l;
  Loaded l{dll, osd_lib_load(dll), nullptr};
  // A system library named by its file ("libm.so.6") is loaded as given.
  if (l.module == nullptr && std::strstr(dll, ".so") != nullptr) l.direct = dlopen(dll, RTLD_NOW | RTLD_LOCAL);
  if (l.module == nullptr && l.direct == nullptr) return nullptr;
  g_dlls->push_front(std::move(l));
  return &g_dlls->front();
}

void *dco_lib_getFuncPtr(void *module, const char *entry, int, int) {
  if (module == nullptr || entry == nullptr || entry[0] == '\0') return nullptr;
  const auto *l = static_cast<const Loaded *>(module);
  if (l->module != nullptr) return osd_lib_getFunc(l->module, entry);
  return dlsym(l->direct, entry);
}

int dco_lib_nBits(void *, const char *, int) { return 1; }

int dco_repr_nBits(const char *, const char *, int) { return 1; }

int dco_repr_func(const char *dll, const char *entry, int convention, int align, int, DCO_DESC *result,
                  DCO_DESC *args) {
  void *module = dco_lib_get(dll);
  if (module == nullptr) return 3;
  void *fn = dco_lib_getFuncPtr(module, entry, convention, 1);
  if (fn == nullptr) return 4;
  return dco_func(fn, static_cast<int16_t>(convention), static_cast<int16_t>(align), result, args);
}

uint32_t dco_repr_size(const DCO_DESC *root, int align, int) {
  return dco_stru_size(root, static_cast<int16_t>(align));
}

uint32_t dco_repr_fillMem(void *mem, const DCO_DESC *root, int align, int) {
  return dco_stru_fillMem(mem, root, static_cast<int16_t>(align));
}

uint32_t dco_repr_fillParam(DCO_DESC *root, const void *mem, int align, int) {
  return dco_stru_fillParam(root, mem, static_cast<int16_t>(align));
}

}  // extern "C"
