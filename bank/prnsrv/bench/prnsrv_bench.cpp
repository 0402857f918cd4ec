// Speed of PRNSRV, one client (this process), through upx_call, against a
// pr2sim on a pty:
//   BM_Print20     "Print" of a 20-line text on the document station (the
//                  text, the line advance and the status request)
//   BM_Ident       "Ident" on the same server: the cost of a call
//   BM_PtyWrite    the bytes that the print sends, written straight to the
//                  pty
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "../../upf/bench/bench_tam.h"
#include "veq/bind.h"
#include "veq/kernel/serial.h"
#include "veq/upx.h"

namespace {

std::string text20() {
  std::string t;
  for (int i = 1; i <= 20; ++i) t += "Linea " + std::to_string(i) + " del extracto de la libreta de ahorro\n";
  return t;
}

std::string g_pty;

void BM_Print20(benchmark::State &state) {
  const std::string t = text20();
  for (auto _ : state)
    if (upx_call("PRNSRV", "Print", "doc", t.c_str(), "noreldoc", nullptr) != 0) {
      state.SkipWithError("print failed");
      break;
    }
}
BENCHMARK(BM_Print20)->UseRealTime();

void BM_Ident(benchmark::State &state) {
  for (auto _ : state)
    if (upx_call("PRNSRV", "Ident", nullptr) != 0) {
      state.SkipWithError("ident failed");
      break;
    }
}
BENCHMARK(BM_Ident)->UseRealTime();

void BM_PtyWrite(benchmark::State &state) {
  namespace k = veq::kernel;
  k::serial_port port;
  if (k::serial_port::open(g_pty, port) != k::err::ok) {
    state.SkipWithError("no pty");
    return;
  }
  std::string bytes;
  for (char c : text20()) {
    bytes += c;
    if (c == '\n') bytes += '\r';
  }
  bytes += "\x1bI000";
  for (auto _ : state) {
    std::size_t put = 0;
    if (port.write(bytes.data(), bytes.size(), put) != k::err::ok) {
      state.SkipWithError("write failed");
      break;
    }
  }
}
BENCHMARK(BM_PtyWrite)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  const std::string id = std::to_string(getpid());
  const std::string dir = "/tmp/prnsrv_bench" + id;
  if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) return 1;
  std::ofstream(dir + "/PRNSRV.CFG")
      << "%%PRINTER-LIST\nPrinter01 = TELLER1\n%%TELLER1\nType = 50\nDocumentStation = YES\n"
         "%%FORM-LIST\nForm01 = PLAIN\n%%PLAIN\nTP50FormDef = D\n%%D\nLayoutPar = LAY\nPrintPar = PRT\n"
         "UseTextAttr = NO\n%%LAY\nLineSpacing = 40\n%%PRT\nFont = 3\n";
  int fds[2];
  if (pipe(fds) != 0) return 1;
  const pid_t simPid = fork();
  if (simPid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execl(PR2SIM, PR2SIM, "-o", "/dev/null", static_cast<char *>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  FILE *sim = fdopen(fds[0], "r");
  char line[256] = {};
  if (!sim || !std::fgets(line, sizeof line, sim)) {
    std::fprintf(stderr, "prnsrv_bench: pr2sim did not start\n");
    return 1;
  }
  g_pty = line;
  g_pty.erase(g_pty.find_last_not_of('\n') + 1);
  const std::string tamPort = "\\b\\prntam" + id, srvPort = "\\b\\prnsrv" + id;
  benchspawn::test_ambassador tam(tamPort, dir + "/tam.log", {"PRNSRV=" + srvPort});
  if (!tam.ok()) {
    std::fprintf(stderr, "prnsrv_bench: the test ambassador did not start\n");
    return 1;
  }
  // The reset wait of the start runs 50 times faster; a print waits only
  // for the printer's answers.
  const pid_t srv = benchspawn::spawn(
      {benchspawn::stageBin() + "PRNSRV", "-c", dir + "/PRNSRV.CFG", "-l", "TELLER1", "-p", "COM1:9600,ODD,8,1,200"},
      {"UPS_PORT=" + srvPort, "TMP=" + dir, "VEQ_COM1=" + g_pty, "VEQ_PR2_TIMESCALE=50"});
  comOpenDll();
  int rc = 0;
  if (upx_call("PRNSRV", "Open", "doc", nullptr) != 0 || upx_call("PRNSRV", "LoadForm", "doc", "PLAIN", nullptr) != 0) {
    std::fprintf(stderr, "prnsrv_bench: PRNSRV does not open the printer\n");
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
