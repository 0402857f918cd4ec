// Data interchange handler: the message layer over which every client and
// server exchanges one TLV message at a time through a port (a named pipe,
// veq/dnp.h), with the control block of one port, the six port operations
// behind one dispatch function, the client's exchange and the server's
// receive and reply.
//
// A message is one TLV constructor item, header included: the first item of
// the buffer that is the father of the control block's level `bid`. Its
// 16-bit big-endian length (bytes 2-3) bounds it to 65,535 bytes. On the
// pipe it travels as separate pipe messages ("pieces"):
//   write: a first piece of min(minbufl, length) bytes, then pieces of at
//          most 2,048 bytes until the whole length is sent;
//   get:   pieces of at most 2,048 bytes; the first one must hold the 4-byte
//          header, after which the buffer grows to the message's length
//          when it is too small.
//
// Results: 0, or the transport codes -1, -41, -42, -44, -59, -64, -70, or 51
// (no memory, or a message that is not the one asked for) and 95 (the level
// has no father buffer). Every failure is reported to the file that
// VEQ_DIHLOG names (dih_dump).
#pragma once

#include <cstdint>

#include "veq/tlv.h"

struct DNP_CONN;

extern "C" {

// Control block of one port; fields in the order the report prints them.
struct DIH_CB {
  TLV_ADM *bid;          // message level; its father buffer holds the message
  uint16_t btype;        // constructor type expected (0: any); type received after a get
  char *port_name;       // local port name or "\node\..." form
  DNP_CONN *dual_port;   // current partner: the client's pipe, or the server's last client
  intptr_t srv_port;     // status left by enable (0 when listening)
  uint8_t u_indic;       // DIH_U_... bits, set by the owner
  uint8_t i_indic;       // DIH_I_... bits, kept by this layer
  uint32_t minbufl;      // least buffer size; size of the first piece written
  int32_t u_port_id;     // carried for the owner
  int16_t server;        // 1 once enabled
  int32_t mult_inst;     // pipe instances enable creates at most (0: 200)
  int32_t conn_timeout;  // connect time budget, seconds
  int32_t conn_retries;  // from VEQ_DCTIMEOUT; shown only
  int32_t exch_timeout;  // from VEQ_DCTIMEOUT; passed to reads, which do not use it
  int32_t exch_retries;  // likewise
};

// u_indic.
enum : uint8_t {
  DIH_U_FIXED = 0x02,        // get never grows the buffer: a longer message is -64
  DIH_U_ENDLESS = 0x08,      // connect retries every 100 ms without end
  DIH_U_CLOSEDEMPTY = 0x10,  // a client's get ended by a closed pipe gives 0 and an empty message
  DIH_U_SINGLE = 0x20,       // connect tries once
};
// i_indic.
enum : uint8_t {
  DIH_I_CONNECTED = 0x01,
  DIH_I_PEREXCH = 0x02,  // the exchange connected by itself: every exchange disconnects
};

// Port operations.
enum : int { DIH_ENABLE = 0, DIH_DISABLE, DIH_CONNECT, DIH_DISCONNECT, DIH_WRITE, DIH_GET, DIH_NOPS };

// The process-wide transport callback: runs operation `index` (0 to 5) with
// the same arguments (e.g. through dih_run on a worker thread), waits for its
// end and returns its result.
typedef int (*DIH_CALLBACK)(int index, DIH_CB *cb, DNP_CONN **port);

// The way in to every port operation. index < 0: cbOrCallback is installed
// as the transport callback (null removes it), 0. index >= 6: -1. Else the
// callback runs it when one is installed, or it runs on this thread.
int dih_func(int index, void *cbOrCallback, DNP_CONN **port);
// Runs port operation index on the calling thread (what a callback calls);
// -1 for an index out of range.
int dih_run(int index, DIH_CB *cb, DNP_CONN **port);

int dih_enable(DIH_CB *cb, DNP_CONN **port);
int dih_dsable(DIH_CB *cb, DNP_CONN **port);
int dih_conn(DIH_CB *cb, DNP_CONN **port);
int dih_disc(DIH_CB *cb, DNP_CONN **port);
int dih_write(DIH_CB *cb, DNP_CONN **port);
int dih_get(DIH_CB *cb, DNP_CONN **port);

int dih_exch(DIH_CB *cb);
int dih_receiv(DIH_CB *cb);
int dih_reply(DIH_CB *cb);
int dih_obsrea(DIH_CB *cb);

// envName given: port_name is a copy of that variable's value (kept with
// the block). 0 or 51.
int dih_cbinit(DIH_CB **out, const char *envName, uint32_t minbufl);
// A new unnamed TLV buffer of the module's context, max(minbufl, size)
// bytes, with an empty level of `type` in it as bid. 0 or 51.
int dih_cbobid(DIH_CB *cb, uint16_t type, uint32_t size);
int dih_cbcbid(DIH_CB *cb);
int dih_cbfree(DIH_CB *cb);
int dih_status(DIH_CB *cb, DNP_CONN *port);

// Appends a report block to the VEQ_DIHLOG file (nothing without it).
void dih_dump(DIH_CB *cb, const char *text, int code);

// VEQ_DCTIMEOUT: up to four comma-separated values (connect retries,
// connect time-out in seconds, exchange retries, exchange time-out), at
// most 31 characters taken. A field is used when it is not empty and begins
// with a digit, '+' or '-'; a value below -1 or above 3,276 becomes 3,276.
// Overwrites values[i] for each used field; returns the bit mask of them.
int dih_tmoparse(const char *text, int32_t values[4]);
// Fills the four time-out fields of cb with defaults (same order), over
// which the values of VEQ_DCTIMEOUT are laid, read once per process.
void dih_cbtimeout(DIH_CB *cb, const int32_t defaults[4]);

}  // extern "C"
