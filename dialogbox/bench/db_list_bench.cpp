// The refresh of a box with a 1,000-entry list box and a 1,000-entry
// combination box (dbr_op_refreshBox: the list texts parsed, the saved
// selection looked up, the entries inserted), beside inserting the same
// 2,000 texts with LM_INSERTITEM into a list box and a combination box of
// the window manager, on the headless back end.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "db_bench_block.h"
#include "db_bench_env.h"
#include "dbox_writer.h"
#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/dbr.h"

namespace {

using namespace dbxtest;

constexpr int kEntries = 1000;

std::vector<std::string> &texts() {
  static std::vector<std::string> t;
  if (t.empty())
    for (int i = 0; i < kEntries; ++i) t.push_back("Account " + std::to_string(100000 + i) + " current");
  return t;
}
// The list text the dialogue supplies: "<li>text" per entry.
const std::string &list_text() {
  static std::string s;
  if (s.empty())
    for (const std::string &t : texts()) s += "<li>" + t;
  return s;
}

const char *get_data(DbrBox *, const char *r) { return r && std::string(r) == "ACCOUNTS" ? list_text().c_str() : r; }
fx_box lists() {
  fx_box b(fx_frame("Lists", 300, 200));
  b.controls.push_back(fx_list("account", "ACCOUNTS", 8, 8));
  b.controls.push_back(fx_combo("other", "ACCOUNTS", 150, 8, CBS_DROPDOWNLIST));
  return b;
}

struct env : dbbench::headless {
  std::vector<uint8_t> packed;
  SDP_ADM *h = nullptr;
  DbrBox *box = nullptr;
  env() {
    tlv_witem(data, TLV_TEXT, "account", 0, "<li se>Account 100500 current");
    packed = fx_pack(lists());
    h = sdp_oprdl(nullptr, packed.data(), static_cast<uint32_t>(packed.size()));
    DbrInitBlock b = dbbench::block(h, data, curr, get_data);
    box = dbr_init(&b);
  }
};
env &the_env() {
  static env e;
  return e;
}

void refresh_box(benchmark::State &state) {
  env &e = the_env();
  if (!e.box) state.SkipWithError("no box");
  for (auto _ : state) {
    int out = 0;
    if (dbr_op_refreshBox(e.box, &out) || out) state.SkipWithError("the refresh failed");
  }
  PM_HWND list = pm_windowFromId(dbr_ext_dboxGetHandle(e.box), DBR_LISTBOX << 8 | 0);
  if (pm_sendMsg(list, LM_QUERYITEMCOUNT, 0, 0) != static_cast<PM_MR>(kEntries)) state.SkipWithError("entries lost");
  state.SetItemsProcessed(state.iterations() * 2 * kEntries);
}
BENCHMARK(refresh_box)->Name("dbr_op_refreshBox_2x1000")->Unit(benchmark::kMillisecond);

void insert_items(benchmark::State &state) {
  env &e = the_env();
  PM_HWND frame = pm_createWindow(PM_HWND_DESKTOP, WC_FRAME, "", 0, 0, 0, 300, 200, 0, PM_HWND_TOP, 1, nullptr, nullptr);
  PM_HWND list = pm_createWindow(frame, WC_LISTBOX, "", WS_VISIBLE, 8, 8, 130, 80, frame, PM_HWND_TOP, 2, nullptr, nullptr);
  PM_HWND combo = pm_createWindow(frame, WC_COMBOBOX, "", WS_VISIBLE | CBS_DROPDOWNLIST, 150, 8, 130, 80, frame,
                                  PM_HWND_TOP, 3, nullptr, nullptr);
  (void)e;
  for (auto _ : state)
    for (PM_HWND w : {list, combo}) {
      pm_sendMsg(w, LM_DELETEALL, 0, 0);
      for (const std::string &t : texts())
        pm_sendMsg(w, LM_INSERTITEM, static_cast<PM_MP>(LIT_END), reinterpret_cast<PM_MP>(t.c_str()));
    }
  state.SetItemsProcessed(state.iterations() * 2 * kEntries);
  pm_destroyWindow(frame);
}
BENCHMARK(insert_items)->Name("LM_INSERTITEM_2x1000")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
