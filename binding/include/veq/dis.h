// Interchange layer: the port operations of veq/dih.h reach the pipe layer
// (veq/dnp.h) through it; it adds the connect loop and the read loop.
#pragma once

#include <cstdint>

#include "veq/dih.h"
#include "veq/dnp.h"
#include "veq/kernel/clock.h"

extern "C" {

// Enables the listener for port_name with mult_inst instances (0: 200);
// the status is stored in srv_port and returned.
int dis_enable(DIH_CB *cb);
int dis_disable(DIH_CB *cb);
// Opens port_name into dual_port; on failure retries after 100, 200, 400 ...
// ms while the budget of conn_timeout seconds lasts (once only with
// DIH_U_SINGLE, every 100 ms without end with DIH_U_ENDLESS). 0 or -44.
int dis_connect(DIH_CB *cb);
int dis_disconnect(DIH_CB *cb);
// One piece to the partner *port.
int dis_write(DIH_CB *cb, DNP_CONN **port, const void *bytes, int32_t count);
// Consecutive pieces of one block (sizes as dnp_write_pieces) to the
// partner *port, handed over together; each piece is seen by the piece
// hook with the result of them all.
int dis_write_pieces(DIH_CB *cb, DNP_CONN **port, const void *bytes, const int32_t *sizes,
                     int32_t pieces);
// One piece from *port (null on a server: any client); *port is set to the
// partner. On a server, a partner whose piece is shorter than expmin (and
// not -42 or -70) is disconnected.
int dis_read(DIH_CB *cb, DNP_CONN **port, void *buf, int32_t count, int32_t expmin);
int dis_status(DIH_CB *cb);

}  // extern "C"

namespace veq::dis {

// Seams for tests: the clock of the layer's sleeps (connect and enable
// retries), a stand-in for dnp_connect, and an observer of every piece
// (op 'w' or 'r', the count asked for, the result). Null restores the
// default. Set while no port operation runs.
struct hooks {
  kernel::clock *clock = nullptr;
  DNP_CONN *(*open)(const char *port) = nullptr;
  void (*piece)(char op, int32_t count, int result) = nullptr;
};
void set_hooks(const hooks &h);
kernel::clock &clock();

}  // namespace veq::dis
