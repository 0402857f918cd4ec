// The ambassador connection and one request over it: a fresh connection to
// the ambassador's pipe per request, closed again after the answer.
#include <cstdlib>

#include "tai_int.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"

namespace {

// Defaults of the four VEQ_DCTIMEOUT values: connect retries, connect
// time-out in seconds, exchange retries, exchange time-out.
constexpr int32_t kTimeouts[4] = {0, 5, 10, 10};

char g_defPort[] = "\\usr\\tmp\\kozport\\KOZ_TAM";

int fail(TAI_PB *pb, int code) {
  pb->rc = static_cast<uint16_t>(code);
  return code;
}

}  // namespace

extern "C" {

int tai_init(void) {
  tai::State &s = tai::state();
  if (s.cb) return 0;
  DIH_CB *cb = nullptr;
  if (!comOpenDll() || dih_cbinit(&cb, "TAM_PORT", 512) != 0) return 51;
  if (!cb->port_name || !*cb->port_name) cb->port_name = g_defPort;
  if (dih_cbobid(cb, 0xD402, 512) != 0) {
    dih_cbfree(cb);
    return 51;
  }
  dih_cbtimeout(cb, kTimeouts);
  s.cb = cb;
  s.parcnt = 0;
  return 0;
}

int tai_kill(void) {
  tai::State &s = tai::state();
  if (!s.cb) return 0;
  dih_func(DIH_DISCONNECT, s.cb, &s.cb->dual_port);
  dih_cbcbid(s.cb);
  dih_cbfree(s.cb);
  s.cb = nullptr;
  s.parcnt = 0;
  return 0;
}

DIH_CB *tai_gdihcb(void) { return tai::state().cb; }

int tai_proc(int type, TAI_HOOK hook) {
  if (type == 1) tai::state().hook = hook;
  return 0;
}

int tai_func(int code, TAI_PB *pb) {
  tai::State &s = tai::state();
  if (!pb || pb != s.pb) return 90;
  if (!s.cb) return fail(pb, 97);
  DIH_CB *cb = s.cb;
  pb->fu = static_cast<uint16_t>(code);
  int rc = dih_func(DIH_CONNECT, cb, &cb->dual_port);
  if (rc != 0) return fail(pb, rc == -70 ? 70 : 44);
  if (s.hook) s.hook(0, pb->sn);
  pb->rc = 0;
  if (tai_pcppb(pb, cb->bid, nullptr) != 0) {
    dih_func(DIH_DISCONNECT, cb, &cb->dual_port);
    return fail(pb, 51);
  }
  rc = dih_exch(cb);
  if (rc == 0) {
    if (s.hook) s.hook(1, pb->sn);
    const int got = tai_gcppb(cb->bid, pb, nullptr);
    if (got != 0 && pb->rc == 0) pb->rc = static_cast<uint16_t>(got);
    dih_func(DIH_DISCONNECT, cb, &cb->dual_port);
    return pb->rc;
  }
  // A failed exchange has already closed the pipe.
  if (rc > 0) return fail(pb, rc);
  return fail(pb, rc == -70 ? 70 : 44);
}

}  // extern "C"
