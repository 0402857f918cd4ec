// A creator DLL for the tests of the DLL main: it takes the runtime's
// context, calls the runtime back through the callback and writes what it
// saw, one "name=value" line each, to the file named by KOZDLL_REPORT.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/hoi_creator.h"

namespace {

COM_DLL *g_ctx = nullptr;

intptr_t call(HOI_PROCINST cb, int code, intptr_t a1 = 0, intptr_t a2 = 0, intptr_t a3 = 0,
              intptr_t a4 = 0, intptr_t a5 = 0, intptr_t a6 = 0) {
  return cb(code, a1, a2, a3, a4, a5, a6, 0, 0, 0, 0);
}

intptr_t p(const void *ptr) { return reinterpret_cast<intptr_t>(ptr); }

}  // namespace

extern "C" {

#ifndef KOZDLL_NO_LOADDS
__attribute__((visibility("default"))) void koz_loadds_dll(COM_DLL *ctx) { g_ctx = ctx; }
#endif

__attribute__((visibility("default"))) int koz_dll_main(int argc, char **argv, HOI_PROCINST cb) {
  const char *path = std::getenv("KOZDLL_REPORT");
  FILE *f = path != nullptr ? std::fopen(path, "w") : nullptr;
  if (f == nullptr) return 1;
  std::fprintf(f, "context=%d\n", g_ctx != nullptr ? 1 : 0);
  std::fprintf(f, "argc=%d\n", argc);
  for (int i = 0; i < argc; ++i) std::fprintf(f, "argv%d=%s\n", i, argv[i]);
  // 2/1: a block; 1: init and an operation outside the table.
  void *pb = nullptr;
  std::fprintf(f, "alloc=%d\n", static_cast<int>(call(cb, 2, 1, 0, p(&pb), 0)));
  std::fprintf(f, "init=%d\n", static_cast<int>(call(cb, 1, 0x8000, 0, p(&pb))));
  std::fprintf(f, "unknown=%d\n", static_cast<int>(call(cb, 1, 0x000D, 0, p(&pb))));
  // 2/3 and 2/4: a text item into the block's data area and back.
  std::fprintf(f, "put=%d\n", static_cast<int>(call(cb, 2, 3, 0, p(&pb), p("hello"), 0xC706, 0)));
  char text[32] = {};
  std::fprintf(f, "get=%d %s\n", static_cast<int>(call(cb, 2, 4, 0, p(&pb), p(text), 0xC706, sizeof text)),
               text);
  std::fprintf(f, "kill=%d\n", static_cast<int>(call(cb, 1, 0x8001, 0, p(&pb))));
  std::fprintf(f, "free=%d\n", static_cast<int>(call(cb, 2, 2, 0, p(&pb))));
  // 5 and 7: memory of the runtime's context.
  auto *mem = reinterpret_cast<char *>(call(cb, 5, 64));
  if (mem != nullptr) std::strcpy(mem, "memory");
  std::fprintf(f, "mem=%s\n", mem != nullptr ? mem : "none");
  std::fprintf(f, "memfree=%d\n", static_cast<int>(call(cb, 7, p(mem))));
  // 8 and 9: the runtime's environment.
  auto *opt = reinterpret_cast<const char *>(call(cb, 8, p("VEQ_OPT")));
  std::fprintf(f, "VEQ_OPT=%s\n", opt != nullptr ? opt : "<unset>");
  std::fprintf(f, "set=%d\n", static_cast<int>(call(cb, 9, p("KOZDLL_SET"), p("yes"))));
  auto *set = reinterpret_cast<const char *>(call(cb, 8, p("KOZDLL_SET")));
  std::fprintf(f, "KOZDLL_SET=%s\n", set != nullptr ? set : "<unset>");
  std::fprintf(f, "code10=%d\n", static_cast<int>(call(cb, 10, 1, 2, 3)));
  std::fclose(f);
  return 0;
}

}  // extern "C"
