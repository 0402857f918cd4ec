// testtam: a small stand-in for the ambassador, answering the requests that
// the ambassador client sends, for the tests of the server and ambassador
// clients.
//
//   testtam <port> <log file> [<server>=<pipe>[:<op>] ...]
//
// Listens on <port> (requests of type 0xD402, one per connection) and
// prints "ready <pid>" once it does. Every request appends one line to
// <log file>:
//   <fu> sn=<sn> op=<op> env=<entries> p=<parameters> rnd=<rnd> cl=<cl> file=<file>
// Answers (the request's control block with rc and the answer fields):
//   2     a listed server: pn = its pipe, op = its op (hex or decimal);
//         a listed server with an empty pipe: no pn; any other server: 49
//   3     0 when the server's pipe can be opened now (a listed server whose
//         op has 0x800, a library, always runs), else 49
//   8, 13 "li" (0xCC00) in 0xD403: the listed server names, one a line
//   9, 14 0xD403 holding "sn" and "rnd" of the request
//   34817 answers 0 and ends
//   other 0
// Broken answers for the bad-input tests, chosen by the server name:
//   "tam-nocb"  a message without control block
//   "tam-wrong" a message of type 0xD403
//   "tam-short" the first 6 bytes of a message announced as 100 bytes, then
//               the program ends
// Exit 0 after request 34817, 2 on bad use, 1 when the port cannot be
// enabled.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/dih.h"
#include "veq/dnp.h"
#include "veq/tai.h"
#include "veq/tlv_levl.h"
#include "veq/usage.h"

namespace {

struct Server {
  std::string pipe;
  int32_t op = 0;
};

int count(TLV_ADM *message, uint16_t type) {
  TLV_ADM *l = tlv_lor(message, type, nullptr, nullptr);
  if (!l) return 0;
  int n = 0;
  for (TLV_ITEMREF *r = tlv_sstart(l); r; r = tlv_snext(l)) ++n;
  tlv_close(l);
  return n;
}

std::string capFile(TLV_ADM *message) {
  char file[128] = {};
  if (TLV_ADM *l = tlv_lor(message, 0xD403, nullptr, nullptr)) {
    tai_rtxt(l, "file", file, sizeof file);
    tlv_close(l);
  }
  return file;
}

bool runs(const Server &s) {
  if (s.op & TAI_OP_LIBRARY) return true;
  DNP_CONN *c = dnp_connect(s.pipe.c_str());
  if (!c) return false;
  dnp_disconnect(&c);
  return true;
}

// Makes the message level an empty constructor of type.
void fresh(COM_DLL *ctx, DIH_CB *cb, uint16_t type) {
  TLV_ADM *f = cb->bid->father;
  tlv_lend(cb->bid);
  tlv_dall(f);
  tlvloa(ctx, f, type, nullptr, cb->bid);
}

}  // namespace

const char *const kUsage[] = {
    "usage: testtam <port> <log file> [<server>=<pipe>[:<op>] ...]",
    "    a stand-in for the ambassador for the tests: answers the ambassador",
    "    client's requests on <port> and logs each to <log file>",
    nullptr,
};

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "testtam")) return 0;
  if (argc < 3) return veq_usageFail(kUsage, 2);
  std::map<std::string, Server> servers;
  for (int i = 3; i < argc; ++i) {
    const char *eq = std::strchr(argv[i], '=');
    if (!eq) return 2;
    Server s;
    s.pipe = eq + 1;
    const std::size_t colon = s.pipe.find(':');
    if (colon != std::string::npos) {
      s.op = static_cast<int32_t>(std::strtol(s.pipe.c_str() + colon + 1, nullptr, 0));
      s.pipe.resize(colon);
    }
    servers[std::string(argv[i], static_cast<std::size_t>(eq - argv[i]))] = s;
  }
  COM_DLL *ctx = comOpenDll();
  DIH_CB *cb = nullptr;
  if (!ctx || dih_cbinit(&cb, nullptr, 512) != 0) return 1;
  cb->port_name = argv[1];
  if (dih_cbobid(cb, 0xD402, 512) != 0 || dih_func(DIH_ENABLE, cb, nullptr) != 0) return 1;
  std::printf("ready %d\n", static_cast<int>(getpid()));
  std::fflush(stdout);
  FILE *log = std::fopen(argv[2], "a");
  if (!log) return 1;
  for (;;) {
    if (dih_receiv(cb) != 0) continue;
    TAI_PB req = {};
    tai_gcppb(cb->bid, &req, nullptr);
    std::fprintf(log, "%u sn=%s op=%d env=%d p=%d rnd=%s cl=%s file=%s\n", req.fu, req.sn, req.op,
                 count(cb->bid, 0xD402), count(cb->bid, 0xD401), req.rnd, req.cl, capFile(cb->bid).c_str());
    std::fflush(log);
    const std::string sn = req.sn;
    if (sn == "tam-short") {
      const uint8_t piece[6] = {0xD4, 0x02, 0x00, 100, 0xC4, 0x00};
      dnp_write(cb->dual_port, piece, sizeof piece);
      return 0;
    }
    const auto it = servers.find(sn);
    std::free(req.pn);
    req.pn = nullptr;
    req.rc = 0;
    std::string list;
    switch (req.fu) {
      case TAI_LOAD:
        if (it == servers.end()) {
          req.rc = 49;
        } else {
          if (!it->second.pipe.empty()) req.pn = strdup(it->second.pipe.c_str());
          req.op = it->second.op;
        }
        break;
      case TAI_RUNS:
        req.rc = it != servers.end() && runs(it->second) ? 0 : 49;
        break;
      case TAI_LICAP:
      case TAI_LISND:
        for (const auto &s : servers) list += s.first + "\n";
        break;
      default:
        break;
    }
    fresh(ctx, cb, sn == "tam-wrong" ? 0xD403 : 0xD402);
    if (sn != "tam-nocb") tai_pcppb(&req, cb->bid, nullptr);
    if (req.fu == TAI_LICAP || req.fu == TAI_LISND || req.fu == TAI_GECAP || req.fu == TAI_GENODE) {
      if (TLV_ADM *l = tlv_low(cb->bid, 0xD403, nullptr, nullptr)) {
        if (!list.empty() || req.fu == TAI_LICAP || req.fu == TAI_LISND) {
          tlv_wapp(l, TLV_BYTES, "li", static_cast<int32_t>(list.size() + 1), list.c_str());
        } else {
          tai_wtxt(l, "sn", req.sn);
          tai_wtxt(l, "rnd", req.rnd);
        }
        tlv_lcl(l);
      }
    }
    dih_reply(cb);
    std::free(req.pn);
    fresh(ctx, cb, 0xD402);
    if (req.fu == TAI_END) break;
  }
  std::fclose(log);
  dih_func(DIH_DISABLE, cb, nullptr);
  dih_cbcbid(cb);
  dih_cbfree(cb);
  comCloseDll();
  return 0;
}
