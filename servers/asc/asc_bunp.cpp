// Code items as source text (asc_bsunpack, asc_bxunpack): the unparser turns
// a routine into its lines and an expression into one line.
//
// A routine's text goes into an area of twice the code's length plus 512
// bytes, grown by 512 bytes while the unparser finds it too small, up to the
// 65,535 bytes the unparser can count (then 92).
#include <algorithm>

#include "asc_int.h"

namespace {
namespace asc_bunp_local {

constexpr size_t kAreaStep = 512;
constexpr size_t kAreaMax = 65535;
constexpr size_t kExprArea = 302;

// The caller's unparse context, or one of its own for one call.
class Unparser {
 public:
  explicit Unparser(BUN_CTX *given) : ctx_(given), own_(given ? nullptr : bun_open(nullptr, nullptr)) {
    if (own_) ctx_ = own_;
  }
  ~Unparser() {
    if (own_) bun_close(own_);
  }
  BUN_CTX *get() const { return ctx_; }

 private:
  BUN_CTX *ctx_;
  BUN_CTX *own_;
};

}  // namespace asc_bunp_local
}  // namespace

int asc_bsunpack(const uint8_t *code, size_t n, AscOut &out, BUN_CTX *ctx) {
  int rc;
  if ((rc = out.ch('\n'))) return rc;
  asc_bunp_local::Unparser u(ctx);
  if (!u.get()) return asc_conv_err(out.cv, 51, "memory allocation error");
  size_t cap = std::min(n * 2 + asc_bunp_local::kAreaStep, asc_bunp_local::kAreaMax);
  std::vector<char> area;
  for (;;) {
    area.assign(cap, 0);
    rc = bun_routine(code, code + n, area.data(), uint16_t(cap), u.get());
    if (rc == 92 && cap < asc_bunp_local::kAreaMax) {
      cap = std::min(cap + asc_bunp_local::kAreaStep, asc_bunp_local::kAreaMax);
      continue;
    }
    break;
  }
  if (rc > 3) return asc_conv_err(out.cv, rc, "basic unpack error");
  const int w = out.put(area.data());
  return w ? w : rc;
}

int asc_bxunpack(const uint8_t *code, size_t n, AscOut &out, BUN_CTX *ctx) {
  int rc;
  if ((rc = out.ch('\n'))) return rc;
  asc_bunp_local::Unparser u(ctx);
  if (!u.get()) return asc_conv_err(out.cv, 51, "memory allocation error");
  char area[asc_bunp_local::kExprArea];
  area[0] = 0;
  const uint8_t *p = code;
  rc = bun_expr(&p, code + n, area, uint16_t(sizeof area), u.get());
  if (rc > 3) return asc_conv_err(out.cv, rc, "basic unpack error");
  // Code behind the expression would not come back from its text.
  if (p != code + n) return asc_conv_err(out.cv, 27, "basic unpack error");
  int w;
  if ((w = out.put(area)) || (w = out.ch('\n'))) return w;
  return rc;
}
