// The VEQ-Basic expression stack window (veq/tdb.h): while it is on, every
// value the interpreter pushes on its expression stack is shown as a line,
// and the interpreter waits after each push for a key; every pop removes the
// top line.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tdb_int.h"
#include "veq/bas.h"
#include "veq/hoi_dd.h"
#include "veq/skh.h"
#include "veq/tdb.h"
#include "veq/vth.h"
#include "veq/vth_key.h"

namespace {

constexpr int kLines = 20;  // line 0 the header, lines 1 to 19 values
// A value line holds 20 characters of option, type and length and up to 40
// of the value: lines of 64 characters (never one line written into the
// next).
constexpr int kWidth = 64;

struct StackWindow {
  TDB_WIN *win = nullptr;
  bool active = false;
  int depth = 0;
  std::vector<std::string> lines = std::vector<std::string>(kLines);
};
StackWindow g;


const std::vector<uint8_t> &waitKeys() {
  static const std::vector<uint8_t> t = tdb::keyTable({{3, {50, 52}}, {8, {5, 17, 26}}, {28, {}}});
  return t;
}


void show(int line) {
  if (g.win == nullptr || line <= 0 || line >= kLines) return;
  const std::string &t = g.lines[static_cast<size_t>(line)];
  tdb_wdispl(g.win, line, 1, t.c_str(), static_cast<uint16_t>(t.size()));
}

}  // namespace

extern "C" {

int tdb_bpushRedraw(int32_t first, int32_t last, int32_t, int32_t, TDB_WIN *win, intptr_t, intptr_t) {
  for (int32_t i = std::max(first, 0); i <= last && i < kLines; ++i) {
    const std::string &t = g.lines[static_cast<size_t>(i)];
    if (!t.empty()) tdb_wdispl(win, i, 1, t.c_str(), static_cast<uint16_t>(t.size()));
  }
  return 0;
}

void tdb_bpushHook(int push, int option, int type, const char *text, int length) {
  if (g.win == nullptr) return;
  if (push == 1) {
    ++g.depth;
    // Values deeper than the area's 19 lines are counted, not shown.
    if (g.depth < kLines) {
      const int shown = std::clamp(length, 0, 40);
      std::string value = text != nullptr ? std::string(text, strnlen(text, static_cast<size_t>(shown))) : "";
      char line[128];
      std::snprintf(line, sizeof line, "0x%02x  0x%02x   %5d  %s", option & 0xFF, type & 0xFF, shown, value.c_str());
      g.lines[static_cast<size_t>(g.depth)] = std::string(line).substr(0, kWidth - 1);
      show(g.depth);
    }
    SKH_BAR *bar = nullptr;
    if (skh_gact(g.win->window, -1, 0, 0, tdb::systemDirectory(), "DEB_SK.12>pb", &bar) != 0) bar = nullptr;
    uint8_t kt = 0, kv = 0;
    tdb_wkack(g.win, std::min(g.depth, kLines - 1), 0, 18, static_cast<int32_t>(waitKeys().size()),
              waitKeys().data(), &kt, &kv);
    if (kt == 3 && ((kv & 0x7F) == 50 || (kv & 0x7F) == 52)) {
      int32_t a = 0, b = 0;
      vth_fifo(0, &a);
      vth_fifo(0, &b);
    }
    if (bar != nullptr) skh_qdel(bar);
    skh_qfree();
    skh_displ();
    if (kt >= 28) tdb_bpushOff();
    return;
  }
  if (g.depth <= 0) return;
  if (g.depth < kLines) {
    g.lines[static_cast<size_t>(g.depth)] = std::string(kWidth - 1, ' ');
    show(g.depth);
    g.lines[static_cast<size_t>(g.depth)].clear();
  }
  --g.depth;
}

void tdb_bpushOff(void) {
  if (g.win == nullptr) return;
  g.active = false;
  bas_proc(5, nullptr);
  tdb_wclose(g.win);
  g.win = nullptr;
  g.depth = 0;
}

int tdb_bpush(int on) {
  if ((on != 0) == (g.win != nullptr)) {
    vth_bekb(1);
    return 0;
  }
  if (on == 0) {
    tdb_bpushOff();
    return 0;
  }
  g.active = true;
  bas_proc(5, reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(tdb_bpushHook)));
  for (std::string &l : g.lines) l.clear();
  g.lines[0] = " opt: type: length: data:";
  g.depth = 0;
  g.win = tdb_wopen("Basic stack", 1, 0, std::max(tdb_screenCols() - 35, 0), 12, 35, 1, tdb_bpushRedraw, nullptr, kLines);
  if (g.win == nullptr) {
    g.active = false;
    bas_proc(5, nullptr);
    return 0;
  }
  tdb_wdispl(g.win, 0, 1, g.lines[0].c_str(), 0);
  return 0;
}

int tdb_bpushDepth(void) { return g.depth; }

}  // extern "C"
