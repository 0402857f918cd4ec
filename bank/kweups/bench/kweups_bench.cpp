// Speed of KWEUPS, one client (this process), through upx_call:
//   BM_Getpid              "upf_getpid": the cost of a call
//   BM_Contrap             "contrap" of a key with 30 groups, the
//                          counterpart found at the end of the last one
//                          (99 groups of 60 counterparts, 10,000 keys)
//   BM_Concept             "concept" of the last of 157 keys of 100
//                          concepts
//   BM_LeerTransaccion50   "leer_transaccion" of a file of 50 segments of
//                          600 characters
//   BM_LoadTables          the counterpart and concept loads of kwe_init,
//                          in this process
//   BM_ReadLinesFloor      reading the same three files line by line
// KWEUPS (the staged one next to this benchmark's build directory) runs
// without a log.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../../upf/bench/bench_server.h"
#include "kw_int.h"
#include "upf_int.h"
#include "upf_image.h"
#include "veq/upf_local.h"

namespace {

std::string g_dir, g_key, g_trn;

// The groups, keys and concepts files, the rest of a workstation's
// configuration and a transaction file of 50 segments, in dir.
void makeFiles(const std::string &dir) {
  std::ofstream grupos(dir + "/grupos.txt"), claves(dir + "/claves.txt"), conceptos(dir + "/conceptos.txt");
  for (int g = 1; g <= 99; ++g) {
    grupos << veq::upf::format("%02d=", g);
    for (int c = 0; c < 60; ++c) grupos << veq::upf::format("%03d%c", (g * 7 + c * 13) % 1000, c < 59 ? '-' : ':');
    grupos << "\n";
  }
  for (int k = 0; k < 10000; ++k) {
    const std::string key = veq::upf::format("%06d", k * 97);
    claves << key.substr(0, 3) << "+" << key.substr(3, 2) << "+" << key.substr(5, 1) << "=";
    for (int i = 0; i < 30; ++i) claves << veq::upf::format("%02d", 1 + (k + i * 3) % 99);
    claves << "\n";
    if (k == 5000) {
      g_key = key;
    }
  }
  for (int k = 0; k < 157; ++k) {
    conceptos << veq::upf::format("XXXX%09d!", k * 1000);
    for (int c = 0; c < 100; ++c) conceptos << veq::upf::format("%02d!", c);
    conceptos << "\n";
  }
  std::ofstream(dir + "/attr.txt") << "0001SALDO1!0A*0100!\n0002TRASP1!0A*0100!\n";
  std::ofstream(dir + "/prop.txt") << "0AFECH0006010\n0BIMPO1001015\n";
  std::ofstream(dir + "/dic.txt") << "CTA [cuenta] = NUMC\n";
  std::ofstream(dir + "/tot.txt") << "0102=CJ +IMP\xAD\n0103=CJ +IMP\xAD\n";
  std::ofstream(dir + "/ofic.ini") << "[GENERAL_OF]\nA=1\n[GENERAL_P01]\nB=2\n[TPOPER_OF]\nC=3\n[TPOPER_P01]\nD=4\n";
  std::ofstream(dir + "/kwe.cfg") << "!general\nFICHERO_GRUPOS=" << dir << "/grupos.txt\nFICHERO_CLAVES=" << dir
                                  << "/claves.txt\nFICHERO_CONCEPTOS=" << dir << "/conceptos.txt\nFICHERO_ATRIBUTOS="
                                  << dir << "/attr.txt\nFICHERO_PROPIEDADES=" << dir << "/prop.txt\nPATH_TOTALIZA="
                                  << dir << "/tot.txt\nFICHERO_IND_LOT=" << dir << "/il\nFICHERO_PUESTO=" << dir
                                  << "/P.DAT\nFICHERO_DICCIONARIO=" << dir << "/dic.txt\n";
  g_trn = dir + "/trn.dat";
  std::ofstream trn(g_trn, std::ios::binary);
  for (int s = 0; s < 50; ++s) {
    std::string block(600, static_cast<char>('A' + s % 26));
    block.resize(1025, '\0');
    trn << block;
  }
}

// The counterpart of g_key's last group found at its end: its last one.
std::string lastCounterpart() {
  const int k = 5000, g = 1 + (k + 29 * 3) % 99;
  return veq::upf::format("%03d", (g * 7 + 59 * 13) % 1000);
}

void BM_Getpid(benchmark::State &state) { benchspawn::getpidFloor(state, "KWEUPS"); }
BENCHMARK(BM_Getpid)->UseRealTime();

void BM_Contrap(benchmark::State &state) {
  const std::string ctp = lastCounterpart();
  benchspawn::timeCalls(state, "contrap failed",
                        [&] { return upx_call("KWEUPS", "contrap", g_key.c_str(), ctp.c_str(), nullptr) == 0; });
}
BENCHMARK(BM_Contrap)->UseRealTime();

void BM_Concept(benchmark::State &state) {
  benchspawn::timeCalls(state, "concept failed",
                        [] { return upx_call("KWEUPS", "concept", "000", "15", "600", "0", "99", nullptr) == 0; });
}
BENCHMARK(BM_Concept)->UseRealTime();

void BM_LeerTransaccion50(benchmark::State &state) {
  benchspawn::timeCalls(state, "leer_transaccion failed", [] {
    upx_pstr(1, "leer_transaccion");
    upx_pstr(2, g_trn.c_str());
    upx_pstr(3, "0");
    upx_pfld(4, "x", "1");
    return upx_exch("KWEUPS") == 0;
  });
}
BENCHMARK(BM_LeerTransaccion50)->UseRealTime();

void BM_LoadTables(benchmark::State &state) {
  veq::upf::memory_reply reply;
  veq::upf::set_reply_sink(&reply);
  benchspawn::timeCalls(state, "load failed",
                        [] { return kwe::inicializa_contrapartidas() == 0 && kwe::inicializa_conceptos() == 0; });
  veq::upf::set_reply_sink(nullptr);
}
BENCHMARK(BM_LoadTables)->Unit(benchmark::kMillisecond);

void BM_ReadLinesFloor(benchmark::State &state) {
  for (auto _ : state) {
    std::size_t n = 0;
    for (const char *f : {"/grupos.txt", "/claves.txt", "/conceptos.txt"}) {
      std::ifstream in(g_dir + f);
      std::string line;
      while (std::getline(in, line)) n += line.size();
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ReadLinesFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchspawn::bank_bench b("kweups_bench");
  if (!b.made()) return 1;
  g_dir = b.dir();
  makeFiles(g_dir);
  kwe::cfg().grupos = g_dir + "/grupos.txt";
  kwe::cfg().claves = g_dir + "/claves.txt";
  kwe::cfg().conceptos = g_dir + "/conceptos.txt";
  if (!b.start("KWEUPS", {}, {"CONFIG_OFIC=" + g_dir + "/ofic.ini", "VEQTP_APPL=" + g_dir + "/kwe.cfg"})) return 1;
  const bool ready = upx_call("KWEUPS", "kwe_init", "01", nullptr) == 0 &&
                     upx_call("KWEUPS", "contrap", g_key.c_str(), lastCounterpart().c_str(), nullptr) == 0;
  return b.run(argc, argv, ready, "KWEUPS or the files do not load");
}
