// Speed of KWEUPS2, one client (this process), through upx_exch:
//   BM_Getpid              "upf_getpid": the cost of a call
//   BM_FormateaCampos      "FormateaCampos" of a buffer with all 14 fields
//   BM_Campos100           "campos" of a list of 100 names (an account
//                          group, amounts, dates, codes and plain fields)
//   BM_LeerMsgLast         "Leer_msg" of MENSAJE_99 standing last in a
//                          section of 1,000 entries (the file opened,
//                          read and closed on every call)
// KWEUPS2 (the staged one next to this benchmark's build directory) runs
// without a log.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../../upf/bench/bench_tam.h"
#include "upf_int.h"
#include "veq/bind.h"
#include "veq/upx.h"

namespace {

std::string g_dir, g_list;
std::vector<std::pair<std::string, std::string>> g_fields;

void makeFiles(const std::string &dir) {
  // 999 entries that are no prefix of MENSAJE_99, then MENSAJE_99.
  std::ofstream msg(dir + "/msg.txt");
  msg << "%%MENSAJES\n";
  for (int i = 0; i < 999; ++i) msg << veq::upf::format("TEXTO_%04d = mensaje de relleno numero %d\n", i, i);
  msg << "MENSAJE_99 = Ultimo mensaje de la seccion\n";
  const char *names[] = {"imp", "ximpx", "xvalx", "tal", "cc", "obs", "aut", "com", "xfedx", "nom"};
  g_list = "byof,ccc,folio";
  for (int i = 0; g_list.size() < 1024; ++i) {
    const std::string n = std::string(names[i % 10]) + (i < 10 ? "" : std::to_string(i));
    if (g_list.size() + 1 + n.size() > 1024 || i >= 97) break;
    g_list += "," + n;
    g_fields.push_back({n, i % 10 == 2 || i % 10 == 8 ? "150698" : "+1234567.89"});
  }
}

bool exchange(const char *fn, const std::vector<std::vector<std::pair<std::string, std::string>>> &buffers,
              const std::vector<std::string> &texts) {
  upx_pstr(1, fn);
  int i = 2;
  for (const std::string &t : texts) upx_pstr(i++, t.c_str());
  for (const auto &b : buffers) {
    for (const auto &[n, v] : b) upx_pfld(i, n.c_str(), v.c_str());
    ++i;
  }
  return upx_exch("KWEUPS2") == 0;
}

void BM_Getpid(benchmark::State &state) {
  for (auto _ : state)
    if (upx_call("KWEUPS2", "upf_getpid", nullptr) != 0) {
      state.SkipWithError("call failed");
      break;
    }
}
BENCHMARK(BM_Getpid)->UseRealTime();

void BM_FormateaCampos(benchmark::State &state) {
  const std::vector<std::pair<std::string, std::string>> all = {
      {"trn", "3106"}, {"cta1", "1234012301012345"}, {"tipcta", "0"}, {"bof", "+123401239"},
      {"imp", "+1234567.89"}, {"cc", "16"}, {"tst", "0"}, {"tal", "7"}, {"cdh", "2"}, {"val", "150698"},
      {"lot", "12"}, {"nol", "3"}, {"niv", "2"}, {"aut", "USR01"}};
  for (auto _ : state)
    if (!exchange("FormateaCampos", {all}, {})) {
      state.SkipWithError("FormateaCampos failed");
      break;
    }
}
BENCHMARK(BM_FormateaCampos)->UseRealTime();

void BM_Campos100(benchmark::State &state) {
  for (auto _ : state) {
    upx_pstr(1, "campos");
    upx_pstr(2, g_list.c_str());
    for (const auto &[n, v] : g_fields) upx_pfld(3, n.c_str(), v.c_str());
    upx_pfld(4, "cts", "1234012301012345");
    upx_pstr(5, "dial");
    if (upx_exch("KWEUPS2") != 0) {
      state.SkipWithError("campos failed");
      break;
    }
  }
}
BENCHMARK(BM_Campos100)->UseRealTime();

void BM_LeerMsgLast(benchmark::State &state) {
  const std::vector<std::pair<std::string, std::string>> b = {{"PATH_MENSAJES", g_dir + "/msg.txt"}, {"Start", "99"}};
  for (auto _ : state)
    if (!exchange("Leer_msg", {b}, {})) {
      state.SkipWithError("Leer_msg failed");
      break;
    }
}
BENCHMARK(BM_LeerMsgLast)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  const std::string id = std::to_string(getpid());
  g_dir = "/tmp/kweups2_bench" + id;
  if (std::system(("mkdir -p '" + g_dir + "'").c_str()) != 0) return 1;
  makeFiles(g_dir);
  const std::string tamPort = "\\b\\kw2tam" + id, port = "\\b\\kweups2" + id;
  benchspawn::test_ambassador tam(tamPort, g_dir + "/tam.log", {"KWEUPS2=" + port});
  if (!tam.ok()) {
    std::fprintf(stderr, "kweups2_bench: the test ambassador did not start\n");
    return 1;
  }
  const pid_t srv = benchspawn::spawn({benchspawn::stageBin() + "KWEUPS2"}, {"UPS_PORT=" + port});
  int rc = 0;
  comOpenDll();
  const std::vector<std::pair<std::string, std::string>> b = {{"PATH_MENSAJES", g_dir + "/msg.txt"}, {"Start", "99"}};
  bool campos = false;
  if (exchange("Leer_msg", {b}, {})) {
    upx_pstr(1, "campos");
    upx_pstr(2, g_list.c_str());
    for (const auto &[n, v] : g_fields) upx_pfld(3, n.c_str(), v.c_str());
    upx_pfld(4, "cts", "1234012301012345");
    upx_pstr(5, "dial");
    campos = upx_exch("KWEUPS2") == 0;
  }
  if (!campos) {
    std::fprintf(stderr, "kweups2_bench: KWEUPS2 does not answer Leer_msg or campos\n");
    rc = 1;
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  upx_end();
  kill(srv, SIGTERM);
  waitpid(srv, nullptr, 0);
  std::system(("rm -rf '" + g_dir + "'").c_str());
  return rc;
}
