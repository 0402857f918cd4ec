// The control block 0xD400 of an ambassador message: writing a request
// block into it and reading an answer back (both sides use this pair).
#include <cstdlib>
#include <cstring>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/tai.h"

namespace {

// Read level or write level on 0xD400, in scratch when given.
TLV_ADM *openRead(TLV_ADM *message, TLV_ADM *scratch) { return tlv_lor(message, 0xD400, nullptr, scratch); }

void closeLevel(TLV_ADM *level, TLV_ADM *scratch, bool write) {
  if (write) tlv_lend(level);
  if (level != scratch) tlv_close(level);
}

}  // namespace

extern "C" {

int tai_pcppb(TAI_PB *pb, TLV_ADM *message, TLV_ADM *scratch) {
  if (!pb || !message) return 51;
  TLV_ADM *l = tlv_low(message, 0xD400, nullptr, scratch);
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
  txt("nd", pb->nd);
  num("vi", pb->vi);
  txt("sn", pb->sn);
  txt("pn", pb->pn);
  num("op", pb->op);
  txt("tn", pb->tn);
  txt("cd", pb->cd);
  txt("rnd", pb->rnd);
  num("dn", pb->dn);
  txt("db", pb->db);
  txt("cl", pb->cl);
  txt("us", pb->us);
  txt("gr", pb->gr);
  txt("do", pb->do_);
  closeLevel(l, scratch, true);
  return rc;
}

int tai_gcppb(TLV_ADM *message, TAI_PB *pb, TLV_ADM *scratch) {
  if (!pb) return 95;
  TLV_ADM *l = message ? openRead(message, scratch) : nullptr;
  if (!l) return 95;
  pb->fu = static_cast<uint16_t>(tai_rnum(l, "fu"));
  pb->rc = static_cast<uint16_t>(tai_rnum(l, "rc"));
  pb->ui = static_cast<uint16_t>(tai_rnum(l, "ui"));
  pb->gi = static_cast<uint16_t>(tai_rnum(l, "gi"));
  pb->pi = static_cast<int32_t>(tai_rnum(l, "pi"));
  tai_rtxt(l, "nd", pb->nd, sizeof pb->nd);
  pb->vi = static_cast<int32_t>(tai_rnum(l, "vi"));
  tai_rtxt(l, "sn", pb->sn, sizeof pb->sn);
  std::free(pb->pn);
  pb->pn = nullptr;
  char pn[256] = {};
  tai_rtxt(l, "pn", pn, sizeof pn);
  if (*pn) pb->pn = strdup(pn);
  pb->op = static_cast<int32_t>(tai_rnum(l, "op"));
  tai_rtxt(l, "tn", pb->tn, sizeof pb->tn);
  tai_rtxt(l, "cd", pb->cd, sizeof pb->cd);
  tai_rtxt(l, "rnd", pb->rnd, sizeof pb->rnd);
  pb->dn = static_cast<int32_t>(tai_rnum(l, "dn"));
  tai_rtxt(l, "db", pb->db, sizeof pb->db);
  tai_rtxt(l, "cl", pb->cl, sizeof pb->cl);
  tai_rtxt(l, "us", pb->us, sizeof pb->us);
  tai_rtxt(l, "gr", pb->gr, sizeof pb->gr);
  tai_rtxt(l, "do", pb->do_, sizeof pb->do_);
  closeLevel(l, scratch, false);
  return 0;
}

}  // extern "C"
