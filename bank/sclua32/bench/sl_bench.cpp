// Speed of SCLUA32 and the node stand-in: a 512-byte request and a
// three-unit answer from the host simulator, through SC_SEND and
// SC_RECEIVE, against the same frames written and read over a bare
// loopback socket.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "snahost_sim.h"
#include "veq/sc.h"
#include "veq/sna.h"
#include "veq/sna_link.h"

extern "C" {
uint16_t SC_OPEN(uint32_t *, int32_t, const char *, const char *, int32_t, uint32_t *, uint32_t *);
uint16_t SC_CLOSE(uint32_t *, int32_t, uint32_t *);
uint16_t SC_SET(uint32_t, int32_t, void **);
uint16_t SC_SEND(uint32_t, int32_t, void *, int32_t, uint32_t *);
uint16_t SC_RECEIVE(uint32_t, void *, int32_t *, int32_t, uint32_t *);
}

namespace {

const char *kScript =
    "chain *\n"
    "plain 009000 JRNL  0001 18/12/2026 CAJA-07 CONSULTA DE SALDO CTA 0049-1500-12-0001234567\n"
    "plain 009000 PANT  TITULAR : GARCIA LOPEZ, MARIA             SALDO DISPONIBLE :     12.345,67\n"
    "plain 019020 PANT  RETENIDO:          0,00  SALDO CONTABLE :     12.345,67  FIN\n";

// The host started, and the node file and run folder in a folder of their
// own, which goes when the benchmark's run ends.
struct bench_host {
  std::string dir;
  ~bench_host() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

int start_host(veq::sna::host_sim &h, bench_host &kept) {
  const int port = h.start(0);
  char dir[] = "/tmp/sl_bench_XXXXXX";
  const std::string d = ::mkdtemp(dir);
  kept.dir = d;
  std::ofstream(d + "/node") << "link BENCH 127.0.0.1 " << port << "\nlu BENCHLU BENCH\n";
  ::setenv("VEQ_SNANODE", (d + "/node").c_str(), 1);
  ::mkdir((d + "/run").c_str(), 0700);
  ::setenv("VEQ_RUNDIR", (d + "/run").c_str(), 1);
  sna_node_reload();
  return port;
}

void BM_Sclua32Transaction(benchmark::State &state) {
  bench_host kept;
  veq::sna::host_sim h(kScript);
  start_host(h, kept);
  uint32_t sd = 0, sid = 0, sec = 0;
  if (SC_OPEN(&sd, 0, "BENCHLU", "CICSB", 10000, &sid, &sec) != 0) {
    state.SkipWithError("open failed");
    return;
  }
  char only[] = "80AC";  // ONLY, exception response only
  std::string req(512, 'A');
  char buf[1024];
  for (auto _ : state) {
    void *l[] = {only};
    SC_SET(sd, 1, l);
    SC_SEND(sd, 1, req.data(), 512, &sec);
    for (int i = 0; i < 3; ++i) {
      int32_t len = sizeof buf;
      if (SC_RECEIVE(sd, buf, &len, 10000, &sec) != 0) state.SkipWithError("receive failed");
    }
  }
  SC_CLOSE(&sd, 1, &sec);
  h.stop();
}
BENCHMARK(BM_Sclua32Transaction)->Iterations(2000);

void BM_BareLoopbackFrames(benchmark::State &state) {
  bench_host kept;
  veq::sna::host_sim h(kScript);
  const int port = start_host(h, kept);
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  veq::sna::frame f, in;
  f.ru = "BENCHLU ";
  veq::sna::write_frame(fd, f);
  veq::sna::read_frame(fd, in);  // ACTLU
  veq::sna::frame data;
  data.flow = 1;
  data.rh[0] = 0x03;
  data.rh[1] = 0x90;
  data.ru.assign(512, 'A');
  for (auto _ : state) {
    veq::sna::write_frame(fd, data);
    for (int i = 0; i < 3; ++i) veq::sna::read_frame(fd, in);
  }
  ::close(fd);
  h.stop();
}
BENCHMARK(BM_BareLoopbackFrames)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
