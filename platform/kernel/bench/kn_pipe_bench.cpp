// Message exchange over a local named pipe: one request and one reply of
// the sizes the transport sends (pieces of at most 2,048 bytes).
#include <unistd.h>

#include <future>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "veq/kernel/pipe.h"

namespace k = veq::kernel;

static void BM_PipeRoundTrip(benchmark::State &state) {
  const std::string name = "\\PIPE\\KNBENCH\\" + std::to_string(getpid());
  k::pipe_listener l;
  k::pipe_instance inst;
  k::pipe_end client;
  if (k::pipe_listener::create(name, 1, l) != k::err::ok || l.new_instance(inst) != k::err::ok) {
    state.SkipWithError("no listener");
    return;
  }
  auto server = std::async(std::launch::async, [&] { return inst.connect(); });
  if (k::pipe_open(name, client) != k::err::ok || server.get() != k::err::ok) {
    state.SkipWithError("no connection");
    return;
  }
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<char> msg(n, 'x'), buf(n);
  auto echo = std::async(std::launch::async, [&] {
    std::vector<char> b(n);
    std::size_t got = 0;
    while (inst.read(b.data(), b.size(), got) == k::err::ok && got > 0)
      if (inst.write(b.data(), got) != k::err::ok) break;
  });
  for (auto _ : state) {
    std::size_t got = 0;
    client.write(msg.data(), n);
    client.read(buf.data(), n, got);
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n * 2));
  client.close();
  echo.get();
}
BENCHMARK(BM_PipeRoundTrip)->Arg(64)->Arg(2048);
BENCHMARK_MAIN();
