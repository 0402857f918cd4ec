// Speed of PRNSRV on the AP printer, one client (this process), through
// upx_call, the stand-in driver library and tpsim on a pty:
//   BM_ApPrint20    "Print" of a 20-line text on the document station (the
//                   select, the text and the status request, each a frame
//                   and its answer)
//   BM_ApIdent      "Ident" on the same server: the cost of a call
//   BM_ApPtyFrames  the same frames written straight to the pty, each
//                   answer read back
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "../../upf/bench/bench_tam.h"
#include "../sim/tp_frame.h"
#include "veq/bind.h"
#include "veq/kernel/serial.h"
#include "veq/upx.h"

namespace {

namespace k = veq::kernel;
using namespace veq::tpdrv;

std::string text20() {
  std::string t;
  for (int i = 1; i <= 20; ++i) t += "Linea " + std::to_string(i) + " del extracto de la libreta de ahorro\n";
  return t;
}

std::string g_pty;

void BM_ApPrint20(benchmark::State &state) {
  const std::string t = text20();
  for (auto _ : state)
    if (upx_call("PRNSRV", "Print", "doc", t.c_str(), "noreldoc", nullptr) != 0) {
      state.SkipWithError("print failed");
      break;
    }
}
BENCHMARK(BM_ApPrint20)->UseRealTime();

void BM_ApIdent(benchmark::State &state) {
  for (auto _ : state)
    if (upx_call("PRNSRV", "Ident", nullptr) != 0) {
      state.SkipWithError("ident failed");
      break;
    }
}
BENCHMARK(BM_ApIdent)->UseRealTime();

std::string frame(unsigned fn, const std::string &payload) {
  std::string f(TP_REQUEST_HEAD, '\0');
  f[0] = static_cast<char>(TP_STX);
  f[1] = static_cast<char>(fn);
  TP_Put16(reinterpret_cast<unsigned char *>(f.data()) + 2, static_cast<unsigned>(payload.size()));
  return f + payload;
}

// One frame out, its answer (no data) read back.
bool roundTrip(k::serial_port &port, const std::string &f) {
  std::size_t put = 0;
  if (port.write(f.data(), f.size(), put) != k::err::ok) return false;
  unsigned char a[TP_ANSWER_HEAD];
  std::size_t have = 0;
  while (have < sizeof a) {
    std::size_t got = 0;
    if (port.read(a + have, sizeof a - have, got, std::chrono::seconds(5)) != k::err::ok) return false;
    have += got;
  }
  return a[0] == TP_ACK;
}

void BM_ApPtyFrames(benchmark::State &state) {
  k::serial_port port;
  if (k::serial_port::open(g_pty, port) != k::err::ok) {
    state.SkipWithError("no pty");
    return;
  }
  std::string text;
  for (char c : text20()) {
    text += c;
    if (c == '\n') text += '\r';
  }
  const std::string select = frame(3, std::string("\x63\x02\x00", 3)), write = frame(2, text),
                    status = frame(3, "\x63\x10");
  for (auto _ : state)
    if (!roundTrip(port, select) || !roundTrip(port, write) || !roundTrip(port, status)) {
      state.SkipWithError("no answer");
      break;
    }
}
BENCHMARK(BM_ApPtyFrames)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  const std::string id = std::to_string(getpid());
  const std::string dir = "/tmp/prnsrv_drv_bench" + id;
  if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) return 1;
  std::ofstream(dir + "/PRNSRV.CFG")
      << "%%PRINTER-LIST\nPrinter01 = TELLER1\n%%TELLER1\nType = 18\nDocumentStation = YES\n"
         "%%FORM-LIST\nForm01 = PLAIN\n%%PLAIN\nTP18FormDef = D\n%%D\nLayoutPar = LAY\nPrintPar = PRT\n"
         "UseTextAttr = NO\n%%LAY\nLineSpacing = 4\n%%PRT\nSlope = 1\n";
  int fds[2];
  if (pipe(fds) != 0) return 1;
  const pid_t simPid = fork();
  if (simPid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execl(TPSIM, TPSIM, static_cast<char *>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  FILE *sim = fdopen(fds[0], "r");
  char line[256] = {};
  if (!sim || !std::fgets(line, sizeof line, sim)) {
    std::fprintf(stderr, "prnsrv_drv_bench: tpsim did not start\n");
    return 1;
  }
  g_pty = line;
  g_pty.erase(g_pty.find_last_not_of('\n') + 1);
  const std::string tamPort = "\\b\\prndtam" + id, srvPort = "\\b\\prndsrv" + id;
  benchspawn::test_ambassador tam(tamPort, dir + "/tam.log", {"PRNSRV=" + srvPort});
  if (!tam.ok()) {
    std::fprintf(stderr, "prnsrv_drv_bench: the test ambassador did not start\n");
    kill(simPid, SIGTERM);
    waitpid(simPid, nullptr, 0);
    return 1;
  }
  const pid_t srv = benchspawn::spawn(
      {benchspawn::stageBin() + "PRNSRV", "-c", dir + "/PRNSRV.CFG", "-l", "TELLER1", "-p", "COM1:9600,ODD,8,1,200"},
      {"UPS_PORT=" + srvPort, "TMP=" + dir, "VEQ_COM1=" + g_pty, "VEQ_LIBPATH=" + std::string(TPDRV_DIR)});
  comOpenDll();
  int rc = 0;
  if (upx_call("PRNSRV", "Open", "doc", nullptr) != 0 || upx_call("PRNSRV", "LoadForm", "doc", "PLAIN", nullptr) != 0) {
    std::fprintf(stderr, "prnsrv_drv_bench: PRNSRV does not open the printer\n");
    rc = 1;
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  upx_end();
  if (srv > 0) {
    kill(srv, SIGTERM);
    waitpid(srv, nullptr, 0);
  }
  kill(simPid, SIGTERM);
  waitpid(simPid, nullptr, 0);
  std::fclose(sim);
  std::system(("rm -rf '" + dir + "'").c_str());
  return rc;
}
