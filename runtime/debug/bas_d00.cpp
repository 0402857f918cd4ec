// The line debugger of VEQ-Basic (veq/bas_d00.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tdb_int.h"
#include "veq/bas_d00.h"
#include "veq/bas_ip.h"
#include "veq/bun.h"
#include "veq/skh.h"
#include "veq/slh.h"
#include "veq/tdb.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "veq/vth_pool.h"
#include "veq/vth_tdeb.h"

namespace {

constexpr int kMaxRows = 200;
constexpr int kTextSize = 257;

// Keys accepted while waiting: cursor and control keys, function keys and
// soft keys.
const std::vector<uint8_t> &keys() {
  static const std::vector<uint8_t> t = tdb::keyTable(
      {{8, {1, 2, 3, 5, 8, 15, 17, 26}},
       {3, {0, 1, 2, 10, 20, 21, 22, 23, 24, 26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 38, 39, 40, 41, 42, 43, 44, 50,
            52, 54, 55, 56}},
       {13, {1, 2, 3, 10}}});
  return t;
}

BAS_D00_STATE &st() { return *bas_d00_state(); }

BAS_D00_OBSERVER g_observer = nullptr;

BAS_FRAME *running() {
  if (bas_root == nullptr || bas_root->run == nullptr) return nullptr;
  BAS_RUN *run = bas_root->run;
  return run->frames.next != &run->frames ? reinterpret_cast<BAS_FRAME *>(run->frames.next) : nullptr;
}

BAS_D00_LINE *table(BAS_FRAME *f) { return static_cast<BAS_D00_LINE *>(f->debTable); }

// The start of line i of the frame's code (0-based), null past the end.
const uint8_t *lineAt(const BAS_FRAME *f, int i) {
  const uint8_t *p = f->codeStart;
  for (int n = 0; p != nullptr && p + 4 <= f->codeEnd && p[0] >= 4; ++n) {
    if (n == i) return p;
    const ptrdiff_t step = (p[0] + 1) & ~1;
    if (step > f->codeEnd - p) break;
    p += step;
  }
  return nullptr;
}

int countLines(const BAS_FRAME *f) {
  int n = 0;
  for (const uint8_t *p = f->codeStart; p != nullptr && p + 4 <= f->codeEnd && p[0] >= 4; ++n) {
    const ptrdiff_t step = (p[0] + 1) & ~1;
    if (step > f->codeEnd - p) {
      ++n;
      break;
    }
    p += step;
  }
  return std::min(n, 0xFFFF);
}

std::string lineText(const BAS_FRAME *f, const uint8_t *line, int mode, uint16_t *start, uint16_t *length) {
  char text[kTextSize] = {};
  if (line == nullptr) return {};
  bas_d10_line_to_src_n(line, static_cast<int32_t>(f->codeEnd - line), text, kTextSize, mode, start, length,
                        bas_root != nullptr ? bas_root->unparse : nullptr);
  return text;
}

void writeRow(VTH_LS *ls, int row, const std::string &text, uint32_t attr) {
  vth_puat(ls, 0, attr);
  vth_geds(ls, 1, row, 0, text.c_str(), static_cast<int32_t>(text.size()));
}

// Redraw of the list window: rows first to last; the current statement in
// the highlight unless the window is being opened.
int redraw(VTH_LS *ls, int32_t first, int32_t last, int32_t, int32_t, intptr_t u1, intptr_t, intptr_t) {
  auto *f = reinterpret_cast<BAS_FRAME *>(u1);
  if (f == nullptr || f->debTable == nullptr) return 0;
  const uint32_t saved = ls->attr;
  for (int32_t r = std::max(first, 0); r <= last && r < f->debLines && r < kMaxRows; ++r) {
    const uint8_t *line = lineAt(f, r);
    uint16_t start = 0, length = 0;
    std::string text = lineText(f, line, 0, &start, &length);
    if (!text.empty() && table(f)[r].breakpoint != 0) text[0] = '*';
    writeRow(ls, r, text, saved);
    if (st().code != BAS_D00_ACTIVE && line == f->line && start > 0 && length > 0 && start < text.size()) {
      vth_puat(ls, 0, BAS_D00_HIGHLIGHT);
      vth_geds(ls, 1, r, start, text.c_str() + start,
               static_cast<int32_t>(std::min<size_t>(length, text.size() - start)));
      vth_puat(ls, 0, saved);
    }
  }
  vth_puat(ls, 0, saved);
  return 0;
}

void toggleBreakpoint(BAS_FRAME *f, int row) {
  if (row < 0 || row >= f->debLines) return;
  BAS_D00_LINE &e = table(f)[row];
  e.breakpoint = e.breakpoint != 0 ? 0 : 1;
  if (row < kMaxRows) vth_geds(f->debWin, 1, row, 0, e.breakpoint != 0 ? "*" : " ", 1);
}

void freeWindow(BAS_FRAME *f) {
  delete[] table(f);
  f->debTable = nullptr;
  f->debLines = 0;
  if (f->debWin != nullptr) {
    vth_clwi(f->debWin);
    vth_clls(f->debWin);
  }
  f->debWin = nullptr;
}


int open() {
  BAS_D00_STATE &s = st();
  s.dimWin = nullptr;
  BAS_FRAME *f = running();
  if (s.openCount == 0 && f != nullptr && f->debBar == nullptr) {
    skh_qbar();
    SKH_BAR *bar = nullptr;
    if (skh_qins(13, "DEB_SK", tdb::systemDirectory(), &bar) == 0 && bar != nullptr) {
      f->debBar = bar;
      s.bar = bar;
    }
  }
  if (s.openCount == 0) {
    if (bas_root != nullptr && bas_root->unparse == nullptr)
      bas_root->unparse = bun_open(nullptr, bas_d30_get_df_name);
    vth_tdeb(21, bas_d00_debToggle);
    s.depth = 0;
    s.pending = 0;
  }
  ++s.openCount;
  return 1;
}

int close() {
  BAS_D00_STATE &s = st();
  s.dimWin = nullptr;
  if (s.openCount > 0 && --s.openCount == 0 && bas_root != nullptr && bas_root->unparse != nullptr) {
    bun_close(static_cast<BUN_CTX *>(bas_root->unparse));
    bas_root->unparse = nullptr;
  }
  if (s.openCount == 0) {
    BAS_FRAME *f = running();
    if (f != nullptr && f->debBar != nullptr) {
      skh_qdel(static_cast<SKH_BAR *>(f->debBar));
      f->debBar = nullptr;
      s.bar = nullptr;
      skh_qfree();
      vth_drme(0);
    }
    vth_tdeb(21, nullptr);
    s.runFlag = 0;
  }
  return 1;
}

int show() {
  BAS_D00_STATE &s = st();
  BAS_FRAME *f = running();
  if (f == nullptr) return 0;
  ++s.depth;
  const int lines = countLines(f);
  f->debLines = static_cast<uint16_t>(lines);
  auto *t = new (std::nothrow) BAS_D00_LINE[static_cast<size_t>(std::max(lines, 1))]();
  std::string title = " VEQ-NUSK debugger ";
  if (f->pb != nullptr && f->pb->progName != nullptr && f->pb->progName[0] != '\0')
    title += std::string(f->pb->progName) + " ";
  const int rows = std::min(lines, kMaxRows);
  f->debTable = t;
  VTH_LS *ls = t == nullptr ? nullptr
                            : vth_opls(title.c_str(), std::max(rows, 1), 256, 0, 0, VTH_KIND_DEBUG, redraw,
                                       reinterpret_cast<intptr_t>(f), 0, 0);
  if (ls == nullptr) {
    delete[] t;
    f->debTable = nullptr;
    f->debLines = 0;
    if (s.depth > 0) --s.depth;
    return 0;
  }
  vth_puat(ls, 0, BAS_D00_NORMAL);
  f->debWin = ls;
  s.dimWin = ls;
  for (int i = 0; i < lines; ++i) {
    const uint8_t *line = lineAt(f, i);
    uint16_t start = 0, length = 0;
    (void)lineText(f, line, 1, &start, &length);
    uint16_t number = 0;
    if (line != nullptr) std::memcpy(&number, line + 2, sizeof number);
    t[i] = BAS_D00_LINE{0, start, number};
  }
  if (f->debBar != nullptr) skh_qtype(static_cast<SKH_BAR *>(f->debBar), 0, ls, -1);
  const int k = std::min(lines, 8);
  vth_opwi(ls, 0, 0, 0, 16 - k, 0, k + 5, 80);
  redraw(ls, 0, rows - 1, 0, 255, reinterpret_cast<intptr_t>(f), 0, 0);
  return 1;
}

// Before a statement: 1 go on debugging, 0 stop.
int step() {
  BAS_D00_STATE &s = st();
  BAS_FRAME *f = running();
  if (f == nullptr || f->debWin == nullptr) {
    s.dimWin = nullptr;
    return 1;
  }
  s.dimWin = f->debWin;
  if (f->debTable == nullptr) return 1;
  uint16_t number = 0;
  if (f->line != nullptr) std::memcpy(&number, f->line + 2, sizeof number);
  int row = 0;
  for (int i = 0; i < f->debLines; ++i) {
    if (table(f)[i].number == number) {
      row = i;
      break;
    }
  }
  uint16_t start = 0, length = 0;
  const std::string text = lineText(f, f->line, 0, &start, &length);
  if (s.runFlag != 0) {
    if (table(f)[row].breakpoint == 0 || start != table(f)[row].firstCol) return 1;
    s.runFlag = 0;
  }
  VTH_LS *ls = f->debWin;
  if (g_observer != nullptr) {
    std::string shown = text;
    if (!shown.empty() && table(f)[row].breakpoint != 0) shown[0] = '*';
    g_observer(shown.c_str(), start, length);
  }
  // A statement without text (a label line) shows its place as one cell.
  if (row < kMaxRows) vth_blat(ls, 0, row, start, row, start + std::max<int>(length, 1) - 1, BAS_D00_HIGHLIGHT);
  if (f->debBar != nullptr) skh_qtype(static_cast<SKH_BAR *>(f->debBar), 0, ls, -1);
  vth_buinh();
  tdb_tenb();
  tdb_utwin();
  s.pending = 0;
  int result = 1;
  int curLine = row, curCol = start;
  const int last = std::max(f->debLines - 1, 0);
  // Runtime key 20 ends the debugger's reads (stop debugging).
  vth_setKey20(1);
  for (bool stay = true; stay;) {
    if (curLine == row) curCol = start;
    f->waiting = 1;
    bas_ip_enableDebug();
    bas_d00_undimm();
    uint8_t type = 0, value = 0;
    tdb_waitBegin();
    vth_tkack(ls, std::min(curLine, kMaxRows - 1), curCol, TDB_KEYMASK, static_cast<int32_t>(keys().size()), keys().data(), &type, &value,
              nullptr);
    tdb_waitEnd();
    f->waiting = 0;
    value &= 0x7F;
    auto run = [&] {
      s.runFlag = 1;
      s.pending = s.depth;
      stay = false;
    };
    if (type == 8 && value == 1) {
      curLine = std::max(curLine - 1, 0);
      curCol = 1;
    } else if (type == 8 && value == 2) {
      curLine = std::min(curLine + 1, last);
      curCol = 1;
    } else if (type == 8 && value == 5) {
      s.pending = s.depth;
      bas_ip_disableDebug();
      stay = false;
    } else if (type == 8 && value == 15) {
      run();
    } else if (type == 8 && value == 8) {
    } else if (type == 13 && (value == 1 || value == 2)) {
      toggleBreakpoint(f, curLine);
    } else if (type == 13 && value == 3) {
      for (int i = 0; i < f->debLines; ++i)
        if (table(f)[i].breakpoint != 0) toggleBreakpoint(f, i);
    } else if (type == 13 && value == 10) {
      run();
      bas_ip_disableDebug();
    } else if (type == 3 && value == 0) {
      if (vth_gsig() != 0) vth_keybuf(nullptr, 3, 0);
      else run();
      // The put-back key ends one wait: the interrupted read is served
      // after the developer's next command.
      if (vth_gsig() != 0) stay = false;
    } else if (type == 3 && value == 24) {
      run();
    } else if (type == 3 && (value == 20 || value == 21 || value == 22)) {
      result = 0;
      stay = false;
    } else if (type == 3 && (value == 50 || value == 52)) {
      int32_t pointerLine = 0, pointerCol = 0;
      vth_fifo(0, &pointerLine);
      vth_fifo(0, &pointerCol);
      curCol = 1;
      curLine = std::clamp<int32_t>(pointerLine, 0, last);
      if (value == 52) toggleBreakpoint(f, curLine);
    } else {
      stay = false;  // single step
    }
  }
  vth_setKey20(0);
  if (row < kMaxRows) {
    vth_blcl(ls, row, 0, row, 255);
    std::string plain = text;
    if (!plain.empty() && table(f)[row].breakpoint != 0) plain[0] = '*';
    writeRow(ls, row, plain, BAS_D00_NORMAL);
  }
  tdb_tinh();
  vth_buenb();
  return result;
}

int ends() {
  BAS_D00_STATE &s = st();
  if (s.depth > 0) --s.depth;
  s.dimWin = nullptr;
  BAS_FRAME *f = running();
  if (f == nullptr || f->debWin == nullptr) return 1;
  // A pending run or step-over command of an outer program stays pending;
  // the ending program's window goes with its frame all the same.
  if (s.pending == 0 || s.depth <= s.pending) s.pending = 0;
  freeWindow(f);
  bas_ip_enableDebug();
  if (f->debug == 0 && bas_root != nullptr) {
    for (BAS_RUN *run = bas_root->run; run != nullptr; run = run->prev) {
      for (COM_LINK *l = run->frames.next; l != nullptr && l != &run->frames; l = l->next) {
        auto *other = reinterpret_cast<BAS_FRAME *>(l);
        if (other == f) continue;
        if (other->waiting != 0) {
          if (slh_switch(SLH_QUERY, 8) != 1) slh_switch(SLH_ON, 8);
          other->debug = 0;
          const uint8_t stop[3] = {28, 3, 22};
          vth_pmkb(1, stop, 3, 1);
        } else {
          freeWindow(other);
        }
      }
    }
  }
  return 1;
}

}  // namespace

extern "C" {

void bas_d00_setObserver(BAS_D00_OBSERVER observer) { g_observer = observer; }

int bas_d00_debug(int code) {
  tdb_tinh();
  st().code = code;
  int rc = 1;
  switch (code) {
    case BAS_D00_OPEN: rc = open(); break;
    case BAS_D00_CLOSE: rc = close(); break;
    case BAS_D00_ACTIVE: rc = show(); break;
    case BAS_D00_STEP: rc = step(); break;
    case BAS_D00_RUN: rc = ends(); break;
    default: break;
  }
  st().code = 0;
  tdb_tenb();
  return rc;
}

}  // extern "C"
