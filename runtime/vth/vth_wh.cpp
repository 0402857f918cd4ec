// Window requests of creators and plain windows (veq/vth_wh.h).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "veq/hoi_dd.h"
#include "veq/pm_ctl.h"
#include "veq/slh.h"
#include "veq/vth_key.h"
#include "veq/vth_wh.h"

struct VTH_WHWIN {
  int32_t number = 0;
  VTH_LS *ls = nullptr;
  int32_t lines = 0, width = VTH_WH_WIDTH;
  struct Cell {
    uint32_t ch = 0, attr = 0;
  };
  std::vector<std::vector<Cell>> store;  // one line store per line
};

namespace {

std::vector<std::unique_ptr<VTH_WHWIN>> g_wins;  // ordered by number
VTH_WHWIN *g_current = nullptr;
// Cursor and attribute remembered for ids -3 and -4.
int32_t g_remRow = 0, g_remCol = 0;
uint32_t g_remAttr = 0;

constexpr uint16_t kTitle = 0xC714, kText = 0xC715, kStream = 0xC407, kKeys = 0xD409;

int16_t s16(const KOZ_PB *pb, uint32_t off) { return static_cast<int16_t>(hoi_pbu16(pb, off)); }

void setModelling(const char *value) {
  HOI_ROOT *root = hoi_cddr();
  if (root == nullptr || root->curr == nullptr) return;
  tlv_witem(root->curr, TLV_TEXT, "!rezModelling", static_cast<int32_t>(std::strlen(value) + 1), value);
}

// The data of an item of the request; false when absent.
bool itemOf(TLV_ADM *request, uint16_t type, std::string &out) {
  if (request == nullptr) return false;
  TLV_ITEMREF *ref = tlv_sitem(request, type, nullptr);
  if (ref == nullptr) return false;
  const uint8_t *item = reinterpret_cast<const uint8_t *>(ref->item);
  const int32_t len = static_cast<int32_t>(tlv_length(ref->item)) - static_cast<int32_t>(ref->value - item);
  if (len < 0) return false;
  out.assign(reinterpret_cast<const char *>(ref->value), static_cast<size_t>(len));
  return true;
}

std::string textOf(TLV_ADM *request, uint16_t type) {
  std::string t;
  if (!itemOf(request, type, t)) return {};
  return t.substr(0, strnlen(t.c_str(), t.size()));
}

VTH_WHWIN *byNumber(int32_t n) {
  for (auto &w : g_wins) {
    if (w->number == n) return w.get();
  }
  return nullptr;
}

// Where a window id leads.
struct Target {
  VTH_WHWIN *win = nullptr;  // a creator window
  VTH_LS *primary = nullptr;
  int32_t lineOff = 0, colOff = 0;
  bool remembered = false;  // ids -3 and -4
};

bool resolve(int16_t id, KOZ_PB *pb, Target &t) {
  if (id >= 0) {
    // Numbers start at 1: id 0 names the current creator window.
    t.win = id == 0 ? g_current : byNumber(id);
    if (t.win == nullptr) return false;
    g_current = t.win;
    t.lineOff = 1;
    return true;
  }
  if (id == -1 || id == -2) {
    VTH_GLOB *g = vth_glob();
    t.primary = g != nullptr ? g->primary : nullptr;
    if (t.primary == nullptr) return false;
    hoi_pbput16(pb, HOI_CUR_ROW, 0);
    t.lineOff = std::max(0, t.primary->visLines - 1);
    return true;
  }
  t.win = g_current;
  if (t.win == nullptr) return false;
  if (id == -3 || id == -4) {
    t.remembered = true;
    t.colOff = id == -3 ? 38 : 0;
  } else {
    t.lineOff = 1;
  }
  return true;
}

VTH_LS *lsOf(const Target &t) { return t.win != nullptr ? t.win->ls : t.primary; }

void addLines(VTH_WHWIN *w, int32_t lines) {
  w->lines = lines;
  if (static_cast<int32_t>(w->store.size()) < lines) w->store.resize(static_cast<size_t>(lines));
  for (auto &line : w->store) line.resize(static_cast<size_t>(w->width));
}

// Opens a creator window: the lowest free number.
int openWindow(KOZ_PB *pb, TLV_ADM *request) {
  int32_t lines = s16(pb, HOI_SEC_LEN) + 1, cols = s16(pb, HOI_SEC_WIDTH);
  lines = std::clamp<int32_t>(lines, 1, VTH_WH_MAXLINES);
  cols = std::clamp<int32_t>(cols, 1, VTH_WH_WIDTH);
  int32_t number = 1;
  while (byNumber(number) != nullptr) ++number;
  auto w = std::make_unique<VTH_WHWIN>();
  w->number = number;
  addLines(w.get(), lines);
  const std::string title = textOf(request, kTitle);
  uint32_t attr = 0;
  std::memcpy(&attr, pb->bytes + HOI_ZDL_TASK_ID + 4, 4);
  w->ls = vth_opls(title.c_str(), lines, cols, 0, 0, VTH_KIND_TEXT, vth_whre, reinterpret_cast<intptr_t>(w.get()), 0, 0);
  if (w->ls == nullptr) return 0;
  vth_bowi(w->ls, 1, 0, 0, 0);
  vth_puat(w->ls, 0, attr);
  VTH_WHWIN *made = w.get();
  auto at = std::find_if(g_wins.begin(), g_wins.end(), [&](const auto &o) { return o->number > number; });
  g_wins.insert(at, std::move(w));
  g_current = made;
  return number;
}

void closeWindow(VTH_WHWIN *w) {
  if (w->ls != nullptr) vth_clls(w->ls);
  auto it = std::find_if(g_wins.begin(), g_wins.end(), [&](const auto &o) { return o.get() == w; });
  if (it != g_wins.end()) g_wins.erase(it);
  g_current = g_wins.empty() ? nullptr : g_wins.back().get();
}

// Writes a run of characters at (line, col) of the target.
void writeRun(const Target &t, int32_t line, int32_t col, const char *text, int32_t n) {
  if (n <= 0) return;
  if (t.win != nullptr) {
    vth_whge(t.win, line, col, text, n);
  } else if (t.primary != nullptr) {
    vth_geds(t.primary, 1, line, col, text, n);
    t.primary->curRow = line;
    t.primary->curCol = col + n;
  }
}

int display(KOZ_PB *pb, TLV_ADM *request, const Target &t) {
  std::string text;
  if (!itemOf(request, kText, text) && !itemOf(request, kStream, text)) return 95;
  const int32_t mlen = s16(pb, HOI_SEC_MLEN);
  if (mlen >= 0 && static_cast<size_t>(mlen) < text.size()) text.resize(static_cast<size_t>(mlen));
  VTH_LS *ls = lsOf(t);
  const uint32_t savedAttr = ls->attr;
  const int32_t savedRow = ls->curRow, savedCol = ls->curCol;
  if (t.remembered) {
    vth_puat(ls, 0, g_remAttr);
    ls->curRow = g_remRow;
    ls->curCol = g_remCol;
  }
  int32_t line = ls->curRow, col = ls->curCol;
  if (s16(pb, HOI_EXIT_NO) != 0) {
    writeRun(t, line, col, text.data(), static_cast<int32_t>(text.size()));
  } else {
    const int16_t r = s16(pb, HOI_CUR_ROW), c = s16(pb, HOI_CUR_COL);
    line = (r == -1 ? ls->curRow - t.lineOff : r) + t.lineOff;
    col = (c == -1 ? ls->curCol - t.colOff : c) + t.colOff;
    const auto *p = reinterpret_cast<const uint8_t *>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
      if (p[i] == 28) {
        if (n - i < 5) break;
        line = static_cast<int16_t>(p[i + 1] | p[i + 2] << 8) + t.lineOff;
        col = static_cast<int16_t>(p[i + 3] | p[i + 4] << 8) + t.colOff;
        i += 5;
      } else if (p[i] == 27) {
        if (n - i < 5) break;
        const uint32_t a = uint32_t(p[i + 1]) | uint32_t(p[i + 2]) << 8 | uint32_t(p[i + 3]) << 16 | uint32_t(p[i + 4]) << 24;
        vth_puat(ls, 0, a);
        i += 5;
      } else {
        size_t j = i;
        while (j < n && p[j] != 27 && p[j] != 28) ++j;
        writeRun(t, line, col, text.data() + i, static_cast<int32_t>(j - i));
        col += static_cast<int32_t>(j - i);
        i = j;
      }
    }
    ls->curRow = line;
    ls->curCol = col;
  }
  if (t.remembered) {
    vth_puat(ls, 0, savedAttr);
    ls->curRow = savedRow;
    ls->curCol = savedCol;
  }
  return 0;
}

