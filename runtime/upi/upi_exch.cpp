// The server client's state and one call of a server: find or make the
// connection, pack, exchange, unpack, and copy status and return data into
// the named buffers "stat" and "retd".
#include <new>

#include "upi_int.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_bid.h"
#include "veq/tlv_levl.h"

namespace {

upi::State *g_state = nullptr;
UPI_STATS g_stats = {};
UPI_HOOK g_hook = nullptr;  // process-wide, also before the client state exists

int fail(UPI_PB *pb, int sr, int code) {
  pb->sr = static_cast<int16_t>(sr);
  pb->rc = static_cast<uint16_t>(code);
  return code;
}

// Replaces the items of the named buffer with those of the reply's
// constructor of type (none: left empty); the buffer is made when missing.
bool fillBuffer(UPI_PB *pb, const char *name, uint16_t type) {
  TLV_ADM *h = tlv_gbid(name, 0, 0);
  if (!h) {
    h = tlv_open(nullptr, 512, 0, name, 0, nullptr);
    if (!h) return false;
    tlv_admSetBufType(h, 2);
  }
  tlv_dall(h);
  TLV_ADM *l = tlv_lor(pb->msg, type, nullptr, nullptr);
  if (!l) return true;
  tlv_close(l);
  return tlv_cpdata(pb->msg, type, nullptr, h) == 0;
}

}  // namespace

namespace upi {

State *state() { return g_state; }
void setState(State *s) { g_state = s; }

int send(UPI_PB *pb, UPI_CONN *c, uint16_t fu) {
  pb->fu = fu;
  if (pack(pb) != 0) return 51;
  UPI_PORT *p = c->port;
  if (p->library) return c->reqh(pb->msg);
  p->cb->bid = pb->msg;
  const int rc = dih_exch(p->cb);
  pb->msg = p->cb->bid;
  p->cb->bid = nullptr;
  return rc;
}

}  // namespace upi

extern "C" {

UPI_STATS *upi_stats(void) { return &g_stats; }

int upi_init(UPI_PB *) {
  if (g_state) return 0;
  auto *s = new (std::nothrow) upi::State;
  if (!s) return 51;
  if (tai_pball(&s->tai) != 0 || tai_init() != 0) {
    tai_kill();
    tai_pbfree(s->tai);
    delete s;
    return 51;
  }
  g_state = s;
  return 0;
}

int upi_proc(int type, UPI_HOOK hook) {
  if (type == 1) g_hook = hook;
  return 0;
}

int upi_status(UPI_PB *pb) {
  if (!pb || !pb->conn || !pb->conn->port || !pb->conn->port->cb) return -1;
  return dih_status(pb->conn->port->cb, pb->conn->port->cb->dual_port);
}

int upi_exch(UPI_PB *pb) {
  if (!pb) return 90;
  pb->fu = UPI_CALL;
  upi::State *s = g_state;
  if (!s) return fail(pb, -4, 97);
  int rc = upi::load(pb);
  switch (rc) {
    case 0: break;
    case 70: return fail(pb, -5, 0);
    case 49: return fail(pb, -1, 0);
    case 44: return fail(pb, -2, 0);
    default: return fail(pb, -4, rc);
  }
  UPI_CONN *c = pb->conn;
  if (g_stats.on) pb->ut = 1;
  if (g_hook) g_hook(0, pb);
  UPI_PORT *p = c->port;
  if (!p->library && !upi::connected(p)) {
    rc = upi::connect(p, false);
    if (rc != 0) {
      upi::release(pb, c);
      return rc == -70 ? fail(pb, -5, 0) : fail(pb, -4, 44);
    }
  }
  rc = upi::send(pb, c, UPI_CALL);
  if (rc > 0) return fail(pb, -4, rc);
  if (rc < 0 && !p->library) {
    if (rc == -70) {
      upi::release(pb, c);
      return fail(pb, -5, 0);
    }
    // The server did not answer: does it still run? Either way the
    // connection goes. A server that no longer runs (it ended or was
    // killed under this client) answers this call with -3, and the next
    // call asks the ambassador to load it again, which starts a new
    // instance; kept as a dead connection it would be lost to this
    // process until a close.
    pb->sr = -2;
    TAI_PB *t = s->tai;
    tai_pbclr(t);
    tai_cpy(t->sn, pb->sn, sizeof t->sn);
    const bool gone = tai_func(TAI_RUNS, t) == 49;
    upi::release(pb, c);
    return fail(pb, gone ? -3 : -2, 0);
  }
  const bool libFailed = rc < 0;
  if (upi::unpack(pb) != 0) return fail(pb, -4, 95);
  if (g_stats.on) {
    g_stats.rt += pb->rt;
    g_stats.ut += pb->ut;
    g_stats.st += pb->st;
  }
  if (g_hook) g_hook(1, pb);
  // A library that failed may still have answered: its reply is read, and
  // the call reports the client failure with "cannot connect".
  if (libFailed) return fail(pb, -4, 44);
  if (!pb->keepbuf && (!fillBuffer(pb, "stat", 0xD402) || !fillBuffer(pb, "retd", 0xD403)))
    return fail(pb, -4, 51);
  pb->rc = 0;
  return 0;
}

}  // extern "C"
