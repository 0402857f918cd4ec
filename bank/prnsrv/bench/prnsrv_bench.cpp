// Speed of PRNSRV, one client (this process), through upx_call, against a
// pr2sim on a pty:
//   BM_Print20     "Print" of a 20-line text on the document station (the
//                  text, the line advance and the status request)
//   BM_Ident       "Ident" on the same server: the cost of a call
//   BM_PtyWrite    the bytes that the print sends, written straight to the
//                  pty
#include <cstdio>
#include <fstream>
#include <string>

#include "../../upf/bench/bench_server.h"
#include "veq/kernel/serial.h"

namespace {

std::string text20() {
  std::string t;
  for (int i = 1; i <= 20; ++i) t += "Linea " + std::to_string(i) + " del extracto de la libreta de ahorro\n";
  return t;
}

std::string g_pty;

void BM_Print20(benchmark::State &state) {
  const std::string t = text20();
  benchspawn::timeCalls(state, "print failed",
                        [&] { return upx_call("PRNSRV", "Print", "doc", t.c_str(), "noreldoc", nullptr) == 0; });
}
BENCHMARK(BM_Print20)->UseRealTime();

void BM_Ident(benchmark::State &state) {
  benchspawn::timeCalls(state, "ident failed", [] { return upx_call("PRNSRV", "Ident", nullptr) == 0; });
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
  benchspawn::bank_bench b("prnsrv_bench");
  if (!b.made()) return 1;
  const std::string &dir = b.dir();
  std::ofstream(dir + "/PRNSRV.CFG")
      << "%%PRINTER-LIST\nPrinter01 = TELLER1\n%%TELLER1\nType = 50\nDocumentStation = YES\n"
         "%%FORM-LIST\nForm01 = PLAIN\n%%PLAIN\nTP50FormDef = D\n%%D\nLayoutPar = LAY\nPrintPar = PRT\n"
         "UseTextAttr = NO\n%%LAY\nLineSpacing = 40\n%%PRT\nFont = 3\n";
  const benchspawn::reporting_child sim(PR2SIM, {"-o", "/dev/null"});
  if (sim.first().empty()) {
    std::fprintf(stderr, "prnsrv_bench: pr2sim did not start\n");
    return 1;
  }
  g_pty = sim.first();
  // The reset wait of the start runs 50 times faster; a print waits only
  // for the printer's answers.
  if (!b.start("PRNSRV", {"-c", dir + "/PRNSRV.CFG", "-l", "TELLER1", "-p", "COM1:9600,ODD,8,1,200"},
               {"TMP=" + dir, "VEQ_COM1=" + g_pty, "VEQ_PR2_TIMESCALE=50"}))
    return 1;
  const bool ready =
      upx_call("PRNSRV", "Open", "doc", nullptr) == 0 && upx_call("PRNSRV", "LoadForm", "doc", "PLAIN", nullptr) == 0;
  const int rc = b.run(argc, argv, ready, "PRNSRV does not open the printer");
  b.stop();  // the server before its printer
  return rc;
}
