// 200 payment forms printed into a print file through ssm_print (one job:
// open, the attached section printed 200 times, release), against the same
// print text made with com_stunit from the form's print unit and written
// with one fwrite, in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../../../cmake/toolpaths/veq_shortdir.h"
#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/bind_unit.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddrtb.h"
#include "veq/hoi_func.h"
#include "veq/hoi_pb.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"

namespace {

constexpr int kForms = 200;
KOZ_PB *g_pb = nullptr;
std::string g_file;

// The payment form PAYFEE attached from the staged samples, its defaults
// given.
bool start() {
  static bool ok = [] {
    setenv("VEQ_DISPLAY", "headless", 1);
    static COM_RTBRIDGE bridge{};
    if (comOpenDll() == nullptr || hoi_pball(&g_pb, 0) != 0 || hoi_ddstart(g_pb) != 0) return false;
    hoi_cddr()->curr = hoi_cddr()->globalCurr = tlv_openUsr("curr", 0, 4096);
    tlv_witem(hoi_cddr()->curr, TLV_TEXT, "bank", 0, "50010000");
    hoi_rtbridge(&bridge);
    comSetRtBridge(&bridge);
    if (vth_pmin() < 0 || hoi_func(0, 0, &g_pb) != 0) return false;
    VTH_LS *prim = vth_opls("bench", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    if (prim == nullptr || vth_opwi(prim, 0, 0, 0, 0, 0, 30, 100) == nullptr) return false;
    hoi_pbput16(g_pb, HOI_SEC_LEN, 0);
    if (hoi_func(2, 0, &g_pb) != 0) return false;
    HOI_DD *dd = hoi_cddr()->cur;
    std::free(dd->dirPath);
    static VeqShortDir dir(SAMPLES_DIR);  // the object layer takes short directory names
    dd->dirPath = strdup(dir.c_str());
    int32_t *st = nullptr;
    fih_Open(&st);
    hoi_pbput16(g_pb, HOI_FORM_NO, static_cast<uint16_t>(-1));
    hoi_pbput16(g_pb, HOI_SEC_LEN, 0);
    hoi_pbput16(g_pb, HOI_SEC_WIDTH, 0);
    hoi_pbput16(g_pb, HOI_SEC_MLEN, 0);
    g_pb->bytes[HOI_SEC_PLACE] = 17;
    g_pb->bytes[HOI_SEC_EXP] = 0;
    std::memset(g_pb->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
    std::memcpy(g_pb->bytes + HOI_SEC, "PAYFEE", 6);
    if (hoi_func(0x4007, 1 | SSM_DATA << 8 | 0x8000, &g_pb) != 0) return false;
    const char *tmp = std::getenv("TMPDIR");
    g_file = std::string(tmp != nullptr ? tmp : "/tmp") + "/ssm_print_bench." + std::to_string(getpid());
    return true;
  }();
  return ok;
}

int print(HOI_DD *dd, uint32_t sub) {
  hoi_pbput32(dd->pb, HOI_RC, 16);
  hoi_pbput32(dd->pb, HOI_SUB_FUN, sub);
  return ssm_print(dd);
}

void BM_PrintFormsThroughTheSectionManager(benchmark::State &state) {
  if (!start()) {
    state.SkipWithError("no runtime");
    return;
  }
  HOI_DD *dd = hoi_cddr()->cur;
  TLV_ADM *req = tlv_open(nullptr, 512, 0, nullptr, 0, nullptr);
  TLV_ADM *saved = dd->level;
  for (auto _ : state) {
    tlv_wnid(req, 0xC704, static_cast<int32_t>(g_file.size() + 1), g_file.c_str());
    dd->level = req;
    int rc = print(dd, 0x20 | 2);
    for (int i = 0; i < kForms && rc == 0; ++i) rc = print(dd, 0x4000);
    if (rc == 0) rc = print(dd, 0x10);
    dd->level = saved;
    if (rc != 0) {
      state.SkipWithError(("print failed: " + std::to_string(rc)).c_str());
      break;
    }
  }
  tlv_close(req);
  unlink(g_file.c_str());
  state.counters["forms"] = benchmark::Counter(static_cast<double>(state.iterations()) * kForms,
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrintFormsThroughTheSectionManager)->Unit(benchmark::kMillisecond);

void BM_PrintFormsWithStunitAndOneWrite(benchmark::State &state) {
  if (!start()) {
    state.SkipWithError("no runtime");
    return;
  }
  // The form's print unit, as the editor gives it to the section manager.
  SSM_SD *sd = nullptr;
  ssm_cfps(hoi_cddr()->cur, nullptr, nullptr, &sd);
  TLV_ADM *units = tlv_open(nullptr, 4096, 0, nullptr, 0, nullptr);
  ssm_etab(SSM_DATA)->ops->ptunit(sd, units, 0xC715, nullptr, 2);
  const TLV_ITEMREF *r = tlv_sitem(units, 0xC715, nullptr);
  const std::string unit(reinterpret_cast<const char *>(r->value));
  tlv_close(units);
  std::string text;
  char line[512];
  for (auto _ : state) {
    text.clear();
    for (int i = 0; i < kForms; ++i) {
      const char *last = unit.data() + unit.size() - 1;
      for (const char *p = unit.data(); p != nullptr && p <= last && *p != 0;) {
        const char *next = com_stunit(1, p, last, line, sizeof line);
        text += line;
        if (next == nullptr || next <= p) break;
        p = next;
      }
    }
    FILE *f = std::fopen(g_file.c_str(), "w");
    if (f == nullptr) {
      state.SkipWithError("no file");
      break;
    }
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  unlink(g_file.c_str());
  state.counters["forms"] = benchmark::Counter(static_cast<double>(state.iterations()) * kForms,
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrintFormsWithStunitAndOneWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
