// Ending the use of servers: disconnect, close, the client's end, and the
// ambassador's preload.
#include "upi_int.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_tbid.h"

namespace {

int result(UPI_PB *pb, int sr, int code) {
  pb->sr = static_cast<int16_t>(sr);
  pb->rc = static_cast<uint16_t>(code);
  return code;
}

// The answer to a request that failed on connection c (disc and close): a
// broken pipe releases it (70, sr -5); another failure, unless on a debug
// connection, ends the operation: negative releases it (0, sr -2),
// positive is returned. -1 lets the operation go on.
int afterFailure(UPI_PB *pb, UPI_CONN *c, int rc) {
  if (rc == 0) return -1;
  if (rc == -70) {
    upi::release(pb, c);
    return result(pb, -5, 70);
  }
  if (c->debug) return -1;
  if (rc < 0) {
    upi::release(pb, c);
    return result(pb, -2, 0);
  }
  return result(pb, -4, rc);
}

int tamRequest(UPI_PB *pb, int code, bool env) {
  TAI_PB *t = upi::state()->tai;
  tai_pbclr(t);
  if (env && tai_penv(t, upi::environment()) != 0) return 51;
  tai_cpy(t->sn, pb ? pb->sn : "", sizeof t->sn);
  return tai_func(code, t);
}

}  // namespace

extern "C" {

int upi_disc(UPI_PB *pb) {
  if (!pb) return 90;
  UPI_CONN *c = pb->conn;
  if (!c || !c->port || c->port->library || !upi::connected(c->port)) return 0;
  const int rc = afterFailure(pb, c, upi::send(pb, c, UPI_DISC));
  if (rc >= 0) return rc;
  UPI_PORT *p = c->port;
  dih_func(DIH_DISCONNECT, p->cb, &p->cb->dual_port);
  return 0;
}

int upi_close(UPI_PB *pb) {
  if (!pb) return 90;
  pb->sr = 0;
  if (!upi::state()) return result(pb, -4, 97);
  UPI_CONN *c = upi::find(pb->sn);
  if (!c) {
    tamRequest(pb, TAI_CLOSE, false);
    return result(pb, 0, 0);
  }
  pb->conn = c;
  UPI_PORT *p = c->port;
  if (!p->library && !upi::connected(p)) {
    const int crc = upi::connect(p, false);
    if (crc != 0) {
      upi::release(pb, c);
      return crc == -70 ? result(pb, -5, 0) : result(pb, -4, 44);
    }
  }
  const int rc = afterFailure(pb, c, upi::send(pb, c, UPI_CLOSE));
  if (rc >= 0) return rc;
  upi::dconn(pb, c);
  pb->rc = static_cast<uint16_t>(tamRequest(pb, TAI_CLOSE, false));
  return pb->rc;
}

int upi_kill(UPI_PB *pb) {
  for (const char *name : {"stat", "retd"})
    if (TLV_ADM *h = tlv_gbid(name, 0, 0)) tlv_close(h);
  upi::State *s = upi::state();
  if (!s) return 0;
  while (!s->conns.empty()) {
    UPI_CONN *c = s->conns.front();
    UPI_PORT *p = c->port;
    if (pb && (p->library || upi::connected(p))) {
      upi::send(pb, c, UPI_CLOSE);
      if (p->library || upi::connected(p)) upi::send(pb, c, UPI_DISC);
    }
    s->conns.pop_front();
    if (pb && pb->conn == c) pb->conn = nullptr;
    if (!p->library && p->uses == 1 && upi::connected(p)) dih_func(DIH_DISCONNECT, p->cb, &p->cb->dual_port);
    if (c->lib) osd_lib_free(c->lib);
    if (--p->uses <= 0) {
      p->cb->bid = nullptr;
      dih_cbfree(p->cb);
      delete p;
    }
    delete c;
  }
  tamRequest(nullptr, TAI_CLEND, false);
  tai_kill();
  tai_pbfree(s->tai);
  delete s;
  upi::setState(nullptr);
  return 0;
}

int upi_preld(UPI_PB *pb) {
  if (!pb) return 90;
  if (!upi::state()) return result(pb, -4, 97);
  if (pb->debug || upi::find(pb->sn)) return 0;
  return tamRequest(pb, TAI_PRELD, true);
}

}  // extern "C"
