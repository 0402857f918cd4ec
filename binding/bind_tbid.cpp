// Forwarders of the named-buffer and nested-level packages of veqcomp2.
#include "veq/bind_tbid.h"

extern "C" {

TLV_ADM *tlv_openUsr(const char *name, int scope, int32_t size) {
  return tlvopenUsr(comGetDllHandle(), name, scope, size);
}

TLV_ADM *tlv_openAlias(const char *name, TLV_ADM *target) {
  return tlvopenAlias(comGetDllHandle(), name, target);
}

TLV_ADM *tlv_gbid(const char *name, int sep, int32_t ignored) {
  return tlvgbid(comGetDllHandle(), name, sep, ignored);
}

TLV_ADM *tlv_gbidUsr(const char *name, int scope) { return tlvgbidUsr(comGetDllHandle(), name, scope); }

int tlv_init(void) { return tlvinit(comGetDllHandle()); }

int tlv_kill(void) { return tlvkill(comGetDllHandle()); }

TLV_LBID *tlv_lbid(void) { return tlvlbid(comGetDllHandle()); }

int tlv_admDialNum(void) { return tlvadmDialNum(comGetDllHandle()); }

int tlv_admSetDialNum(int n) { return tlvadmSetDialNum(comGetDllHandle(), n); }

int tlv_admOtherNum(void) { return tlvadmOtherNum(comGetDllHandle()); }

int tlv_admSetOtherNum(int n) { return tlvadmSetOtherNum(comGetDllHandle(), n); }

TLV_ITEMREF *tlv_bwit(const char *bufName, uint16_t type, const char *itemName, int32_t length, const void *value) {
  return tlvbwit(comGetDllHandle(), bufName, type, itemName, length, value);
}

TLV_ADM *com_gbid(const char *name, int sep, char **rest) { return comgbid(comGetDllHandle(), name, sep, rest); }

TLV_ADM *com_gbidExt(const char *name, int sep, int dialNum, char **rest) {
  return comgbidExt(comGetDllHandle(), name, sep, dialNum, rest);
}

TLV_ADM *tlv_iopen(TLV_ADM *h, TLV_ITEM *item, const char *name, int sep, const char *comment) {
  return tlviopen(comGetDllHandle(), h, item, name, sep, comment);
}

TLV_ADM *tlv_loa(TLV_ADM *parent, uint16_t type, const char *name, TLV_ADM *level) {
  return tlvloa(comGetDllHandle(), parent, type, name, level);
}

TLV_ADM *tlv_low(TLV_ADM *parent, uint16_t type, const char *name, TLV_ADM *level) {
  return tlvlow(comGetDllHandle(), parent, type, name, level);
}

}  // extern "C"
