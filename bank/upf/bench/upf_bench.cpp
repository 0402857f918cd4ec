// Speed of the bank server framework, one client (this process):
//   BM_EchoNoop        echosrv's empty request "noop" through upx_call
//   BM_EchoOneItem     echosrv's "named", answering one item into "retd" as
//                      "upf_getpid" does
//   BM_UpfGetpid       upfsrv's built-in "upf_getpid" through upx_call (the
//                      framework's dispatch on top of the server runtime)
//   BM_Formatea3K      "formatea" of a 3 KB transaction (a block of five
//                      fields repeated 100 times: 500 items) through the
//                      server, the 500 items put with upx_pfld each time
//   BM_Noop500Items    the same 500 items put with upx_pfld and sent to
//                      echosrv's "noop": the client's share of BM_Formatea3K
//   BM_Put500Items     the puts of BM_Noop500Items alone, the request
//                      cleared after them (upx_clr): what the 500 puts cost
//   BM_BareRoundTrip500Items
//                      the bytes of that request (the 500 items' image and
//                      the request's frame) written to a local socket and
//                      answered with a short reply by a thread that reads
//                      them: the transport's floor under BM_Noop500Items,
//                      which must stay within three BM_EchoNoop plus this
//   BM_Desformatea3K   "desformatea" of the 3 KB reply of that transaction
//                      through the server (500 result items)
//   BM_FormateaInProcess, BM_DesformateaInProcess
//                      the engine alone, into a reply kept in memory
// The programs testtam, echosrv and upfsrv are the staged ones next to this
// benchmark's build directory (../stage/bin); upfsrv runs without a log.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_tam.h"
#include "../tests/upf_image.h"
#include "veq/upf.h"
#include "veq/upf_local.h"
#include "veq/upf_trn.h"
#include "veq/upx.h"

upf_service upf_services[] = {{nullptr, nullptr, nullptr}};
const char *ups_version(void) { return "bench"; }

