// Round trips and throughput of the data interchange handler against a bare
// Unix-socket ping-pong measured in the same run (the physical limit of the
// machine). The server side is a forked child in both cases: an echo over
// dih receive/reply, or a plain echo over a socket pair.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/dih.h"
#include "veq/tlv_levl.h"

namespace {

bool full(int fd, void *buf, std::size_t n, bool rd) {
  auto *p = static_cast<uint8_t *>(buf);
  while (n) {
    ssize_t r = rd ? read(fd, p, n) : write(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

void bareEcho(benchmark::State &state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) {
    state.SkipWithError("socketpair");
    return;
  }
  pid_t child = fork();
  if (child == 0) {
    close(sv[0]);
    std::vector<uint8_t> buf(n);
    while (full(sv[1], buf.data(), n, true) && full(sv[1], buf.data(), n, false)) {
    }
    _exit(0);
  }
  close(sv[1]);
  std::vector<uint8_t> buf(n, 0x42);
  for (auto _ : state) {
    full(sv[0], buf.data(), n, false);
    full(sv[0], buf.data(), n, true);
  }
  close(sv[0]);
  waitpid(child, nullptr, 0);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n * 2));
}

// The message: constructor 0xD403 holding one item 0xC401, n bytes in all.
void fill(DIH_CB *cb, std::size_t n) {
  std::vector<uint8_t> data(n - 8, 0x42);
  tlv_wnid(cb->bid, 0xC401, static_cast<int32_t>(data.size()), data.data());
}

void dihEcho(benchmark::State &state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string port = "\\bench\\dih" + std::to_string(getpid()) + "_" + std::to_string(n);
  int ready[2];
  if (pipe(ready) != 0) {
    state.SkipWithError("pipe");
    return;
  }
  pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    comOpenDll();
    DIH_CB *cb = nullptr;
    dih_cbinit(&cb, nullptr, 512);
    cb->port_name = const_cast<char *>(port.c_str());
    dih_cbobid(cb, 0xD403, 512);
    char ok = dih_func(DIH_ENABLE, cb, nullptr) == 0 ? 'y' : 'n';
    full(ready[1], &ok, 1, false);
    for (;;)
      if (dih_receiv(cb) == 0) dih_reply(cb);  // the request goes back as it came
  }
  close(ready[1]);
  char ok = 'n';
  full(ready[0], &ok, 1, true);
  close(ready[0]);
  comOpenDll();
  DIH_CB *cb = nullptr;
  dih_cbinit(&cb, nullptr, 512);
  cb->port_name = const_cast<char *>(port.c_str());
  cb->conn_timeout = 5;
  dih_cbobid(cb, 0xD403, static_cast<uint32_t>(n));
  fill(cb, n);
  if (ok != 'y' || dih_func(DIH_CONNECT, cb, &cb->dual_port) != 0) {
    state.SkipWithError("no server");
  } else {
    for (auto _ : state)
      if (dih_exch(cb) != 0) {
        state.SkipWithError("exchange failed");
        break;
      }
  }
  dih_func(DIH_DISCONNECT, cb, &cb->dual_port);
  dih_cbcbid(cb);
  dih_cbfree(cb);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n * 2));
}

}  // namespace

// 100-byte request and reply; 65,000-byte messages (the largest a TLV
// message buffer holds is just under 64 KB).
BENCHMARK(bareEcho)->Arg(100)->Arg(65000)->UseRealTime();
BENCHMARK(dihEcho)->Arg(100)->Arg(65000)->UseRealTime();
BENCHMARK_MAIN();
