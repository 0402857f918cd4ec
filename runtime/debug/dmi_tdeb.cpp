// The dialogue-model debugger (veq/dmi_tdeb.h): the step tree of a model in
// a list window, a cursor on the current step, breakpoints and the wait for
// the developer's command.
#include "veq/dmi_tdeb.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "tdb_int.h"
#include "veq/dmi_run.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddModQ.h"
#include "veq/skh.h"
#include "veq/slh.h"
#include "veq/tdb.h"
#include "veq/vth.h"
#include "veq/vth_key.h"
#include "veq/vth_pool.h"

namespace {

std::vector<std::pair<int, int>> g_calls;
int g_answer = -1;

// State kept across calls.
int g_stepMode = 1;
uint16_t g_runTo = 0;
int32_t g_savedRow = -1, g_savedCol = -1;

constexpr int kIndModel = 9;
constexpr uint32_t kAttrNormal = 1, kAttrLines = 19, kAttrCursor = 18;

const std::vector<uint8_t> &keys() {
  static const std::vector<uint8_t> t = tdb::keyTable(
      {{3, {0, 10, 18, 19, 20, 21, 22, 23, 24, 26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 38, 39, 40, 41, 42, 43, 44,
            50, 52, 54, 55, 56}},
       {8, {1, 2, 3, 4, 5, 8, 10, 11, 12, 13, 15, 17, 26}},
       {13, {1, 2, 3, 4, 9, 10}}});
  return t;
}

// The steps of a model: its named constructor items, in order.
std::vector<uint8_t *> stepItems(const uint8_t *start, const uint8_t *end) {
  std::vector<uint8_t *> out;
  dmi::Item it;
  for (uint8_t *p = const_cast<uint8_t *>(start); p != nullptr && p < end; p += it.span) {
    if (!dmi::item(p, end, &it) || it.span == 0) break;
    if (it.constr() && it.name != nullptr) out.push_back(p);
  }
  return out;
}

int depthOf(const uint8_t *item, const uint8_t *end) {
  dmi::Item it;
  return dmi::item(const_cast<uint8_t *>(item), end, &it) ? it.nid() : 0;
}

// The step type of an item's "d", -1 without one.
int typeOf(const uint8_t *item, const uint8_t *end) {
  dmi::Item it, d;
  if (!dmi::item(const_cast<uint8_t *>(item), end, &it)) return -1;
  if (!dmi::find(it.value, it.end, "d", &d)) return -1;
  return d.nid();
}

std::string commentOf(const uint8_t *item, const uint8_t *end) {
  dmi::Item it, c;
  if (!dmi::item(const_cast<uint8_t *>(item), end, &it) || !dmi::find(it.value, it.end, "c", &c)) return {};
  const char *t = c.text();
  return t != nullptr ? std::string(t) : std::string();
}

bool isBlock(char c) { return c == '{' || c == '?' || c == '*' || c == '('; }

// Window text writes.
void put(VTH_LS *ls, int row, int col, const std::string &text, uint32_t attr) {
  if (ls == nullptr || text.empty()) return;
  vth_puat(ls, 0, attr);
  vth_geds(ls, 1, row, col, text.c_str(), static_cast<int32_t>(text.size()));
  vth_puat(ls, 0, kAttrNormal);
}

}  // namespace

