// Speed of the graph debugger's question before each node when nothing
// stops (a 2,000-node program, no breakpoint, no step pending): every node
// moves the view's cursor; against the same number of messages sent to a
// window that does nothing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dec_int.h"
#include "veq/bind.h"
#include "veq/pm_ctl.h"
#include "veq/sdp.h"

namespace {

constexpr int kNodes = 2000;

struct Setup {
  Setup() {
    setenv("VEQ_DISPLAY", "headless", 1);
    hab = pm_initialize();
    pm_createMsgQueue(hab, 0);
    comOpenDll();
    pm_registerClass(hab, "DecBench", pm_defWindowProc, 0, 16);
    parent = pm_createWindow(PM_HWND_DESKTOP, "DecBench", "", WS_VISIBLE, 0, 0, 1024, 768, 0, PM_HWND_TOP, 1,
                             nullptr, nullptr);
    // A graph program: the main node and 1,999 processing nodes, each with
    // its comment in its data.
    program = sdp_open(nullptr, 1 << 20);
    sdp_naplev(program, 1, 1, 4, 1024);
    for (int i = 1; i < kNodes; ++i) {
      sdp_naplev(program, 1, 2, 4, 4);
      sdp_naplev(program, 0, 2, 4, 0);
      const std::string comment = "Node " + std::to_string(i);
      sdp_append(program, 1, 0, 2, 7, 103, uint32_t(comment.size() + 1), comment.c_str());
      sdp_eaplev(program);
      sdp_eaplev(program);
    }
    sdp_eaplev(program);
    const auto *graph = reinterpret_cast<const SDP_ITEM *>(sdp_buffer(program));
    SDP_ADM *r = sdp_oprd(nullptr, graph);
    nodes.push_back(sdp_current(r));
    if (sdp_nrdlev(r))
      for (SDP_ITEM *it = sdp_current(r); it; it = sdp_next(r, 2)) nodes.push_back(it);
    sdp_close(r);
    session = dec_ses_new(comOpenDll(), hab, parent, 4196);
    debugger = dec_nsk_new(session, graph, "bench.graph");
  }
  PM_HAB hab = 0;
  PM_HWND parent = 0;
  SDP_ADM *program = nullptr;
  std::vector<const SDP_ITEM *> nodes;
  dec_ses_Adm *session = nullptr;
  dec_nsk_Adm *debugger = nullptr;
};

Setup &setup() {
  static Setup s;
  return s;
}

void OnStepWithoutStops(benchmark::State &state) {
  Setup &s = setup();
  if (!s.debugger) state.SkipWithError("no graph debugger");
  for (auto _ : state) {
    intptr_t sum = 0;
    for (const SDP_ITEM *node : s.nodes) sum += dec_nsk_onStep(s.debugger, node);
    if (sum != intptr_t(105) * intptr_t(s.nodes.size())) state.SkipWithError("a node stopped");
  }
  state.counters["nodes"] = double(s.nodes.size());
}
BENCHMARK(OnStepWithoutStops)->Unit(benchmark::kMillisecond);

void SendToAnIdleWindow(benchmark::State &state) {
  Setup &s = setup();
  for (auto _ : state) {
    PM_MR sum = 0;
    for (int i = 0; i < kNodes; ++i) sum += pm_sendMsg(s.parent, WM_USER + 7, 0, 0);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["nodes"] = double(kNodes);
}
BENCHMARK(SendToAnIdleWindow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
