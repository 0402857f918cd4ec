// Compiling for the interpreter's tools (bas_cexp.h). Each entry point of
// the compiler is called in one place below.
#include "bas_cexp.h"

#include <cstring>
#include <string>

#include "veq/bpa.h"

namespace {

// The format number the routines need, counted from the last
// bas_cformatReset (the routine context lives for the whole process).
uint16_t routineFormat = 1;

// One compile context per source form: routines put a context into label
// mode for good, numbered lines need one that never was.
BPA_CTX *context(int form) {
  static BPA_CTX *ctx[3] = {bpa_open(nullptr, BPA_KIND_SUBR, nullptr, nullptr, -1),
                            bpa_open(nullptr, BPA_KIND_SUBR, &routineFormat, nullptr, -1),
                            bpa_open(nullptr, BPA_KIND_SUBR, nullptr, nullptr, -1)};
  return ctx[form];
}
enum Form { kExpr, kRoutine, kLines };

int expression(const char *source, int flags, std::vector<uint8_t> &code) {
  BPA_CTX *ctx = context(kExpr);
  if (ctx == nullptr) return 51;
  uint8_t out[1024];
  uint16_t len = sizeof out;
  int type = -1;
  const char *cursor = source;
  const int rc = bpa_expr(&cursor, source + std::strlen(source), flags, &type, out, &len, ctx);
  if (rc == 0) code.assign(out, out + len);
  return rc;
}

int routine(const char *source, std::vector<uint8_t> &code) {
  BPA_CTX *ctx = context(kRoutine);
  if (ctx == nullptr) return 51;
  std::vector<uint8_t> out(0xFFFF);
  uint16_t size = static_cast<uint16_t>(out.size());
  const int rc = bpa_routine(source, out.data(), &size, ctx);
  if (rc == 0) code.assign(out.begin(), out.begin() + size);
  return rc;
}

int line(const char *source, std::vector<uint8_t> &code) {
  BPA_CTX *ctx = context(kLines);
  if (ctx == nullptr) return 51;
  uint8_t out[300] = {};
  const char *cursor = source;
  const int rc = bpa_line(&cursor, out, ctx);
  if (rc == 0) code.insert(code.end(), out, out + ((out[0] + 1) & ~1));
  return rc;
}

}  // namespace

int bas_cexp(const char *source, std::vector<uint8_t> &code) {
  const int rc = expression(source, 1, code);
  if (rc == 0 || expression(source, 2, code) == 0) return 0;
  return rc;
}

int bas_croutine(const char *source, std::vector<uint8_t> &code) { return routine(source, code); }

int bas_clines(const char *source, std::vector<uint8_t> &code, int *failed) {
  code.clear();
  int index = 0;
  for (const char *p = source; *p != '\0'; ++index) {
    const char *nl = std::strchr(p, '\n');
    const std::string text(p, nl != nullptr ? static_cast<size_t>(nl - p) : std::strlen(p));
    p = nl != nullptr ? nl + 1 : p + text.size();
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (const int rc = line(text.c_str(), code)) {
      if (failed != nullptr) *failed = index;
      return rc;
    }
  }
  return 0;
}

int bas_cformat() {
  const int f = bpa_formatNo(context(kRoutine));
  return f > 0 ? f : 1;
}

void bas_cformatReset() { routineFormat = 1; }
