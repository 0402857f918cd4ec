// Source text of code items compiled back (asc_bspack, asc_bxpack).
//
// A routine compiles into an area of its length plus 2,048 bytes, grown by
// 2,048 bytes while the compiler finds it too small, up to the 65,535 bytes
// the compiler can count (then 92). A syntax error is reported with the
// whole source and the row of its first line: the compiler's position of
// the error lies in its own copy of the line. A source holding a zero byte
// is refused (the compiler would read it as the source's end).
#include <algorithm>

#include "asc_int.h"
#include "veq/pcconv.h"

namespace {
namespace asc_bpak_local {

constexpr size_t kAreaStep = 2048;
constexpr size_t kAreaMax = 65535;
constexpr size_t kExprArea = 255;

// The caller's compile context, or one of its own for one call.
class Compiler {
 public:
  Compiler(BPA_CTX *given, int kind) : ctx_(given) {
    if (!ctx_) ctx_ = own_ = asc_bpa_open(kind, &status_);
  }
  ~Compiler() {
    if (own_) bpa_close(own_);
  }
  BPA_CTX *get() const { return ctx_; }

 private:
  BPA_CTX *ctx_;
  BPA_CTX *own_ = nullptr;
  uint16_t status_ = 0;
};

}  // namespace asc_bpak_local
}  // namespace

int asc_bspack(const AscCur &c, const char *src, const char *srcEnd, const AscCompileKind &k,
               AscCode &code, BPA_CTX *ctx, ASC_CONV *cv) {
  if (const void *nul = std::memchr(src, 0, size_t(srcEnd - src)))
    return asc_conv_err(cv, 90, "illegal character in data", &c, static_cast<const char *>(nul));
  asc_bpak_local::Compiler comp(ctx, k.kind);
  if (!comp.get()) return asc_conv_err(cv, 51, "memory alloc error");
  asc_bpa_remrem(k.protect, comp.get());
  const std::string source(src, srcEnd);
  size_t cap = std::min(source.size() + asc_bpak_local::kAreaStep, asc_bpak_local::kAreaMax);
  std::vector<uint8_t> area;
  int rc;
  uint16_t size;
  for (;;) {
    area.assign(cap, 0);
    size = uint16_t(cap);
    rc = asc_bpa_routine(source.c_str(), area.data(), &size, comp.get());
    bpa_remove_label_list(comp.get());
    if (rc == 92 && cap < asc_bpak_local::kAreaMax) {
      cap = std::min(cap + asc_bpak_local::kAreaStep, asc_bpak_local::kAreaMax);
      continue;
    }
    break;
  }
  if (rc > 3) return asc_conv_err(cv, rc, "basic syntax error : \n" + source, &c, src);
  if (rc == 3) size = 0;
  if (k.store && size && com_pcbas(area.data(), size)) return asc_conv_err(cv, 51, "memory alloc error");
  code.insert(code.end(), area.begin(), area.begin() + size);
  return rc;
}

int asc_bxpack(const AscCur &c, const char *src, const char *srcEnd, const AscCompileKind &k,
               AscCode &code, BPA_CTX *ctx, ASC_CONV *cv) {
  asc_bpak_local::Compiler comp(ctx, k.kind);
  if (!comp.get()) return asc_conv_err(cv, 51, "memory alloc error");
  const char *nl = static_cast<const char *>(std::memchr(src, '\n', size_t(srcEnd - src)));
  if (!nl) return 0;  // no line: no code
  if (const void *nul = std::memchr(src, 0, size_t(nl - src)))
    return asc_conv_err(cv, 90, "illegal character in data", &c, static_cast<const char *>(nul));
  const std::string line(src, nl);
  uint8_t area[asc_bpak_local::kExprArea];
  uint16_t len = sizeof area;
  int type = -1;
  const char *cur = line.c_str();
  const int rc = asc_bpa_expr(&cur, line.c_str() + line.size(), 2, &type, area, &len, comp.get());
  if (rc == 3) return 0;
  if (rc > 3) return asc_conv_err(cv, rc, "basic syntax error : " + line, &c, src);
  code.insert(code.end(), area, area + len);
  return rc;
}
