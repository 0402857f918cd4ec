// The server side of the transport tests that need two processes.
//
//   dih_peer serve <port> <requests> <reply length> [fixed] [reply type]
//
// Enables <port> with minbufl 512 (fixed: a buffer that never grows) and
// answers requests of type 0xD403 with a message of <reply length> bytes
// (type 0xD403, or the type given in hex) holding one unnamed item 0xC401
// of bytes 0, 1, 2, ... Prints "ready" once it listens; a failed receive
// prints "failed <code>" at once (so a test can wait for the server to have
// dropped a client), is counted, and the loop goes on. Ends after
// <requests> replies, printing
// "served <n> failed <m> codes <c1,c2,...>"; exit 0, or 2 on bad use.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/dih.h"
#include "veq/tlv_levl.h"

int main(int argc, char **argv) {
  if (argc < 5 || std::strcmp(argv[1], "serve") != 0) return 2;
  const int requests = std::atoi(argv[3]);
  const int replyLen = std::atoi(argv[4]);
  const bool fixed = argc > 5 && std::strcmp(argv[5], "fixed") == 0;
  const auto replyType = static_cast<uint16_t>(argc > 6 ? std::strtoul(argv[6], nullptr, 16) : 0xD403);
  if (replyLen < 8 || replyLen > 65534 || (replyLen & 1)) return 2;
  COM_DLL *ctx = comOpenDll();
  DIH_CB *cb = nullptr;
  if (!ctx || dih_cbinit(&cb, nullptr, 512) != 0) return 1;
  cb->port_name = argv[2];
  if (fixed) cb->u_indic |= DIH_U_FIXED;
  if (dih_cbobid(cb, 0xD403, 512) != 0) return 1;
  if (dih_func(DIH_ENABLE, cb, nullptr) != 0) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  std::vector<uint8_t> data(static_cast<std::size_t>(replyLen - 8));
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  int served = 0;
  std::string codes;
  while (served < requests) {
    int rc = dih_receiv(cb);
    if (rc != 0) {
      codes += (codes.empty() ? "" : ",") + std::to_string(rc);
      std::printf("failed %d\n", rc);
      std::fflush(stdout);
      continue;
    }
    TLV_ADM *f = cb->bid->father;
    tlv_lend(cb->bid);
    tlv_dall(f);
    if (!tlvloa(ctx, f, replyType, nullptr, cb->bid) ||
        !tlv_wnid(cb->bid, 0xC401, static_cast<int32_t>(data.size()), data.data()))
      return 1;
    dih_reply(cb);
    // Back to the request type for the next receive.
    tlv_lend(cb->bid);
    tlv_dall(f);
    tlvloa(ctx, f, 0xD403, nullptr, cb->bid);
    ++served;
  }
  std::printf("served %d failed %d codes %s\n", served, codes.empty() ? 0 : static_cast<int>(std::count(codes.begin(), codes.end(), ',') + 1), codes.c_str());
  dih_func(DIH_DISABLE, cb, nullptr);
  dih_cbcbid(cb);
  dih_cbfree(cb);
  comCloseDll();
  return 0;
}
