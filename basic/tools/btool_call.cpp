// veqbtool call LIBRARY FUNCTION RESULT-TYPE [TYPE VALUE]...: loads the
// library as the runtime loads a declared DLL (osd_lib_load), finds the
// function, builds a value descriptor for every argument and calls it
// through the call builder (dco_func), as "cdecl" with the runtime's
// default packing of 4. Simple kinds only: char, short, int, long (32
// bits), float, double; the result may also be void.
//
// Exit codes: 0 called (the result on standard output); 1 the call builder
// did not call (its status on standard error); 2 usage error or a bad
// value; 3 the library cannot be loaded; 4 the function is not found.
#include "btool_call.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "veq/dco_call.h"
#include "veq/osd.h"

namespace {
namespace btool_call {

constexpr const char *kProg = "veqbtool";

int callUsage(const char *why, const char *what = nullptr) {
  std::fprintf(stderr, "%s: %s%s%s\nusage: %s call LIBRARY FUNCTION RESULT-TYPE [TYPE VALUE]...\n", kProg,
               why, what ? ": " : "", what ? what : "", kProg);
  return 2;
}

// The kind of a type name; -1 for void, -2 for an unknown name.
int kindOf(const char *type) {
  static const char *const kNames[] = {"char", "short", "int", "long", "float", "double"};
  for (int k = 0; k < 6; ++k)
    if (!std::strcmp(type, kNames[k])) return k;
  return std::strcmp(type, "void") ? -2 : -1;
}

bool parseInt(const char *text, long lo, long hi, long *v) {
  char *end = nullptr;
  errno = 0;
  const long n = std::strtol(text, &end, 0);
  if (errno || end == text || *end || n < lo || n > hi) return false;
  *v = n;
  return true;
}

// A value of the kind into d; false when it is not one.
bool parseValue(int kind, const char *text, DCO_DESC *d) {
  long n = 0;
  switch (kind) {
    case DCO_CHAR:
      // A single character that is not a digit stands for itself.
      if (text[0] && !text[1] && (text[0] < '0' || text[0] > '9')) {
        d->value.c = text[0];
        return true;
      }
      if (!parseInt(text, -128, 255, &n)) return false;
      d->value.c = char(n);
      return true;
    case DCO_SHORT:
      if (!parseInt(text, -32768, 65535, &n)) return false;
      d->value.s = int16_t(n);
      return true;
    case DCO_INT:
    case DCO_LONG:
      if (!parseInt(text, INT32_MIN, UINT32_MAX, &n)) return false;
      d->value.i = int32_t(uint32_t(n));
      return true;
    default: {
      char *end = nullptr;
      errno = 0;
      const double v = std::strtod(text, &end);
      if (end == text || *end || errno == ERANGE) return false;
      if (kind == DCO_FLOAT) d->value.f = float(v);
      else d->value.d = v;
      return true;
    }
  }
}

std::string shortest(double v, bool single) {
  char buf[64];
  const auto r = single ? std::to_chars(buf, buf + sizeof buf, float(v)) : std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace btool_call
}  // namespace

int btool_call(int argc, char **argv) {
  if (argc < 4 || (argc - 4) % 2) return btool_call::callUsage("wrong number of arguments");
  const char *library = argv[1], *function = argv[2];
  const int rkind = btool_call::kindOf(argv[3]);
  if (rkind == -2) return btool_call::callUsage("unknown result type", argv[3]);

  std::deque<DCO_DESC> descs;
  DCO_DESC *first = nullptr, *last = nullptr;
  for (int a = 4; a < argc; a += 2) {
    const int kind = btool_call::kindOf(argv[a]);
    if (kind < 0) return btool_call::callUsage("unknown parameter type", argv[a]);
    DCO_DESC &d = descs.emplace_back();
    d = DCO_DESC{};
    d.kind = int16_t(kind);
    if (!btool_call::parseValue(kind, argv[a + 1], &d)) return btool_call::callUsage("not a value of its type", argv[a + 1]);
    (last ? last->next : first) = &d;
    last = &d;
  }
  DCO_DESC result{};
  result.kind = int16_t(rkind);

  OSD_HMODULE mod = osd_lib_load(library);
  if (!mod) {
    std::fprintf(stderr, "%s: cannot load library %s\n", kProg, library);
    return 3;
  }
  void *entry = osd_lib_getFunc(mod, function);
  if (!entry) {
    std::fprintf(stderr, "%s: %s has no function %s\n", kProg, library, function);
    osd_lib_free(mod);
    return 4;
  }
  dco_dll_open();
  const int16_t status = dco_func(entry, DCO_CDECL, 4, rkind < 0 ? nullptr : &result, first);
  osd_lib_free(mod);
  if (status != DCO_CALLED) {
    std::fprintf(stderr, "%s: %s was not called (status %d)\n", kProg, function, status);
    return 1;
  }
  switch (rkind) {
    case -1: break;
    case DCO_CHAR: std::printf("%d\n", int(result.value.c)); break;
    case DCO_SHORT: std::printf("%d\n", int(result.value.s)); break;
    case DCO_INT:
    case DCO_LONG: std::printf("%d\n", int(result.value.i)); break;
    case DCO_FLOAT: std::printf("%s\n", btool_call::shortest(result.value.f, true).c_str()); break;
    default: std::printf("%s\n", btool_call::shortest(result.value.d, false).c_str()); break;
  }
  return 0;
}
