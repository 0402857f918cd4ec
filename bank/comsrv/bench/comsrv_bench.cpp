// Speed of COMSRV, one client (this process), through upx_exch:
//   BM_Getpid            "upf_getpid": the cost of a call
//   BM_Getpid200Items    "upf_getpid" sent the 200 source fields of
//                        BM_Traduce200 (the client's share of it)
//   BM_Traduce200        "traduce" of a 200-entry dictionary (whole fields,
//                        parts and procedures) from 200 source fields
//   BM_Getpid75Items     "upf_getpid" sent the 75 fields of BM_Compbuf75
//   BM_Compbuf75         "compbuf" of a key with 75 delimiters
//   BM_Traduce200InProcess, BM_Compbuf75InProcess
//                        the same services alone, in this process
// COMSRV (the staged one next to this benchmark's build directory) runs
// without a log; its carga_ini loads the dictionary and the composition.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../../upf/bench/bench_server.h"
#include "../../upf/tests/upf_image.h"
#include "veq/upf.h"
#include "veq/upf_local.h"
#include "veq/upf_svc.h"

upf_service upf_services[] = {
    {"", "traduce", traduce},
    {"", "compbuf", compbuf},
    {nullptr, nullptr, nullptr},
};
const char *ups_version(void) { return "bench"; }

namespace {

std::vector<std::pair<std::string, std::string>> g_sources, g_fields;

std::string num(int i) {
  char b[8];
  std::snprintf(b, sizeof b, "%03d", i);
  return b;
}

// The files of carga_ini in dir: a 200-entry dictionary over the fields
// F001..F200, and a composition whose key BENCH1 sends 75 delimiters.
void makeFiles(const std::string &dir) {
  std::ofstream dic(dir + "/dic.txt");
  for (int i = 1; i <= 200; ++i) {
    const std::string f = "F" + num(i);
    dic << "D" << num(i) << " [Campo " << i << "] = ";
    if (i % 10 == 0) dic << "%TRUNCA(" << f << ",4)&" << f << "(-3:-1)\n";
    else if (i % 4 == 0) dic << f << "(2:5)&" << f << "(-2:-1)\n";
    else dic << f << "\n";
    g_sources.push_back({f, "+" + std::to_string(1000000000 + i * 7919)});
  }
  std::ofstream prop(dir + "/prop.txt"), attr(dir + "/attr.txt");
  attr << "0001BENCH1!";
  for (int i = 1; i <= 75; ++i) {
    char code[3];
    std::snprintf(code, sizeof code, "%02X", 0x40 + i);
    const std::string name = "C" + num(i);
    const bool numeric = i % 3 == 0;
    prop << code << name << (numeric ? "1010015" : "0008020") << "\n";
    attr << code << "*0" << (i % 5 ? 1 : 0) << "00!";
    g_fields.push_back({name, numeric ? "-" + std::to_string(i * 131) + ".5" : "valor/" + std::to_string(i)});
  }
  attr << "\n0002BENCH2!41*0000!\n";
  std::ofstream(dir + "/ofic.ini") << "[GENERAL_OF]\nA=1\n[TPCOM_OF]\nB=2\n[GENERAL_P01]\nC=3\n[TPCOM_P01]\nD=4\n";
  std::ofstream(dir + "/tpc.cfg") << "!general\nFICHERO_ATRIBUTOS=" << dir << "/attr.txt\nFICHERO_PROPIEDADES=" << dir
                                  << "/prop.txt\nFICHERO_DICCIONARIO=" << dir << "/dic.txt\n";
}

void put(int position, const std::vector<std::pair<std::string, std::string>> &items) {
  for (const auto &[n, v] : items) upx_pfld(position, n.c_str(), v.c_str());
}

void BM_Getpid(benchmark::State &state) { benchspawn::getpidFloor(state, "COMSRV"); }
BENCHMARK(BM_Getpid)->UseRealTime();

// The request of "traduce" (fn) of the 200 source fields; true when it
// succeeded.
bool traduce200(const char *fn) {
  upx_pstr(1, fn);
  put(2, g_sources);
  return upx_exch("COMSRV") == 0;
}

// The request of "compbuf" (fn) of key BENCH1 with the 75 fields; true when
// it succeeded.
bool compbuf75(const char *fn) {
  upx_pstr(1, fn);
  upx_pstr(2, "BENCH1");
  upx_pstr(3, "1");
  put(4, g_fields);
  upx_pstr(5, "ext");
  return upx_exch("COMSRV") == 0;
}

void BM_Getpid200Items(benchmark::State &state) {
  benchspawn::timeCalls(state, "call failed", [] { return traduce200("upf_getpid"); });
}
BENCHMARK(BM_Getpid200Items)->UseRealTime();

void BM_Traduce200(benchmark::State &state) {
  benchspawn::timeCalls(state, "traduce failed", [] { return traduce200("traduce"); });
}
BENCHMARK(BM_Traduce200)->UseRealTime();

void BM_Getpid75Items(benchmark::State &state) {
  benchspawn::timeCalls(state, "call failed", [] { return compbuf75("upf_getpid"); });
}
BENCHMARK(BM_Getpid75Items)->UseRealTime();

void BM_Compbuf75(benchmark::State &state) {
  benchspawn::timeCalls(state, "compbuf failed", [] { return compbuf75("compbuf"); });
}
BENCHMARK(BM_Compbuf75)->UseRealTime();

// The request `params` made in this process, its reply kept in memory.
void inProcess(benchmark::State &state, const char *error, const std::vector<std::string> &params) {
  veq::upf::memory_reply reply;
  veq::upf::set_reply_sink(&reply);
  benchspawn::timeCalls(state, error, [&] {
    reply.clear();
    return upflocal::call(params) == 0;
  });
  veq::upf::set_reply_sink(nullptr);
}

void BM_Traduce200InProcess(benchmark::State &state) {
  inProcess(state, "traduce failed", {"traduce", upflocal::image(g_sources)});
}
BENCHMARK(BM_Traduce200InProcess);

void BM_Compbuf75InProcess(benchmark::State &state) {
  inProcess(state, "compbuf failed", {"compbuf", "BENCH1", "1", upflocal::image(g_fields), "ext"});
}
BENCHMARK(BM_Compbuf75InProcess);

}  // namespace

int main(int argc, char **argv) {
  benchspawn::bank_bench b("comsrv_bench");
  if (!b.made()) return 1;
  const std::string &dir = b.dir();
  makeFiles(dir);
  if (!b.start("COMSRV", {}, {"PTO=01", "CONFIG_OFIC=" + dir + "/ofic.ini", "VEQTPC_APPL=" + dir + "/tpc.cfg"}))
    return 1;
  const bool ready = upx_call("COMSRV", "carga_ini", nullptr) == 0 &&
                     compbuf_inicializa((dir + "/attr.txt").c_str(), (dir + "/prop.txt").c_str()) == 0 &&
                     CargaDefDiccio((dir + "/dic.txt").c_str()) == 0;
  return b.run(argc, argv, ready, "COMSRV or the files do not load");
}
