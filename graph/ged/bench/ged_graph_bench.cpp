// Speed of the graph model on a graph of 2,000 steps in the form a dialog
// box's graph control holds (each step with its comment in its field
// container): reading it (Unpack), laying it out (RecalcPositions) and
// packing it (Pack), each against a bare walk of the same packet with the
// sdp_ read and write levels; and painting one screen of it against cairo
// drawing the same rows as plain rectangles and text.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdlib>
#include <string>

#include "tools/ged_graphwin.h"
#include "veq/bind.h"
#include "veq/sdp.h"

namespace {

constexpr int kSteps = 2000;
constexpr long kCx = 640, kCy = 400;

struct Setup {
  Setup() {
    setenv("VEQ_DISPLAY", "headless", 1);
    PM_HAB hab = pm_initialize();
    pm_createMsgQueue(hab, 0);
    comOpenDll();
    pm_registerClass(hab, "GedBench", pm_defWindowProc, 0, 16);
    PM_HWND anchor =
        pm_createWindow(PM_HWND_DESKTOP, "GedBench", "", 0, 0, 0, 10, 10, 0, PM_HWND_TOP, 1, nullptr, nullptr);
    oscEngine::Anchor(anchor);
    hwnd = pm_createWindow(PM_HWND_DESKTOP, "GedBench", "", WS_VISIBLE, 0, 0, kCx, kCy, 0, PM_HWND_TOP, 1, nullptr,
                           nullptr);
    win = new gedGraphWin(hwnd);
    win->Layout(kCx, kCy);
    // Main, then runs of an Iteration holding Processing and Condition
    // steps, the Condition holding a Break.
    packet = sdp_open(nullptr, 1 << 20);
    sdp_naplev(packet, 1, 1, 4, 1024);
    int made = 1, depth = 0;
    auto step = [&](int nid) {
      sdp_naplev(packet, 1, 2, 4, nid);
      sdp_naplev(packet, 0, 2, 4, 0);
      sdp_naplev(packet, 0, 2, 4, 3);
      const std::string comment = "Step " + std::to_string(made) + " books the entry";
      sdp_append(packet, 1, 0, 2, 7, 1, uint32_t(comment.size() + 1), comment.c_str());
      sdp_eaplev(packet);
      sdp_eaplev(packet);
      ++made;
    };
    while (made < kSteps) {
      const int kind = made % 4;
      if (kind == 0 && depth < 2) {
        step(1);  // stays open: the next steps are its children
        ++depth;
      } else {
        step(kind == 3 && depth > 0 ? 2 : 4);
        sdp_eaplev(packet);
        if (kind == 3 && depth > 0) {
          sdp_eaplev(packet);
          --depth;
        }
      }
    }
    while (depth-- > 0) sdp_eaplev(packet);
    sdp_eaplev(packet);
    SDP_ADM *r = sdp_oprdl(nullptr, sdp_buffer(packet), sdp_bufused(packet));
    win->graph->Unpack(r);
    sdp_close(r);
  }
  PM_HWND hwnd = 0;
  gedGraphWin *win = nullptr;
  SDP_ADM *packet = nullptr;
};

Setup &setup() {
  static Setup s;
  return s;
}

// Every item of the current level and below, read and written again.
void copyLevel(SDP_ADM *in, SDP_ADM *out) {
  for (SDP_ITEM *it = sdp_current(in); it; it = sdp_next(in, SDP_ANY)) {
    if (sdp_constr(it)) {
      sdp_naplev(out, sdp_expand(it), sdp_class(it), sdp_type(it), sdp_nid(it));
      if (sdp_dlength(it) && sdp_nrdlev(in)) {
        copyLevel(in, out);
        sdp_erdlev(in);
      }
      sdp_eaplev(out);
    } else {
      sdp_append(out, sdp_expand(it), 0, sdp_class(it), sdp_type(it), sdp_nid(it), sdp_dlength(it), sdp_data(it));
    }
  }
}

void BareWalk(benchmark::State &state) {
  Setup &s = setup();
  for (auto _ : state) {
    SDP_ADM *in = sdp_oprdl(nullptr, sdp_buffer(s.packet), sdp_bufused(s.packet));
    SDP_ADM *out = sdp_open(nullptr, 16384);
    copyLevel(in, out);
    benchmark::DoNotOptimize(sdp_bufused(out));
    sdp_close(out);
    sdp_close(in);
  }
  state.counters["steps"] = double(s.win->graph->Count());
}
BENCHMARK(BareWalk)->Unit(benchmark::kMillisecond);

void Unpack(benchmark::State &state) {
  Setup &s = setup();
  for (auto _ : state) {
    SDP_ADM *r = sdp_oprdl(nullptr, sdp_buffer(s.packet), sdp_bufused(s.packet));
    s.win->graph->Unpack(r);
    sdp_close(r);
  }
  state.counters["steps"] = double(s.win->graph->Count());
}
BENCHMARK(Unpack)->Unit(benchmark::kMillisecond);

void RecalcPositions(benchmark::State &state) {
  Setup &s = setup();
  for (auto _ : state) s.win->graph->RecalcPositions();
}
BENCHMARK(RecalcPositions)->Unit(benchmark::kMillisecond);

void Pack(benchmark::State &state) {
  Setup &s = setup();
  for (auto _ : state) {
    SDP_ADM *out = sdp_open(nullptr, 16384);
    if (s.win->graph->Pack(out) != 0) state.SkipWithError("packing failed");
    benchmark::DoNotOptimize(sdp_bufused(out));
    sdp_close(out);
  }
}
BENCHMARK(Pack)->Unit(benchmark::kMillisecond);

void PaintScreen(benchmark::State &state) {
  Setup &s = setup();
  gedGraph &g = *s.win->graph;
  for (auto _ : state) {
    oscStandardPS ps(s.hwnd);
    PM_RECT all{0, 0, kCx, kCy};
    pm_gpiFillRect(ps.Handle(), &all, CLR_BACKGROUND);
    g.Paint(s.hwnd, ps, g.originX, g.originY, bclRect(0, 0, kCx, kCy));
  }
}
BENCHMARK(PaintScreen)->Unit(benchmark::kMillisecond);

// The same visible rows drawn with cairo: a rectangle for the picture and
// one for the comment field, and the comment's text.
void CairoScreen(benchmark::State &state) {
  Setup &s = setup();
  std::vector<gedGraphStep *> rows;
  for (gedGraphStep *st : s.win->graph->Steps())
    if (!st->hidden && st->y < kCy) rows.push_back(st);
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kCx, kCy);
  for (auto _ : state) {
    cairo_t *cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13);
    for (gedGraphStep *st : rows) {
      cairo_set_source_rgb(cr, 0, 0, 0.5);
      cairo_rectangle(cr, st->x, st->y, 16, 16);
      cairo_stroke(cr);
      cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
      cairo_rectangle(cr, 326, st->y, 290, 16);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_move_to(cr, 328, st->y + 13);
      gedGraphField *f = st->FirstField();
      cairo_show_text(cr, f && f->ShownText() ? f->ShownText() : "");
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  }
  cairo_surface_destroy(surface);
  state.counters["rows"] = double(rows.size());
}
BENCHMARK(CairoScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