int blockAttr(KOZ_PB *pb, const Target &t, uint32_t attr) {
  int32_t l0 = s16(pb, HOI_CUR_ROW) + t.lineOff, c0 = s16(pb, HOI_CUR_COL) + t.colOff;
  int32_t l1 = s16(pb, HOI_SEC_LEN) + t.lineOff, c1 = s16(pb, HOI_SEC_WIDTH) + t.colOff;
  if (t.win != nullptr) {
    l0 = std::max(l0, 0);
    c0 = std::max(c0, 0);
    l1 = std::min(l1, t.win->lines - 1);
    c1 = std::min(c1, t.win->width - 1);
    for (int32_t l = l0; l <= l1; ++l) {
      for (int32_t c = c0; c <= c1; ++c) t.win->store[size_t(l)][size_t(c)].attr = attr;
    }
  }
  if (l0 > l1 || c0 > c1) return 1;
  return vth_blat(lsOf(t), 0, l0, c0, l1, c1, attr);
}

int blockClear(KOZ_PB *pb, const Target &t) {
  const int32_t l0 = s16(pb, HOI_CUR_ROW) + t.lineOff, c0 = s16(pb, HOI_CUR_COL) + t.colOff;
  const int32_t l1 = s16(pb, HOI_SEC_LEN) + t.lineOff, c1 = s16(pb, HOI_SEC_WIDTH) + t.colOff;
  VTH_LS *ls = lsOf(t);
  const uint32_t saved = ls->attr;
  if (t.remembered) vth_puat(ls, 0, g_remAttr);
  int rc = t.win != nullptr ? vth_whbc(t.win, l0, c0, l1, c1) : vth_blcl(ls, l0, c0, l1, c1);
  if (t.remembered) vth_puat(ls, 0, saved);
  return rc;
}

