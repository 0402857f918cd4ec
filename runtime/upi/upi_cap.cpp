// Capability and node requests of the server client, passed to the
// ambassador.
#include <cstdlib>
#include <cstring>

#include "upi_int.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/tlv_levl.h"

namespace {

enum : unsigned { kSn = 1, kRnd = 2, kCl = 4 };

// Sends the request with the fields named in copy; rnd and cl are cleared
// in both blocks afterwards. 97 without client state.
int request(UPI_PB *pb, int code, unsigned copy, TLV_ADM *capData = nullptr, const char *file = nullptr) {
  if (!pb) return 90;
  upi::State *s = upi::state();
  if (!s) return 97;
  TAI_PB *t = s->tai;
  tai_pbclr(t);
  tai_cpy(t->sn, (copy & kSn) ? pb->sn : "", sizeof t->sn);
  tai_cpy(t->rnd, (copy & kRnd) ? pb->rnd : "", sizeof t->rnd);
  tai_cpy(t->cl, (copy & kCl) ? pb->cl : "", sizeof t->cl);
  int rc = 0;
  if (capData) {
    TLV_ADM *l = tlv_low(tai_gdihcb()->bid, 0xD403, nullptr, nullptr);
    if (!l) {
      rc = 95;
    } else {
      tlv_dall(l);
      if (tlv_cpnewd(capData, l) != 0 || !tlv_witem(l, TLV_TEXT, "file", static_cast<int32_t>(std::strlen(file) + 1), file))
        rc = 51;
      if (tlv_lcl(l) < 0 && rc == 0) rc = 51;
    }
  }
  if (rc == 0) rc = tai_func(code, t);
  t->rnd[0] = t->cl[0] = 0;
  pb->rnd[0] = pb->cl[0] = 0;
  return rc;
}

// The answer's constructor 0xD403 as a read level, or null.
TLV_ADM *answer() { return tlv_lor(tai_gdihcb()->bid, 0xD403, nullptr, nullptr); }

int list(UPI_PB *pb, int code, unsigned copy, char **out) {
  if (out) *out = nullptr;
  int rc = request(pb, code, copy);
  if (rc != 0) return rc;
  TLV_ADM *l = answer();
  if (!l) return 95;
  TLV_ITEMREF *r = tlv_sitem(l, TLV_BYTES, "li");
  if (r && out) {
    const uint8_t *end = r->item + tlv_length(r->item);
    const std::size_t n = static_cast<std::size_t>(end - r->value);
    *out = static_cast<char *>(std::malloc(n + 1));
    if (*out) {
      std::memcpy(*out, r->value, n);
      (*out)[n] = 0;
    }
  }
  tlv_close(l);
  if (!r) return 95;
  return out && !*out ? 51 : 0;
}

int copyAnswer(UPI_PB *pb, int code, unsigned copy, TLV_ADM *dest) {
  int rc = request(pb, code, copy);
  if (rc != 0) return rc;
  TLV_ADM *l = answer();
  if (!l) return 95;
  rc = dest && tlv_cpnewd(l, dest) != 0 ? 51 : 0;
  tlv_close(l);
  return rc;
}

}  // namespace

extern "C" {

int upi_licap(UPI_PB *pb, char **out) { return list(pb, TAI_LICAP, kCl, out); }
int upi_lisnd(UPI_PB *pb, char **out) { return list(pb, TAI_LISND, 0, out); }
int upi_gecap(UPI_PB *pb, TLV_ADM *dest) { return copyAnswer(pb, TAI_GECAP, kSn | kRnd, dest); }
int upi_genode(UPI_PB *pb, TLV_ADM *dest) { return copyAnswer(pb, TAI_GENODE, kRnd, dest); }
int upi_apcap(UPI_PB *pb, TLV_ADM *src, const char *file) {
  if (!src || !file) return 95;
  return request(pb, TAI_APCAP, kSn | kRnd, src, file);
}
int upi_decap(UPI_PB *pb) { return request(pb, TAI_DECAP, kSn | kRnd); }
int upi_ldcap(UPI_PB *pb) { return request(pb, TAI_LDCAP, kRnd); }
int upi_tenode(UPI_PB *pb) { return request(pb, TAI_TENODE, kRnd); }
int upi_texec(UPI_PB *pb) { return request(pb, TAI_TEXEC, kSn); }

}  // extern "C"
