// Byte order of kind-86 objects (com_pcvs): the Basic code held in the named
// item "r" of every 0xDC01 item is converted; an 0xD4FF item whose named
// item "fr" holds a decimal number above 8 stops the walk (a layout this
// conversion does not know).
#include <cstdlib>
#include <cstring>

#include "com_pcobj.h"
#include "veq/pcconv.h"

namespace {

// The named item name of the constructor item, opened as a buffer of its
// own; calls fn(ref) when it is there.
template <class Fn>
void withNamed(TLV_ITEM *item, const char *name, Fn fn) {
  TLV_ADM *h = tlviopen(comLibCtx(), nullptr, item, nullptr, 0, nullptr);
  if (!h) return;
  if (TLV_ITEMREF *ref = tlv_sitem(h, 0xCC00, name)) fn(ref);
  tlv_close(h);
}

}  // namespace

extern "C" {

int com_pcvs(void *object) {
  TLV_ADM *h = com_pcopen(static_cast<uint8_t *>(object));
  if (!h) return -1;
  int rc = 0;
  for (TLV_ITEMREF *ref = tlv_sstart(h); ref && rc == 0; ref = tlv_snext(h)) {
    uint16_t type = tlv_typeGet(ref->item);
    if (type == 0xD4FF) {
      withNamed(ref->item, "fr", [&](TLV_ITEMREF *fr) {
        char text[16] = {};
        uint32_t n = com_pcvlen(fr);
        std::memcpy(text, fr->value, n < sizeof text - 1 ? n : sizeof text - 1);
        if (std::strtol(text, nullptr, 10) > 8) rc = -1;
      });
    } else if (type == 0xDC01) {
      withNamed(ref->item, "r", [](TLV_ITEMREF *r) { com_pcbas(r->value, com_pcvlen(r)); });
    }
  }
  tlv_close(h);
  return rc;
}

}  // extern "C"