namespace {

std::string g_dft;
std::vector<std::pair<std::string, std::string>> g_items;
std::string g_message;

using benchspawn::spawn;
using benchspawn::stageBin;

// The 3 KB transaction: a header and 100 iterations of five fields of six
// characters, mirrored in the reply.
void makeTransaction(const std::string &path) {
  const std::string part =
      "CAMPO HDR 1:4\nREPITE 100 VECES ?:30\nCAMPO A 1:6\nCAMPO B 7:6\nNUMERICO C 13:6:2:S\n"
      "NUMERICO D 19:6:0\nCAMPO E 25:6\nFINREPITE\n";
  std::ofstream(path) << "CABECERA MULTISEGMENTO 4\nTRANSACCION BIG 3004 ?\nENVIA\n" << part << "RECIBE\n" << part;
  g_items = {{"HDR", "HDR!"}};
  for (int j = 1; j <= 100; ++j) {
    const std::string n = "_" + std::to_string(j);
    g_items.insert(g_items.end(), {{"A" + n, "alfa" + std::to_string(j % 10)}, {"B" + n, "beta"},
                                   {"C" + n, "-" + std::to_string(j) + ".25"}, {"D" + n, std::to_string(j * 7)},
                                   {"E" + n, "eps"}});
  }
}

void BM_EchoNoop(benchmark::State &state) {
  for (auto _ : state)
    if (upx_call("echosrv", "noop", nullptr) != 0) {
      state.SkipWithError("call failed");
      break;
    }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EchoNoop)->UseRealTime();

void BM_EchoOneItem(benchmark::State &state) {
  for (auto _ : state)
    if (upx_call("echosrv", "named", "retd", "PID", "+12345", nullptr) != 0) {
      state.SkipWithError("call failed");
      break;
    }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EchoOneItem)->UseRealTime();

void BM_UpfGetpid(benchmark::State &state) {
  for (auto _ : state)
    if (upx_call("upfsrv", "upf_getpid", nullptr) != 0) {
      state.SkipWithError("call failed");
      break;
    }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpfGetpid)->UseRealTime();

void BM_Formatea3K(benchmark::State &state) {
  for (auto _ : state) {
    upx_pstr(1, "formatea");
    upx_pstr(2, "BIG");
    for (const auto &[n, v] : g_items) upx_pfld(3, n.c_str(), v.c_str());
    upx_pstr(4, "out");
    if (upx_exch("upfsrv") != 0) {
      state.SkipWithError("formatea failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Formatea3K)->UseRealTime();

void BM_Noop500Items(benchmark::State &state) {
  for (auto _ : state) {
    upx_pstr(1, "noop");
    for (const auto &[n, v] : g_items) upx_pfld(2, n.c_str(), v.c_str());
    if (upx_exch("echosrv") != 0) {
      state.SkipWithError("noop failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Noop500Items)->UseRealTime();

void BM_Put500Items(benchmark::State &state) {
  for (auto _ : state) {
    upx_pstr(1, "noop");
    for (const auto &[n, v] : g_items) upx_pfld(2, n.c_str(), v.c_str());
    upx_clr();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g_items.size()));
}
BENCHMARK(BM_Put500Items);

// Writes all of n bytes; false when the socket fails.
bool writeAll(int fd, const char *p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Reads exactly n bytes; false at the end or on a failure.
bool readAll(int fd, char *p, size_t n) {
  while (n > 0) {
    const ssize_t r = read(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

void BM_BareRoundTrip500Items(benchmark::State &state) {
  // The request's frame and parameters p0 and p1 ("echosrv", "noop") on top
  // of the items' image; the reply of a noop is short.
  constexpr size_t kFrame = 64, kReply = 64;
  const size_t size = upflocal::image(g_items).size() + kFrame;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) {
    state.SkipWithError("socketpair failed");
    return;
  }
  std::thread peer([fd = sv[1], size] {
    std::string in(size, '\0'), out(kReply, 'r');
    while (readAll(fd, in.data(), size) && writeAll(fd, out.data(), kReply)) {
    }
  });
  std::string req(size, 'q'), reply(kReply, '\0');
  for (auto _ : state)
    if (!writeAll(sv[0], req.data(), size) || !readAll(sv[0], reply.data(), kReply)) {
      state.SkipWithError("round trip failed");
      break;
    }
  close(sv[0]);  // the peer reads the end and stops
  peer.join();
  close(sv[1]);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_BareRoundTrip500Items)->UseRealTime();

void BM_Desformatea3K(benchmark::State &state) {
  const std::string len = std::to_string(g_message.size());
  for (auto _ : state) {
    upx_pstr(1, "desformatea");
    upx_pstr(2, "BIG");
    upx_pfld(3, "nr_of_segm", "1");
    upx_pfld(3, "len_rsp_1", len.c_str());
    upx_pfld(3, "type_rsp_1", "RSP");
    upx_pfld(3, "response_1", g_message.c_str());
    upx_pstr(4, "res");
    if (upx_exch("upfsrv") != 0) {
      state.SkipWithError("desformatea failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Desformatea3K)->UseRealTime();

void BM_FormateaInProcess(benchmark::State &state) {
  veq::upf::memory_reply reply;
  veq::upf::set_reply_sink(&reply);
  const std::string data = upflocal::image(g_items);
  for (auto _ : state) {
    reply.clear();
    if (veq::upf::FormateaTransaccion("BIG", data.c_str(), "out", 0) != 0) {
      state.SkipWithError("formatea failed");
      break;
    }
  }
  veq::upf::set_reply_sink(nullptr);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormateaInProcess);

void BM_DesformateaInProcess(benchmark::State &state) {
  veq::upf::memory_reply reply;
  veq::upf::set_reply_sink(&reply);
  const std::string ref = upflocal::image({{"nr_of_segm", "1"}, {"len_rsp_1", std::to_string(g_message.size())},
                                           {"type_rsp_1", "RSP"}, {"response_1", g_message}});
  for (auto _ : state) {
    reply.clear();
    if (veq::upf::Desformatea("BIG", ref.c_str(), "res", 0) != 0) {
      state.SkipWithError("desformatea failed");
      break;
    }
  }
  veq::upf::set_reply_sink(nullptr);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DesformateaInProcess);

}  // namespace

int main(int argc, char **argv) {
  const std::string id = std::to_string(getpid());
  const std::string tamPort = "\\b\\upftam" + id, echoPort = "\\b\\upfecho" + id, upfPort = "\\b\\upfsrv" + id;
  const std::string bin = stageBin();
  const std::string log = "/tmp/upf_bench_tam" + id + ".log";
  g_dft = "/tmp/upf_bench" + id + ".DFT";
  makeTransaction(g_dft);
  benchspawn::test_ambassador tam(tamPort, log, {"echosrv=" + echoPort, "upfsrv=" + upfPort});
  if (!tam.ok()) {
    std::fprintf(stderr, "upf_bench: the test ambassador did not start (%s)\n", bin.c_str());
    return 1;
  }
  const pid_t echo = spawn({bin + "echosrv"}, {"UPS_PORT=" + echoPort});
  const pid_t upf = spawn({bin + "upfsrv"}, {"UPS_PORT=" + upfPort});

  int rc = 0;
  // The first calls wait for the servers' pipes.
  if (upx_call("echosrv", "noop", nullptr) != 0 || upx_call("upfsrv", "cargadeftrn", g_dft.c_str(), nullptr) != 0) {
    std::fprintf(stderr, "upf_bench: a server does not answer\n");
    rc = 1;
  } else {
    comOpenDll();
    veq::upf::memory_reply reply;
    veq::upf::set_reply_sink(&reply);
    veq::upf::CargaDefTran(g_dft.c_str());
    veq::upf::FormateaTransaccion("BIG", upflocal::image(g_items).c_str(), "out", 0);
    g_message = reply.get("out", "message").value_or("");
    veq::upf::set_reply_sink(nullptr);
    std::printf("3 KB transaction: message of %zu characters, %zu items\n", g_message.size(), g_items.size());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  upx_end();
  for (pid_t p : {echo, upf}) {
    kill(p, SIGTERM);
    waitpid(p, nullptr, 0);
  }
  std::remove(g_dft.c_str());
  return rc;
}
