// Ambassador client: the process's one line to the ambassador, which starts,
// finds and watches the servers of the workstation. One request block
// (TAI_PB) and one transport control block per process; every request opens
// a fresh connection to the ambassador's pipe, exchanges one message and
// closes it again.
//
// Message (one unnamed constructor 0xD402, both ways):
//   0xD400  control block: the TAI_PB fields as named items, numbers as
//           0xCE00 with decimal text, texts as 0xCF00; an item is written
//           only when its field is not 0 or empty; order fu, rc, ui, gi, pi,
//           nd, vi, sn, pn, op, tn, cd, rnd, dn, db, cl, us, gr, do
//   0xD401  parameters: text items "p0", "p1", ...
//   0xD402  environment: one 0xCF00 item per entry, named by the variable,
//           valued by what follows its '='
//   0xD403  capability data: in a request the entry and an item "file"; in
//           an answer the entry, node information, or "li" (0xCC00, a list
//           as text)
//   0xD408  DDE topics
// Reading a control block replaces every field: a missing item gives 0 or
// an empty text. Numbers read as their leading decimal digits (with a sign).
//
// Results of tai_func: 0; the ambassador's non-zero answer; 44 the
// ambassador cannot be reached or the exchange failed; 51 the request cannot
// be built; 70 the ambassador's pipe broke; 90 the block is not the
// process's block; 95 the answer has no control block; or a positive
// transport code of the exchange (veq/dih.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "veq/dih.h"
#include "veq/tlv.h"

extern "C" {

// Request codes (requests with bit 0x0800 are answered before the work).
enum : uint16_t {
  TAI_LOAD = 2,        // locate or start a server; answer pn, op
  TAI_RUNS = 3,        // does the server run; answer 49 when it does not
  TAI_LICAP = 8,       // list the defined servers; answer "li"
  TAI_GECAP = 9,       // a server's capability entry; answer 0xD403
  TAI_APCAP = 10,      // append a capability entry
  TAI_DECAP = 11,      // delete a server's capability entry
  TAI_TEXEC = 12,      // test the executable of a capability entry
  TAI_LISND = 13,      // list the server nodes; answer "li"
  TAI_GENODE = 14,     // a server node's information; answer 0xD403
  TAI_LDCAP = 15,      // load a node's capabilities
  TAI_GLCAP = 16,      // the global capabilities
  TAI_RECOVER = 17,    // recovery
  TAI_TENODE = 18,     // test a node
  TAI_TOPIC = 19,      // hand DDE topics to the ambassador
  TAI_IDENT = 20,      // the ambassador's identity
  TAI_LDCTL = 1026,    // load a control program
  TAI_PRELD = 2049,    // preload a server
  TAI_CLEND = 2052,    // a client ends
  TAI_CLOSE = 2053,    // close a server
  TAI_RELOAD = 2054,   // reload the capability files
  TAI_ADVERT = 2055,   // advertise again to the name server
  TAI_END = 34817,     // end the ambassador
  TAI_STATUS = 34818,  // print the ambassador's status
  TAI_MEMCHK = 34819,  // check the ambassador's memory
  TAI_LOGON = 34820,   // logging on
  TAI_LOGOFF = 34821,  // logging off
};
inline constexpr uint16_t TAI_EARLY = 0x0800;  // answered before the work is done

// Answer bits of op to a load request.
inline constexpr int32_t TAI_OP_DEBUG = 0x100;   // a debug server
inline constexpr int32_t TAI_OP_CLEAR = 0x200;   // the client clears its request record's op
inline constexpr int32_t TAI_OP_LIBRARY = 0x800; // a server library

// Default pipe of the ambassador when TAM_PORT is not set.
inline constexpr const char *TAI_DEFPORT = "\\usr\\tmp\\kozport\\KOZ_TAM";

// The ambassador request block; one per process. Text fields hold the
// characters named plus the NUL.
struct TAI_PB {
  uint16_t fu;      // request code
  uint16_t rc;      // 0 in the request; the ambassador's answer in the reply
  char sn[15];      // server name
  uint16_t ui;      // user id, 0
  uint16_t gi;      // group id, 0
  int32_t pi;       // process id of the client
  char nd[31];      // node name of the client's workstation
  int32_t vi;       // carried both ways
  char *pn;         // pipe name of the server (allocated copy), or null
  int32_t op;       // options (TAI_OP_...; 1 in a load request of a debugging client)
  int32_t dn;       // carried both ways
  char tn[21];      // terminal name
  char cd[121];     // current directory of the client
  char rnd[31];     // node named by a node or capability request
  char cl[15];      // filter of the capability list request
  char db[31];      // the client's VEQ_DEBUG value
  char us[31];      // user name
  char gr[31];      // group name
  char do_[31];     // domain name (travels as "do")
};

typedef void (*TAI_HOOK)(int when, const char *serverName);

// Stores the process's block in *out, allocating and filling it on the
// first call: pi, nd, gr, do, us, tn, cd and db (VEQ_DEBUG). 0 or 51.
int tai_pball(TAI_PB **out);
// Frees pn and the block when it is the process's block; 0.
int tai_pbfree(TAI_PB *pb);
// Creates the connection state once (later calls: 0): the control block of
// the ambassador's port (TAM_PORT, else TAI_DEFPORT; minbufl 512; message
// level 0xD402; the VEQ_DCTIMEOUT values over the defaults 0, 5, 10, 10).
// 0 or 51 (everything made is freed again).
int tai_init(void);
// Ends the connection state; 0.
int tai_kill(void);
// Deletes all items of the message level; the parameter count becomes 0.
int tai_pbclr(TAI_PB *pb);
// Writes the environment constructor: one item per entry that holds '='.
int tai_penv(TAI_PB *pb, char *const *env);
// Adds the text parameter "p<count>"; 0 or 51.
int tai_parg(TAI_PB *pb, const char *text);
// Terminal data hook; 0.
int tai_pterm(TAI_PB *pb);
// One request: connect, write the control block, exchange, read the answer,
// disconnect. The result (also left in pb->rc) as listed above.
int tai_func(int code, TAI_PB *pb);
// The ambassador connection's control block (its bid is the message level);
// null before tai_init.
DIH_CB *tai_gdihcb(void);
// type 1 installs the trace hook (null removes it), called with 0 before a
// request is packed and with 1 after its answer is read; 0.
int tai_proc(int type, TAI_HOOK hook);

// Control block of a message level: write (0, or 51 when an item cannot be
// written) and read (0, or 95 when the level has no 0xD400). scratch, when
// given, is the handle reused to open the level.
int tai_pcppb(TAI_PB *pb, TLV_ADM *message, TLV_ADM *scratch);
int tai_gcppb(TLV_ADM *message, TAI_PB *pb, TLV_ADM *scratch);

// Control-block items, shared with the server client. The writers write
// nothing for 0 or an empty text and return 0, or 51 when the write fails.
// The readers take the item of that name of any type: the number of its
// leading decimal text (0 when missing), or the text cut to room - 1
// characters (empty when missing).
int tai_wnum(TLV_ADM *level, const char *name, long value);
int tai_wtxt(TLV_ADM *level, const char *name, const char *text);
long tai_rnum(TLV_ADM *level, const char *name);
void tai_rtxt(TLV_ADM *level, const char *name, char *dest, std::size_t room);
// Copies text into dest of room bytes, cut to room - 1 characters.
void tai_cpy(char *dest, const char *text, std::size_t room);

}  // extern "C"
