// A server for the server client's tests whose answers the tests choose.
//
//   upi_peer <port>
//
// Listens on <port> (requests of type 0xD403) and prints "ready <pid>".
// Close (1) and disconnect (113) are answered with the control block alone.
// A call (0) does what its parameter p0 names, with p1 as argument:
//   "echo"    sr = the number in p1 (sent as its absolute value); "stat"
//             gets "state" = "ok"; "retd" gets every parameter and
//             "clients" = the number of client pipes served so far; 0xD404
//             holds the named buffer "nbuf" with "x" = p1
//   "noretd"  the control block alone, sr 0
//   "nocb"    "retd" with "echo" = p1, but no control block
//   "wrong"   an answer of type 0xD402
//   "short"   the first 6 bytes of an answer announced as 100 bytes; then
//             the program ends
// Every request appends "<fu> <p0>" to the file named by UPI_PEER_LOG when
// it is set. Runs until it is killed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/dih.h"
#include "veq/dnp.h"
#include "veq/tai.h"
#include "veq/tlv_levl.h"

namespace {

void fresh(COM_DLL *ctx, DIH_CB *cb, uint16_t type) {
  TLV_ADM *f = cb->bid->father;
  tlv_lend(cb->bid);
  tlv_dall(f);
  tlvloa(ctx, f, type, nullptr, cb->bid);
}

// The request's control block and parameters, kept while the answer is
// built in the same buffer.
struct Request {
  TAI_PB ids = {};  // unused fields stay empty
  long fu = 0;
  std::string what, arg;
  std::string cbItems, params;  // raw copies of the two constructors' values
};

std::string rawValue(TLV_ADM *msg, uint16_t type) {
  TLV_ITEMREF *r = tlv_sitem(msg, type, nullptr);
  if (!r) return {};
  const uint8_t *end = r->item + tlv_length(r->item);
  return std::string(reinterpret_cast<const char *>(r->value), static_cast<std::size_t>(end - r->value));
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  COM_DLL *ctx = comOpenDll();
  DIH_CB *cb = nullptr;
  if (!ctx || dih_cbinit(&cb, nullptr, 512) != 0) return 1;
  cb->port_name = argv[1];
  if (dih_cbobid(cb, 0xD403, 512) != 0 || dih_func(DIH_ENABLE, cb, nullptr) != 0) return 1;
  std::printf("ready %d\n", static_cast<int>(getpid()));
  std::fflush(stdout);
  const char *logName = std::getenv("UPI_PEER_LOG");
  std::set<DNP_CONN *> clients;
  for (;;) {
    if (dih_receiv(cb) != 0) continue;
    clients.insert(cb->dual_port);
    Request q;
    if (TLV_ADM *l = tlv_lor(cb->bid, 0xD400, nullptr, nullptr)) {
      q.fu = tai_rnum(l, "fu");
      tlv_close(l);
    }
    if (TLV_ADM *l = tlv_lor(cb->bid, 0xD401, nullptr, nullptr)) {
      char what[32] = {}, arg[64] = {};
      tai_rtxt(l, "p0", what, sizeof what);
      tai_rtxt(l, "p1", arg, sizeof arg);
      q.what = what;
      q.arg = arg;
      tlv_close(l);
    }
    if (logName) {
      if (FILE *f = std::fopen(logName, "a")) {
        std::fprintf(f, "%ld %s\n", q.fu, q.what.c_str());
        std::fclose(f);
      }
    }
    q.cbItems = rawValue(cb->bid, 0xD400);
    q.params = rawValue(cb->bid, 0xD401);
    if (q.fu == 0 && q.what == "short") {
      const uint8_t piece[6] = {0xD4, 0x03, 0x00, 100, 0xC4, 0x00};
      dnp_write(cb->dual_port, piece, sizeof piece);
      return 0;
    }
    const bool call = q.fu == 0;
    fresh(ctx, cb, call && q.what == "wrong" ? 0xD402 : 0xD403);
    if (!(call && q.what == "nocb")) {
      TLV_ADM *l = tlvloa(ctx, cb->bid, 0xD400, nullptr, nullptr);
      tlv_wall(l, static_cast<int32_t>(q.cbItems.size()), q.cbItems.data());
      tlv_ditem(l, TLV_BYTES, "sr");
      if (call && q.what == "echo") {
        char sr[16];
        std::snprintf(sr, sizeof sr, "%d", std::abs(std::atoi(q.arg.c_str())));
        tlv_witem(l, TLV_NUMBER, "sr", static_cast<int32_t>(std::strlen(sr) + 1), sr);
      }
      tlv_lcl(l);
    }
    if (call && q.what == "echo") {
      TLV_ADM *stat = tlvloa(ctx, cb->bid, 0xD402, nullptr, nullptr);
      tai_wtxt(stat, "state", "ok");
      tlv_lcl(stat);
      TLV_ADM *retd = tlvloa(ctx, cb->bid, 0xD403, nullptr, nullptr);
      tlv_wall(retd, static_cast<int32_t>(q.params.size()), q.params.data());
      tai_wnum(retd, "clients", static_cast<long>(clients.size()));
      tlv_lcl(retd);
      TLV_ADM *bufs = tlvloa(ctx, cb->bid, 0xD404, nullptr, nullptr);
      TLV_ADM *nbuf = tlvloa(ctx, bufs, 0xDC00, "nbuf", nullptr);
      tai_wtxt(nbuf, "x", q.arg.c_str());
      tlv_lcl(nbuf);
      tlv_lcl(bufs);
    } else if (call && q.what == "nocb") {
      TLV_ADM *retd = tlvloa(ctx, cb->bid, 0xD403, nullptr, nullptr);
      tai_wtxt(retd, "echo", q.arg.c_str());
      tlv_lcl(retd);
    }
    dih_reply(cb);
    fresh(ctx, cb, 0xD403);
  }
}
