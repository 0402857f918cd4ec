// Connection records and shared ports of the server client: finding a
// server through the ambassador, connecting its pipe or loading its
// library, releasing and disconnecting.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <unistd.h>

#include "upi_int.h"
#include "veq/bind.h"
#include "veq/bind_env.h"

namespace {

// Defaults of VEQ_DCTIMEOUT for server ports: connect retries, connect
// time-out (s), exchange retries, exchange time-out.
constexpr int32_t kTimeouts[4] = {0, 5, 10, 3276};
constexpr int32_t kDebugWait = 3276;  // connect time-out of a debug server, seconds

void freePort(UPI_PORT *p) {
  if (!p) return;
  if (p->cb) {
    if (!p->library) dih_func(DIH_DISCONNECT, p->cb, &p->cb->dual_port);
    p->cb->bid = nullptr;  // the record's level, not the port's
    dih_cbfree(p->cb);
  }
  delete p;
}

// Frees a record (its library too) and drops its port reference.
void freeConn(UPI_CONN *c, bool dropPort) {
  if (c->lib) osd_lib_free(c->lib);
  if (dropPort && c->port && --c->port->uses <= 0) freePort(c->port);
  delete c;
}

void unlink(UPI_CONN *c) {
  if (upi::State *s = upi::state()) s->conns.remove(c);
}

UPI_PORT *sharedPort(const std::string &pipe, bool library) {
  upi::State *s = upi::state();
  for (UPI_CONN *c : s->conns)
    if (c->port && c->port->library == library && c->port->pipe == pipe) return c->port;
  return nullptr;
}

// Connect (steps of a new connection): the record, its library, its port.
int conn(UPI_PB *pb, const char *pipe, bool library, bool debugWait, UPI_CONN **out) {
  auto *c = new (std::nothrow) UPI_CONN;
  if (!c) return 51;
  c->sn = pb->sn;
  if (library) {
    c->lib = osd_lib_load(pb->sn);
    auto init = c->lib ? reinterpret_cast<UPI_DINIT>(osd_lib_getFunc(c->lib, "_kozu_dinit")) : nullptr;
    c->reqh = c->lib ? reinterpret_cast<UPI_DREQH>(osd_lib_getFunc(c->lib, "_kozu_dreqh")) : nullptr;
    if (!init || !c->reqh) {
      freeConn(c, false);
      return 49;
    }
    init();
  }
  UPI_PORT *p = sharedPort(pipe, library);
  if (!p) {
    p = new (std::nothrow) UPI_PORT;
    if (!p || dih_cbinit(&p->cb, nullptr, 512) != 0) {
      delete p;
      freeConn(c, false);
      return 51;
    }
    p->pipe = pipe;
    p->library = library;
    p->cb->port_name = p->pipe.data();
    p->cb->btype = 0xD403;
    dih_cbtimeout(p->cb, kTimeouts);
  }
  ++p->uses;
  c->port = p;
  if (!library && !upi::connected(p)) {
    const int rc = upi::connect(p, debugWait);
    if (rc != 0) {
      freeConn(c, true);
      return rc == -70 ? 70 : 44;
    }
  }
  upi::state()->conns.push_back(c);
  pb->conn = c;
  *out = c;
  return 0;
}

}  // namespace

namespace upi {

char *const *environment() {
  char **env = com_env();
  return env ? env : environ;
}

bool connected(const UPI_PORT *p) { return p->cb && (p->cb->i_indic & DIH_I_CONNECTED); }

int connect(UPI_PORT *p, bool debugWait) {
  DIH_CB *cb = p->cb;
  const int32_t budget = cb->conn_timeout;
  if (debugWait) {
    cb->u_indic |= DIH_U_ENDLESS;
    cb->conn_timeout = kDebugWait;
  }
  cb->i_indic &= static_cast<uint8_t>(~DIH_I_PEREXCH);
  const int rc = dih_func(DIH_CONNECT, cb, &cb->dual_port);
  cb->conn_timeout = budget;
  cb->u_indic &= static_cast<uint8_t>(~DIH_U_ENDLESS);
  return rc;
}

UPI_CONN *find(const char *sn) {
  State *s = state();
  if (!s) return nullptr;
  for (UPI_CONN *c : s->conns)
    if (c->sn == sn) return c;
  return nullptr;
}

int load(UPI_PB *pb) {
  if (UPI_CONN *c = find(pb->sn)) {
    pb->conn = c;
    return 0;
  }
  State *s = state();
  TAI_PB *t = s->tai;
  tai_pbclr(t);
  if (tai_penv(t, environment()) != 0) return 51;
  t->op = pb->debug ? 1 : 0;
  tai_cpy(t->sn, pb->sn, sizeof t->sn);
  int rc = tai_func(TAI_LOAD, t);
  if (rc != 0) return rc;
  if (!t->pn || !*t->pn) return 44;
  const int32_t op = t->op;
  const bool debugServer = pb->debug && (op & TAI_OP_DEBUG);
  UPI_CONN *c = nullptr;
  rc = conn(pb, t->pn, (op & TAI_OP_LIBRARY) != 0, debugServer, &c);
  if (rc != 0) return rc;
  if (debugServer || (op & TAI_OP_CLEAR)) {
    pb->op = 0;
    if (debugServer) c->debug = true;
    t->op = 0;
  }
  return 0;
}

void release(UPI_PB *pb, UPI_CONN *c) {
  State *s = state();
  UPI_PORT *p = c->port;
  unlink(c);
  if (p && s) {
    std::list<UPI_CONN *> sharing;
    for (UPI_CONN *o : s->conns)
      if (o->port == p) sharing.push_back(o);
    for (UPI_CONN *o : sharing) {
      unlink(o);
      if (pb && pb->conn == o) pb->conn = nullptr;
      freeConn(o, false);
    }
    freePort(p);
  }
  if (pb && pb->conn == c) pb->conn = nullptr;
  freeConn(c, false);
}

void dconn(UPI_PB *pb, UPI_CONN *c) {
  unlink(c);
  UPI_PORT *p = c->port;
  if (p && (p->library || connected(p))) send(pb, c, UPI_DISC);
  if (p && !p->library && p->uses == 1 && connected(p)) dih_func(DIH_DISCONNECT, p->cb, &p->cb->dual_port);
  if (pb && pb->conn == c) pb->conn = nullptr;
  freeConn(c, true);
}

}  // namespace upi
