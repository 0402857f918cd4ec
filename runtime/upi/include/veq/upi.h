// Server client: calls a function of a server by the server's name. One
// request record (UPI_PB) per caller; the process keeps one connection per
// server name, made on the first call of that server after asking the
// ambassador (veq/tai.h) where the server's pipe is, and kept until the
// server is closed, its pipe breaks or the client ends. Connections whose
// servers the ambassador maps to one pipe share one port. A server may also
// be a library loaded into this process by its name (server library).
//
// Message (one unnamed constructor 0xD403, both ways):
//   0xD400  control block: the UPI_PB fields as named items, numbers as
//           0xCE00 with decimal text, texts as 0xCF00, written only when not
//           0 or empty, in the order fu, rc, ui, gi, pi, sn, sr, op, tn, cd,
//           nd, lg, rt, ut, st, us, gr, do; reading leaves a missing item's
//           field 0 or empty
//   0xD401  parameters "p0", "p1", ...: a text as 0xCF00, or a named buffer
//           as a named constructor 0xDC00 holding a copy of its items
//           (empty when no buffer of that name exists)
//   reply only:
//   0xD402  status, copied into the named buffer "stat"
//   0xD403  return data, copied into the named buffer "retd"
//   0xD404  one named constructor per named buffer the caller is to update
//
// The server's result arrives in sr; a negative result travels as its
// absolute value. The client's own negative values of sr:
//   -1 the server cannot be loaded (ambassador answered 49, or a server
//      library cannot be used)
//   -2 no connection (no pipe name, the pipe cannot be opened, or an
//      exchange failed while the server still runs)
//   -3 the server no longer runs (the ambassador said so after a failed
//      exchange): the connection is released, the next call loads the
//      server again
//   -4 the client itself failed; the code is in rc
//   -5 the server is gone (its pipe broke)
// Results (returned and kept in rc): 0; 44 cannot connect; 49 server library
// cannot be used; 51 request cannot be built or no memory; 70 server gone;
// 95 an expected reply item is missing (also: a reply without control
// block); 97 the client is not initialised; any non-zero ambassador answer.
//
// A server library exports `int _kozu_dinit(void)`, called once after
// loading, and `int _kozu_dreqh(TLV_ADM *message)`, called with the message
// level for every request; it answers in the same level and returns 0 or a
// negative transport code.
#pragma once

#include <cstdint>

#include "veq/tai.h"
#include "veq/tlv.h"

