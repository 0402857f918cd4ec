// Speed of the telephony library's two hot paths, each against the plain
// work under it in the same run:
// - VEQSetInfo, which builds the frame and runs TCPSend.CMD through
//   RexxStart, against librxtcp's TcpSend called directly (one send of the
//   same frame on the same loopback connection);
// - REXXProcesaTrama of a 4,000-character text of 20 event frames against
//   a plain scan of the same text for the six tag texts.
#define INCL_RXFUNC
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <rexxsaa.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "tc_int.h"

extern "C" {
int VEQSetInfo(const char *info);
int SetVerbose(int level);
APIRET APIENTRY REXXProcesaTrama(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);
}

namespace {

using rexx_fn = APIRET APIENTRY (*)(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);

// A loopback server that reads and drops everything; its port.
int drain_server() {
  const int l = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(l, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(l, 1) != 0 ||
      getsockname(l, reinterpret_cast<sockaddr *>(&a), &len) != 0)
    return -1;
  std::thread([l] {
    const int c = accept(l, nullptr, nullptr);
    char b[65536];
    while (read(c, b, sizeof b) > 0) {
    }
  }).detach();
  return ntohs(a.sin_port);
}

std::string call(rexx_fn fn, std::initializer_list<std::string> args) {
  RXSTRING rx[4];
  ULONG n = 0;
  for (const std::string &s : args) {
    rx[n].strptr = const_cast<char *>(s.data());
    rx[n++].strlength = s.size();
  }
  char buf[256];
  RXSTRING ret;
  ret.strptr = buf;
  ret.strlength = sizeof buf;
  fn("f", n, rx, "SESSION", &ret);
  std::string r(ret.strptr, ret.strlength);
  if (ret.strptr != buf) RexxFreeMemory(ret.strptr);
  return r;
}

struct connection {
  rexx_fn tcp_send = nullptr;
  std::string handle;
  bool ok = false;
  connection() {
    setenv("VEQ_REXXPATH", TC_REXXDIR, 1);
    setenv("VEQ_RXTCP", TC_RXTCP, 1);
    SetVerbose(0);
    void *lib = dlopen(TC_RXTCP, RTLD_NOW);
    const int port = drain_server();
    if (!lib || port < 0) return;
    auto open = reinterpret_cast<rexx_fn>(dlsym(lib, "TcpOpen"));
    tcp_send = reinterpret_cast<rexx_fn>(dlsym(lib, "TcpSend"));
    handle = call(open, {"127.0.0.1", std::to_string(port)});
    telcti::seg()->socket = static_cast<uint32_t>(std::strtoul(handle.c_str(), nullptr, 10));
    ok = tcp_send && telcti::seg()->socket != 0;
  }
};

connection &conn() {
  static connection c;
  return c;
}

const char *const info = "Cliente 4711, consulta de saldo y traspaso a la cuenta de ahorro";

void BM_VEQSetInfo(benchmark::State &state) {
  if (!conn().ok) {
    state.SkipWithError("no loopback connection");
    return;
  }
  for (auto _ : state) {
    if (VEQSetInfo(info) != 0) {
      state.SkipWithError("VEQSetInfo failed");
      break;
    }
    if (telcti::seg()->pending.count >= telcti::max_pending - 1) telcti::lista_crear(telcti::seg()->pending);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VEQSetInfo);

void BM_DirectSendOfTheSameFrame(benchmark::State &state) {
  if (!conn().ok) {
    state.SkipWithError("no loopback connection");
    return;
  }
  const std::string frame = telcti::format_set_info("1", "0", info, "1");
  for (auto _ : state) benchmark::DoNotOptimize(call(conn().tcp_send, {conn().handle, frame}));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectSendOfTheSameFrame);

// 20 keep-alive event frames of 200 characters each.
std::string twenty_events() {
  std::string t;
  for (int i = 0; i < 20; ++i) {
    std::string e = "<Event><KeepAlive><Seq>" + std::to_string(i) + "</Seq><Relleno>";
    const std::string tail = "</Relleno></KeepAlive></Event>";
    e.append(200 - e.size() - tail.size(), 'x');
    t += e + tail;
  }
  return t;
}

void BM_ProcesaTrama20Events(benchmark::State &state) {
  SetVerbose(0);
  const std::string text = twenty_events();
  for (auto _ : state) benchmark::DoNotOptimize(call(REXXProcesaTrama, {text}));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ProcesaTrama20Events);

void BM_PlainScanForTheTags(benchmark::State &state) {
  const std::string text = twenty_events();
  const std::string_view tags[] = {"<?xml version=", "<stream", "<Response invokeID=", "</stream>", "<Event>",
                                   "<Fault>"};
  for (auto _ : state) {
    std::size_t found = 0;
    const std::string_view v = text;
    for (std::string_view tag : tags)
      for (std::size_t at = v.find(tag); at != std::string_view::npos; at = v.find(tag, at + 1)) ++found;
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainScanForTheTags);

}  // namespace

BENCHMARK_MAIN();
