// Compiles expressions for the evaluator's tools and tests with one compile
// context of the subroutine kind, kept for the process.
#include "bas_cexp.h"

#include <cstring>

#include "veq/bpa.h"

namespace {

BPA_CTX *context() {
  static BPA_CTX *ctx = bpa_open(nullptr, BPA_KIND_SUBR, nullptr, nullptr, -1);
  return ctx;
}

int compile(const char *source, int flags, std::vector<uint8_t> &code) {
  BPA_CTX *ctx = context();
  if (ctx == nullptr) return 51;
  uint8_t out[1024];
  uint16_t len = sizeof out;
  int type = -1;
  const char *cursor = source;
  const int rc = bpa_expr(ctx, &cursor, source + std::strlen(source), flags, &type, out, &len);
  if (rc == 0) code.assign(out, out + len);
  return rc;
}

}  // namespace

int bas_cexp(const char *source, std::vector<uint8_t> &code) {
  const int rc = compile(source, 1, code);
  if (rc == 0 || compile(source, 2, code) == 0) return 0;
  return rc;
}
