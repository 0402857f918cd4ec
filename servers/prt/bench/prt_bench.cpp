// Pages per second (60 lines a page) of printouts of the sample objects:
//   BM_ToFile      "tofile" of the whole sample directory through the
//                  ambassador (veqprt in its own process), full printout
//   BM_Obj2Asc     the converter's "obj2asc" of the same objects in process
//                  (tagged text, ASCII-SDP for the dialog box)
//   BM_TlvFprint   the TLV dump of the same objects' buffers in process
// The ambassador runs on a private capability directory and pipe.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../../bench/bench_spawn.h"
#include "veq/asc_conv.h"
#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/kernel/process.h"
#include "veq/upx.h"

namespace {

constexpr double kPageLines = 60;
std::string g_objs, g_out;

struct Sample {
  int letter;
  const char *name;
};
const Sample kSamples[] = {{'I', "teller"}, {'I', "model"}, {'S', "payment"}, {'V', "subs"},
                           {'K', "keys"},   {'X', "box"},   {'F', "form"}};

size_t lines(const char *t, size_t n) {
  size_t k = 0;
  for (size_t i = 0; i < n; ++i) k += t[i] == '\n';
  return k;
}

void BM_ToFile(benchmark::State &state) {
  double pages = 0;
  for (auto _ : state) {
    std::remove(g_out.c_str());
    if (upx_call("veqprt", "tofile", g_objs.c_str(), "", "full", g_out.c_str(), "ANSI", nullptr) != 0) {
      state.SkipWithError("veqprt failed");
      break;
    }
    std::ifstream in(g_out);
    std::stringstream s;
    s << in.rdbuf();
    pages += double(lines(s.str().data(), s.str().size())) / kPageLines;
  }
  state.counters["pages"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ToFile)->UseRealTime();

void BM_Obj2Asc(benchmark::State &state) {
  double pages = 0;
  ASC_CONV cv;
  for (auto _ : state) {
    for (const Sample &s : kSamples) {
      uint8_t *obj = nullptr;
      uint32_t len = 0;
      if (asc_rdobj(s.letter, s.name, g_objs.c_str(), &obj, &len, &cv)) {
        state.SkipWithError("asc_rdobj failed");
        return;
      }
      char *text = nullptr;
      uint32_t tlen = 0;
      const int rc = s.letter == 'X' ? asc_s2a(obj, len, 'X', nullptr, &text, &tlen, &cv)
                                     : asc_t2a(obj, len, nullptr, s.letter == 'S' ? 0 : s.letter, &text, &tlen, &cv);
      if (rc == 0) pages += double(lines(text, tlen)) / kPageLines;
      std::free(text);
      std::free(obj);
    }
  }
  state.counters["pages"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Obj2Asc)->UseRealTime();

void BM_TlvFprint(benchmark::State &state) {
  double pages = 0;
  ASC_CONV cv;
  std::vector<std::vector<uint8_t>> bufs;
  for (const Sample &s : kSamples) {
    if (s.letter == 'X') continue;  // a packet, no TLV buffer
    uint8_t *obj = nullptr;
    uint32_t len = 0;
    if (asc_rdobj(s.letter, s.name, g_objs.c_str(), &obj, &len, &cv) == 0) bufs.emplace_back(obj, obj + len);
    std::free(obj);
  }
  for (auto _ : state) {
    char *mem = nullptr;
    size_t n = 0;
    FILE *f = open_memstream(&mem, &n);
    for (const auto &b : bufs) tlv_fprint(f, b.data(), int32_t(b.size()));
    std::fclose(f);
    pages += double(lines(mem, n)) / kPageLines;
    std::free(mem);
  }
  state.counters["pages"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TlvFprint)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  const std::string id = std::to_string(getpid());
  const std::string dir = "/tmp/prt_bench_" + id, bin = benchspawn::stageBin();
  g_objs = bin + "../objects/prtsamples";
  g_out = dir + "/out.txt";
  std::system(("mkdir -p '" + dir + "/cap'").c_str());
  std::ofstream(dir + "/cap/bench.tb") << "veqprt : fn=veqprt : us=multi : as=all : du=permanent\n";
  const std::string tamPort = "\\b\\prttam" + id;
  int fds[2];
  if (pipe(fds) != 0) return 1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  std::vector<std::string> env;
  const std::vector<std::string> own{"TAM_PORT=" + tamPort, "VEQ_PPORT=\\b\\prtp" + id, "VEQ_RADAZE=" + dir + "/cap",
                                     "VEQ_DISPLAY=headless", "VEQ_RECOVERY=no", "PATH=" + bin + ":/usr/bin:/bin"};
  for (char **e = environ; *e; ++e) {
    const std::string v = *e;
    bool replaced = false;
    for (const std::string &o : own) replaced = replaced || v.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0;
    if (!replaced) env.push_back(v);
  }
  env.insert(env.end(), own.begin(), own.end());
  std::vector<char *> envp;
  for (std::string &v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  const std::string tamBin = bin + "veqtam";
  char *tamArgv[] = {const_cast<char *>(tamBin.c_str()), nullptr};
  pid_t tam = -1;
  if (posix_spawn(&tam, tamBin.c_str(), &fa, nullptr, tamArgv, envp.data()) != 0) return 1;
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  FILE *out = fdopen(fds[0], "r");
  char line[512] = {};
  bool ready = false;
  while (!ready && std::fgets(line, sizeof line, out)) ready = std::strncmp(line, "ready ", 6) == 0;
  if (!ready) {
    std::fprintf(stderr, "prt_bench: the ambassador did not start\n");
    return 1;
  }
  setenv("TAM_PORT", tamPort.c_str(), 1);
  comOpenDll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  upx_end();
  std::vector<pid_t> servers;
  veq::kernel::process_descendants(tam, servers);
  kill(tam, SIGKILL);
  for (pid_t k : servers) kill(k, SIGKILL);
  waitpid(tam, nullptr, 0);
  fclose(out);
  std::system(("rm -rf '" + dir + "'").c_str());
  return 0;
}
