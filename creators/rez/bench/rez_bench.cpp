// 2,000 keys of the screen editor on the 200 x 25 sample form: typing and
// moves across field borders, each key through dsm_01_key and the window
// layer (the status line rebuilds the object when the cursor's field state
// changes) onto a headless creator window of the window handler; against
// vth_whge writing the same cells alone. One run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cre_double.h"
#include "dsc_text.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/hoi_dd.h"
#include "veq/rez.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"
#include "veq/vth_wh.h"

namespace {

struct Setup {
  cre::Double *d = nullptr;
  dsc::Object big;
  Setup() {
    setenv("VEQ_DISPLAY", "headless", 1);
    comOpenDll();
    KOZ_PB *mainPb = nullptr;
    if (hoi_pball(&mainPb, 0) != 0 || hoi_ddstart(mainPb) != 0) abort();
    hoi_cddr()->customizing = tlv_openUsr("customizing", 0, 2048);
    hoi_cddr()->curr = tlv_openUsr("curr", 0, 4096);
    if (vth_pmin() < 0 || vth_init(hoi_cddr()->cur) != 0) abort();
    VTH_LS *prim = vth_opls("bench", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    vth_opwi(prim, 0, 0, 0, 0, 0, 30, 100);
    d = new cre::Double;
    d->window = [this](KOZ_PB *pb, bool receive) {
      if (receive) return d->nextKey(pb, true);
      KOZ_PB *p = pb;
      return vth_whacc(pb, hoi_bopen(&p));
    };
    koz_set_callback(cre::Double::callback());
    int r = 0;
    awi(&r, 1, static_cast<AWI_EXIT *>(nullptr), static_cast<AWI_TERM>(nullptr), 0);
    std::ifstream in(BIG_SECTION);
    std::stringstream text;
    text << in.rdbuf();
    if (dsc::dsc_text_make(text.str(), big)) abort();
  }
  // The creator with the form loaded and its editing window open.
  void load() {
    rez::State &s = rez::st();
    if (s.listId != 0) rez::wha_clls(s.listId);
    s = rez::State{};
    rez::dsm_reset();
    s.sss = big;
    rez::rez_build_tables();
    s.listId = rez::wha_opls("big", s.rows, s.cols, 0);
    s.winId = rez::wha_opwin(s.listId, -2, -2, -2, -2);
    rez::dsm_i0_init();
    s.section.firstTime = false;
    d->requests.clear();
  }
};

Setup &setup() {
  static Setup s;
  return s;
}

// The key of step i: moves right and down through fields and labels,
// typing on the label column.
void key(int i, int &type, int &value) {
  switch (i % 8) {
    case 0: type = 8; value = 2; break;   // down
    case 1: type = 3; value = 9; break;   // to column 0
    case 2: case 3: type = 0; value = 'a' + i % 26; break;
    default: type = 3; value = 1; break;  // right, across the field border
  }
}

void BM_EditorKeys(benchmark::State &state) {
  Setup &s = setup();
  s.load();
  for (auto _ : state) {
    for (int i = 0; i < 2000; ++i) {
      rez::State &st = rez::st();
      int t, v;
      key(i, t, v);
      st.wh.keyType = t;
      st.wh.keyVal = v;
      const int c = rez::dsw_02_set_key();
      if (c != 0) rez::dsm_01_key(c, 8);
      rez::Css &css = rez::dsm_css();
      st.wh.row = css.row;
      st.wh.col = css.col;
      st.wh.field = css.field;
      st.wh.deco = css.deco;
      rez::dsw_11_current();
      if (css.row >= st.rows - 1) {
        css.row = 0;  // back to the top for the next rounds
      }
    }
    s.d->requests.clear();
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_EditorKeys)->Unit(benchmark::kMillisecond);

void BM_CellsAlone(benchmark::State &state) {
  Setup &s = setup();
  s.load();
  VTH_WHWIN *w = vth_whfind(rez::st().listId);
  for (auto _ : state) {
    int row = 0, col = 0;
    for (int i = 0; i < 2000; ++i) {
      int t, v;
      key(i, t, v);
      if (t == 8) row = (row + 1) % 200;
      else if (v == 9 && t == 3) col = 0;
      else if (t == 3) col = col < 24 ? col + 1 : col;
      const char ch = t == 0 ? char(v) : 'x';
      vth_whge(w, row + 1, col, &ch, 1);
    }
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_CellsAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
