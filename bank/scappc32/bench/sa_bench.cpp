// Speed of SCAPPC32 and the node stand-in's APPC verbs: a 512-byte request
// through SC_SEND and a 512-byte answer through SC_RECEIVE with appcpeer as
// the partner, against the same bytes over a bare loopback socket.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "appcpeer_sim.h"
#include "veq/sna.h"

extern "C" {
uint16_t SC_OPEN(uint32_t *, int32_t, const char *, const char *, int32_t, uint32_t *, uint32_t *);
uint16_t SC_CLOSE(uint32_t *, int32_t, uint32_t *);
uint16_t SC_SEND(uint32_t, int32_t, void *, int32_t, uint32_t *);
uint16_t SC_RECEIVE(uint32_t, void *, int32_t *, int32_t, uint32_t *);
}

namespace {

constexpr int kBytes = 512;

void BM_Scappc32Exchange(benchmark::State &state) {
  // Every turn the partner gets is answered with 512 bytes and the turn.
  veq::sna::appc_peer peer("answer *\nrecord " + std::string(kBytes, 'B') + "\nturn\n");
  const int port = peer.start(0);
  char dir[] = "/tmp/sa_bench_XXXXXX";
  const std::string d = ::mkdtemp(dir);
  std::ofstream(d + "/node") << "link BENCH 127.0.0.1 " << port << "\nplu HOSTB BENCH\n";
  ::setenv("VEQ_SNANODE", (d + "/node").c_str(), 1);
  ::mkdir((d + "/run").c_str(), 0700);
  ::setenv("VEQ_RUNDIR", (d + "/run").c_str(), 1);
  sna_node_reload();
  uint32_t sd = 0, sid = 0, sec = 0;
  if (port <= 0 || SC_OPEN(&sd, 6, "LTP=TELLER,LLU=LOCAL1", "PLU=HOSTB,PTP=BANKTP", 0, &sid, &sec) != 0) {
    state.SkipWithError("open failed");
    return;
  }
  std::string req(kBytes, 'A');
  char buf[2 * kBytes];
  for (auto _ : state) {
    if (SC_SEND(sd, 1, req.data(), kBytes, &sec) != 0) state.SkipWithError("send failed");
    int32_t len = sizeof buf;
    if (SC_RECEIVE(sd, buf, &len, 10000, &sec) != 0 || len != kBytes) state.SkipWithError("receive failed");
    if (!(sec & 0x200000)) {  // the turn came on its own
      len = sizeof buf;
      SC_RECEIVE(sd, buf, &len, 10000, &sec);
    }
  }
  SC_CLOSE(&sd, 0, &sec);
  peer.stop();
  std::system(("rm -rf " + d).c_str());
}
BENCHMARK(BM_Scappc32Exchange)->Iterations(2000);

bool full(int fd, char *p, bool in) {
  for (int off = 0; off < kBytes;) {
    const ssize_t n = in ? ::read(fd, p + off, kBytes - off) : ::write(fd, p + off, kBytes - off);
    if (n <= 0) return false;
    off += static_cast<int>(n);
  }
  return true;
}

void BM_BareLoopback512(benchmark::State &state) {
  const int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t l = sizeof a;
  ::bind(lfd, reinterpret_cast<sockaddr *>(&a), sizeof a);
  ::listen(lfd, 1);
  ::getsockname(lfd, reinterpret_cast<sockaddr *>(&a), &l);
  std::thread echo([lfd] {
    const int fd = ::accept(lfd, nullptr, nullptr);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char b[kBytes];
    while (full(fd, b, true) && full(fd, b, false)) {
    }
    ::close(fd);
  });
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::string req(kBytes, 'A');
  for (auto _ : state) {
    if (!full(fd, req.data(), false) || !full(fd, req.data(), true)) state.SkipWithError("echo failed");
  }
  ::close(fd);
  echo.join();
  ::close(lfd);
}
BENCHMARK(BM_BareLoopback512)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
