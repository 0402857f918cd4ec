// Data references: comgdata resolves a reference to an item's data and
// type, comgfid follows chains of '%' references. The reference forms are
// listed in veq/com_gdat.h.
#include <cstring>

#include "com_pkg.h"
#include "tlv_int.h"
#include "veq/com_gdat.h"
#include "veq/tlv_bid.h"

namespace {

constexpr int kMaxSteps = 20;

COM_DATAHOOK dataHook(COM_DLL *ctx) {
  COM_GSTATE *st = comGstate(ctx);
  return st ? reinterpret_cast<COM_DATAHOOK>(st->hook[0]) : nullptr;
}

// A field buffer: its data is asked through hook 0 first.
bool fieldBuffer(TLV_ADM *h) { return h && tlv_admBufType(h, 0x000C) == 0x0008; }

TLV_ITEMREF *findField(TLV_ADM *h, const char *field) {
  return h ? tlv_hsitem(h, TLV_BYTES, field, 0) : nullptr;
}

// The value of the item named field in h as a text that ends inside the
// item; NULL when there is no such item or its value holds no NUL.
const char *fieldText(TLV_ADM *h, const char *field) {
  TLV_ITEMREF *ref = findField(h, field);
  if (!ref) return nullptr;
  const uint8_t *end = ref->item + tlv_be16(ref->item + 2);
  if (ref->value > end || !std::memchr(ref->value, 0, static_cast<size_t>(end - ref->value))) return nullptr;
  return reinterpret_cast<const char *>(ref->value);
}

TLV_ADM *curr(COM_DLL *ctx) { return comgbid(ctx, "curr", 0, nullptr); }

// One step of comgfid: the text the reference ref ('%' stripped) leads to.
const char *step(COM_DLL *ctx, const char *ref, TLV_ADM *b1, TLV_ADM *b2, TLV_ADM *b3, TLV_ADM *b4) {
  if (std::strchr(ref, '.')) {
    char *rest = nullptr;
    TLV_ADM *buf = comgbid(ctx, ref, '.', &rest);
    return buf && rest ? fieldText(buf, rest) : nullptr;
  }
  switch (ref[0]) {
    case '$': return comgenv(comLibCtx(), ref + 1);
    case '#': return ref[1] == '#' ? fieldText(b4, ref + 2) : fieldText(b1, ref);
    case '!': return fieldText(curr(ctx), ref);
    default: {
      const char *t = fieldText(b2, ref);
      return t ? t : fieldText(b3, ref);
    }
  }
}

}  // namespace

extern "C" {

char *comgdata(COM_DLL *ctx, int mode, const char *reference, TLV_ADM *b1, TLV_ADM *b2, TLV_ADM *b3,
               TLV_ADM *b4, uint16_t *type) {
  uint16_t dummy = 0;
  if (!type) type = &dummy;
  *type = TLV_TEXT;
  if (!reference) return nullptr;
  const char *field = reference;
  TLV_ADM *first = nullptr;
  TLV_ADM *fallback = b3;
  const char *dot = mode == 1 ? std::strchr(reference, '.') : nullptr;
  if (mode == 1 && reference[0] == '%') return nullptr;
  if (dot) {
    char *rest = nullptr;
    TLV_ADM *buf = comgbid(ctx, reference, '.', &rest);
    if (!buf) {
      COM_DATAHOOK hook = dataHook(ctx);
      return hook ? hook(reference, dot + 1, type) : nullptr;
    }
    field = rest ? rest : dot + 1;
    first = fallback = buf;
  } else if (reference[0] == '#' && reference[1] == '#') {
    field = reference + 2;
    first = b4;
  } else if (reference[0] == '#') {
    first = b1;
  } else if (reference[0] == '!') {
    first = curr(ctx);
  } else if (reference[0] == '$') {
    return comgenv(ctx, reference + 1);
  } else {
    first = b2;
  }
  if (fieldBuffer(first)) {
    if (COM_DATAHOOK hook = dataHook(ctx))
      if (char *r = hook(nullptr, field, type)) return r;
  }
  TLV_ITEMREF *ref = findField(first, field);
  if (!ref && fallback != first) ref = findField(fallback, field);
  if (!ref) return nullptr;
  *type = tlv_typeGet(ref->item);
  return reinterpret_cast<char *>(ref->value);
}

const char *comgfid(COM_DLL *ctx, const char *reference, TLV_ADM *b1, TLV_ADM *b2, TLV_ADM *b3,
                    TLV_ADM *b4) {
  const char *cur = reference;
  for (int i = 0; cur && cur[0] == '%' && i < kMaxSteps; ++i) {
    cur = step(ctx, cur + 1, b1, b2, b3, b4);
    if (!cur) return reference;
  }
  return cur && cur[0] != '%' ? cur : reference;
}

}  // extern "C"
