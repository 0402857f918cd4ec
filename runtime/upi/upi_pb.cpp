// The request record of the server client: allocation, parameters, and
// its control block in the message (layout in veq/upi.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "upi_int.h"
#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"

namespace {

constexpr uint16_t kMessage = 0xD403;
constexpr uint16_t kControl = 0xD400;
constexpr uint16_t kParams = 0xD401;
constexpr uint16_t kBuffers = 0xD404;

// The parameter level 0xD401, created when absent; the next name in name.
TLV_ADM *paramLevel(UPI_PB *pb, char (&name)[16]) {
  std::snprintf(name, sizeof name, "p%d", pb->parcnt);
  return tlv_low(pb->msg, kParams, nullptr, nullptr);
}

int failParam(UPI_PB *pb) {
  pb->sr = -4;
  pb->rc = 51;
  return 51;
}

}  // namespace

namespace upi {

int pack(UPI_PB *pb) {
  TLV_ADM *l = tlv_low(pb->msg, kControl, nullptr, nullptr);
  if (!l) return 51;
  tlv_dall(l);
  int rc = 0;
  auto num = [&](const char *n, long v) { rc = rc ? rc : tai_wnum(l, n, v); };
  auto txt = [&](const char *n, const char *v) { rc = rc ? rc : tai_wtxt(l, n, v); };
  num("fu", pb->fu);
  num("rc", pb->rc);
  num("ui", pb->ui);
  num("gi", pb->gi);
  num("pi", pb->pi);
  txt("sn", pb->sn);
  num("sr", pb->sr);
  num("op", pb->op);
  txt("tn", pb->tn);
  txt("cd", pb->cd);
  txt("nd", pb->nd);
  num("lg", pb->lg);
  num("rt", pb->rt);
  num("ut", pb->ut);
  num("st", pb->st);
  txt("us", pb->us);
  txt("gr", pb->gr);
  txt("do", pb->do_);
  if (tlv_lcl(l) < 0) rc = 51;
  return rc;
}

int unpack(UPI_PB *pb) {
  TLV_ADM *l = tlv_lor(pb->msg, kControl, nullptr, nullptr);
  if (!l) return 95;
  pb->fu = static_cast<uint16_t>(tai_rnum(l, "fu"));
  pb->rc = static_cast<uint16_t>(tai_rnum(l, "rc"));
  pb->ui = static_cast<uint16_t>(tai_rnum(l, "ui"));
  pb->gi = static_cast<uint16_t>(tai_rnum(l, "gi"));
  pb->pi = static_cast<int32_t>(tai_rnum(l, "pi"));
  tai_rtxt(l, "sn", pb->sn, sizeof pb->sn);
  pb->sr = static_cast<int16_t>(tai_rnum(l, "sr"));
  pb->op = static_cast<int32_t>(tai_rnum(l, "op"));
  tai_rtxt(l, "tn", pb->tn, sizeof pb->tn);
  tai_rtxt(l, "cd", pb->cd, sizeof pb->cd);
  tai_rtxt(l, "nd", pb->nd, sizeof pb->nd);
  pb->lg = static_cast<uint8_t>(tai_rnum(l, "lg"));
  pb->rt = static_cast<int32_t>(tai_rnum(l, "rt"));
  pb->ut = static_cast<int32_t>(tai_rnum(l, "ut"));
  pb->st = static_cast<int32_t>(tai_rnum(l, "st"));
  tai_rtxt(l, "us", pb->us, sizeof pb->us);
  tai_rtxt(l, "gr", pb->gr, sizeof pb->gr);
  tai_rtxt(l, "do", pb->do_, sizeof pb->do_);
  tlv_close(l);
  return 0;
}

}  // namespace upi

extern "C" {

int upi_pball(UPI_PB **out) {
  if (out) *out = nullptr;
  if (!comOpenDll()) return 51;
  auto *pb = static_cast<UPI_PB *>(std::calloc(1, sizeof(UPI_PB)));
  if (!pb) return 51;
  pb->pi = osd_process_getId();
  tai_cpy(pb->nd, com_gndnam(), sizeof pb->nd);
  tai_cpy(pb->gr, com_ggrpnam(), sizeof pb->gr);
  tai_cpy(pb->do_, com_gdmnam(), sizeof pb->do_);
  tai_cpy(pb->us, com_gusrnam(), sizeof pb->us);
  tai_cpy(pb->tn, com_ttynam(), sizeof pb->tn);
  tai_cpy(pb->cd, com_gcwd(), sizeof pb->cd);
  pb->buf = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
  pb->msg = pb->buf ? tlv_loa(pb->buf, kMessage, nullptr, nullptr) : nullptr;
  if (!pb->msg) {
    if (pb->buf) tlv_close(pb->buf);
    std::free(pb);
    return 51;
  }
  if (out) *out = pb;
  return 0;
}

int upi_pbfree(UPI_PB *pb) {
  if (!pb) return 0;
  // A connection that still names the record's level must not keep it.
  if (pb->conn && pb->conn->port && pb->conn->port->cb && pb->conn->port->cb->bid == pb->msg)
    pb->conn->port->cb->bid = nullptr;
  if (pb->msg) tlv_lcl(pb->msg);
  if (pb->buf) tlv_close(pb->buf);
  std::free(pb);
  return 0;
}

int upi_pbclr(UPI_PB *pb) {
  if (!pb || !pb->msg) return 0;
  tlv_dall(pb->msg);
  pb->parcnt = 0;
  return 0;
}

int upi_pastr(UPI_PB *pb, const char *text) {
  if (!pb || !pb->msg) return 51;
  char name[16];
  TLV_ADM *l = paramLevel(pb, name);
  if (!l) return failParam(pb);
  const char *t = text ? text : "";
  const bool ok = tlv_wapp(l, TLV_TEXT, name, static_cast<int32_t>(std::strlen(t) + 1), t) != nullptr;
  if (tlv_lcl(l) < 0 || !ok) return failParam(pb);
  ++pb->parcnt;
  return 0;
}

int upi_pabid(UPI_PB *pb, const char *bufName) {
  if (!pb || !pb->msg) return 51;
  char name[16];
  TLV_ADM *src = bufName ? com_gbid(bufName, 0, nullptr) : nullptr;
  TLV_ADM *l = paramLevel(pb, name);
  if (!l) return failParam(pb);
  bool ok;
  if (src) {
    ok = tlv_cpbidb(src, TLV_NAMEDCONS, name, l) != nullptr;  // compacts src first
  } else {
    TLV_ADM *empty = tlv_loa(l, TLV_NAMEDCONS, name, nullptr);
    ok = empty && tlv_lcl(empty) >= 0;
  }
  if (tlv_lcl(l) < 0 || !ok) return failParam(pb);
  ++pb->parcnt;
  return 0;
}

TLV_ITEM *upi_gubuf(UPI_PB *pb) {
  if (!pb || !pb->msg) return nullptr;
  TLV_ITEMREF *r = tlv_sitem(pb->msg, kBuffers, nullptr);
  return r ? r->item : nullptr;
}

}  // extern "C"
