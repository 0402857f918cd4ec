// The list box (WC_LISTBOX): a list of text items with a handle each, single
// or multiple selection, optionally drawn by the owner (WM_MEASUREITEM once
// for the item height, WM_DRAWITEM per item). The cursor item moves with the
// cursor keys; in single selection the selection follows it. LN_SELECT goes
// to the owner whenever the selection changes, LN_ENTER on Enter or a double
// click (the Enter key then travels on to the parent, so that a dialog's
// default button still works).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ctl_internal.h"

using namespace veq::pm::ctl;

namespace ctl_listbox {
namespace {

struct lb_item {
  std::string text;
  uintptr_t handle = 0;
  bool sel = false;
};

struct lb_state {
  std::vector<lb_item> items;
  int32_t top = 0;
  int32_t cursor = 0;
  int32_t item_cy = 0;  // 0 until measured
  bool focus = false;
  uint32_t style = 0;
};

bool multi(const lb_state &s) { return s.style & (LS_MULTIPLESEL | LS_EXTENDEDSEL); }
int32_t count(const lb_state &s) { return static_cast<int32_t>(s.items.size()); }
bool valid(const lb_state &s, int32_t i) { return i >= 0 && i < count(s); }

// The item height: measured by the owner for owner-drawn lists, else the
// font's line height plus a little air.
int32_t item_cy(PM_HWND hwnd, lb_state &s) {
  if (s.item_cy > 0) return s.item_cy;
  int32_t cy = char_box().cy + 2;
  if ((s.style & LS_OWNERDRAW) && !s.items.empty()) {
    PM_HWND o = owner_of(hwnd);
    int32_t h = o ? static_cast<int32_t>(pm_sendMsg(o, WM_MEASUREITEM, pm_queryWindowId(hwnd), 0))
                  : 0;
    if (h > 0) cy = h & 0xFFFF;
    s.item_cy = cy;
  } else if (!(s.style & LS_OWNERDRAW)) {
    s.item_cy = cy;
  }
  return cy;
}

// Number of whole items the window shows (at least 1).
int32_t page(PM_HWND hwnd, lb_state &s) {
  PM_RECT r = inset(rect_of(hwnd), 2);
  return std::max<int32_t>(1, (r.yTop - r.yBottom) / item_cy(hwnd, s));
}

// Rectangle of item i (window coordinates); items run downwards from the top.
PM_RECT item_rect(PM_HWND hwnd, lb_state &s, int32_t i) {
  PM_RECT r = inset(rect_of(hwnd), 2);
  int32_t cy = item_cy(hwnd, s);
  int32_t top = r.yTop - (i - s.top) * cy;
  return PM_RECT{r.xLeft, top - cy, r.xRight, top};
}

void scroll_to(PM_HWND hwnd, lb_state &s, int32_t i) {
  int32_t p = page(hwnd, s);
  int32_t old = s.top;
  if (i < s.top) s.top = i;
  if (i >= s.top + p) s.top = i - p + 1;
  s.top = std::clamp<int32_t>(s.top, 0, std::max<int32_t>(0, count(s) - p));
  if (s.top != old) notify(hwnd, LN_SCROLL);
}

void repaint(PM_HWND hwnd) { pm_invalidateRect(hwnd, nullptr, 0); }

// Selects or deselects item i (LIT_NONE: every item); 1 when the index was
// valid. Sends LN_SELECT when something changed.
int select(PM_HWND hwnd, lb_state &s, int32_t i, bool on) {
  bool changed = false;
  if (i == LIT_NONE) {
    for (auto &it : s.items) changed |= std::exchange(it.sel, false);
  } else {
    if (!valid(s, i)) return 0;
    if (on && !multi(s))
      for (int32_t j = 0; j < count(s); ++j)
        if (j != i) changed |= std::exchange(s.items[static_cast<size_t>(j)].sel, false);
    changed |= std::exchange(s.items[static_cast<size_t>(i)].sel, on) != on;
    if (on) {
      s.cursor = i;
      scroll_to(hwnd, s, i);
    }
  }
  if (changed) {
    repaint(hwnd);
    notify(hwnd, LN_SELECT);
  }
  return 1;
}

// Moves the cursor (and in single selection the selection) to item i.
void move_cursor(PM_HWND hwnd, lb_state &s, int32_t i) {
  if (s.items.empty()) return;
  i = std::clamp<int32_t>(i, 0, count(s) - 1);
  s.cursor = i;
  scroll_to(hwnd, s, i);
  repaint(hwnd);
  if (!multi(s)) select(hwnd, s, i, true);
}

int32_t insert(PM_HWND hwnd, lb_state &s, int32_t where, const char *text) {
  std::string t = text ? text : "";
  int32_t at;
  if (where == LIT_END) {
    at = count(s);
  } else if (where == LIT_SORTASCENDING || where == LIT_SORTDESCENDING) {
    bool asc = where == LIT_SORTASCENDING;
    auto it = std::find_if(s.items.begin(), s.items.end(), [&](const lb_item &x) {
      return asc ? t < x.text : t > x.text;
    });
    at = static_cast<int32_t>(it - s.items.begin());
  } else if (where >= 0) {
    at = std::min(where, count(s));
  } else {
    return LIT_ERROR;
  }
  if (count(s) >= 0x7FFF) return LIT_MEMERROR;  // indexes travel as 16-bit values
  s.items.insert(s.items.begin() + at, lb_item{std::move(t), 0, false});
  if (s.cursor >= at && count(s) > 1) ++s.cursor;
  repaint(hwnd);
  return at;
}

int32_t erase(PM_HWND hwnd, lb_state &s, int32_t i) {
  if (!valid(s, i)) return LIT_ERROR;
  s.items.erase(s.items.begin() + i);
  if (s.cursor > i || s.cursor >= count(s)) s.cursor = std::max<int32_t>(0, s.cursor - 1);
  s.top = std::clamp<int32_t>(s.top, 0, std::max<int32_t>(0, count(s) - page(hwnd, s)));
  repaint(hwnd);
  return count(s);
}

bool matches(const std::string &item, const char *what, uint32_t how) {
  std::string a = item, b = what ? what : "";
  if (!(how & LSS_CASESENSITIVE)) {
    for (auto &c : a) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (auto &c : b) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (how & LSS_SUBSTRING) return a.find(b) != std::string::npos;
  if (how & LSS_PREFIX) return a.compare(0, b.size(), b) == 0;
  return a == b;
}

// LM_SEARCHSTRING: from the item after `start` (LIT_FIRST: from the first),
// wrapping round once.
int32_t search(const lb_state &s, uint32_t how, int32_t start, const char *what) {
  int32_t n = count(s);
  if (n == 0) return LIT_NONE;
  if (start != LIT_FIRST && !valid(s, start)) return LIT_ERROR;
  int32_t first = start == LIT_FIRST ? 0 : (start + 1) % n;
  for (int32_t k = 0; k < n; ++k) {
    int32_t i = (first + k) % n;
    if (matches(s.items[static_cast<size_t>(i)].text, what, how)) return i;
  }
  return LIT_NONE;
}

void paint(PM_HWND hwnd, lb_state &s) {
  PM_HPS ps = pm_beginPaint(hwnd, nullptr);
  if (!ps) return;
  PM_RECT r = rect_of(hwnd);
  bool enabled = pm_isWindowEnabled(hwnd);
  fill(ps, r, field_colour(hwnd, ps));
  edge3d(ps, r, false);
  PM_RECT in = inset(r, 2);
  PM_HWND owner = owner_of(hwnd);
  for (int32_t i = s.top; i < count(s); ++i) {
    PM_RECT ir = item_rect(hwnd, s, i);
    if (ir.yTop <= in.yBottom) break;
    ir.yBottom = std::max(ir.yBottom, in.yBottom);
    const lb_item &it = s.items[static_cast<size_t>(i)];
    bool drawn = false;
    if ((s.style & LS_OWNERDRAW) && owner) {
      pm_gpiSetClipRect(ps, &ir);
      PM_OWNERITEM oi{hwnd, ps, it.sel ? 1u : 0u, 0, it.sel ? 1u : 0u, 0, ir, i, it.handle};
      drawn = pm_sendMsg(owner, WM_DRAWITEM, pm_queryWindowId(hwnd), reinterpret_cast<PM_MP>(&oi));
      pm_gpiSetClipRect(ps, nullptr);
      if (drawn && oi.fsState != oi.fsStateOld) fill(ps, ir, kSelBack);  // owner left the hilite to us
    }
    if (!drawn) {
      if (it.sel) fill(ps, ir, kSelBack);
      PM_RECT tr{ir.xLeft + 2, ir.yBottom, ir.xRight - 2, ir.yTop};
      text(ps, it.text, tr, it.sel ? kSelInk : kInk,
           DT_LEFT | DT_VCENTER | (enabled ? 0u : static_cast<uint32_t>(DT_HALFTONE)));
    }
    if (s.focus && i == s.cursor) outline(ps, ir, it.sel ? kSelInk : kInk);
  }
  pm_endPaint(hwnd, ps);
}

int32_t index_at(PM_HWND hwnd, lb_state &s, PM_POINT p) {
  PM_RECT in = inset(rect_of(hwnd), 2);
  if (!in_rect(in, p)) return LIT_NONE;
  int32_t i = s.top + (in.yTop - 1 - p.y) / item_cy(hwnd, s);
  return valid(s, i) ? i : LIT_NONE;
}

bool on_key(PM_HWND hwnd, lb_state &s, const key &k) {
  if (k.up()) return false;
  if (k.flags & KC_VIRTUALKEY) {
    int32_t p = page(hwnd, s);
    switch (k.vk) {
      case VK_UP: move_cursor(hwnd, s, s.cursor - 1); return true;
      case VK_DOWN: move_cursor(hwnd, s, s.cursor + 1); return true;
      case VK_HOME: move_cursor(hwnd, s, 0); return true;
      case VK_END: move_cursor(hwnd, s, count(s) - 1); return true;
      case VK_PAGEUP: move_cursor(hwnd, s, s.cursor - p + 1); return true;
      case VK_PAGEDOWN: move_cursor(hwnd, s, s.cursor + p - 1); return true;
      case VK_SPACE:
        if (multi(s) && valid(s, s.cursor))
          select(hwnd, s, s.cursor, !s.items[static_cast<size_t>(s.cursor)].sel);
        return true;
      case VK_ENTER:
      case VK_NEWLINE:
        notify(hwnd, LN_ENTER);
        return false;  // the dialog still sees Enter
      default: return false;
    }
  }
  // A character moves to the next item that starts with it.
  if (k.printable() && k.ch != ' ' && !s.items.empty()) {
    char c[2] = {static_cast<char>(k.ch), 0};
    int32_t i = search(s, LSS_PREFIX, valid(s, s.cursor) ? s.cursor : LIT_FIRST, c);
    if (i >= 0) move_cursor(hwnd, s, i);
    return true;
  }
  return false;
}

PM_MR listbox_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  lb_state *s = state_of<lb_state>(hwnd);
  if (msg == WM_CREATE) {
    s = make_state<lb_state>(hwnd);
    s->style = pm_queryWindowStyle(hwnd);
    return 0;
  }
  if (!s) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_DESTROY:
      free_state<lb_state>(hwnd);
      return 0;
    case WM_PAINT:
      paint(hwnd, *s);
      return 0;
    case WM_SIZE:
      scroll_to(hwnd, *s, s->cursor);
      repaint(hwnd);
      return 0;
    case WM_SETFOCUS:
      s->focus = mp2 != 0;
      repaint(hwnd);
      notify(hwnd, s->focus ? LN_SETFOCUS : LN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      repaint(hwnd);
      return 0;
    case WM_QUERYDLGCODE:
      return 0;
    case WM_CHAR:
      if (on_key(hwnd, *s, key_of(mp1, mp2))) return 1;
      return pm_defWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1DOWN: {
      pm_setFocus(hwnd);
      int32_t i = index_at(hwnd, *s, mouse_of(mp1));
      if (i >= 0) {
        if (multi(*s)) {
          s->cursor = i;
          select(hwnd, *s, i, !s->items[static_cast<size_t>(i)].sel);
        } else {
          select(hwnd, *s, i, true);
        }
        repaint(hwnd);
      }
      return 1;
    }
    case WM_BUTTON1DBLCLK:
      if (index_at(hwnd, *s, mouse_of(mp1)) >= 0) notify(hwnd, LN_ENTER);
      return 1;
    case LM_QUERYITEMCOUNT:
      return count(*s);
    case LM_INSERTITEM:
      return static_cast<PM_MR>(insert(hwnd, *s, slo16(mp1), reinterpret_cast<const char *>(mp2)));
    case LM_DELETEITEM:
      return static_cast<PM_MR>(erase(hwnd, *s, slo16(mp1)));
    case LM_DELETEALL:
      s->items.clear();
      s->top = s->cursor = 0;
      repaint(hwnd);
      return 1;
    case LM_SELECTITEM:
      return select(hwnd, *s, slo16(mp1), mp2 != 0);
    case LM_QUERYSELECTION: {
      int32_t from = slo16(mp1);
      // LIT_CURSOR asks for the cursor item.
      if (from == LIT_CURSOR) return static_cast<PM_MR>(valid(*s, s->cursor) ? s->cursor : LIT_NONE);
      for (int32_t i = from < 0 ? 0 : from + 1; i < count(*s); ++i)
        if (s->items[static_cast<size_t>(i)].sel) return static_cast<PM_MR>(i);
      return static_cast<PM_MR>(LIT_NONE);
    }
    case LM_SETITEMTEXT: {
      int32_t i = slo16(mp1);
      if (!valid(*s, i)) return 0;
      const char *t = reinterpret_cast<const char *>(mp2);
      s->items[static_cast<size_t>(i)].text = t ? t : "";
      repaint(hwnd);
      return 1;
    }
    case LM_QUERYITEMTEXTLENGTH: {
      int32_t i = slo16(mp1);
      return static_cast<PM_MR>(valid(*s, i) ? static_cast<int32_t>(s->items[static_cast<size_t>(i)].text.size())
                                             : LIT_ERROR);
    }
    case LM_QUERYITEMTEXT: {
      int32_t i = slo16(mp1);
      size_t size = hi16(mp1);
      char *buf = reinterpret_cast<char *>(mp2);
      if (!valid(*s, i) || !buf || size == 0) return 0;
      const std::string &t = s->items[static_cast<size_t>(i)].text;
      size_t n = std::min(t.size(), size - 1);
      std::memcpy(buf, t.data(), n);
      buf[n] = 0;
      return static_cast<PM_MR>(n);
    }
    case LM_SETITEMHANDLE: {
      int32_t i = slo16(mp1);
      if (!valid(*s, i)) return 0;
      s->items[static_cast<size_t>(i)].handle = static_cast<uintptr_t>(mp2);
      return 1;
    }
    case LM_QUERYITEMHANDLE: {
      int32_t i = slo16(mp1);
      return valid(*s, i) ? static_cast<PM_MR>(s->items[static_cast<size_t>(i)].handle) : 0;
    }
    case LM_SEARCHSTRING:
      return static_cast<PM_MR>(search(*s, lo16(mp1), shi16(mp1), reinterpret_cast<const char *>(mp2)));
    case LM_SETITEMHEIGHT:
      if (slo16(mp1) <= 0) return 0;
      s->item_cy = slo16(mp1);
      repaint(hwnd);
      return 1;
    case LM_QUERYTOPINDEX:
      return static_cast<PM_MR>(s->items.empty() ? LIT_NONE : s->top);
    case LM_SETTOPINDEX: {
      int32_t i = slo16(mp1);
      if (!valid(*s, i)) return 0;
      s->top = std::clamp<int32_t>(i, 0, std::max<int32_t>(0, count(*s) - page(hwnd, *s)));
      repaint(hwnd);
      return 1;
    }
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

const ctl_class reg_listbox(WC_LISTBOX, listbox_proc, kCtlBytes);

}  // namespace
}  // namespace ctl_listbox
