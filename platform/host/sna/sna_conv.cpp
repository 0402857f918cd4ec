// CONVERT of the common services (entry ACSSVC): the workstation's code
// page 850 to the Spanish host's EBCDIC 284 and back. The tables are made
// once from iconv; a character without counterpart becomes the substitute
// (0x3F in EBCDIC, 0x1A in the code page).
#include <iconv.h>

#include <cstring>
#include <mutex>

#include "veq/sna.h"

namespace {

struct tables {
  uint8_t a2e[256];
  uint8_t e2a[256];
};

void fill(const char *to, const char *from, uint8_t *out, uint8_t substitute) {
  iconv_t cd = iconv_open(to, from);
  for (int i = 0; i < 256; ++i) {
    out[i] = substitute;
    if (cd == reinterpret_cast<iconv_t>(-1)) continue;
    char in = static_cast<char>(i), res[8];
    char *ip = &in, *op = res;
    std::size_t il = 1, ol = sizeof res;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0 && sizeof res - ol == 1)
      out[i] = static_cast<uint8_t>(res[0]);
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
}

const tables &T() {
  static tables t;
  static std::once_flag once;
  std::call_once(once, [] {
    fill("IBM284", "CP850", t.a2e, 0x3F);
    fill("CP850", "IBM284", t.e2a, 0x1A);
  });
  return t;
}

}  // namespace

SNA_API const uint8_t *sna_a2e_table(void) { return T().a2e; }
SNA_API const uint8_t *sna_e2a_table(void) { return T().e2a; }

SNA_API void ACSSVC(void *record) {
  auto *r = static_cast<convert_record *>(record);
  if (!r) return;
  r->prim_rc = SVC_OK;
  r->sec_rc = 0;
  if (r->opcode != SVC_CONVERT) {
    r->prim_rc = SVC_INVALID_VERB;
    return;
  }
  if (r->direction > 1) {
    r->prim_rc = SVC_PARAMETER_CHECK;
    r->sec_rc = SVC_INVALID_DIRECTION;
    return;
  }
  if (r->length && (!r->source || !r->target)) {
    r->prim_rc = SVC_PARAMETER_CHECK;
    r->sec_rc = SVC_BAD_ADDRESS;
    return;
  }
  const uint8_t *tab = r->direction == 0 ? T().a2e : T().e2a;
  const auto *s = static_cast<const uint8_t *>(r->source);
  auto *d = static_cast<uint8_t *>(r->target);
  for (uint16_t i = 0; i < r->length; ++i) d[i] = tab[s[i]];
}
