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
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../../upf/bench/bench_tam.h"
#include "../../upf/tests/upf_image.h"
#include "veq/upf.h"
#include "veq/upf_local.h"
#include "veq/upf_svc.h"
#include "veq/upx.h"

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

void BM_Getpid(benchmark::State &state) {
  for (auto _ : state)
    if (upx_call("COMSRV", "upf_getpid", nullptr) != 0) {
      state.SkipWithError("call failed");
      break;
    }
}
BENCHMARK(BM_Getpid)->UseRealTime();

void BM_Getpid200Items(benchmark::State &state) {
  for (auto _ : state) {
    upx_pstr(1, "upf_getpid");
    put(2, g_sources);
    if (upx_exch("COMSRV") != 0) {
      state.SkipWithError("call failed");
      break;
    }
  }
}
BENCHMARK(BM_Getpid200Items)->UseRealTime();

void BM_Traduce200(benchmark::State &state) {
  for (auto _ : state) {
    upx_pstr(1, "traduce");
    put(2, g_sources);
    if (upx_exch("COMSRV") != 0) {
      state.SkipWithError("traduce failed");
      break;
    }
  }
}
BENCHMARK(BM_Traduce200)->UseRealTime();

void BM_Getpid75Items(benchmark::State &state) {
  for (auto _ : state) {
    upx_pstr(1, "upf_getpid");
    upx_pstr(2, "BENCH1");
    upx_pstr(3, "1");
    put(4, g_fields);
    upx_pstr(5, "ext");
    if (upx_exch("COMSRV") != 0) {
      state.SkipWithError("call failed");
      break;
    }
  }
}
BENCHMARK(BM_Getpid75Items)->UseRealTime();

void BM_Compbuf75(benchmark::State &state) {
  for (auto _ : state) {
    upx_pstr(1, "compbuf");
    upx_pstr(2, "BENCH1");
    upx_pstr(3, "1");
    put(4, g_fields);
    upx_pstr(5, "ext");
    if (upx_exch("COMSRV") != 0) {
      state.SkipWithError("compbuf failed");
      break;
    }
  }
}
BENCHMARK(BM_Compbuf75)->UseRealTime();

void BM_Traduce200InProcess(benchmark::State &state) {
  veq::upf::memory_reply reply;
  veq::upf::set_reply_sink(&reply);
  const std::string input = upflocal::image(g_sources);
  for (auto _ : state) {
    reply.clear();
    if (upflocal::call({"traduce", input}) != 0) {
      state.SkipWithError("traduce failed");
      break;
    }
  }
  veq::upf::set_reply_sink(nullptr);
}
BENCHMARK(BM_Traduce200InProcess);

void BM_Compbuf75InProcess(benchmark::State &state) {
  veq::upf::memory_reply reply;
  veq::upf::set_reply_sink(&reply);
  const std::string input = upflocal::image(g_fields);
  for (auto _ : state) {
    reply.clear();
    if (upflocal::call({"compbuf", "BENCH1", "1", input, "ext"}) != 0) {
      state.SkipWithError("compbuf failed");
      break;
    }
  }
  veq::upf::set_reply_sink(nullptr);
}
BENCHMARK(BM_Compbuf75InProcess);

}  // namespace

int main(int argc, char **argv) {
  const std::string id = std::to_string(getpid());
  const std::string dir = "/tmp/comsrv_bench" + id;
  if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) return 1;
  makeFiles(dir);
  const std::string tamPort = "\\b\\comtam" + id, comPort = "\\b\\comsrv" + id;
  benchspawn::test_ambassador tam(tamPort, dir + "/tam.log", {"COMSRV=" + comPort});
  if (!tam.ok()) {
    std::fprintf(stderr, "comsrv_bench: the test ambassador did not start\n");
    return 1;
  }
  const pid_t com = benchspawn::spawn({benchspawn::stageBin() + "COMSRV"},
                                      {"UPS_PORT=" + comPort, "PTO=01", "CONFIG_OFIC=" + dir + "/ofic.ini",
                                       "VEQTPC_APPL=" + dir + "/tpc.cfg"});
  int rc = 0;
  comOpenDll();
  if (upx_call("COMSRV", "carga_ini", nullptr) != 0 ||
      compbuf_inicializa((dir + "/attr.txt").c_str(), (dir + "/prop.txt").c_str()) != 0 ||
      CargaDefDiccio((dir + "/dic.txt").c_str()) != 0) {
    std::fprintf(stderr, "comsrv_bench: COMSRV or the files do not load\n");
    rc = 1;
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  upx_end();
  kill(com, SIGTERM);
  waitpid(com, nullptr, 0);
  std::system(("rm -rf '" + dir + "'").c_str());
  return rc;
}