extern "C" {

struct UPI_CONN;  // a connection record of the process (opaque)

// Function codes.
enum : uint16_t { UPI_CALL = 0, UPI_CLOSE = 1, UPI_DISC = 113 };

// The request record. Text fields hold the characters named plus the NUL.
struct UPI_PB {
  uint16_t fu;       // function code
  uint16_t rc;       // the client's result of the last operation
  uint16_t ui;       // user id, 0
  uint16_t gi;       // group id, 0
  int32_t pi;        // the calling process's id
  char sn[15];       // server name
  char nd[31];       // the workstation's node name
  int16_t sr;        // the server's result, or the client's negative status
  uint8_t debug;     // 1: the runtime's server-debug switch is on
  uint8_t lg;        // 1: the runtime's extended logging is on
  int32_t op;        // options, echoed between client and server
  char tn[21];       // terminal name
  char cd[121];      // current directory of the calling process
  uint8_t keepbuf;   // 1: the reply does not touch "stat" and "retd"
  int32_t rt;        // time figure returned by the server
  int32_t ut;        // time figure; 1 in the request while statistics are on
  int32_t st;        // time figure returned by the server
  char rnd[31];      // node of the node and capability requests
  char cl[15];       // filter of the capability list request
  char us[31];       // user name
  char gr[31];       // group name
  char do_[31];      // domain name (travels as "do")
  UPI_CONN *conn;    // connection of the server last used, or null
  TLV_ADM *buf;      // the record's TLV buffer (512 bytes at the start)
  TLV_ADM *msg;      // the message level: a constructor 0xD403 in buf
  uint16_t parcnt;   // parameters added since the last clear
};

typedef void (*UPI_HOOK)(int when, UPI_PB *pb);
// Entry points of a server library.
typedef int (*UPI_DINIT)(void);
typedef int (*UPI_DREQH)(TLV_ADM *message);

// Allocates a zeroed record and fills pi, nd, gr, do, us, tn, cd; opens its
// buffer with the message level. 0 or 51.
int upi_pball(UPI_PB **out);
// Closes the message level and the buffer, frees the record; 0.
int upi_pbfree(UPI_PB *pb);
// Creates the process-wide client state once (later calls: 0), with the
// ambassador block and connection; 51 with everything made freed again.
int upi_init(UPI_PB *pb);
// Deletes all items of the message level; the parameter count becomes 0.
int upi_pbclr(UPI_PB *pb);
// Adds a text parameter "p<count>"; 0, or 51 with sr -4.
int upi_pastr(UPI_PB *pb, const char *text);
// Adds the named buffer (compacted first) as the next parameter; 0, or 51
// with sr -4.
int upi_pabid(UPI_PB *pb, const char *bufName);
// Calls function 0 of server sn with the parameters added.
int upi_exch(UPI_PB *pb);
// The reply's 0xD404 constructor item (open it with tlv_iopen), or null.
TLV_ITEM *upi_gubuf(UPI_PB *pb);
// The transport status of the record's connection (0), or -1 without one.
int upi_status(UPI_PB *pb);
// Asks the ambassador to load server sn ahead of its first call.
int upi_preld(UPI_PB *pb);
// Sends the disconnect request to the record's server and closes the pipe;
// the connection record stays.
int upi_disc(UPI_PB *pb);
// Ends the use of server sn: close request, disconnect request, release of
// the connection and the ambassador's close request.
int upi_close(UPI_PB *pb);
// Ends every connection and the client state; pb may be null.
int upi_kill(UPI_PB *pb);
// type 1 installs the trace hook (null removes it), called with 0 before a
// call's request is packed and 1 after its reply is unpacked; 0.
int upi_proc(int type, UPI_HOOK hook);

// The handler of "local" DDE topic declarations (the runtime's DDE server):
// given the declaration message, 0 or its character code. Returns the
// previous one; null removes it.
typedef int (*UPI_TOPICPROC)(TLV_ADM *message);
UPI_TOPICPROC upi_topicProc(UPI_TOPICPROC proc);
// Hands each non-empty buffer named in the null-terminated list to the DDE
// topic `topic` (the application name): action "declare" or "undeclare",
// scope "local" (the handler above; '_' without one) or "global" (the
// ambassador, request 19). 97 without client state, 90 for a null
// argument, 95 when the message cannot be built, else the first non-zero
// answer, or 0.
int upi_topic(UPI_PB *pb, const char *const *buffers, const char *topic, const char *action, const char *scope);

// Ambassador requests for capabilities and nodes. Each returns 97 without
// client state, else the ambassador client's result; rnd and cl are cleared
// in both blocks afterwards. A list (licap, lisnd) is a new text of the
// process's heap (free it with free()); gecap and genode copy the answer's
// 0xD403 items into dest; apcap sends a copy of src with an item "file".
// 95 when the answer lacks the item or constructor expected.
int upi_licap(UPI_PB *pb, char **list);
int upi_lisnd(UPI_PB *pb, char **list);
int upi_gecap(UPI_PB *pb, TLV_ADM *dest);
int upi_genode(UPI_PB *pb, TLV_ADM *dest);
int upi_apcap(UPI_PB *pb, TLV_ADM *src, const char *file);
int upi_decap(UPI_PB *pb);
int upi_ldcap(UPI_PB *pb);
int upi_tenode(UPI_PB *pb);
int upi_texec(UPI_PB *pb);

// Server statistics of the debugger. While `on` is set each request asks
// for timing (ut 1) and each reply's rt, ut and st are added to the totals.
// The debugger switches them on at its start and resets the totals; until
// it is built this record is their whole form: a process-wide switch and
// three totals, nothing more.
struct UPI_STATS {
  int on;
  int64_t rt, ut, st;
};
UPI_STATS *upi_stats(void);

}  // extern "C"
