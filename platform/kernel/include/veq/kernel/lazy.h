// Outside libraries loaded on first use.
//
// A library of the system that calls a large outside library only on some
// paths (the drawing library, the printing library) does not record it as a
// needed library: every program that links the system's library would map
// it, and everything it needs, at start. Instead a private header of the
// library names each outside function it calls as
//   #define cairo_create KN_LAZY(pm_cairo_lib, cairo_create)
// after the outside header's declarations. A call then goes through a
// pointer that the first call fills: the library is opened (RTLD_NOW |
// RTLD_LOCAL) by its run-time name, the function looked up, and the pointer
// kept for every later call at that place. The pointer has the function's
// declared type, so calls are checked as before. A library or function that
// cannot be found ends the process with the loader's message, as a missing
// needed library would have at start.
//
// Everything here is inline and hidden: each shared library that uses it
// keeps its own handles, so no name is added to what it exports.
#pragma once

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

// One outside library: its run-time name (the soname) and its handle once
// opened. Declare one `inline` per library in the private header. A library
// of the system itself is marked `beside`: it is opened from the folder of
// the library that uses it (the staged or installed lib/ folder), as the
// loader finds it for a program through $ORIGIN/../lib.
struct kn_lazy_lib {
  const char *soname;
  bool beside = false;
  std::atomic<void *> handle{nullptr};
};

// The path `lib` is opened by.
inline std::string kn_lazyPath(const kn_lazy_lib &lib) {
  Dl_info info{};
  if (!lib.beside || dladdr(&lib, &info) == 0 || !info.dli_fname) return lib.soname;
  const std::string self = info.dli_fname;
  const size_t slash = self.rfind('/');
  return slash == std::string::npos ? lib.soname : self.substr(0, slash + 1) + lib.soname;
}

// The address of `name` in `lib`, opening the library on its first use.
// Two threads that race here both open it; the loader counts the second
// open and hands out the same handle.
inline void *kn_lazySym(kn_lazy_lib &lib, const char *name) {
  void *h = lib.handle.load(std::memory_order_acquire);
  if (!h) {
    h = dlopen(kn_lazyPath(lib).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      std::fprintf(stderr, "error while loading shared libraries: %s\n", dlerror());
      std::abort();
    }
    lib.handle.store(h, std::memory_order_release);
  }
  void *p = dlsym(h, name);
  if (!p) {
    std::fprintf(stderr, "symbol lookup error: %s: undefined symbol: %s\n", lib.soname, name);
    std::abort();
  }
  return p;
}

// The function `fn` of `lib` (see above). Inside the expansion `fn` names
// the outside declaration, not this macro again (a macro does not expand
// within itself); decltype only reads its type, so no reference to the
// outside symbol reaches the linker.
#define KN_LAZY(lib, fn)                                                         \
  (*[]() noexcept {                                                              \
    static const auto kn_fn_ = reinterpret_cast<decltype(&::fn)>(::kn_lazySym(lib, #fn)); \
    return kn_fn_;                                                               \
  }())
