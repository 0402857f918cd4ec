// The process's ambassador request block and the constructors that a
// caller prepares in the message before a request: parameters and the
// environment.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tai_int.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_misc.h"
#include "veq/bind_tbid.h"
#include "veq/osd.h"

namespace tai {

State &state() {
  static State s;
  return s;
}

}  // namespace tai

extern "C" {

int tai_pball(TAI_PB **out) {
  tai::State &s = tai::state();
  if (!s.pb) {
    if (!comOpenDll()) return 51;
    auto *pb = static_cast<TAI_PB *>(std::calloc(1, sizeof(TAI_PB)));
    if (!pb) return 51;
    pb->pi = osd_process_getId();
    tai_cpy(pb->nd, com_gndnam(), sizeof pb->nd);
    tai_cpy(pb->gr, com_ggrpnam(), sizeof pb->gr);
    tai_cpy(pb->do_, com_gdmnam(), sizeof pb->do_);
    tai_cpy(pb->us, com_gusrnam(), sizeof pb->us);
    tai_cpy(pb->tn, com_ttynam(), sizeof pb->tn);
    tai_cpy(pb->cd, com_gcwd(), sizeof pb->cd);
    if (const char *db = com_genv("VEQ_DEBUG")) tai_cpy(pb->db, db, sizeof pb->db);
    s.pb = pb;
  }
  if (out) *out = s.pb;
  return 0;
}

int tai_pbfree(TAI_PB *pb) {
  tai::State &s = tai::state();
  if (pb && pb == s.pb) {
    std::free(pb->pn);
    std::free(pb);
    s.pb = nullptr;
  }
  return 0;
}

int tai_pbclr(TAI_PB *) {
  tai::State &s = tai::state();
  if (s.cb && s.cb->bid) tlv_dall(s.cb->bid);
  s.parcnt = 0;
  return 0;
}

int tai_penv(TAI_PB *, char *const *env) {
  tai::State &s = tai::state();
  if (!s.cb || !s.cb->bid) return 51;
  TLV_ADM *l = tlv_low(s.cb->bid, 0xD402, nullptr, nullptr);
  if (!l) return 51;
  tlv_dall(l);
  int rc = 0;
  std::string name;
  for (char *const *e = env; e && *e && rc == 0; ++e) {
    const char *eq = std::strchr(*e, '=');
    if (!eq || eq == *e) continue;  // no '=', or no name before it
    name.assign(*e, static_cast<std::size_t>(eq - *e));
    const int32_t len = static_cast<int32_t>(std::strlen(eq + 1) + 1);
    if (!tlv_wapp(l, TLV_TEXT, name.c_str(), len, eq + 1)) rc = 51;
  }
  if (tlv_lcl(l) < 0) rc = 51;
  return rc;
}

int tai_parg(TAI_PB *, const char *text) {
  tai::State &s = tai::state();
  if (!s.cb || !s.cb->bid) return 51;
  TLV_ADM *l = tlv_low(s.cb->bid, 0xD401, nullptr, nullptr);
  if (!l) return 51;
  char name[16];
  std::snprintf(name, sizeof name, "p%d", s.parcnt);
  const char *t = text ? text : "";
  int rc = tlv_wapp(l, TLV_TEXT, name, static_cast<int32_t>(std::strlen(t) + 1), t) ? 0 : 51;
  if (tlv_lcl(l) < 0) rc = 51;
  if (rc == 0) ++s.parcnt;
  return rc;
}

int tai_pterm(TAI_PB *) { return 0; }

}  // extern "C"
