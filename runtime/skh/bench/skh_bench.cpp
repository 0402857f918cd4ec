// Soft keys against the window manager alone: a level of 50 keys built into
// menu items by skh_qaab, against the same 50 items inserted with the
// menu's own messages; "k" soft-key events answered by skh_getkey, against
// queueing the same key events with vth_evme_keyOp.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/skh_setfile.h"
#include "veq/bind.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_pb.h"
#include "veq/pm_ctl.h"
#include "veq/skh.h"
#include "veq/skh_set.h"
#include "veq/vth.h"
#include "veq/vth_evme.h"
#include "veq/vth_pm.h"

namespace {

constexpr int kKeys = 50;

struct World {
  VTH_LS *prim = nullptr;
  SKH_BAR *bar = nullptr;
  std::vector<std::string> labels;
};

World &world() {
  static World w = [] {
    World x;
    setenv("VEQ_DISPLAY", "headless", 1);
    comOpenDll();
    KOZ_PB *pb = nullptr;
    hoi_pball(&pb, 0);
    hoi_ddstart(pb);
    vth_pmin();
    vth_init(hoi_cddr()->cur);
    x.prim = vth_opls("Bench", 25, 80, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    vth_opwi(x.prim, 0, 0, 0, 0, 0, 25, 80);
    if (pm_windowFromId(x.prim->frame, FID_MENU) == 0)
      pm_createWindow(x.prim->frame, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 0, 0, 0, x.prim->frame, PM_HWND_TOP,
                      FID_MENU, nullptr, nullptr);
    skhtest::Bytes level;
    for (int i = 0; i < kKeys; ++i) {
      x.labels.push_back("Key number " + std::to_string(i));
      const skhtest::Bytes k = skhtest::key(i, x.labels.back(), "", "", "k", "8/" + std::to_string(i % 200));
      level.insert(level.end(), k.begin(), k.end());
    }
    skhtest::Bytes object = skhtest::levels({level});
    std::vector<uint8_t> set;
    skh_conv(object.data(), static_cast<int32_t>(object.size()), set);
    skh_qinsSet(1, "BENCH", "D", std::move(set), &x.bar);
    return x;
  }();
  return w;
}

void drainQueue() {
  while (vth_pmkb(0, nullptr, 0, 0) >= 0) {
  }
}

void BM_SkhQaabMenu50(benchmark::State &state) {
  World &w = world();
  for (auto _ : state) {
    VTH_MENU *node = vth_adme(VTH_MENU_SUB, 0, nullptr, "Bench", w.bar, 0, 0);
    skh_qaab(w.prim, node, w.bar);
    benchmark::DoNotOptimize(node->children);
    vth_rmme(VTH_MENU_SUB, node);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_SkhQaabMenu50);

void BM_PmMenuInsert50(benchmark::State &state) {
  World &w = world();
  const PM_HWND ab = pm_windowFromId(w.prim->frame, FID_MENU);
  for (auto _ : state) {
    const PM_HWND menu =
        pm_createWindow(PM_HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, w.prim->frame, PM_HWND_TOP, 0, nullptr, nullptr);
    PM_MENUITEM entry{static_cast<int16_t>(MIT_END), static_cast<uint16_t>(MIS_TEXT | MIS_SUBMENU), 0, 2999, menu, 0};
    pm_sendMsg(ab, MM_INSERTITEM, reinterpret_cast<PM_MP>(&entry), reinterpret_cast<PM_MP>("Bench"));
    for (int i = 0; i < kKeys; ++i) {
      PM_MENUITEM mi{static_cast<int16_t>(MIT_END), MIS_TEXT, 0, static_cast<uint16_t>(i + 1), 0, 0};
      pm_sendMsg(menu, MM_INSERTITEM, reinterpret_cast<PM_MP>(&mi), reinterpret_cast<PM_MP>(w.labels[i].c_str()));
    }
    pm_sendMsg(ab, MM_DELETEITEM, static_cast<PM_MP>(2999), 0);
    pm_destroyWindow(menu);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_PmMenuInsert50);

void BM_SkhGetkeyK(benchmark::State &state) {
  World &w = world();
  int i = 0;
  for (auto _ : state) {
    skh_qset(0, nullptr, w.bar);
    char text[32];
    int kt = 0, kv = 0;
    benchmark::DoNotOptimize(skh_getkey(4, 'a' + (i++ % 26), text, sizeof text, &kt, &kv));
    vth_evme_keyOp(kt, kv);
    if ((i & 63) == 0) drainQueue();
  }
  drainQueue();
}
BENCHMARK(BM_SkhGetkeyK);

void BM_EvmeKeyOp(benchmark::State &state) {
  world();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vth_evme_keyOp(8, i++ % 200));
    if ((i & 63) == 0) drainQueue();
  }
  drainQueue();
}
BENCHMARK(BM_EvmeKeyOp);

}  // namespace

BENCHMARK_MAIN();