// Key reading in the current creator window (or the primary one).
int readKey(KOZ_PB *pb, TLV_ADM *request, const Target &t) {
  static const uint8_t kBuiltIn[] = {0xC4, 3, 0, 4, 0xC4, 8, 0, 4, 0xC4, 12, 0, 4, 0xC4, 28, 0, 4,
                                     0xC4, 29, 0, 4, 0xC4, 30, 0, 4, 0xC4, 31, 0, 4};
  const uint32_t sub = hoi_pbu32(pb, HOI_SUB_FUN);
  std::string table;
  const uint8_t *tab = kBuiltIn;
  int32_t tabLen = sizeof kBuiltIn;
  if (sub == 0x40000000u) {
    if (itemOf(request, kKeys, table)) {
      tab = reinterpret_cast<const uint8_t *>(table.data());
      tabLen = static_cast<int32_t>(table.size());
    } else {
      tab = nullptr;
      tabLen = 0;
    }
  }
  uint8_t type = 0, value = 0;
  int rc = vth_kgchar(lsOf(t), -1, tabLen, tab, nullptr, &type, &value);
  if (sub == 0x40000000u && rc < 0) {
    type = 0;
    value = static_cast<uint8_t>(rc);
  }
  if (sub == 0x40000000u) value &= 0x7F;
  if (rc == 0) {
    if (type == 3 && (value == 50 || value == 52)) {
      int32_t line = 0, col = 0;
      vth_fifo(0, &line);
      vth_fifo(0, &col);
      line = std::max(line, t.lineOff);
      hoi_pbput16(pb, HOI_CUR_ROW, static_cast<uint16_t>(line - t.lineOff));
      hoi_pbput16(pb, HOI_CUR_COL, static_cast<uint16_t>(col - t.colOff));
    } else if (type == 3 && value == 0) {
      rc = 41;
    } else if (type == 8 && value == 26) {
      value = 17;
    }
  }
  pb->bytes[HOI_KEY_TYPE] = type;
  pb->bytes[HOI_KEY_VAL] = value;
  hoi_pbput32(pb, HOI_EXT_RC, slh_switch(SLH_QUERY, 2) == 1 ? 1u : 0u);
  return rc;
}

