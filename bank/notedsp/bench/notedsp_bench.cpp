// A payment of one note (NdpMoveNotes and NdpDeliverNotes) against cashsim,
// per second, with NOTEDSP.LOG written and with the log off; and as the
// reference the same CASHLINK calls in the same order made straight to the
// driver NOTEDSP loaded.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "nd_int.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;

struct module {
  pid_t pid = -1;
  fs::path dir;
  bool ok = false;
  module() {
    std::string name = (fs::temp_directory_path() / "ndpbench.XXXXXX").string();
    if (!mkdtemp(name.data())) return;
    dir = name;
    std::ofstream(dir / "module.txt") << "positions 0\npos 0 EUEA 30000 30000 A Y\nautotake 1\n";
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    const std::string script = (dir / "module.txt").string();
    char *argv[] = {const_cast<char *>("cashsim"), const_cast<char *>("-k"), const_cast<char *>("-f"),
                    const_cast<char *>(script.c_str()), nullptr};
    if (posix_spawn(&pid, CASHSIM_EXE, &fa, nullptr, argv, environ) != 0) return;
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    std::string path;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') path += c;
    close(out[0]);
    setenv("VEQ_COM1", path.c_str(), 1);
    setenv("VEQ_LIBPATH", STAGE_LIB, 1);
    setenv("TMP", dir.c_str(), 1);
    std::ofstream(dir / "CX80CONF.INI") << "Port=1\nSpeed=9600\nBITS=8\nParity=None\nStopBits=1\nSide=O\n"
                                        << "Password=907518\nTotalsFile=" << (dir / "TOTALS.DAT").string()
                                        << "\nValuesFile=" << (dir / "VALUES.INI").string()
                                        << "\nTrace=NO\nAlgoritmo=2\nSimulad=NO\nCurrency=EUR\n";
    int32_t h = 0;
    ok = NdpOpen(&h, 0) == 0;
  }
  ~module() {
    NdpClose();
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

module &sim() {
  static module m;
  return m;
}

void BM_NdpPayment(benchmark::State &state) {
  if (!sim().ok) {
    state.SkipWithError("cashsim does not answer");
    return;
  }
  NdpCangeVerbose(0, state.range(0) ? 5 : 0);
  for (auto _ : state) {
    int16_t c[6] = {1, 0, 0, 0, 0, 0};
    if (NdpMoveNotes(1, 'I', &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]) != 0 ||
        NdpDeliverNotes(1, 'I', &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]) != 0) {
      state.SkipWithError("payment failed");
      break;
    }
  }
  std::filesystem::remove(sim().dir / "NOTEDSP.LOG");
}
BENCHMARK(BM_NdpPayment)->ArgName("log")->Arg(0)->Arg(1)->UseRealTime();

// The reference: NOTEDSP's driver calls of one payment, made straight.
void BM_DriverPayment(benchmark::State &state) {
  if (!sim().ok) {
    state.SkipWithError("cashsim does not answer");
    return;
  }
  const notedsp::nd_driver &d = notedsp::nd_drv();
  for (auto _ : state) {
    int16_t w[16];
    uint8_t table[8 * 16], after[8 * 16], req[8 * 12] = {}, got[8 * 12];
    char side;
    bool ok = d.open("", 1, 'L') == 0;
    d.photos(w);
    d.get_side(&side);
    d.photos(w);
    d.photos(w);
    ok = ok && d.cassettes_status(table) == 0;
    d.close();
    notedsp::nd_note_put(req, 0, 20, 1);
    ok = ok && d.open("", 1, 'L') == 0;
    d.photos(w);
    ok = ok && d.cassettes_status(table) == 0 && d.dispense(req, got) == 0 && d.cassettes_status(after) == 0;
    d.close();
    if (!ok) {
      state.SkipWithError("driver payment failed");
      break;
    }
  }
}
BENCHMARK(BM_DriverPayment)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
