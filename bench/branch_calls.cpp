// branch_calls: the server calls of one withdrawal of the sample branch
// application (samples/branch/withdraw.DM.txt, its steps "prepare" and
// "book") made by a plain client through upx_call, each round trip timed.
// Run by samples/branch/run.sh (BRANCH_CALLS) against the session's own
// ambassador after the session; the sign-on calls come first, untimed, as
// they come before the transaction's last key in the session. It prints
// "calls N", "round_trips_ns NS" and exits with 1 when a call fails.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "veq/upx.h"

namespace {

using clk = std::chrono::steady_clock;
long long g_ns = 0;
int g_calls = 0;
bool g_ok = true;

// One timed exchange of the request built so far; sr must be 0.
int timed(const char *server) {
  const auto t0 = clk::now();
  const int sr = upx_exch(server);
  g_ns += std::chrono::duration_cast<std::chrono::nanoseconds>(clk::now() - t0).count();
  ++g_calls;
  if (sr != 0) {
    std::fprintf(stderr, "branch_calls: %s answered %d (%d)\n", server, sr, upx_get_errno());
    g_ok = false;
  }
  return sr;
}

// A call with text parameters (function first).
template <typename... T>
int texts(const char *server, T... params) {
  int i = 1;
  for (const char *p : {params...}) upx_pstr(i++, p);
  return timed(server);
}

std::string field(const char *buffer, const char *name) {
  const char *v = upx_gfld(buffer, name);
  return v ? v : "";
}

}  // namespace

int main() {
  // Sign-on, untimed: the workstation's constants and record.
  if (upx_call("KWEUPS", "kwe_init:constan", "07", nullptr) != 0 ||
      upx_call("KWEUPS", "leer_mi_puesto:filpto", nullptr) != 0) {
    std::fprintf(stderr, "branch_calls: the sign-on failed (%d)\n", upx_get_errno());
    return 1;
  }
  const std::string movement = field("filpto", "mvto");
  // prepare
  texts("KWEUPS", "contrap", "010023", "305");
  texts("KWEUPS", "concept", "480", "27", "591", "3", "7");
  // book
  texts("HKRSIM", "init", "HKRDEMO");
  texts("KWEUPS", "grabar_transaccion", ("TRN100000420TOFI0001" + movement).c_str(), "0", "T:\\TRN.DAT");
  texts("KWEUPS", "leer_transaccion", "T:\\TRN.DAT", "0", "");
  const std::string trn = field("tmp", "bufftrn1");
  upx_pstr(1, "pack");
  upx_pfld(2, "snd_segm", trn.c_str());
  upx_pfld(2, "snd_segm_len", std::to_string(trn.size()).c_str());
  timed("HOSTTRN");
  const std::string seg = field("retd", "snd_segm");
  upx_pstr(1, "allocate");
  upx_pfld(2, "alloc_rsp_mode", "AUTO");
  if (timed("HKRSIM") != 0) return 1;
  upx_pstr(1, "send");
  upx_pfld(2, "snd_segm", seg.c_str());
  upx_pfld(2, "snd_segm_len", std::to_string(seg.size()).c_str());
  upx_pfld(2, "snd_first_segm", "1");
  upx_pfld(2, "snd_last_segm", "1");
  timed("HKRSIM");
  for (int n = 0; n < 10; ++n) {
    upx_pstr(1, "receive");
    upx_pfld(2, "rcv_asynchron", "0");
    upx_pfld(2, "rcv_max_len", "2048");
    if (timed("HKRSIM") != 0) break;
    const std::string last = field("retd", "rcv_last_segm"), no = field("retd", "rcv_segm_no"),
                      len = field("retd", "rcv_segm_len"), segm = field("retd", "rcv_segm");
    upx_pstr(1, "unpack");
    upx_pfld(2, "contrl", "1");
    upx_pfld(2, "snd_trn", trn.c_str());
    upx_pfld(2, "rcv_segm_no", no.c_str());
    upx_pfld(2, "rcv_segm_len", len.c_str());
    upx_pfld(2, "rcv_last_segm", last.c_str());
    upx_pfld(2, "rcv_segm", segm.c_str());
    timed("HOSTTRN");
    if (std::atoi(last.c_str()) != 0) break;
  }
  texts("HKRSIM", "deallocate");
  std::printf("calls %d\nround_trips_ns %lld\n", g_calls, g_ns);
  upx_end();
  return g_ok ? 0 : 1;
}