int run(KOZ_PB *pb, TLV_ADM *request) {
  const int16_t code = s16(pb, HOI_RC);
  const int16_t id = static_cast<int16_t>(hoi_pbu32(pb, HOI_ZDL_TASK_ID) & 0xFFFF);
  uint32_t attr = 0;
  std::memcpy(&attr, pb->bytes + HOI_ZDL_TASK_ID + 4, 4);
  if (hoi_pbu16(pb, HOI_MAIN_FUN) != 0x4005) {
    Target t;
    if (!resolve(id, pb, t)) {
      if (g_current == nullptr && vth_glob() != nullptr && vth_glob()->primary != nullptr) {
        t.primary = vth_glob()->primary;
      } else if (t.win == nullptr && t.primary == nullptr) {
        t.win = g_current;
        if (t.win == nullptr) return 28;
      }
    }
    return readKey(pb, request, t);
  }
  if (code == 11) {
    const int n = openWindow(pb, request);
    hoi_pbput32(pb, HOI_EXT_RC, static_cast<uint32_t>(n));
    return n;
  }
  Target t;
  if (!resolve(id, pb, t)) return 28;
  VTH_LS *ls = lsOf(t);
  switch (code) {
    case 12:
      if (t.win == nullptr) return 28;
      closeWindow(t.win);
      return 1;
    case 13: {
      if (t.win == nullptr) return 28;
      const int32_t lines = std::clamp<int32_t>(s16(pb, HOI_SEC_LEN) + 1, 1, VTH_WH_MAXLINES);
      const int32_t cols = std::clamp<int32_t>(s16(pb, HOI_SEC_WIDTH), 1, VTH_WH_WIDTH);
      vth_icls(ls, lines, cols);
      addLines(t.win, lines);
      return 1;
    }
    case 21: {
      int32_t lines = s16(pb, HOI_SEC_LEN), cols = s16(pb, HOI_SEC_WIDTH);
      if (hoi_pbu16(pb, HOI_SEC_LEN) == 0xFFFE && hoi_pbu16(pb, HOI_SEC_WIDTH) == 0xFFFE) {
        VTH_GLOB *g = vth_glob();
        const VTH_LS *prim = g != nullptr ? g->primary : nullptr;
        lines = prim != nullptr && prim->visLines > 0 ? prim->visLines : 25;
        cols = prim != nullptr && prim->visCols > 0 ? prim->visCols : 80;
        lines -= 3;
      }
      // A window shows at most its own grid.
      lines = std::clamp<int32_t>(lines, 1, std::max(ls->virtLines, 1));
      cols = std::clamp<int32_t>(cols, 1, std::max(ls->virtCols, 1));
      const int32_t row = std::max<int32_t>(s16(pb, HOI_CUR_ROW), 0), col = std::max<int32_t>(s16(pb, HOI_CUR_COL), 0);
      VTH_LS *shown = vth_opwi(ls, 0, 0, 0, row, col, lines, cols);
      const int32_t placed = shown != nullptr ? (t.win != nullptr ? t.win->number : 1) : 0;
      hoi_pbput32(pb, HOI_EXT_RC, static_cast<uint32_t>(placed));
      return placed;
    }
    case 22: vth_clwi(ls); return 1;
    case 23: return vth_tiwi(ls, textOf(request, kTitle).c_str());
    case 24: {
      const int32_t row = s16(pb, HOI_CUR_ROW) + t.lineOff, col = s16(pb, HOI_CUR_COL) + t.colOff;
      if (t.remembered) {
        g_remRow = row;
        g_remCol = col;
      }
      const int rc = vth_cufu(ls, 0, row, col);
      vth_cursorPlace(ls);
      return rc;
    }
    case 31:
      if (t.remembered) {
        g_remAttr = attr;
        return 0;
      }
      vth_puat(ls, 0, attr);
      return 1;
    case 32: return blockAttr(pb, t, attr);
    case 41: return display(pb, request, t);
    case 42: return blockClear(pb, t);
    case 51: pm_alarm(); return 1;
    default: return 28;
  }
}

}  // namespace

