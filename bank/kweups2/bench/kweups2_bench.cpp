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
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../../upf/bench/bench_server.h"
#include "upf_int.h"

namespace {

std::string g_list;
std::vector<std::pair<std::string, std::string>> g_fields, g_leer;

void makeFiles(const std::string &dir) {
  // 999 entries that are no prefix of MENSAJE_99, then MENSAJE_99.
  std::ofstream msg(dir + "/msg.txt");
  msg << "%%MENSAJES\n";
  for (int i = 0; i < 999; ++i) msg << veq::upf::format("TEXTO_%04d = mensaje de relleno numero %d\n", i, i);
  msg << "MENSAJE_99 = Ultimo mensaje de la seccion\n";
  g_leer = {{"PATH_MENSAJES", dir + "/msg.txt"}, {"Start", "99"}};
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

void BM_Getpid(benchmark::State &state) { benchspawn::getpidFloor(state, "KWEUPS2"); }
BENCHMARK(BM_Getpid)->UseRealTime();

void BM_FormateaCampos(benchmark::State &state) {
  const std::vector<std::pair<std::string, std::string>> all = {
      {"trn", "3106"}, {"cta1", "1234012301012345"}, {"tipcta", "0"}, {"bof", "+123401239"},
      {"imp", "+1234567.89"}, {"cc", "16"}, {"tst", "0"}, {"tal", "7"}, {"cdh", "2"}, {"val", "150698"},
      {"lot", "12"}, {"nol", "3"}, {"niv", "2"}, {"aut", "USR01"}};
  benchspawn::timeCalls(state, "FormateaCampos failed", [&] { return exchange("FormateaCampos", {all}, {}); });
}
BENCHMARK(BM_FormateaCampos)->UseRealTime();

// "campos" of g_list with g_fields; true when it succeeded.
bool campos() {
  upx_pstr(1, "campos");
  upx_pstr(2, g_list.c_str());
  for (const auto &[n, v] : g_fields) upx_pfld(3, n.c_str(), v.c_str());
  upx_pfld(4, "cts", "1234012301012345");
  upx_pstr(5, "dial");
  return upx_exch("KWEUPS2") == 0;
}

void BM_Campos100(benchmark::State &state) { benchspawn::timeCalls(state, "campos failed", campos); }
BENCHMARK(BM_Campos100)->UseRealTime();

// "Leer_msg" of MENSAJE_99; true when it succeeded.
bool leerMsgLast() { return exchange("Leer_msg", {g_leer}, {}); }

void BM_LeerMsgLast(benchmark::State &state) { benchspawn::timeCalls(state, "Leer_msg failed", leerMsgLast); }
BENCHMARK(BM_LeerMsgLast)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  benchspawn::bank_bench b("kweups2_bench");
  if (!b.made()) return 1;
  makeFiles(b.dir());
  if (!b.start("KWEUPS2")) return 1;
  return b.run(argc, argv, leerMsgLast() && campos(), "KWEUPS2 does not answer Leer_msg or campos");
}
