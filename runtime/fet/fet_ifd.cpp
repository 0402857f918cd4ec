// Set-up of edit templates from the customizing buffer (fet_ifd), the
// customizing lookup (fet_custom) and the decimal separator of the process
// (fet_dsep).
#include <cstdlib>
#include <cstring>

#include "veq/fet.h"

namespace {

// The decimal separator, decided once per process by the first fet_dsep.
struct dsep_state {
  bool decided = false;
  char sep = '.';
};
dsep_state &process_dsep() {
  static dsep_state s;
  return s;
}

void copy_sign(char *dst, const char *src) {
  std::strncpy(dst, src, FET_SIGNMAX);
  dst[FET_SIGNMAX] = 0;
}

}  // namespace

extern "C" {

const char *fet_custom(TLV_ADM *buffer, const char *key) {
  if (!buffer || !key) return "";
  TLV_ITEMREF *ref = tlv_sitem(buffer, TLV_BYTES, key);
  if (!ref) return "";
  // Only text items carry a NUL of their own; anything else reads as "".
  int dt = tlv_typeData(ref->item);
  if (dt != TLV_DT_TEXT && dt != TLV_DT_NUMTEXT) return "";
  const char *value = reinterpret_cast<const char *>(ref->value);
  const uint8_t *end = ref->item + tlv_length(ref->item);
  return std::memchr(value, 0, static_cast<size_t>(end - ref->value)) ? value : "";
}

char fet_dsep(TLV_ADM *buffer) {
  dsep_state &s = process_dsep();
  if (!s.decided) {
    char c = buffer ? fet_custom(buffer, "fe5")[0] : '.';
    s.sep = c == ',' ? ',' : '.';
    s.decided = true;
  }
  return s.sep;
}

void fet_ifd(FET_TEMPLATE *t, TLV_ADM *customizing) {
  if (!t) return;
  *t = FET_TEMPLATE{};
  t->valid = 1;
  t->mode = 1;
  t->dsep = fet_dsep(customizing);
  if (!customizing) {
    t->fill = '*';
    t->blankFloat = 1;
    copy_sign(t->posSign, "+");
    copy_sign(t->negSign, "-");
    return;
  }
  char fill = fet_custom(customizing, "fe4")[0];
  t->fill = fill ? fill : '*';
  const char *fe3 = fet_custom(customizing, "fe3");
  t->blankFloat = *fe3 && std::strtod(fe3, nullptr) != 0.0;
  copy_sign(t->posSign, fet_custom(customizing, "fe1"));
  copy_sign(t->negSign, fet_custom(customizing, "fe2"));
}

}  // extern "C"
