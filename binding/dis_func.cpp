// Interchange layer between the port operations and the pipe layer.
#include <chrono>

#include "veq/dis.h"

namespace {

using namespace std::chrono_literals;

veq::dis::hooks &seams() {
  static veq::dis::hooks h;
  return h;
}

DNP_CONN *openPort(const char *port) {
  auto *open = seams().open;
  return open ? open(port) : dnp_connect(port);
}

}  // namespace

namespace veq::dis {

void set_hooks(const hooks &h) { seams() = h; }

kernel::clock &clock() { return seams().clock ? *seams().clock : kernel::system_clock(); }

}  // namespace veq::dis

extern "C" {

int dis_enable(DIH_CB *cb) {
  int rc = dnp_enable(cb->port_name, cb->mult_inst);
  cb->srv_port = rc;
  return rc;
}

int dis_disable(DIH_CB *) { return dnp_disable(); }

int dis_connect(DIH_CB *cb) {
  const bool endless = cb->u_indic & DIH_U_ENDLESS;
  std::chrono::milliseconds budget = (cb->u_indic & DIH_U_SINGLE) ? 0ms : cb->conn_timeout * 1000ms;
  std::chrono::milliseconds delay = 100ms;
  cb->dual_port = openPort(cb->port_name);
  // Only failed opens count against the budget: an open that finds every
  // instance busy waits inside the pipe layer.
  while (!cb->dual_port && (budget > 0ms || endless)) {
    veq::kernel::sleep_for(delay, veq::dis::clock());
    if (!endless) {
      budget -= delay;
      delay *= 2;
    }
    cb->dual_port = openPort(cb->port_name);
  }
  return cb->dual_port ? 0 : -44;
}

int dis_disconnect(DIH_CB *cb) { return dnp_disconnect(&cb->dual_port); }

int dis_write(DIH_CB *cb, DNP_CONN **port, const void *bytes, int32_t count) {
  int rc = dnp_write_tmo(port ? *port : nullptr, bytes, count, cb->exch_timeout, cb->exch_retries);
  if (auto *see = seams().piece) see('w', count, rc);
  return rc;
}

int dis_write_pieces(DIH_CB *cb, DNP_CONN **port, const void *bytes, const int32_t *sizes,
                     int32_t pieces) {
  int rc = dnp_write_pieces(port ? *port : nullptr, bytes, sizes, pieces, cb->exch_timeout,
                            cb->exch_retries);
  if (auto *see = seams().piece)
    for (int32_t i = 0; i < pieces; ++i) see('w', sizes[i], rc);
  return rc;
}

int dis_read(DIH_CB *cb, DNP_CONN **port, void *buf, int32_t count, int32_t expmin) {
  DNP_CONN *partner = nullptr;
  int rc = dnp_read(port ? *port : nullptr, &partner, buf, count, cb->exch_timeout, cb->exch_retries);
  if (auto *see = seams().piece) see('r', count, rc);
  // A server drops a client that sent a broken message or whose read failed.
  if (cb->server && partner && rc < expmin && rc != -42 && rc != -70) dnp_disconnect(&partner);
  if (port) *port = partner;
  return rc;
}

int dis_status(DIH_CB *) { return 0; }

}  // extern "C"
