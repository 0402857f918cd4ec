// The entry field: one line of text with a limit (32 by default), insert
// or overwrite mode (the system's one insert mode, SV_INSERTMODE), a
// selection (anchor and cursor), horizontal scrolling to keep the cursor in
// view, read-only and unreadable (password) styles.
// The text lives in the window text; every change tells the owner
// (EN_CHANGE); text that does not fit the limit is refused with
// EN_OVERFLOW (typing; unless the owner raises the limit and answers
// non-zero) or cut to the limit (setting the window text).
#include <algorithm>

#include "ctl_internal.h"

using namespace veq::pm::ctl;

namespace ctl_entry {
namespace {

struct entry_state : edit_text {
  uint32_t limit = PM_EF_DEFAULT_LIMIT;
  size_t first = 0;  // first character shown
};

bool insert_mode() { return pm_querySysValue(SV_INSERTMODE) != 0; }

PM_RECT text_area(PM_HWND hwnd) {
  PM_RECT r = rect_of(hwnd);
  return (pm_queryWindowStyle(hwnd) & ES_MARGIN) ? inset(r, 3) : inset(r, 1);
}

std::string shown_text(PM_HWND hwnd, const entry_state &s) {
  if (pm_queryWindowStyle(hwnd) & ES_UNREADABLE) return std::string(s.text.size(), '*');
  return s.text;
}

// Keeps the cursor inside the visible width.
void scroll_to_cursor(PM_HWND hwnd, entry_state &s) {
  PM_RECT a = text_area(hwnd);
  int32_t width = std::max(1, a.xRight - a.xLeft - 1);
  std::string t = shown_text(hwnd, s);
  size_t old = s.first;
  if (s.cursor < s.first) s.first = s.cursor;
  while (s.first < s.cursor &&
         text_width(t, s.cursor) - text_width(t, s.first) > width)
    ++s.first;
  if (s.first > t.size()) s.first = t.size();
  if (old != s.first) notify(hwnd, EN_SCROLL);
}

// Stores the text in the window text and tells the owner.
void changed(PM_HWND hwnd, entry_state &s) {
  s.changed = true;
  edit_store(hwnd, s, s.text);
  scroll_to_cursor(hwnd, s);
  pm_invalidateRect(hwnd, nullptr, 0);
  notify(hwnd, EN_CHANGE);
}

void moved(PM_HWND hwnd, entry_state &s) {
  scroll_to_cursor(hwnd, s);
  pm_invalidateRect(hwnd, nullptr, 0);
}

bool delete_selection(entry_state &s) {
  size_t a = sel_min(s), b = sel_max(s);
  if (a == b) return false;
  s.text.erase(a, b - a);
  s.anchor = s.cursor = a;
  return true;
}

// Replaces the selection with `ins`; false (nothing changed) when the
// result would pass the limit.
bool replace(PM_HWND hwnd, entry_state &s, const std::string &ins, bool overwrite) {
  size_t a = sel_min(s), b = sel_max(s);
  size_t removed = b - a;
  if (overwrite && removed == 0) removed = std::min(ins.size(), s.text.size() - a);
  size_t len = s.text.size() - removed + ins.size();
  if (len > s.limit) {
    // An owner that raised the limit answers non-zero: the text is tried again.
    if (!(notify(hwnd, EN_OVERFLOW) && len <= s.limit)) {
      pm_alarm();
      return false;
    }
  }
  s.text.replace(a, removed, ins);
  s.anchor = s.cursor = a + ins.size();
  changed(hwnd, s);
  return true;
}

size_t char_at(PM_HWND hwnd, const entry_state &s, int32_t x) {
  PM_RECT a = text_area(hwnd);
  std::string t = shown_text(hwnd, s);
  int32_t base = a.xLeft - text_width(t, s.first);
  size_t i = s.first;
  while (i < t.size()) {
    int32_t mid = base + (text_width(t, i) + text_width(t, i + 1)) / 2;
    if (x < mid) break;
    ++i;
  }
  return i;
}

void paint(PM_HWND hwnd) {
  PM_HPS ps = pm_beginPaint(hwnd, nullptr);
  if (!ps) return;
  entry_state *s = state_of<entry_state>(hwnd);
  uint32_t style = pm_queryWindowStyle(hwnd);
  PM_RECT r = rect_of(hwnd);
  bool enabled = pm_isWindowEnabled(hwnd);
  edit_frame(ps, r, (s && s->readonly) || !enabled, style & ES_MARGIN, field_colour(hwnd, ps));
  if (s) {
    PM_RECT a = text_area(hwnd);
    std::string t = shown_text(hwnd, *s);
    int32_t lh = char_box().cy;
    int32_t y0 = a.yBottom + (a.yTop - a.yBottom - lh) / 2;
    int32_t x0 = a.xLeft;
    int32_t total = text_width(t, t.size()) - text_width(t, s->first);
    if (style & (ES_CENTER | ES_RIGHT)) {
      int32_t room = a.xRight - a.xLeft - total;
      if (room > 0) x0 += (style & ES_RIGHT) ? room : room / 2;
    }
    auto xof = [&](size_t i) { return x0 + text_width(t, i) - text_width(t, s->first); };
    std::string vis = t.substr(std::min(s->first, t.size()));
    PM_RECT tr{x0, y0, a.xRight, y0 + lh};
    uint32_t fl = DT_LEFT | DT_VCENTER | (enabled ? 0u : static_cast<uint32_t>(DT_HALFTONE));
    bool focus = pm_queryFocus() == hwnd;
    text(ps, vis, tr, pp_fore(hwnd, ps, kInk), fl);
    if (focus && sel_min(*s) != sel_max(*s)) {
      size_t a0 = std::max(sel_min(*s), s->first), b0 = sel_max(*s);
      if (b0 > a0) {
        PM_RECT sr{xof(a0), y0, std::min(xof(b0), a.xRight), y0 + lh};
        fill(ps, sr, kSelBack);
        text(ps, t.substr(a0, b0 - a0), sr, kSelInk, DT_LEFT | DT_VCENTER);
      }
    }
    if (focus) {
      int32_t cx = xof(s->cursor);
      if (insert_mode() || s->cursor >= t.size())
        fill(ps, {cx, y0, cx + 1, y0 + lh}, kInk);
      else
      {
        PM_RECT box{cx, y0, xof(s->cursor + 1), y0 + lh};  // overwrite: a block cursor
        pm_gpiInvertRect(ps, &box);
      }
    }
  }
  pm_endPaint(hwnd, ps);
}

bool handle_key(PM_HWND hwnd, entry_state &s, const key &k) {
  if (k.up()) return false;
  if (k.flags & KC_VIRTUALKEY) {
    if (edit_clip_key(hwnd, k, EM_PASTE, EM_COPY, EM_CUT)) return true;
    size_t len = s.text.size();
    auto move = [&](size_t to) {
      edit_put_cursor(s, to, k.shift());
      moved(hwnd, s);
    };
    switch (k.vk) {
      case VK_LEFT:
        if (!k.shift() && sel_min(s) != sel_max(s)) move(sel_min(s));
        else move(s.cursor > 0 ? s.cursor - 1 : 0);
        return true;
      case VK_RIGHT:
        if (!k.shift() && sel_min(s) != sel_max(s)) move(sel_max(s));
        else move(s.cursor + 1);
        return true;
      case VK_HOME: move(0); return true;
      case VK_END: move(len); return true;
      case VK_INSERT:  // the input switched the insert mode; the cursor shows it
        notify(hwnd, EN_INSERTMODETOGGLE);
        pm_invalidateRect(hwnd, nullptr, 0);
        return true;
      case VK_BACKSPACE:
      case VK_DELETE: {
        if (edit_refused(s)) return true;
        if (!delete_selection(s)) {
          if (k.vk == VK_BACKSPACE && s.cursor > 0) {
            s.text.erase(s.cursor - 1, 1);
            s.anchor = --s.cursor;
          } else if (k.vk == VK_DELETE && s.cursor < len) {
            s.text.erase(s.cursor, 1);
          } else {
            return true;
          }
        }
        changed(hwnd, s);
        return true;
      }
      default:
        break;
    }
  }
  if (k.printable()) {
    if (edit_refused(s)) return true;
    bool full_before = s.text.size() >= s.limit;
    if (replace(hwnd, s, std::string(1, static_cast<char>(k.ch)), !insert_mode()) && !full_before &&
        s.text.size() >= s.limit && (pm_queryWindowStyle(hwnd) & ES_AUTOTAB)) {
      // A full field hands the focus on like Tab does.
      pm_sendMsg(hwnd, WM_CHAR, KC_VIRTUALKEY, mp2s(0, VK_TAB));
    }
    return true;
  }
  return false;
}

// Sets the selection (first, end), clamped to the text.
void set_sel(PM_HWND hwnd, entry_state &s, uint32_t first, uint32_t end) {
  size_t len = s.text.size();
  s.anchor = first == 0xFFFF ? len : std::min<size_t>(first, len);
  s.cursor = end == 0xFFFF ? len : std::min<size_t>(end, len);
  moved(hwnd, s);
}

PM_MR entry_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  entry_state *s = state_of<entry_state>(hwnd);
  switch (msg) {
    case WM_CREATE: {
      s = make_state<entry_state>(hwnd);
      auto *cs = reinterpret_cast<const PM_CREATESTRUCT *>(mp2);
      auto *cd = reinterpret_cast<const PM_ENTRYFDATA *>(mp1);
      if (cd && cd->cb >= sizeof(PM_ENTRYFDATA)) {
        s->limit = cd->cchEditLimit;
      }
      s->readonly = pm_queryWindowStyle(hwnd) & ES_READONLY;
      s->text = cs && cs->text ? cs->text : text_of(hwnd);
      if (s->text.size() > s->limit) s->limit = static_cast<uint32_t>(s->text.size());
      if (cd && cd->cb >= sizeof(PM_ENTRYFDATA)) {
        s->anchor = std::min<size_t>(cd->ichMinSel, s->text.size());
        s->cursor = std::min<size_t>(cd->ichMaxSel, s->text.size());
      }
      return 0;
    }
    case WM_DESTROY:
      free_state<entry_state>(hwnd);
      return 0;
    case WM_PAINT:
      paint(hwnd);
      return 0;
  }
  if (!s) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_SETWINDOWPARAMS: {
      if (s->storing) return 1;
      std::string t = text_of(hwnd);
      if (t.size() > s->limit) {
        notify(hwnd, EN_OVERFLOW);
        if (t.size() > s->limit) {
          t.resize(s->limit);
          edit_store(hwnd, *s, t);
        }
      }
      s->text = t;
      s->anchor = s->cursor = 0;
      s->first = 0;
      s->changed = true;
      pm_invalidateRect(hwnd, nullptr, 0);
      notify(hwnd, EN_CHANGE);
      return 1;
    }
    case WM_SETFOCUS:
      pm_invalidateRect(hwnd, nullptr, 0);
      notify(hwnd, mp2 ? EN_SETFOCUS : EN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      pm_invalidateRect(hwnd, nullptr, 0);
      return 0;
    case WM_BUTTON1DOWN: {
      if (!pm_isWindowEnabled(hwnd)) return 1;
      if (pm_queryFocus() != hwnd) pm_setFocus(hwnd);
      edit_put_cursor(*s, char_at(hwnd, *s, mouse_of(mp1).x), mp2 >> 16 & KC_SHIFT);
      pm_setCapture(hwnd);
      moved(hwnd, *s);
      return 1;
    }
    case WM_MOUSEMOVE:
      if (pm_queryCapture() == hwnd) {
        s->cursor = char_at(hwnd, *s, mouse_of(mp1).x);
        moved(hwnd, *s);
      }
      return 1;
    case WM_BUTTON1UP:
      if (pm_queryCapture() == hwnd) pm_setCapture(0);
      return 1;
    case WM_BUTTON1DBLCLK:
      set_sel(hwnd, *s, 0, 0xFFFF);
      return 1;
    case WM_CHAR:
      if (handle_key(hwnd, *s, key_of(mp1, mp2))) return 1;
      return pm_defWindowProc(hwnd, msg, mp1, mp2);
    case EM_QUERYCHANGED: {
      bool c = s->changed;
      s->changed = false;
      return c;
    }
    case EM_QUERYSEL:
      return mp2s(static_cast<uint32_t>(sel_min(*s)), static_cast<uint32_t>(sel_max(*s)));
    case EM_SETSEL:
      set_sel(hwnd, *s, lo16(mp1), hi16(mp1));
      return 1;
    case EM_SETTEXTLIMIT:
      // A text longer than a new, lower limit is kept; it only cannot grow.
      s->limit = lo16(mp1);
      return 1;
    case EM_CLEAR:
      if (s->readonly || !delete_selection(*s)) return 0;
      changed(hwnd, *s);
      return 1;
    case EM_COPY:
    case EM_CUT: {
      // An unreadable field gives nothing away.
      if (sel_min(*s) == sel_max(*s) || (pm_queryWindowStyle(hwnd) & ES_UNREADABLE)) return 0;
      if (!clip_put_text(s->text.substr(sel_min(*s), sel_max(*s) - sel_min(*s)))) return 0;
      if (msg == EM_CUT && !s->readonly && delete_selection(*s)) changed(hwnd, *s);
      return 1;
    }
    case EM_PASTE: {
      std::string t;
      if (s->readonly || !clip_get_text(t)) return 0;
      t = t.substr(0, t.find_first_of("\r\n"));  // one line
      return replace(hwnd, *s, t, false);
    }
    case EM_QUERYFIRSTCHAR:
      return s->first;
    case EM_SETFIRSTCHAR:
      s->first = std::min<size_t>(lo16(mp1), s->text.size());
      pm_invalidateRect(hwnd, nullptr, 0);
      return 1;
    case EM_QUERYREADONLY:
      return s->readonly;
    case EM_SETREADONLY: {
      bool old = s->readonly;
      s->readonly = mp1 != 0;
      uint32_t st = pm_queryWindowStyle(hwnd);
      pm_setWindowStyle(hwnd, s->readonly ? (st | ES_READONLY) : (st & ~ES_READONLY));
      pm_invalidateRect(hwnd, nullptr, 0);
      return old;
    }
    case EM_SETINSERTMODE: {
      bool old = insert_mode();
      pm_setSysValue(SV_INSERTMODE, mp1 != 0);
      pm_invalidateRect(hwnd, nullptr, 0);
      return old;
    }
    case WM_QUERYDLGCODE:
      return DLGC_ENTRYFIELD;
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

const ctl_class reg_entry(WC_ENTRYFIELD, entry_proc, kCtlBytes);

}  // namespace
}  // namespace ctl_entry
