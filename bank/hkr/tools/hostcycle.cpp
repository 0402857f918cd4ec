// hostcycle: the application's side of a host transaction. Configures HKR
// (init with a section), packs each segment of the transaction given as
// arguments into the host's form through HOSTTRN (pack), opens the session
// and sends the packed segments as one chain through HKR, receives the
// answer segment by segment (synchronously, or through the receive thread
// with -a), hands each received segment to HOSTTRN (unpack, the first
// argument being the sent transaction) and prints the items it made; then
// closes the session.
//
//   hostcycle [-s server] [-t trnserver] [-c section] [-a] [-l luname]
//             [-h hostname] segment...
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
    "usage: hostcycle [-s server] [-t trnserver] [-c section] [-a] [-l luname] [-h hostname] segment...",
    "    one host transaction: the segments packed through HOSTTRN (-t, default",
    "    HOSTTRN), then through HKR (-s, default HKRSIM): init with the section,",
    "    allocate, the packed segments sent as one chain, the answer received",
    "    segment by segment (-a: through the receive thread) and each segment",
    "    unpacked through HOSTTRN, its items printed; deallocate",
    nullptr,
};

int usage() { return veq_usageFail(kUsage, 2); }

// The buffers HOSTTRN's unpack fills: the items of the answer, the
// totals of the terminals and the new opening answer.
const char *const kAnswerBuffers[] = {"retd", "filpto00", "filpto01", "filpto02", "filfoi", "totales"};

// An item as a line: line feeds inside show as "\n".
std::string shown(const char *item) {
  std::string out;
  for (const char *p = item; *p; ++p) out += *p == '\n' ? std::string("\\n") : std::string(1, *p);
  return out;
}

void print_items(const char *what, const char *buffer, const char *skip = nullptr) {
  char **l = nullptr;
  if (upx_glst(buffer, &l) != 0 || !l) return;
  const std::size_t skip_len = skip ? std::strlen(skip) : 0;
  for (char **p = l; *p; ++p) {
    if (skip && std::strncmp(*p, skip, skip_len) == 0 && (*p)[skip_len] == '=') continue;
    if (std::strcmp(buffer, "retd") == 0)
      std::printf("%s %s\n", what, shown(*p).c_str());
    else
      std::printf("%s %s.%s\n", what, buffer, shown(*p).c_str());
  }
  std::free(l);
}

std::string item(const char *buffer, const char *name) {
  const char *v = upx_gfld(buffer, name);
  return v ? v : "";
}

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "hostcycle")) return 0;
  std::string server = "HKRSIM", trnserver = "HOSTTRN", section, lu, host;
  bool async = false;
  int c;
  while ((c = getopt(argc, argv, "s:t:c:al:h:")) != -1) {
    switch (c) {
      case 's': server = optarg; break;
      case 't': trnserver = optarg; break;
      case 'c': section = optarg; break;
      case 'a': async = true; break;
      case 'l': lu = optarg; break;
      case 'h': host = optarg; break;
      default: return usage();
    }
  }
  if (optind >= argc) return usage();
  const char *sv = server.c_str();
  const char *tv = trnserver.c_str();
  int rc = 0;
  if (!section.empty()) {
    rc = upx_call(sv, "init", section.c_str(), nullptr);
    std::printf("init %s -> %d\n", section.c_str(), rc);
    if (rc != 0) return 1;
  }
  // The transaction in the host's form, one packed segment per argument.
  std::vector<std::string> packed;
  for (int i = optind; i < argc; ++i) {
    const std::string segm = argv[i];
    upx_pstr(1, "pack");
    upx_pfld(2, "snd_segm_len", std::to_string(segm.size()).c_str());
    upx_pfld(2, "snd_segm", segm.c_str());
    rc = upx_exch(tv);
    std::printf("pack %d -> %d\n", i - optind, rc);
    if (rc != 0) {
      print_items("pack", "retd");
      upx_close(tv);
      return 1;
    }
    packed.push_back(item("retd", "snd_segm"));
  }
  upx_pstr(1, "allocate");
  upx_pfld(2, "alloc_rsp_mode", "AUTO");
  if (!lu.empty()) upx_pfld(2, "alloc_luname", lu.c_str());
  if (!host.empty()) upx_pfld(2, "alloc_hostname", host.c_str());
  rc = upx_exch(sv);
  std::printf("allocate -> %d\n", rc);
  if (rc != 0) {
    print_items("allocate", "retd");
    upx_close(tv);
    return 1;
  }
  for (std::size_t i = 0; i < packed.size(); ++i) {
    upx_pstr(1, "send");
    upx_pfld(2, "snd_segm", packed[i].c_str());
    upx_pfld(2, "snd_segm_len", std::to_string(packed[i].size()).c_str());
    upx_pfld(2, "snd_first_segm", i == 0 ? "1" : "0");
    upx_pfld(2, "snd_last_segm", i + 1 == packed.size() ? "1" : "0");
    rc = upx_exch(sv);
    std::printf("send %zu -> %d\n", i, rc);
    if (rc != 0) {
      print_items("send", "retd");
      break;
    }
  }
  // The answer: each segment received through HKR (its items but the
  // segment's bytes, which are the host's), then unpacked through HOSTTRN.
  for (int n = 0; rc == 0 && n < 1000; ++n) {
    upx_pstr(1, "receive");
    upx_pfld(2, "rcv_asynchron", async ? "1" : "0");
    upx_pfld(2, "rcv_max_len", "2048");
    rc = upx_exch(sv);
    std::printf("receive -> %d\n", rc);
    print_items("receive", "retd", "rcv_segm");
    if (rc != 0) break;
    const std::string segm = item("retd", "rcv_segm");
    const std::string len = item("retd", "rcv_segm_len");
    const std::string no = item("retd", "rcv_segm_no");
    const std::string last = item("retd", "rcv_last_segm");
    upx_pstr(1, "unpack");
    upx_pfld(2, "rcv_segm_no", no.c_str());
    upx_pfld(2, "rcv_segm_len", len.c_str());
    upx_pfld(2, "contrl", "1");
    upx_pfld(2, "rcv_last_segm", last.c_str());
    upx_pfld(2, "snd_trn", argv[optind]);
    upx_pfld(2, "rcv_segm", segm.c_str());
    rc = upx_exch(tv);
    std::printf("unpack %d -> %d\n", n, rc);
    for (const char *b : kAnswerBuffers) print_items("unpack", b);
    if (rc != 0) break;
    // The last segment ends the answer, unless HOSTTRN found no end of
    // transmission in it and asks to go on receiving.
    if (std::atoi(last.c_str()) == 1 && item("retd", "rcv_last_segm") != "+0") break;
  }
  const int end = upx_call(sv, "deallocate", nullptr);
  std::printf("deallocate -> %d\n", end);
  upx_close(sv);
  upx_close(tv);
  return rc == 0 && end == 0 ? 0 : 1;
}
