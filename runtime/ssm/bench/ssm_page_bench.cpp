// A page of 500 sections (separator bars and two-row plain sections)
// displayed in its list window, then its top section grown by one row with
// ssm_szh, which moves every section below it; against the same rows
// written and the same line inserted straight through the window handler
// (vth_geds, vth_adls), and the same page as an ncurses pad (mvwaddstr,
// winsdelln, pnoutrefresh to a terminal on /dev/null).
#include <benchmark/benchmark.h>
#include <curses.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "veq/bind.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/hoi_ddrtb.h"
#include "veq/hoi_func.h"
#include "veq/hoi_pb.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"

namespace {

constexpr int kSections = 500, kWidth = 60;

std::string rowText(int seq, int row) {
  char text[64];
  std::snprintf(text, sizeof text, "section %4d row %d", seq, row);
  return text;
}
int displ(SSM_SD *sd, int first, int count) {
  for (int r = first; r < first + count; ++r) ssm_geds(sd, r, 0, rowText(sd->seq_no, r).c_str(), 0);
  return 0;
}
const SSM_EOPS kOps = [] {
  SSM_EOPS ops = ssm_zeroedit;
  ops.displ = displ;
  return ops;
}();
const SSM_EROW kRow{&kOps, 1, 1, 100, kWidth};

KOZ_PB *g_pb = nullptr;

void start() {
  static bool started = [] {
    setenv("VEQ_DISPLAY", "headless", 1);
    static COM_RTBRIDGE bridge{};
    comOpenDll();
    hoi_pball(&g_pb, 0);
    hoi_ddstart(g_pb);
    hoi_cddr()->curr = hoi_cddr()->globalCurr = tlv_openUsr("curr", 0, 4096);
    hoi_rtbridge(&bridge);
    comSetRtBridge(&bridge);
    ssm_esetrow(SSM_PLAIN, &kRow);
    vth_pmin();
    hoi_func(0, 0, &g_pb);
    VTH_LS *prim = vth_opls("bench", 40, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    vth_opwi(prim, 0, 0, 0, 0, 0, 40, 100);
    return true;
  }();
  (void)started;
}

int attach(int type, int rows, uint32_t more = 0) {
  hoi_pbput16(g_pb, HOI_FORM_NO, static_cast<uint16_t>(ssm_fdsrch(hoi_cddr()->cur, 1) ? 1 : -1));
  hoi_pbput16(g_pb, HOI_SEC_LEN, static_cast<uint16_t>(rows));
  hoi_pbput16(g_pb, HOI_SEC_WIDTH, kWidth);
  hoi_pbput16(g_pb, HOI_SEC_MLEN, 100);
  g_pb->bytes[HOI_SEC_PLACE] = 17;
  g_pb->bytes[HOI_SEC_EXP] = 0;
  return hoi_func(0x4007, static_cast<uint32_t>(1 | type << 8) | more, &g_pb);
}

void BM_SectionManager(benchmark::State &state) {
  start();
  for (auto _ : state) {
    hoi_func(2, 0, &g_pb);
    for (int i = 0; i < kSections; ++i) attach(i % 2 == 0 ? SSM_PLAIN : SSM_BAR, 2, i + 1 == kSections ? 0x8000 : 0);
    SSM_SD *top = ssm_sdsrch(hoi_cddr()->cur, 1);
    if (top == nullptr || ssm_szh(top, 1, -1) != 1) state.SkipWithError("no page");
    hoi_func(3, 0x4000, &g_pb);
  }
}
BENCHMARK(BM_SectionManager)->Unit(benchmark::kMillisecond);

int noRedisp(VTH_LS *, int32_t, int32_t, int32_t, int32_t, intptr_t, intptr_t, intptr_t) { return 1; }

void BM_WindowHandler(benchmark::State &state) {
  start();
  const std::string bar(kWidth, '=');
  for (auto _ : state) {
    const int lines = kSections / 2 * 3;  // two rows per section, one per bar
    VTH_LS *ls = vth_opls("page", lines, kWidth, 0, 0, VTH_KIND_TEXT, noRedisp, 0, 0, 0);
    vth_opwi(ls, -1, 0, 0, 1, 1, 20, kWidth);
    int line = 0;
    for (int i = 0; i < kSections; ++i) {
      if (i % 2 == 0) {
        for (int r = 0; r < 2; ++r) vth_geds(ls, 1, line++, 0, rowText(i + 1, r).c_str(), 0);
      } else {
        vth_geds(ls, 1, line++, 0, bar.c_str(), kWidth);
      }
    }
    vth_adls(ls, 1, 0, 2, 0);
    vth_clls(ls);
  }
}
BENCHMARK(BM_WindowHandler)->Unit(benchmark::kMillisecond);

void BM_NcursesPad(benchmark::State &state) {
  FILE *out = std::fopen("/dev/null", "w");
  FILE *in = std::fopen("/dev/null", "r");
  SCREEN *screen = newterm("xterm", out, in);
  if (screen == nullptr) {
    state.SkipWithError("no terminal");
    return;
  }
  const std::string bar(kWidth, '=');
  for (auto _ : state) {
    const int lines = kSections / 2 * 3;
    WINDOW *pad = newpad(lines + 1, kWidth);
    int line = 0;
    for (int i = 0; i < kSections; ++i) {
      if (i % 2 == 0) {
        for (int r = 0; r < 2; ++r) mvwaddstr(pad, line++, 0, rowText(i + 1, r).c_str());
      } else {
        mvwaddstr(pad, line++, 0, bar.c_str());
      }
    }
    pnoutrefresh(pad, 0, 0, 0, 0, 19, kWidth - 1);
    wmove(pad, 2, 0);
    winsdelln(pad, 1);
    pnoutrefresh(pad, 0, 0, 0, 0, 19, kWidth - 1);
    doupdate();
    delwin(pad);
  }
  endwin();
  delscreen(screen);
  std::fclose(out);
  std::fclose(in);
}
BENCHMARK(BM_NcursesPad)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
