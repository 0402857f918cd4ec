// A section's presentation attributes as items of a buffer (com_psattr).
#include <cstdio>
#include <cstring>

#include "veq/bind_misc.h"
#include "veq/bind_rtb.h"

namespace {

// Positions of the value names written (value-name table).
enum : int {
  kAl = 0, kCh = 11, kDi = 17, kFb = 25, kFx = 30, kId = 35, kIn = 36, kPr = 57, kRe = 59,
  kVa = 80, kVs = 82,
};
constexpr uint8_t kOptVisible = 8;  // option flag that makes the section visible

bool number(TLV_ADM *buf, const char *name, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "+%d", value);
  return tlv_witem(buf, TLV_NUMBER, name, static_cast<int32_t>(std::strlen(text) + 1), text) != nullptr;
}

bool valueName(TLV_ADM *buf, const char *name, int index) {
  const char *v = com_dmialt(index);
  return tlv_witem(buf, TLV_TEXT, name, static_cast<int32_t>(std::strlen(v) + 1), v) != nullptr;
}

// Copies every item of from into to, replacing items of the same name.
bool copyItems(TLV_ADM *from, TLV_ADM *to) {
  for (TLV_ITEMREF *r = tlv_sstart(from); r; r = tlv_snext(from)) {
    TLV_ITEM *item = r->item;
    const uint16_t type = tlv_typeGet(item);
    const int32_t head = static_cast<int32_t>(r->value - item);
    const int32_t len = tlv_length(item) - head;
    const char *name = (type & TLV_T_FID) ? tlv_dataFid(item) : nullptr;
    TLV_ITEMREF *w = name ? tlv_witem(to, type, name, len, r->value) : tlv_wnid(to, type, len, r->value);
    if (!w) return false;
  }
  return true;
}

}  // namespace

extern "C" int com_psattr(void *section, TLV_ADM *buffer) {
  const COM_RTBRIDGE *b = comGetRtBridge();
  COM_SECATTR a{};
  if (!section || !buffer || !b || !b->secAttrs || b->secAttrs(section, &a) != 0) return 90;
  if (a.info && a.info != buffer && !copyItems(a.info, buffer)) return 51;
  const bool ok =
      number(buffer, "he", a.height) && number(buffer, "wi", a.width) && number(buffer, "mh", a.mh) &&
      number(buffer, "mw", a.width) && number(buffer, "rx", a.rx) && number(buffer, "op", a.options) &&
      valueName(buffer, "va", a.va == 2 ? kFx : kVa) &&
      valueName(buffer, "ap", a.ap != 0 || (a.options & kOptVisible) ? kVs : kIn) &&
      valueName(buffer, "pt", a.pt == 1 ? kPr : a.pt == 2 ? kAl : kCh) &&
      valueName(buffer, "di", a.di != 0 ? kDi : kId) &&
      valueName(buffer, "pl", a.pl == 1 || a.pl == 2 ? kFx : a.pl == 40 ? kFb : kRe);
  return ok ? 0 : 51;
}
