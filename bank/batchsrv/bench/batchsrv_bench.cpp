// Speed of BATCHSRV, one client (this process), through upx_call:
//   BM_Getpid              "upf_getpid": the cost of a call
//   BM_SumarImporte1000    "sumar_importe" over a batch of 1,000 details
//   BM_FreadFloor          one fread of the same batch file (3 MB)
//   BM_BuscaLoteSusDes     "busca_lote_sus_des" of a suspended batch: the
//                          index read and written whole
// BATCHSRV (the staged one next to this benchmark's build directory) runs
// without a log.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../../upf/bench/bench_server.h"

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

void BM_Getpid(benchmark::State &state) { benchspawn::getpidFloor(state, "BATCHSRV"); }
BENCHMARK(BM_Getpid)->UseRealTime();

void BM_SumarImporte1000(benchmark::State &state) {
  benchspawn::timeCalls(state, "sumar_importe failed", [] {
    upx_pstr(1, "sumar_importe");
    upx_pfld(2, "PATH_LOTES", (g_dir + "/").c_str());
    upx_pfld(2, "fichero", "L1");
    return upx_exch("BATCHSRV") == 0;
  });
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

// "busca_lote_sus_des" of transaction 3160; true when it succeeded.
bool buscaLoteSusDes() {
  upx_pstr(1, "busca_lote_sus_des");
  upx_pfld(2, "PATH_LOTE_ESTADOS", (g_dir + "/FICHEROS/IND_LOT").c_str());
  upx_pfld(2, "transa", "3160");
  return upx_exch("BATCHSRV") == 0;
}

void BM_BuscaLoteSusDes(benchmark::State &state) {
  benchspawn::timeCalls(state, "busca_lote_sus_des failed", buscaLoteSusDes);
}
BENCHMARK(BM_BuscaLoteSusDes)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  benchspawn::bank_bench b("batchsrv_bench", "FICHEROS");
  if (!b.made()) return 1;
  g_dir = b.dir();
  makeFiles(g_dir);
  if (!b.start("BATCHSRV", {}, {"VEQ_INDIV=" + g_dir})) return 1;
  return b.run(argc, argv, buscaLoteSusDes(), "BATCHSRV does not answer");
}
