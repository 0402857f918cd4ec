// Speed of the graph control as its hosts use it, each against a reference
// in the same run: reading every line's comment of a 2,000-line graph by
// GEDM_SETCURRENTLINE and GEDM_QUERYITEMTEXT against LM_QUERYITEMTEXT over
// a list box of 2,000 items; and a plug-in run of a 2,000-step graph up to
// its first paint (ctlInit, ctlExecute ended by a queued OK, ctlExit)
// against a standard frame made, painted empty and destroyed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "ged_ctl_int.h"
#include "ged_default.h"
#include "veq/bind.h"
#include "veq/pm_ctl.h"
#include "veq/sdp.h"

extern "C" int veq_module_init(void);

namespace {

constexpr int kLines = 2000;

struct Setup {
  Setup() {
    setenv("VEQ_DISPLAY", "headless", 1);
    hab = pm_initialize();
    pm_createMsgQueue(hab, 0);
    comOpenDll();
    veq_module_init();
    pm_registerClass(hab, "GedCtlBench", pm_defWindowProc, 0, 16);
    dialog = pm_createWindow(PM_HWND_DESKTOP, "GedCtlBench", "", WS_VISIBLE, 0, 0, 640, 400, 0, PM_HWND_TOP, 1,
                             nullptr, nullptr);
    oscEngine::Anchor(dialog);
    // The head and 2,000 - 1 processing steps, each with its comment.
    packet = sdp_open(nullptr, 1 << 20);
    sdp_naplev(packet, 1, 1, 4, 1024);
    for (int i = 1; i < kLines; ++i) {
      sdp_naplev(packet, 1, 2, 4, 4);
      sdp_naplev(packet, 0, 2, 4, 0);
      sdp_naplev(packet, 0, 2, 4, 3);
      const std::string comment = "Step " + std::to_string(i) + " books the entry";
      sdp_append(packet, 1, 0, 2, 7, 1, uint32_t(comment.size() + 1), comment.c_str());
      sdp_eaplev(packet);
      sdp_eaplev(packet);
      sdp_eaplev(packet);
    }
    sdp_eaplev(packet);
    control = pm_createWindow(dialog, GED_CONTROL_CLASS, "", WS_VISIBLE, 5, 5, 620, 380, dialog, PM_HWND_TOP, 7,
                              nullptr, nullptr);
    pm_sendMsg(control, GEDM_CUSTOMIZE, 0, reinterpret_cast<PM_MP>(gedDefaultDescription().c_str()));
    pm_sendMsg(control, GEDM_INSERT, 0, reinterpret_cast<PM_MP>(sdp_buffer(packet)));
    pm_sendMsg(control, GEDM_SETDATAFORMAT, 7, 0);
    list = pm_createWindow(dialog, WC_LISTBOX, "", WS_VISIBLE, 5, 5, 300, 380, dialog, PM_HWND_TOP, 8, nullptr,
                           nullptr);
    for (int i = 1; i <= kLines; ++i) {
      const std::string text = "Step " + std::to_string(i) + " books the entry";
      pm_sendMsg(list, LM_INSERTITEM, LIT_END, reinterpret_cast<PM_MP>(text.c_str()));
    }
  }
  PM_HAB hab = 0;
  PM_HWND dialog = 0, control = 0, list = 0;
  SDP_ADM *packet = nullptr;
};

Setup &setup() {
  static Setup s;
  return s;
}

void GraphLineTexts(benchmark::State &state) {
  Setup &s = setup();
  const long lines = static_cast<int32_t>(pm_sendMsg(s.control, GEDM_QUERYLINECOUNT, 0, 0));
  if (lines != kLines) state.SkipWithError("the graph was not inserted");
  char text[128];
  for (auto _ : state) {
    long total = 0;
    for (long i = 1; i < lines; ++i) {
      pm_sendMsg(s.control, GEDM_SETCURRENTLINE, 0, static_cast<PM_MP>(i));
      pm_sendMsg(s.control, GEDM_SETCURRENTITEMID, 0, 3);
      if (static_cast<int32_t>(pm_sendMsg(s.control, GEDM_QUERYITEMTEXTLENGTH, 0, 0)) < 127)
        total += static_cast<long>(pm_sendMsg(s.control, GEDM_QUERYITEMTEXT, 0, reinterpret_cast<PM_MP>(text)));
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["lines"] = double(lines);
}
BENCHMARK(GraphLineTexts)->Unit(benchmark::kMillisecond);

void ListBoxItemTexts(benchmark::State &state) {
  Setup &s = setup();
  char text[128];
  for (auto _ : state) {
    long total = 0;
    for (int i = 0; i < kLines; ++i)
      total += static_cast<long>(
          pm_sendMsg(s.list, LM_QUERYITEMTEXT, static_cast<PM_MP>(i) | (PM_MP(sizeof text) << 16),
                     reinterpret_cast<PM_MP>(text)));
    benchmark::DoNotOptimize(total);
  }
  state.counters["lines"] = double(kLines);
}
BENCHMARK(ListBoxItemTexts)->Unit(benchmark::kMillisecond);

void ExecuteToFirstPaint(benchmark::State &state) {
  Setup &s = setup();
  GTC_CB block{};
  for (auto _ : state) {
    gedAdm *adm = ctlInit(gedDefaultDescription().c_str(), 0, s.dialog, GTC_HOST(1), &block, "bench", 0, 0, 640,
                          400, nullptr);
    SDP_ADM *r = sdp_oprdl(nullptr, sdp_buffer(s.packet), sdp_bufused(s.packet));
    oscEngine::Event(0);  // the run ends right after the window is made and painted
    if (ctlExecute(adm, GTC_HOST(1), &block, r, 0) != 0) state.SkipWithError("the run failed");
    sdp_close(r);
    ctlExit(adm);
  }
}
BENCHMARK(ExecuteToFirstPaint)->Unit(benchmark::kMillisecond);

void EmptyFrame(benchmark::State &state) {
  Setup &s = setup();
  pm_registerClass(s.hab, "GedCtlBenchClient", pm_defWindowProc, 0, 16);
  for (auto _ : state) {
    uint32_t flags = FCF_STANDARD;
    PM_HWND client = 0;
    PM_HWND frame = pm_createStdWindow(PM_HWND_DESKTOP, 0x807, &flags, "GedCtlBenchClient", "bench", WS_VISIBLE, 1,
                                       &client);
    pm_setWindowPos(frame, PM_HWND_TOP, 0, 0, 640, 400, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    pm_updateWindow(frame);
    pm_destroyWindow(frame);
  }
}
BENCHMARK(EmptyFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
