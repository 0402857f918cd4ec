// The form-handler procedures of a plug-in host's callback block, as the
// tests, demos, benchmarks and fuzz targets of the dialog-box editor give
// them: each forwards to the form plug-in (veqdbfp2) linked beside it.
#pragma once

#include <cstdint>

#include "veq/dbe.h"
#include "veq/gtc.h"

inline DbfForm *dbe_host_form(GTC_DATA data) { return reinterpret_cast<DbfForm *>(data); }
inline GTC_DATA dbe_host_unpack(GTC_HOST, SDP_ADM *p, SDP_ITEM *node, intptr_t block) {
  return reinterpret_cast<GTC_DATA>(frmUnpack(nullptr, p, node, reinterpret_cast<DBF_UNPACKBLOCK *>(block)));
}
inline intptr_t dbe_host_pack(GTC_HOST, GTC_DATA form, SDP_ADM *p) { return frmPack(dbe_host_form(form), nullptr, p); }
inline intptr_t dbe_host_remove(GTC_HOST, GTC_DATA form) { return frmRemove(dbe_host_form(form)); }
inline intptr_t dbe_host_consist(GTC_HOST, GTC_DATA v) { return frmConsist(v); }
inline intptr_t dbe_host_exchange(GTC_HOST, void *r) { return frmExchange(static_cast<DBF_EXCHANGE *>(r)); }
