// Speed of BATCHSRV, one client (this process), through upx_call:
//   BM_Getpid              "upf_getpid": the cost of a call
//   BM_SumarImporte1000    "sumar_importe" over a batch of 1,000 details
//   BM_FreadFloor          one fread of the same batch file (3 MB)
//   BM_BuscaLoteSusDes     "busca_lote_sus_des" of a suspended batch: the
//                          index read and written whole
// BATCHSRV (the staged one next to this benchmark's build directory) runs
// without a log.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../../upf/bench/bench_tam.h"
#include "veq/bind.h"
#include "veq/upx.h"

namespace {

std::string g_dir, g_lote;
constexpr std::size_t kReg = 3075, kCampo = 1025;

// A batch file of a header and 1,000 details (every tenth cancelled).
void makeFiles(const std::string &dir) {
  std::ofstream(dir + "/FICHEROS/PUESTO") << "200123407OFICINA CENTRAL               100698ABC12300120000003N120000000000\n";
  g_lote = dir + "/L1";
  std::ofstream f(g_lote, std::ios::binary);
  auto record = [&](const std::string &f1) {
    std::string r(kReg, '\0');
    r.replace(0, f1.size(), f1);
    f << r;
  };
  record("trn=3160&ipc=150000.00&");
  std::string pad(kReg, '\0');
  for (std::size_t i = 0; i < 3; ++i) pad.replace(i * kCampo, 5, "vacio");
  f << pad;
  for (int i = 1; i <= 1000; ++i)
    record(i % 10 == 0 ? "anulado"
                       : "cta=20380123450" + std::to_string(i) + "&imp=" + std::to_string(i) +
                             ".25&lqd=1&min=0.5&com=0.25&tst=7&xretx=15&por=2&cdh=1&");
}

void BM_Getpid(benchmark::State &state) {
  for (auto _ : state)
    if (upx_call("BATCHSRV", "upf_getpid", nullptr) != 0) {
      state.SkipWithError("call failed");
      break;
    }
}
BENCHMARK(BM_Getpid)->UseRealTime();

void BM_SumarImporte1000(benchmark::State &state) {
  for (auto _ : state) {
    upx_pstr(1, "sumar_importe");
    upx_pfld(2, "PATH_LOTES", (g_dir + "/").c_str());
    upx_pfld(2, "fichero", "L1");
    if (upx_exch("BATCHSRV") != 0) {
      state.SkipWithError("sumar_importe failed");
      break;
    }
  }
}
BENCHMARK(BM_SumarImporte1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_FreadFloor(benchmark::State &state) {
  std::vector<char> buf(1002 * kReg);
  for (auto _ : state) {
    std::FILE *f = std::fopen(g_lote.c_str(), "rb");
    const std::size_t n = f ? std::fread(buf.data(), 1, buf.size(), f) : 0;
    if (f) std::fclose(f);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_FreadFloor)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BuscaLoteSusDes(benchmark::State &state) {
  for (auto _ : state) {
    upx_pstr(1, "busca_lote_sus_des");
    upx_pfld(2, "PATH_LOTE_ESTADOS", (g_dir + "/FICHEROS/IND_LOT").c_str());
    upx_pfld(2, "transa", "3160");
    if (upx_exch("BATCHSRV") != 0) {
      state.SkipWithError("busca_lote_sus_des failed");
      break;
    }
  }
}
BENCHMARK(BM_BuscaLoteSusDes)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  const std::string id = std::to_string(getpid());
  g_dir = "/tmp/batchsrv_bench" + id;
  if (std::system(("mkdir -p '" + g_dir + "/FICHEROS'").c_str()) != 0) return 1;
  makeFiles(g_dir);
  const std::string tamPort = "\\b\\bttam" + id, btPort = "\\b\\batchsrv" + id;
  benchspawn::test_ambassador tam(tamPort, g_dir + "/tam.log", {"BATCHSRV=" + btPort});
  if (!tam.ok()) {
    std::fprintf(stderr, "batchsrv_bench: the test ambassador did not start\n");
    return 1;
  }
  const pid_t bt = benchspawn::spawn({benchspawn::stageBin() + "BATCHSRV"}, {"UPS_PORT=" + btPort, "VEQ_INDIV=" + g_dir});
  int rc = 0;
  comOpenDll();
  upx_pstr(1, "busca_lote_sus_des");
  upx_pfld(2, "PATH_LOTE_ESTADOS", (g_dir + "/FICHEROS/IND_LOT").c_str());
  upx_pfld(2, "transa", "3160");
  if (upx_exch("BATCHSRV") != 0) {
    std::fprintf(stderr, "batchsrv_bench: BATCHSRV does not answer\n");
    rc = 1;
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  upx_end();
  kill(bt, SIGTERM);
  waitpid(bt, nullptr, 0);
  std::system(("rm -rf '" + g_dir + "'").c_str());
  return rc;
}
