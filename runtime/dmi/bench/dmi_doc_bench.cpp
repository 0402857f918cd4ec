// A two-page document of forty sections (recording editors packing 200
// bytes of text each) packed for the filing handler and built again into
// the dialogue, one run; beside it the same document's bytes written to a
// file and read back, the filing handler's own share of a store and a
// retrieval.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/dmi_run.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddrtb.h"
#include "veq/hoi_func.h"
#include "veq/hoi_pb.h"
#include "veq/srh.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"

namespace {

const std::string kText(199, 'x');
constexpr int kPerPage = 20;

int pded(SSM_SD *sd, TLV_ADM *buf) {
  TLV_ADM *rec = tlv_loa(buf, static_cast<uint16_t>(0xD401 + sd->type), nullptr, nullptr);
  if (rec == nullptr) return 51;
  TLV_ADM *d = tlv_loa(rec, TLV_NAMEDCONS, "d", nullptr);
  bool ok = d != nullptr && com_psattr(sd, d) == 0;
  if (d != nullptr && tlv_lcl(d) < 0) ok = false;
  if (ok) ok = tlv_witem(rec, TLV_TEXT, "tu", static_cast<int32_t>(kText.size() + 1), kText.c_str()) != nullptr;
  if (tlv_lcl(rec) < 0) ok = false;
  return ok ? 0 : 51;
}

int uded(SSM_SD *, TLV_ADM *rec) {
  char tu[256];
  return tlv_ritem(rec, TLV_TEXT, "tu", sizeof tu, tu) > 0 ? 0 : 95;
}

struct Runtime {
  KOZ_PB *pb = nullptr;
  HOI_DD *dd = nullptr;
  TLV_ADM *curr = nullptr, *dial = nullptr;
  SSM_EOPS ops{};
  SSM_EROW row{};
  COM_RTBRIDGE bridge{};
  bool ok = false;
  Runtime() {
    setenv("VEQ_DISPLAY", "headless", 1);
    setenv("VEQ_OPT", "W", 1);
    if (comOpenDll() == nullptr || hoi_pball(&pb, 0) != 0 || hoi_ddstart(pb) != 0) return;
    curr = tlv_openUsr("curr", 0, 4096);
    dial = tlv_openUsr("dial", 0, 4096);
    hoi_cddr()->curr = hoi_cddr()->globalCurr = curr;
    hoi_cddr()->dial = dial;
    if (curr == nullptr || dial == nullptr || vth_pmin() != 1) return;
    KOZ_PB *call = pb;
    if (hoi_func(0, 0, &call) != 0) return;
    VTH_LS *prim = vth_opls("Desk", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    if (prim == nullptr || vth_opwi(prim, 0, 0, 0, 0, 0, 30, 100) == nullptr) return;
    if (hoi_func(2, 0x80, &call) != 0) return;
    dd = hoi_cddr()->cur;
    if (dd == nullptr || dd->dmi == nullptr || dmi_global == nullptr) return;
    dd->mode = HOI_DD_MODEL;
    // The runtime's bridge tells the editors' packing a section's attributes.
    hoi_rtbridge(&bridge);
    comSetRtBridge(&bridge);
    ops = ssm_zeroedit;
    ops.pded = pded;
    ops.uded = uded;
    row = {&ops, 1, 1, 0, 0};
    ssm_esetrow(SSM_PLAIN, &row);
    // The filing handler's block and level, without running a filing
    // subroutine.
    ok = srh_sr(1, nullptr, &dmi_global->filing) == 0 && build();
  }
  // The form: two pages of twenty plain-row sections.
  bool build() {
    KOZ_PB *p = dd->pb;
    if (hoi_func(0x8002, 0x2000, &p) != 0) return false;
    for (int page = 0; page < 2; ++page) {
      if (page == 1 && hoi_func(0x8002, 0x1000, &p) != 0) return false;
      for (int i = 0; i < kPerPage; ++i) {
        hoi_pbclr(p, 0x10);
        std::memset(p->bytes + HOI_SEC, 0, HOI_SEC_SIZE);
        hoi_pbput16(p, HOI_SEC_LEN, 1);
        p->bytes[HOI_SEC_PLACE] = SSM_BODY;
        p->bytes[HOI_SEC_EXP] = 2;
        if (hoi_func(0x4007, 0x101, &p) != 0) return false;
      }
    }
    return true;
  }
};

Runtime &runtime() {
  static Runtime rt;
  return rt;
}

void BM_PackThenRestoreTwoPagesOfFortySections(benchmark::State &state) {
  Runtime &rt = runtime();
  if (!rt.ok) {
    state.SkipWithError("no runtime");
    return;
  }
  for (auto _ : state) {
    if (dmi_pdoc(rt.dd) != 0 || dmi_udoc(rt.dd) != 0) {
      state.SkipWithError("pack or restore failed");
      return;
    }
  }
}
BENCHMARK(BM_PackThenRestoreTwoPagesOfFortySections)->Iterations(200);

// The same document's bytes written to a file and read back.
void BM_WriteThenReadTheSameBytes(benchmark::State &state) {
  Runtime &rt = runtime();
  if (!rt.ok || dmi_pdoc(rt.dd) != 0) {
    state.SkipWithError("no document");
    return;
  }
  TLV_ITEMREF *r = tlv_sitem(srh_level(), 0xB458, nullptr);
  if (r == nullptr) {
    state.SkipWithError("no document");
    return;
  }
  const std::string bytes(reinterpret_cast<const char *>(r->value),
                          static_cast<size_t>(r->item + tlv_length(r->item) - r->value));
  const char *tmp = std::getenv("TMPDIR");
  const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/veq-docbench-" + std::to_string(getpid());
  for (auto _ : state) {
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::ifstream in(path, std::ios::binary);
    std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    benchmark::DoNotOptimize(back.data());
  }
  state.counters["document_bytes"] = static_cast<double>(bytes.size());
  std::remove(path.c_str());
}
BENCHMARK(BM_WriteThenReadTheSameBytes)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