extern "C" {

int vth_whacc(KOZ_PB *pb, TLV_ADM *request) {
  if (pb == nullptr) return 90;
  setModelling("yes");
  const int16_t code = s16(pb, HOI_RC);
  const bool send = hoi_pbu16(pb, HOI_MAIN_FUN) == 0x4005;
  const int rc = run(pb, request);
  if (!(send && (code == 11 || code == 21))) hoi_pbput16(pb, HOI_RC, static_cast<uint16_t>(rc));
  setModelling("no");
  return rc;
}

int vth_whge(VTH_WHWIN *win, int32_t line, int32_t col, const char *text, int32_t length) {
  if (win == nullptr || win->ls == nullptr || text == nullptr || length <= 0) return 1;
  VTH_LS *ls = win->ls;
  if (line < 0) line = ls->curRow;
  if (col < 0) col = ls->curCol;
  vth_geds(ls, 1, line, col, text, length);
  ls->curRow = line;
  ls->curCol = col + length;
  if (line < 0 || line >= win->lines) return 1;
  auto &store = win->store[static_cast<size_t>(line)];
  for (int32_t i = 0; i < length; ++i) {
    const int32_t c = col + i;
    if (c < 0 || c >= win->width) continue;
    store[static_cast<size_t>(c)] = {static_cast<uint8_t>(text[i]), ls->attr};
  }
  return 1;
}

int vth_whbc(VTH_WHWIN *win, int32_t l0, int32_t c0, int32_t l1, int32_t c1) {
  if (win == nullptr || win->ls == nullptr) return 1;
  l0 = std::max(l0, 0);
  c0 = std::max(c0, 0);
  l1 = std::min(l1, win->lines - 1);
  c1 = std::min(c1, win->width - 1);
  if (l0 > l1 || c0 > c1) return 1;
  for (int32_t l = l0; l <= l1; ++l) {
    for (int32_t c = c0; c <= c1; ++c) win->store[size_t(l)][size_t(c)] = {};
  }
  return vth_blcl(win->ls, l0, c0, l1, std::min(c1, win->ls->virtCols - 1));
}

int vth_whre(VTH_LS *ls, int32_t firstLine, int32_t lastLine, int32_t firstCol, int32_t lastCol, intptr_t user,
             intptr_t, intptr_t) {
  auto *win = reinterpret_cast<VTH_WHWIN *>(user);
  if (win == nullptr || ls == nullptr) return 0;
  firstLine = std::max(firstLine, 0);
  firstCol = std::max(firstCol, 0);
  lastLine = std::min(lastLine, win->lines - 1);
  lastCol = std::min(lastCol, win->width - 1);
  const uint32_t saved = ls->attr;
  for (int32_t l = firstLine; l <= lastLine; ++l) {
    const auto &store = win->store[size_t(l)];
    int32_t c = firstCol;
    while (c <= lastCol) {
      if (store[size_t(c)].ch == 0) {
        ++c;
        continue;
      }
      const uint32_t a = store[size_t(c)].attr;
      std::string run;
      const int32_t from = c;
      while (c <= lastCol && store[size_t(c)].ch != 0 && store[size_t(c)].attr == a) run += static_cast<char>(store[size_t(c++)].ch);
      vth_puat(ls, 0, a);
      vth_geds(ls, 1, l, from, run.data(), static_cast<int32_t>(run.size()));
    }
  }
  vth_puat(ls, 0, saved);
  return 0;
}

VTH_WHWIN *vth_whfind(int32_t number) { return byNumber(number); }
VTH_LS *vth_whls(VTH_WHWIN *win) { return win != nullptr ? win->ls : nullptr; }
int32_t vth_whlines(VTH_WHWIN *win) { return win != nullptr ? win->lines : 0; }

int vth_whcell(VTH_WHWIN *win, int32_t line, int32_t col, uint32_t *ch, uint32_t *attr) {
  if (win == nullptr || line < 0 || line >= win->lines || col < 0 || col >= win->width) return 0;
  const auto &cell = win->store[size_t(line)][size_t(col)];
  if (ch != nullptr) *ch = cell.ch;
  if (attr != nullptr) *attr = cell.attr;
  return cell.ch != 0;
}

void vth_whcloseAll(void) {
  while (!g_wins.empty()) closeWindow(g_wins.back().get());
  g_current = nullptr;
}

}  // extern "C"
