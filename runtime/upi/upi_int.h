// State of the server client shared by its modules.
#pragma once

#include <list>
#include <string>

#include "veq/osd.h"
#include "veq/upi.h"

// Port: shared by every connection whose server has the same pipe name.
struct UPI_PORT {
  DIH_CB *cb = nullptr;   // port_name = pipe; bid lent by the record at each exchange
  std::string pipe;
  bool library = false;   // the port of a server library: no pipe behind it
  int uses = 0;           // connection records that refer to it
};

// Connection record: one per server name.
struct UPI_CONN {
  std::string sn;
  UPI_PORT *port = nullptr;
  bool debug = false;     // the server was started for debugging
  UPI_DREQH reqh = nullptr;
  OSD_HMODULE lib = nullptr;
};

namespace upi {

struct State {
  TAI_PB *tai = nullptr;
  std::list<UPI_CONN *> conns;
};
// The client state; null until upi_init.
State *state();
void setState(State *s);

// The environment sent to the ambassador: the context's own vector, or the
// process's when the context reads that.
char *const *environment();

// Connections (upi_conn.cpp).
UPI_CONN *find(const char *sn);
// Finds or makes the connection of pb->sn, asking the ambassador: 0, or
// the code (44, 49, 51, 70 or the ambassador's answer).
int load(UPI_PB *pb);
// Unlinks and frees the connection and every other one sharing its port,
// and the port.
void release(UPI_PB *pb, UPI_CONN *c);
// Sends fu 113, closes the pipe used by c alone (frees a library), drops the
// port reference and frees c.
void dconn(UPI_PB *pb, UPI_CONN *c);
// True when the port's pipe is connected.
bool connected(const UPI_PORT *p);
// Connects the port's pipe (tried once per call; the debug wait when
// asked): 0, -70 or another transport code.
int connect(UPI_PORT *p, bool debugWait);

// Exchanges pb's message with function fu over c: packs the control block
// and runs the library handler or the pipe exchange; the transport result,
// or 51 when the control block cannot be packed.
int send(UPI_PB *pb, UPI_CONN *c, uint16_t fu);
// Control block of the record (upi_pb.cpp): 0 / 51, and 0 / 95.
int pack(UPI_PB *pb);
int unpack(UPI_PB *pb);

}  // namespace upi