extern "C" {

char dmi_tletter(int type) {
  static const char kTable[] = "{}?*G(<DTPE@@@@@@IF\xAB" "BHL@BC";
  return type >= 0 && type < 26 ? kTable[type] : '@';
}

int dmi_tgmax(DMI_DEBWIN *w, const uint8_t *start, const uint8_t *end) {
  const std::vector<uint8_t *> items = stepItems(start, end);
  w->items.assign(items.begin(), items.end());
  w->count = static_cast<int32_t>(items.size());
  int deepest = 0;
  for (const uint8_t *i : items) deepest = std::max(deepest, depthOf(i, end));
  // Rows are as wide as the deepest step needs.
  w->width = static_cast<int16_t>(std::min(2 * deepest + 3, 0x7FFF));
  return 0;
}

int dmi_tgbuf(DMI_DEBWIN *w) {
  try {
    w->rows.assign(static_cast<size_t>(w->count), std::string(static_cast<size_t>(w->width), ' '));
  } catch (...) {
    return 51;
  }
  return 0;
}

int dmi_tbmat(DMI_DEBWIN *w) {
  const int width = w->width, count = w->count;
  auto at = [&](int r, int k) -> char & { return w->rows[static_cast<size_t>(r)][static_cast<size_t>(k)]; };
  for (int k = 0; k < width; k += 2) {
    int b = -1;
    for (int r = 0; r < count; ++r)
      if (at(r, k) != ' ') {
        b = r;
        break;
      }
    while (b >= 0) {
      int from = b;
      if (isBlock(at(b, k))) {
        int last = -1;
        if (k + 2 < width) {
          for (int r = b + 1; r < count && at(r, k) == ' '; ++r)
            if (at(r, k + 2) != ' ') last = r;
        }
        if (last >= 0) {
          for (int r = b + 1; r < last; ++r) at(r, k) = '|';
          at(last, k) = '+';
          from = last;
        }
      }
      if (k > 0) {
        at(b, k - 1) = '-';
        if (k > 1 && at(b, k - 2) == '|') at(b, k - 2) = '/';
      }
      b = -1;
      for (int r = from + 1; r < count; ++r) {
        const char c = at(r, k);
        if (c != ' ' && c != '+' && c != '|') {
          b = r;
          break;
        }
      }
    }
  }
  return 0;
}

}  // extern "C"

std::string dmi_trow(const DMI_DEBWIN *w, int row, int plain) {
  if (row < 0 || row >= w->count) return {};
  std::string r = w->rows[static_cast<size_t>(row)];
  for (char &c : r) {
    if (c == '/') c = plain != 0 ? '|' : 'C';
    else if (plain == 0 && c == '|') c = '3';
    else if (plain == 0 && c == '-') c = 'D';
    else if (plain == 0 && c == '+') c = '@';
    if (c != ' ' && c != '3' && c != 'D' && c != '@' && c != 'C' && c != '|' && c != '-' && c != '+') break;
  }
  return r;
}

extern "C" {

char *dmi_tfp(DMI_DEBWIN *w, int row) {
  if (w == nullptr || row < 0 || row >= w->count) return nullptr;
  std::string &r = w->rows[static_cast<size_t>(row)];
  const size_t at = r.find_first_not_of("| -+/");
  return at == std::string::npos || at + 1 >= r.size() ? nullptr : &r[at];
}

char *dmi_tbp(DMI_DEBWIN *w, int row) {
  if (w == nullptr || row < 0 || row >= w->count || w->width < 1) return nullptr;
  return &w->rows[static_cast<size_t>(row)][static_cast<size_t>(w->width - 1)];
}

}  // extern "C"

