// Speed of HOSTTRN, one client (this process), through upx_call:
//   BM_Getpid        "upf_getpid": the cost of a call
//   BM_Pack2K        "pack" of a segment of 2,048 characters
//   BM_Unpack60      "unpack" of the three segments of a 60-line answer
//                    (journal, screen and document lines, message texts)
// HOSTTRN (the staged one next to this benchmark's build directory) runs
// without a log.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../../upf/bench/bench_tam.h"
#include "ht_int.h"
#include "veq/bind.h"
#include "veq/upx.h"

namespace {

const std::string kSnd = "TRN10000042" "0" "TOFI0001";
std::string g_seg2k;
std::vector<std::string> g_answer;

std::string ebc(const std::string &ws) {
  std::string out;
  for (unsigned char c : ws) {
    int e = 0x40;
    for (int i = 0; i < 256 && c != ' '; ++i)
      if (hts::kEbcToWs[i] == c) {
        e = i;
        break;
      }
    out += static_cast<char>(e == 0 ? 0x40 : e);
  }
  return out;
}

// Three segments of 20 lines each, the first with the prefix and header.
void makeAnswer() {
  for (int s = 0; s < 3; ++s) {
    std::string data;
    for (int l = 0; l < 20; ++l) {
      data += static_cast<char>(l % 3 == 0 ? 4 : l % 3 == 1 ? 3 : 1);
      data += "LINEA " + std::to_string(s * 20 + l) + " DE LA RESPUESTA\x08" "10\x09" "05\x0C";
    }
    if (s == 2) data += "\x0D";
    std::string seg = s == 0 ? std::string("\x03" "AB") + kSnd.substr(12, 8) + kSnd.substr(7, 5) + data : data;
    g_answer.push_back(ebc(seg));
  }
  for (int i = 0; g_seg2k.size() < 2048; ++i) g_seg2k += "CAMPO" + std::to_string(i) + "=VALOR^\x05 ";
  g_seg2k.resize(2048);
}

void BM_Getpid(benchmark::State &state) {
  for (auto _ : state)
    if (upx_call("HOSTTRN", "upf_getpid", nullptr) < 0) {
      state.SkipWithError("call failed");
      break;
    }
}
BENCHMARK(BM_Getpid)->UseRealTime();

void BM_Pack2K(benchmark::State &state) {
  for (auto _ : state) {
    upx_pstr(1, "pack");
    upx_pfld(2, "snd_segm_len", "2048");
    upx_pfld(2, "snd_segm", g_seg2k.c_str());
    if (upx_exch("HOSTTRN") != 0) {
      state.SkipWithError("pack failed");
      break;
    }
  }
}
BENCHMARK(BM_Pack2K)->UseRealTime();

void BM_Unpack60(benchmark::State &state) {
  for (auto _ : state) {
    for (std::size_t s = 0; s < g_answer.size(); ++s) {
      upx_pstr(1, "unpack");
      upx_pfld(2, "rcv_segm_no", std::to_string(s).c_str());
      upx_pfld(2, "rcv_segm_len", std::to_string(g_answer[s].size()).c_str());
      upx_pfld(2, "contrl", "1");
      upx_pfld(2, "rcv_last_segm", s + 1 == g_answer.size() ? "1" : "0");
      upx_pfld(2, "snd_trn", "TRN20000042" "0" "TOFI0001");
      upx_pfld(2, "rcv_segm", g_answer[s].c_str());
      if (upx_exch("HOSTTRN") != 0) {
        state.SkipWithError("unpack failed");
        return;
      }
    }
  }
}
BENCHMARK(BM_Unpack60)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  const std::string id = std::to_string(getpid());
  const std::string dir = "/tmp/hosttrn_bench" + id;
  if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) return 1;
  std::ofstream(dir + "/FILEST.TXT") << "%%FILEST\nMESSAGE_005 = CARGO EN CUENTA\n\n";
  std::ofstream(dir + "/FILMEN.TXT") << "%%FILMEN\nMESSAGE_022 = CONTRASIENTO\n\n";
  makeAnswer();
  const std::string tamPort = "\\b\\httam" + id, htPort = "\\b\\hosttrn" + id;
  benchspawn::test_ambassador tam(tamPort, dir + "/tam.log", {"HOSTTRN=" + htPort});
  if (!tam.ok()) {
    std::fprintf(stderr, "hosttrn_bench: the test ambassador did not start\n");
    return 1;
  }
  const pid_t ht = benchspawn::spawn({benchspawn::stageBin() + "HOSTTRN", dir + "/FILEST.TXT", dir + "/FILMEN.TXT"},
                                     {"UPS_PORT=" + htPort});
  comOpenDll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  upx_end();
  kill(ht, SIGTERM);
  waitpid(ht, nullptr, 0);
  std::system(("rm -rf '" + dir + "'").c_str());
  return 0;
}
