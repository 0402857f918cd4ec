// Storing and retrieving a one-page document through the filing dialogue's
// request path (eui_srh: the request's names into the handler's block, the
// handler, "VEQDOC.filing", the refusal mapping) against the filing
// handler called directly with the same requests, in the same run. The
// subroutine "VEQDOC.filing" is a stand-in that names the document's file
// in the run folder as the samples' subroutine does; the document's bytes
// go to that file and come back from it in both cases.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "veq/bind.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/eui.h"
#include "veq/srh.h"

namespace {

const std::string g_page(4000, 'x');  // a page of 50 lines of 80 characters
std::string g_file;
int g_token = 0;
TLV_ADM *g_veqdoc = nullptr;

void put(TLV_ADM *h, const char *name, const std::string &v) {
  tlv_witem(h, TLV_TEXT, name, static_cast<int32_t>(v.size() + 1), v.c_str());
}

void *newSubr(const char *) { return &g_token; }
void fillPb(void *, const char *, TLV_ADM *dial, TLV_ADM *, TLV_ADM *, int *, int *, int, void *) { g_veqdoc = dial; }
int ip(void *) {
  put(g_veqdoc, "dp", g_file);
  put(g_veqdoc, "rc", "0");
  return 0;
}
int state(void *) { return 0; }
void deleteSubr(void *) {}

struct Handler {
  COM_RTBRIDGE bridge{};
  TLV_ADM *veqdoc = nullptr;
  std::filesystem::path dir;
  bool ok = false;
  Handler() {
    bridge.basNewSubr = newSubr;
    bridge.basFillPb = fillPb;
    bridge.basIp = ip;
    bridge.basState = state;
    bridge.basDeleteSubr = deleteSubr;
    if (comOpenDll() == nullptr) return;
    comSetRtBridge(&bridge);
    veqdoc = tlv_openUsr("veqdoc", 0, 4096);
    const char *run = std::getenv("VEQ_RUNDIR");
    dir = std::filesystem::path(run != nullptr ? run : "/tmp") / ("eui_srh_bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    g_file = (dir / "page.doc").string();
    EUI_SRH *rec = eui_srhrec();
    std::strcpy(rec->cname, "CAB1");
    std::strcpy(rec->drname, "DRW1");
    std::strcpy(rec->fname, "FLD1");
    std::strcpy(rec->dname, "DOC1");
    ok = veqdoc != nullptr && eui_isrh() == 0;
  }
  ~Handler() {
    if (uint8_t **block = eui_srhpb(); *block != nullptr) {
      srh_func(SRH_KILL, 0, block);
      srh_sr(2, nullptr, block);
    }
    if (veqdoc != nullptr) tlv_close(veqdoc);
    comSetRtBridge(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Handler &handler() {
  static Handler h;
  return h;
}

// The page as the document item of the filing level, as packing leaves it.
bool page() { return tlv_wnid(srh_level(), 0xB458, static_cast<int32_t>(g_page.size()), g_page.data()) != nullptr; }

void BM_DialoguePath(benchmark::State &state) {
  if (!handler().ok) {
    state.SkipWithError("no filing handler");
    return;
  }
  for (auto _ : state) {
    if (!page() || eui_srh(4, 5) != nullptr || eui_srh(4, 3) != nullptr) {  // store ("force"), retrieve
      state.SkipWithError("filing failed");
      break;
    }
  }
}
BENCHMARK(BM_DialoguePath);

void BM_HandlerDirect(benchmark::State &state) {
  if (!handler().ok) {
    state.SkipWithError("no filing handler");
    return;
  }
  uint8_t **block = eui_srhpb();
  for (auto _ : state) {
    if (!page() || srh_func(SRH_CONT, 5, block) != 0 || srh_func(SRH_CONT, 3, block) != 0) {
      state.SkipWithError("filing failed");
      break;
    }
  }
}
BENCHMARK(BM_HandlerDirect);

}  // namespace

BENCHMARK_MAIN();
