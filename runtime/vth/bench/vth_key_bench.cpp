// Keys through the whole key road: a WM_CHAR posted to a grid window is
// dispatched by the key reader's message loop, becomes a raw key of the
// keyboard queue, is converted by the key conversion table and read by
// vth_kgchar; against posting and dispatching as many bare messages through
// the window manager.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "veq/vth_pm.h"
#include "vth_ctw.h"

namespace {

namespace fs = std::filesystem;

const uint8_t kTable[] = {0xC4, 8, 0, 4};  // every key of type 8 ends a read

VTH_LS *window() {
  static VTH_LS *ls = [] {
    setenv("VEQ_DISPLAY", "headless", 1);
    const fs::path dir = fs::temp_directory_path() / ("vthkeybench-" + std::to_string(getpid()));
    fs::create_directories(dir / "keys");
    std::vector<uint8_t> object;
    std::string error;
    vth_ctwrite("ESC 0x0a 0x20 -> F 8/21\nESC 0x02 0x20 -> F 8/8\n", object, error);
    std::ofstream(dir / "keys" / "BENCH.CT", std::ios::binary)
        .write(reinterpret_cast<const char *>(object.data()), static_cast<std::streamsize>(object.size()));
    setenv("VEQ_PATH", dir.c_str(), 1);
    setenv("VEQ_SYSPATH", dir.c_str(), 1);
    comOpenDll();
    KOZ_PB *pb = nullptr;
    hoi_pball(&pb, 0);
    hoi_ddstart(pb);
    int32_t *st = nullptr;
    fih_Open(&st);
    vth_pmin();
    vth_init(hoi_cddr()->cur);
    vth_ctget("BENCH", "keys");
    fs::remove_all(dir);
    VTH_LS *w = vth_opls("Bench", 10, 40, 0, 0, VTH_KIND_TEXT, nullptr, 0, 0, 0);
    vth_opwi(w, 0, 0, 0, 0, 0, 10, 40);
    return w;
  }();
  return ls;
}

PM_MP charMp1() { return static_cast<PM_MP>(KC_VIRTUALKEY | KC_SHIFT | 1u << 16 | 0x3Bu << 24); }
PM_MP charMp2() { return static_cast<PM_MP>(static_cast<uint32_t>(VK_F1) << 16); }

void BM_KeyRoad(benchmark::State &state) {
  VTH_LS *ls = window();
  uint8_t type = 0, value = 0;
  for (auto _ : state) {
    pm_postMsg(ls->client, WM_CHAR, charMp1(), charMp2());
    vth_kgchar(ls, -1, sizeof kTable, kTable, nullptr, &type, &value);
    if (type != 8 || value != 21) state.SkipWithError("wrong key");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyRoad);

void BM_BareMessages(benchmark::State &state) {
  VTH_LS *ls = window();
  const PM_HAB hab = vth_glob()->hab;
  for (auto _ : state) {
    pm_postMsg(ls->client, WM_USER + 77, 0, 0);
    PM_QMSG msg{};
    pm_getMsg(hab, &msg, 0, 0, 0);
    pm_dispatchMsg(hab, &msg);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareMessages);

}  // namespace

BENCHMARK_MAIN();
