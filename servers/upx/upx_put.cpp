// Parameters of the pending request: upx_pstr, upx_pfld and the general
// writer behind them, upi_papar. The parameters form the constructor 0xD401
// of the request record's message level (layout in veq/upx.h).
#include <cstdio>
#include <cstring>

#include "upx_int.h"
#include "veq/tlv.h"
#include "veq/tlv_levl.h"
#include "veq/upi.h"

namespace {

constexpr uint16_t kParams = 0xD401;    // parameter constructor
constexpr uint16_t kTlvImage = 0xB456;  // first item of a TLV buffer parameter

// Ends a level opened for writing; true when it closed cleanly.
bool endLevel(TLV_ADM *level) { return tlv_lcl(level) >= 0; }

// The named item "pN" of the parameter constructor, or null.
TLV_ITEM *findParam(TLV_ADM *params, const char *name) {
  TLV_ITEMREF *ref = tlv_sitem(params, TLV_BYTES, name);
  return ref ? ref->item : nullptr;
}

bool isConstructor(const TLV_ITEM *item) { return (item[0] & 0x10) != 0; }

// Whether the items inside a TLV image tile its value exactly, so that
// copying them never reads past the image.
bool soundImage(const TLV_ITEM *image) {
  const uint32_t len = tlv_length(image);
  if (len < 4) return false;
  const TLV_ITEM *p = image + 4;
  const TLV_ITEM *end = image + len;
  while (p < end) {
    if (end - p < 4) return false;
    const uint32_t l = tlv_length(p);
    if (l < 4 || l > static_cast<uint32_t>(end - p)) return false;
    p += l + (l & 1);
  }
  return true;
}

// Buffer form: the items of the TLV image become the constructor "pN". 0,
// 51 or 90.
int writeBuffer(TLV_ADM *params, const char *name, const void *value) {
  auto *image = static_cast<TLV_ITEM *>(const_cast<void *>(value));
  if (tlv_typeGet(image) != kTlvImage || !soundImage(image)) return 90;
  TLV_ADM *src = nullptr;
  if (tlv_length(image) > 4 && !(src = tlviopen(params->ctx, nullptr, image, nullptr, 0, nullptr))) return 90;
  tlv_ditem(params, TLV_BYTES, name);  // whatever "pN" was before
  int rc = 0;
  if (TLV_ADM *level = tlvloa(params->ctx, params, TLV_NAMEDCONS, name, nullptr)) {
    if (src)
      for (TLV_ITEMREF *ref = tlv_sstart(src); ref && rc == 0; ref = tlv_snext(src))
        if (!tlv_cpacur(src, level)) rc = 51;
    if (!endLevel(level)) rc = 51;
  } else {
    rc = 51;
  }
  if (src) tlv_close(src);
  return rc;
}

}  // namespace

extern "C" {

int upi_papar(UPI_PB *pb, const char *field, const void *value, uint16_t type, uint16_t length, int index) {
  if (!pb || !pb->msg || !value || index < 0) return 90;
  if (field && type == TLV_NAMEDCONS) return 90;
  char name[16];
  std::snprintf(name, sizeof name, "p%d", index);
  TLV_ADM *msg = pb->msg;
  TLV_ADM *params = tlvlow(msg->ctx, msg, kParams, nullptr, nullptr);
  if (!params) return 51;
  int rc = 0;
  if (!field) {
    if (type == TLV_NAMEDCONS) {
      rc = writeBuffer(params, name, value);
    } else {
      if (TLV_ITEM *old = findParam(params, name); old && isConstructor(old)) {
        tlv_sitem(params, TLV_BYTES, name);
        tlv_dcur(params);
      }
      if (!tlv_witem(params, type, name, length, value)) rc = 51;
    }
  } else {
    if (TLV_ITEM *old = findParam(params, name); old && !isConstructor(old)) {
      tlv_sitem(params, TLV_BYTES, name);
      tlv_dcur(params);
    }
    if (TLV_ADM *level = tlvlow(msg->ctx, params, TLV_NAMEDCONS, name, nullptr)) {
      if (!tlv_witem(level, type, field, length, value)) rc = 51;
      if (!endLevel(level)) rc = 51;
    } else {
      rc = 51;
    }
  }
  if (!endLevel(params)) rc = 51;
  return rc;
}

int upx_pstr(int index, const char *text) {
  upx::State &s = upx::state();
  upx_open();
  if (index < 1) {
    s.err = 90;
    return -4;
  }
  if (upx_init() != 0) {
    s.err = -4;
    return -4;
  }
  s.err = upi_papar(s.pb, nullptr, text, TLV_TEXT, 0, index);
  return s.err == 0 ? 0 : -4;
}

int upx_pfld(int index, const char *field, const char *value) {
  upx::State &s = upx::state();
  upx_open();
  if (index < 1 || !field || !value) {
    s.err = 90;
    return -4;
  }
  if (upx_init() != 0) {
    s.err = -4;
    return -4;
  }
  s.err = upi_papar(s.pb, field, value, TLV_TEXT, 0, index);
  return s.err == 0 ? 0 : -4;
}

}  // extern "C"
