// Binding-library forwarders of the named-buffer and nested-level packages of
// veqcomp2: the entries that take the context first, offered without it.
#pragma once

#include <cstdint>

#include "veq/bind.h"
#include "veq/tlv.h"
#include "veq/tlv_bid.h"
#include "veq/tlv_levl.h"

extern "C" {

// Named buffers.
TLV_ADM *tlv_openUsr(const char *name, int scope, int32_t size);
TLV_ADM *tlv_openAlias(const char *name, TLV_ADM *target);
TLV_ADM *tlv_gbid(const char *name, int sep, int32_t ignored);
TLV_ADM *tlv_gbidUsr(const char *name, int scope);
int tlv_init(void);
int tlv_kill(void);
TLV_LBID *tlv_lbid(void);
int tlv_admDialNum(void);
int tlv_admSetDialNum(int n);
int tlv_admOtherNum(void);
int tlv_admSetOtherNum(int n);
TLV_ITEMREF *tlv_bwit(const char *bufName, uint16_t type, const char *itemName, int32_t length, const void *value);
TLV_ADM *com_gbid(const char *name, int sep, char **rest);
TLV_ADM *com_gbidExt(const char *name, int sep, int dialNum, char **rest);

// Nested levels.
TLV_ADM *tlv_iopen(TLV_ADM *h, TLV_ITEM *item, const char *name, int sep, const char *comment);
TLV_ADM *tlv_loa(TLV_ADM *parent, uint16_t type, const char *name, TLV_ADM *level);
TLV_ADM *tlv_low(TLV_ADM *parent, uint16_t type, const char *name, TLV_ADM *level);

}  // extern "C"
