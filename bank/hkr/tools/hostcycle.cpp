// hostcycle: the application's side of a host transaction through HKR.
// Configures the server (init with a section), opens the session, sends
// the segments given as arguments as one chain, receives the answer
// segment by segment (synchronously, or through the receive thread with
// -a) and prints each segment's items; then closes the session.
//
//   hostcycle [-s server] [-c section] [-a] [-l luname] [-h hostname] segment...
//
// Exit codes: 0 done; 1 a service answered an error (printed); 2 usage.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/upx.h"
#include "veq/usage.h"

namespace {

const char *const kUsage[] = {
    "usage: hostcycle [-s server] [-c section] [-a] [-l luname] [-h hostname] segment...",
    "    one host transaction through HKR (default server HKRSIM): init with the",
    "    section, allocate, the segments sent as one chain, the answer received",
    "    segment by segment (-a: through the receive thread), deallocate",
    nullptr,
};

int usage() { return veq_usageFail(kUsage, 2); }

void print_items(const char *what) {
  char **l = nullptr;
  if (upx_glst("retd", &l) != 0 || !l) return;
  for (char **p = l; *p; ++p) std::printf("%s %s\n", what, *p);
  std::free(l);
}

// An escaped text for snd_segm: 0x1F doubled (arguments hold no 0x00).
std::string escape(const std::string &t) {
  std::string out;
  for (char c : t) {
    out += c;
    if (c == '\x1F') out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "hostcycle")) return 0;
  std::string server = "HKRSIM", section, lu, host;
  bool async = false;
  int c;
  while ((c = getopt(argc, argv, "s:c:al:h:")) != -1) {
    switch (c) {
      case 's': server = optarg; break;
      case 'c': section = optarg; break;
      case 'a': async = true; break;
      case 'l': lu = optarg; break;
      case 'h': host = optarg; break;
      default: return usage();
    }
  }
  if (optind >= argc) return usage();
  const char *sv = server.c_str();
  int rc = 0;
  if (!section.empty()) {
    rc = upx_call(sv, "init", section.c_str(), nullptr);
    std::printf("init %s -> %d\n", section.c_str(), rc);
    if (rc != 0) return 1;
  }
  upx_pstr(1, "allocate");
  upx_pfld(2, "alloc_rsp_mode", "AUTO");
  if (!lu.empty()) upx_pfld(2, "alloc_luname", lu.c_str());
  if (!host.empty()) upx_pfld(2, "alloc_hostname", host.c_str());
  rc = upx_exch(sv);
  std::printf("allocate -> %d\n", rc);
  if (rc != 0) {
    print_items("allocate");
    return 1;
  }
  for (int i = optind; i < argc; ++i) {
    const std::string segm = escape(argv[i]);
    upx_pstr(1, "send");
    upx_pfld(2, "snd_segm", segm.c_str());
    upx_pfld(2, "snd_segm_len", std::to_string(segm.size()).c_str());
    upx_pfld(2, "snd_first_segm", i == optind ? "1" : "0");
    upx_pfld(2, "snd_last_segm", i == argc - 1 ? "1" : "0");
    rc = upx_exch(sv);
    std::printf("send %d -> %d\n", i - optind, rc);
    if (rc != 0) {
      print_items("send");
      return 1;
    }
  }
  for (int n = 0; n < 1000; ++n) {
    upx_pstr(1, "receive");
    upx_pfld(2, "rcv_asynchron", async ? "1" : "0");
    upx_pfld(2, "rcv_max_len", "2048");
    rc = upx_exch(sv);
    std::printf("receive -> %d\n", rc);
    print_items("receive");
    if (rc != 0) break;
    const char *last = upx_gfld("retd", "rcv_last_segm");
    if (last && std::strcmp(last, "+1") == 0) break;
  }
  const int end = upx_call(sv, "deallocate", nullptr);
  std::printf("deallocate -> %d\n", end);
  upx_close(sv);
  return rc == 0 ? 0 : 1;
}