std::string dmi_ttext(const uint8_t *start, const uint8_t *end) {
  DMI_DEBWIN w{};
  dmi_tgmax(&w, start, end);
  if (dmi_tgbuf(&w) != 0) return {};
  for (int i = 0; i < w.count; ++i) {
    const int type = typeOf(w.items[static_cast<size_t>(i)], end);
    const int col = 2 * depthOf(w.items[static_cast<size_t>(i)], end);
    if (type >= 0 && col < w.width) w.rows[static_cast<size_t>(i)][static_cast<size_t>(col)] = dmi_tletter(type);
  }
  dmi_tbmat(&w);
  std::string out;
  for (int i = 0; i < w.count; ++i) {
    std::string line = dmi_trow(&w, i, 1);
    line.resize(static_cast<size_t>(w.width) + 1, ' ');
    line += dmi::stepName(w.items[static_cast<size_t>(i)]);
    const std::string c = commentOf(w.items[static_cast<size_t>(i)], end);
    if (!c.empty()) {
      line.resize(static_cast<size_t>(w.width) + 12, ' ');
      line += c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  out += "end of model\n";
  return out;
}

namespace {

// The record's data while its window is open: the model's end and the
// plain flag, for the redraw.
struct Open {
  DMI_DEBWIN *w;
  const uint8_t *end;
  int plain;
};
std::vector<Open> g_open;

Open *openOf(const DMI_DEBWIN *w) {
  for (Open &o : g_open)
    if (o.w == w) return &o;
  return nullptr;
}

void drawRow(DMI_DEBWIN *w, int row, const uint8_t *end, int plain, bool clear) {
  VTH_LS *ls = w->window;
  if (ls == nullptr || row < 0 || row >= w->count) return;
  const std::string shown = dmi_trow(w, row, plain);
  const size_t prefix = std::min(shown.find_first_not_of("| -+/3D@C"), shown.size());
  if (clear) vth_blcl(ls, row, 0, row, 127);
  if (prefix > 0) put(ls, row, 0, shown.substr(0, prefix), plain != 0 ? kAttrNormal : kAttrLines);
  put(ls, row, static_cast<int>(prefix), shown.substr(prefix), kAttrNormal);
  const uint8_t *item = w->items[static_cast<size_t>(row)];
  const char *name = dmi::stepName(item);
  if (name[0] != '\0') put(ls, row, w->width + 1, name, kAttrNormal);
  const std::string c = commentOf(item, end);
  if (!c.empty()) put(ls, row, w->width + 12, c, kAttrNormal);
}

void drawCursor(DMI_DEBWIN *w, bool show, int row, int col, int plain) {
  if (w->window == nullptr || row < 0 || row >= w->count) return;
  if (!show) put(w->window, row, col, " ", kAttrNormal);
  else if (plain != 0) put(w->window, row, col, "<", kAttrNormal);
  else put(w->window, row, col, ";", kAttrCursor);
}

int letterCol(DMI_DEBWIN *w, int row) {
  const char *p = dmi_tfp(w, row);
  return p != nullptr ? static_cast<int>(p - w->rows[static_cast<size_t>(row)].data()) : 0;
}

void setBreakpoint(DMI_DEBWIN *w, int row, int plain, bool on) {
  char *mark = dmi_tbp(w, row);
  if (mark == nullptr) return;
  if (on == (*mark == '.')) return;
  *mark = on ? '.' : ' ';
  if (w->window == nullptr) return;
  if (!on) put(w->window, row, w->width - 1, " ", kAttrNormal);
  else if (plain != 0) put(w->window, row, w->width - 1, ".", kAttrNormal);
  else put(w->window, row, w->width - 1, "\xB7", kAttrNormal);
}

int redraw(VTH_LS *, int32_t first, int32_t last, int32_t, int32_t, intptr_t u1, intptr_t, intptr_t) {
  auto *w = reinterpret_cast<DMI_DEBWIN *>(u1);
  Open *o = openOf(w);
  if (o == nullptr) return 0;
  // The list window asks for rows it repaints: written over, not blanked
  // first (a repaint is clipped to what it uncovers).
  for (int32_t r = std::max(first, 0); r <= last && r < w->count; ++r) drawRow(w, r, o->end, o->plain, false);
  if (last >= w->count) put(w->window, w->count, 0, "end of model", kAttrNormal);
  if (w->curRow >= 0) drawCursor(w, true, w->curRow, w->curCol, o->plain);
  return 0;
}

DMI_DEBWIN *&head(DMI_STATE *st) { return reinterpret_cast<DMI_DEBWIN *&>(st->debWins); }

void unlink(DMI_STATE *st, DMI_DEBWIN *w) {
  if (w->next == w) {
    head(st) = nullptr;
  } else {
    w->prev->next = w->next;
    w->next->prev = w->prev;
    if (head(st) == w) head(st) = w->next;
  }
  w->next = w->prev = w;
}

DMI_STATE *g_closing = nullptr;

void closeAll(DMI_STATE *st) {
  g_closing = st;
  while (head(st) != nullptr) dmi_tclos(head(st));
  g_closing = nullptr;
}

}  // namespace

extern "C" {

int dmi_tredr(DMI_DEBWIN *w, int) {
  if (w == nullptr) return 0;
  redraw(w->window, 0, w->count, 0, 127, reinterpret_cast<intptr_t>(w), 0, 0);
  return 0;
}

DMI_DEBWIN *dmi_tclos(DMI_DEBWIN *w) {
  if (w == nullptr) return nullptr;
  DMI_DEBWIN *before = w->prev != w ? w->prev : nullptr;
  if (w->window != nullptr) {
    vth_clwi(w->window);
    vth_clls(w->window);
  }
  g_open.erase(std::remove_if(g_open.begin(), g_open.end(), [&](const Open &o) { return o.w == w; }), g_open.end());
  if (g_closing != nullptr) unlink(g_closing, w);
  delete w;
  return before;
}

int dmi_tdeb(int type, DMI_STATE *st, const char *skFile, int flags) {
  if (g_calls.size() < 4096) g_calls.emplace_back(type, flags);
  if (g_answer >= 0) return g_answer;
  tdb_tinh();
  struct Resume {
    ~Resume() { tdb_tenb(); }
  } resume;
  if (st == nullptr || st->obj == nullptr || st->mLen == 0) return 0;
  const uint8_t *steps = st->obj + st->mStart;
  const uint8_t *end = steps + st->mLen;
  const uint16_t level = static_cast<uint16_t>(st->base + st->depth);
  if (g_runTo != 0) {
    if (level > g_runTo && type != 3) return 0;
    g_runTo = 0;
  }
  if (type == 1) {
    closeAll(st);
    g_stepMode = 1;
    return 0;
  }
  // Windows of deeper models opened before this one's go.
  DMI_DEBWIN *w = nullptr;
  for (DMI_DEBWIN *p = head(st); p != nullptr;) {
    if (p->steps == steps) {
      w = p;
      break;
    }
    DMI_DEBWIN *next = p->next != head(st) ? p->next : nullptr;
    if (p->level >= level) {
      g_closing = st;
      dmi_tclos(p);
      g_closing = nullptr;
    }
    p = next;
  }
  if (st->noBasDebug != 0) return 0;
  if (type == 2 || type == 3) g_stepMode = 1;
  if (w == nullptr && g_stepMode == 0) return 0;
  const int plain = (flags & DMI_TDEB_PLAIN) != 0 ? 1 : 0;
  if (w == nullptr) {
    w = new (std::nothrow) DMI_DEBWIN{};
    if (w == nullptr) return 51;
    w->next = w->prev = w;
    w->steps = steps;
    w->level = level;
    w->curRow = w->curCol = -1;
    dmi_tgmax(w, steps, end);
    if (dmi_tgbuf(w) != 0) {
      delete w;  // nothing half-built stays linked
      return 51;
    }
    for (int i = 0; i < w->count; ++i) {
      const int t = typeOf(w->items[static_cast<size_t>(i)], end);
      const int col = 2 * depthOf(w->items[static_cast<size_t>(i)], end);
      if (t >= 0 && col < w->width) w->rows[static_cast<size_t>(i)][static_cast<size_t>(col)] = dmi_tletter(t);
    }
    dmi_tbmat(w);
    std::string title = " ";
    if (st->mName != nullptr) title += std::string(st->mName).substr(0, std::string(st->mName).find(' '));
    title += " ";
    g_open.push_back(Open{w, end, plain});
    w->window = vth_opls(title.c_str(), w->count + 1, std::max(128, w->width + 12 + 60), 0, 0, VTH_KIND_DEBUG,
                         redraw, reinterpret_cast<intptr_t>(w), 0, 0);
    if (w->window == nullptr) {
      g_open.pop_back();
      delete w;
      return 51;
    }
    if (head(st) == nullptr) {
      head(st) = w;
    } else {
      DMI_DEBWIN *h = head(st);
      w->next = h->next;
      w->prev = h;
      h->next->prev = w;
      h->next = w;
    }
    vth_puat(w->window, 0, kAttrNormal);
    vth_opwi(w->window, 0, 0, 0, -1, -1, w->count + 2, w->width + 13);
    dmi_tredr(w, plain);
  } else if (Open *o = openOf(w); o != nullptr) {
    o->plain = plain;
  }
  if (type != 3) {
    if (w->curRow >= 0) {
      if ((flags & DMI_TDEB_SAVE) != 0) {
        g_savedRow = w->curRow;
        g_savedCol = w->curCol;
      }
      drawCursor(w, false, w->curRow, w->curCol, plain);
    }
    if ((flags & DMI_TDEB_RESTORE) != 0) {
      w->curRow = g_savedRow;
      w->curCol = g_savedCol;
    } else if (type == 2) {
      w->curRow = w->count;
      w->curCol = 0;
    } else {
      int row = 0;
      for (int i = 0; i < w->count; ++i)
        if (w->items[static_cast<size_t>(i)] == st->cursor) row = i;
      w->curRow = row;
      w->curCol = letterCol(w, row) + 1;
    }
    drawCursor(w, true, w->curRow, w->curCol, plain);
  }
  if ((flags & DMI_TDEB_STOP) == 0) return 0;
  const char *mark = dmi_tbp(w, w->curRow);
  if (g_stepMode == 0 && !(mark != nullptr && *mark == '.')) return 0;

  // The wait.
  g_stepMode = 0;
  SKH_BAR *bar = nullptr;
  if (skh_qins(14, "DEB_SK", skFile != nullptr ? skFile : "veq", &bar) != 0) bar = nullptr;
  int selRow = std::max(w->curRow, 0), selCol = w->curCol >= 0 ? w->curCol : 0;
  if (dmi_global != nullptr) dmi_global->debWaiting = 1;
  vth_buinh();
  int result = 0;
  bool handBack = false;
  const int lastRow = type == 2 ? w->count : w->count - 1;
  for (bool leave = false; !leave;) {
    uint8_t kt = 0, kv = 0;
    tdb_waitBegin();
    vth_tkack(w->window, selRow, selCol, TDB_KEYMASK, static_cast<int32_t>(keys().size()), keys().data(), &kt, &kv,
              nullptr);
    tdb_waitEnd();
    int t = kt, v = kv & 0x7F;
    if (t == 8 && (v == 3 || v == 17 || v == 26)) t = 13, v = 4;
    else if (t == 8 && v == 5) t = 13, v = 9;
    if (t == 3 && v == 0) {
      HOI_DD *dd = hoi_cddr() != nullptr ? hoi_cddr()->cur : nullptr;
      const bool noOperator = hoi_cddr() == nullptr || hoi_cddr()->background != 0;
      if (!(handBack && noOperator) &&
          (vth_gsig() != 0 || (dd != nullptr && hoi_ddModQ_size(hoi_ddModQ_cur()) > 0) ||
           hoi_ddModQ_size(hoi_ddModQ_para()) > 0)) {
        handBack = true;
        // Served after the developer's next command: the key that is put
        // back ends one wait, so the wait goes on with a fresh read.
        continue;
      }
      result = 3;
      break;
    }
    if (t == 3 && (v == 50 || v == 52)) {
      int32_t line = 0, col = 0;
      vth_fifo(0, &line);
      vth_fifo(0, &col);
      selRow = std::clamp<int32_t>(line, 0, std::max(w->count - 1, 0));
      selCol = letterCol(w, selRow);
      if (v == 52) {
        const char *m = dmi_tbp(w, selRow);
        t = 13;
        v = m != nullptr && *m == '.' ? 2 : 1;
      } else {
        continue;
      }
    }
    if (t == 13) {
      switch (v) {
        case 1: setBreakpoint(w, selRow, plain, true); break;
        case 2: setBreakpoint(w, selRow, plain, false); break;
        case 3:
          for (int i = 0; i < w->count; ++i) setBreakpoint(w, i, plain, false);
          break;
        case 4:
          g_stepMode = 1;
          leave = true;
          break;
        case 9:
          g_stepMode = 1;
          leave = true;
          if (st->type == 6) g_runTo = level;
          break;
        case 10: leave = true; break;
        default: break;
      }
      continue;
    }
    if (t == 8) {
      switch (v) {
        case 1:
        case 4: selRow = std::max(selRow - 1, 0); break;
        case 2: selRow = std::min(selRow + 1, lastRow); break;
        case 11:
        case 12: selRow = 0; break;
        case 10:
        case 13: selRow = lastRow; break;
        case 8: break;
        case 15:
          result = 3;
          leave = true;
          break;
        default: break;
      }
      selCol = selRow < w->count ? letterCol(w, selRow) : 0;
      continue;
    }
    if (t == 3 && (v == 20 || v == 31)) {
      vth_buenb();
      closeAll(st);
      g_stepMode = 1;
      w = nullptr;
      break;
    }
    if (t == 3) break;  // every other function key leaves
  }
  vth_buenb();
  if (dmi_global != nullptr) dmi_global->debWaiting = 0;
  if (bar != nullptr) {
    skh_qdel(bar);
    vth_drme(0);
  }
  if (handBack) vth_keybuf(nullptr, 3, 0);
  return result;
}

int dmi_ttog(int value) {
  const int was = slh_switch(value == 23 ? SLH_ON : SLH_TOGGLE, kIndModel);
  const int now = slh_switch(SLH_QUERY, kIndModel);
  HOI_ROOT *root = hoi_cddr();
  HOI_DD *cur = root != nullptr ? root->cur : nullptr;
  auto closeOthers = [&](bool exceptCurrent) {
    if (root == nullptr) return;
    for (COM_LINK *l = root->ddList.next; l != nullptr && l != &root->ddList; l = l->next) {
      auto *dd = reinterpret_cast<HOI_DD *>(l);
      if (exceptCurrent && dd == cur) continue;
      if (DMI_STATE *s = dmi::state(dd)) closeAll(s);
    }
  };
  const int base = dmi_global != nullptr ? dmi_global->option : 0;
  const char *dir = cur != nullptr ? cur->dirPath : nullptr;
  if (dmi_global != nullptr && dmi_global->debWaiting != 0) {
    if (was == 1 && now == 0) closeOthers(true);
    return 1;
  }
  if (was == 0 && now == 1) dmi_tdeb(0, dmi::state(cur), dir, base + 1);
  else if (was == 1 && now == 1) dmi_tdeb(3, dmi::state(cur), dir, base + 1);
  else if (now == 0) {
    closeOthers(false);
    g_stepMode = 1;
  }
  return 0;
}

int dmi_tdeb_count(void) { return static_cast<int>(g_calls.size()); }
int dmi_tdeb_code(int i) {
  return i >= 0 && i < static_cast<int>(g_calls.size()) ? g_calls[static_cast<size_t>(i)].first : -1;
}
int dmi_tdeb_value(int i) {
  return i >= 0 && i < static_cast<int>(g_calls.size()) ? g_calls[static_cast<size_t>(i)].second : -1;
}
void dmi_tdeb_clear(void) { g_calls.clear(); }
void dmi_tdeb_answer(int answer) { g_answer = answer; }

}  // extern "C"
