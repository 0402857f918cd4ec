// A text of about 61,000 codes in 800 lines (bold words, tabs, indent
// marks) read into a text section from the page
// description (tse_uded) and written into one (tse_pded), and 40 rows of it
// drawn again; against the same stored bytes written and found as a TLV
// item (tlv_witem, tlv_sitem) and the same 40 lines written straight
// through the window handler (vth_geds).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_ddrtb.h"
#include "veq/hoi_func.h"
#include "veq/hoi_pb.h"
#include "veq/ssm_rec.h"
#include "veq/tlv.h"
#include "veq/tlv_levl.h"
#include "veq/tse.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"

namespace {

constexpr int kLines = 800, kRows = 40;

// One stored line of 76 codes: 75 characters (with now and then a bold
// word, a tab, an indent mark) and its line end, a paragraph end every
// fourth line. The stored form of the whole text must fit one TLV item.
std::string storedLine(int i) {
  std::string s;
  int codes = 0;
  if (i % 20 == 0) {
    s += "\x1f" "3004";
    ++codes;
  }
  if (i % 8 == 0) {
    s += "\x1e total\x1d \x1f" "9";
    codes += 6;
  }
  const std::string words = "interest on the savings account of the customer for the quarter ";
  for (size_t k = 0; codes < 75; ++k, ++codes) s += words[(static_cast<size_t>(i) + k) % words.size()];
  s += i % 4 == 3 ? "\x1fH\n" : "\n";
  return s;
}

const std::string &storedText() {
  static const std::string text = [] {
    std::string t;
    for (int i = 0; i < kLines; ++i) t += storedLine(i);
    return t;
  }();
  return text;
}

KOZ_PB *g_pb = nullptr;
TLV_ADM *g_desc = nullptr;  // a page description with the text as "tu"

void start() {
  static bool started = [] {
    setenv("VEQ_DISPLAY", "headless", 1);
    setenv("VEQ_OPT", "W", 1);
    static COM_RTBRIDGE bridge{};
    comOpenDll();
    hoi_pball(&g_pb, 0);
    hoi_ddstart(g_pb);
    hoi_cddr()->curr = hoi_cddr()->globalCurr = tlv_openUsr("curr", 0, 4096);
    hoi_rtbridge(&bridge);
    comSetRtBridge(&bridge);
    vth_pmin();
    hoi_func(0, 0, &g_pb);
    VTH_LS *prim = vth_opls("bench", kRows + 2, 82, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    vth_opwi(prim, 0, 0, 0, 0, 0, kRows + 2, 82);
    g_desc = tlv_open(nullptr, 65000, 0, nullptr, 0, nullptr);
    tlv_witem(g_desc, TLV_TEXT, "tu", static_cast<int32_t>(storedText().size()), storedText().c_str());
    return true;
  }();
  (void)started;
}

// Opens a dialogue with a text section shown in form 1.
SSM_SD *openText() {
  hoi_pbput16(g_pb, HOI_SEC_LEN, 0);
  hoi_func(2, 0, &g_pb);
  hoi_cddr()->cur->mode = HOI_DD_CALLER;
  hoi_pbput16(g_pb, HOI_SEC_LEN, kRows);
  hoi_pbput16(g_pb, HOI_SEC_WIDTH, 80);
  hoi_pbput16(g_pb, HOI_CUR_ROW, 1);
  hoi_pbput16(g_pb, HOI_CUR_COL, 1);
  hoi_func(0x8002, 0x2000, &g_pb);
  hoi_pbput16(g_pb, HOI_FORM_NO, 1);
  hoi_pbput16(g_pb, HOI_SEC_LEN, 1);
  hoi_pbput16(g_pb, HOI_SEC_WIDTH, 0);
  hoi_pbput16(g_pb, HOI_SEC_MLEN, 0);
  g_pb->bytes[HOI_SEC_PLACE] = SSM_BODY;
  g_pb->bytes[HOI_SEC_EXP] = 1;
  if (hoi_func(0x4007, 1 | SSM_TEXT << 8 | 0x8000, &g_pb) != 0) return nullptr;
  SSM_SD *sd = nullptr;
  ssm_cfps(hoi_cddr()->cur, nullptr, nullptr, &sd);
  return sd;
}

void closeText() { hoi_func(3, 0x4000, &g_pb); }

void BM_TseUded(benchmark::State &state) {
  start();
  for (auto _ : state) {
    SSM_SD *sd = openText();
    if (sd == nullptr || tse_uded(sd, g_desc) != 0) state.SkipWithError("not read");
    closeText();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * storedText().size()));
}
BENCHMARK(BM_TseUded)->Unit(benchmark::kMillisecond);

void BM_TsePded(benchmark::State &state) {
  start();
  SSM_SD *sd = openText();
  if (sd == nullptr || tse_uded(sd, g_desc) != 0) {
    state.SkipWithError("not read");
    return;
  }
  state.counters["codes"] = veq::tse::E->text_len;
  state.counters["lines"] = veq::tse::E->nlines;
  for (auto _ : state) {
    TLV_ADM *buf = tlv_open(nullptr, 65000, 0, nullptr, 0, nullptr);
    if (tse_pded(sd, buf) != 0) state.SkipWithError("not written");
    tlv_close(buf);
  }
  closeText();
}
BENCHMARK(BM_TsePded)->Unit(benchmark::kMillisecond);

void BM_TseRedraw40(benchmark::State &state) {
  start();
  SSM_SD *sd = openText();
  if (sd == nullptr || tse_uded(sd, g_desc) != 0) {
    state.SkipWithError("not read");
    return;
  }
  for (auto _ : state) tse_displ(sd, 0, kRows);
  closeText();
}
BENCHMARK(BM_TseRedraw40)->Unit(benchmark::kMicrosecond);

void BM_TlvItem(benchmark::State &state) {
  start();
  for (auto _ : state) {
    TLV_ADM *buf = tlv_open(nullptr, 65000, 0, nullptr, 0, nullptr);
    tlv_witem(buf, TLV_TEXT, "tu", static_cast<int32_t>(storedText().size()), storedText().c_str());
    if (tlv_sitem(buf, TLV_TEXT, "tu") == nullptr) state.SkipWithError("not found");
    tlv_close(buf);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * storedText().size()));
}
BENCHMARK(BM_TlvItem)->Unit(benchmark::kMillisecond);

void BM_VthGeds40(benchmark::State &state) {
  start();
  SSM_SD *sd = openText();
  VTH_LS *ls = sd != nullptr && sd->pd != nullptr ? sd->pd->fd->lwin : nullptr;
  if (ls == nullptr) {
    state.SkipWithError("no window");
    return;
  }
  std::vector<std::string> rows;
  for (int r = 0; r < kRows; ++r) rows.push_back(std::string(78, static_cast<char>('a' + r % 26)));
  for (auto _ : state)
    for (int r = 0; r < kRows; ++r) vth_geds(ls, 1, r, 0, rows[static_cast<size_t>(r)].c_str(), 78);
  closeText();
}
BENCHMARK(BM_VthGeds40)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
