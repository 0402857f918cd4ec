// DDE topic declarations of the server client: each named buffer packed
// into a declaration message and handed to the runtime's DDE server (scope
// "local") or to the ambassador (scope "global").
#include <cstring>

#include "upi_int.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/tlv_levl.h"

namespace {

UPI_TOPICPROC g_local = nullptr;

// Builds the message for one buffer in the ambassador's block: 0 or 95.
int packTopic(TLV_ADM *bid, const char *buffer, const char *topic, const char *action, const char *scope) {
  TLV_ADM *outer = tlv_low(bid, 0xD408, nullptr, nullptr);
  if (!outer) return 95;
  tlv_dall(outer);
  int rc = 95;
  if (TLV_ADM *app = tlv_low(outer, 0xDC06, topic, nullptr)) {
    tlv_dall(app);
    bool ok = tlv_witem(app, TLV_TEXT, "dn", static_cast<int32_t>(std::strlen(action) + 1), action) &&
              tlv_witem(app, TLV_TEXT, "sc", static_cast<int32_t>(std::strlen(scope) + 1), scope);
    if (TLV_ADM *items = ok ? tlv_low(app, 0xDC07, buffer, nullptr) : nullptr) {
      tlv_dall(items);
      if (TLV_ADM *src = tlv_gbid(buffer, 0, 0)) tlv_cpnewd(src, items);
      rc = tlv_lcl(items) < 0 ? 95 : 0;
    }
    if (tlv_lcl(app) < 0) rc = 95;
  }
  if (tlv_lcl(outer) < 0) rc = 95;
  return rc;
}

}  // namespace

extern "C" {

UPI_TOPICPROC upi_topicProc(UPI_TOPICPROC proc) {
  UPI_TOPICPROC old = g_local;
  g_local = proc;
  return old;
}

int upi_topic(UPI_PB *pb, const char *const *buffers, const char *topic, const char *action, const char *scope) {
  upi::State *s = upi::state();
  if (!s) return 97;
  if (!pb || !buffers || !topic || !action || !scope) return 90;
  TAI_PB *t = s->tai;
  TLV_ADM *bid = tai_gdihcb()->bid;
  bool local = std::strcmp(scope, "global") != 0;
  int rc = 0;
  for (const char *const *b = buffers; rc == 0 && *b; ++b) {
    if (**b == '\0') continue;
    tlv_dall(bid);
    rc = packTopic(bid, *b, topic, action, scope);
    if (rc != 0) break;
    if (local) {
      TLV_ADM *msg = bid;
      rc = g_local ? g_local(msg) : '_';
    } else {
      tai_pbclr(t);
      rc = tai_func(TAI_TOPIC, t);
    }
  }
  tlv_dall(bid);
  return rc;
}

}  // extern "C"
