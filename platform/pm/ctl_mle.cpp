// The multi-line entry field. Inside, lines end with one "\n" and every
// offset (selection, MLM_CHARFROMLINE ...) counts it as one character; the
// window text carries the lines with "\r\n", as callers reading the window
// text expect, and a text set from outside may use either. Lines are not
// wrapped: long lines are clipped at the right. The view scrolls by lines
// to keep the cursor visible (MLN_VSCROLL). One level of undo: the last
// edit, where consecutive typing counts as one edit. Typing follows the
// system's one insert mode (SV_INSERTMODE), as the entry fields do.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ctl_internal.h"

using namespace veq::pm::ctl;

namespace ctl_mle {
namespace {

constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

struct mle_state : edit_text {
  size_t first_line = 0;
  uint32_t limit = kNoLimit;
  bool wrap = false;
  // Undo: the text and selection before the last edit.
  bool can_undo = false, typing = false;
  std::string undo_text;
  size_t undo_anchor = 0, undo_cursor = 0;
};

std::vector<size_t> line_starts(const std::string &t) {
  std::vector<size_t> v{0};
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] == '\n') v.push_back(i + 1);
  return v;
}
size_t line_of(const std::vector<size_t> &starts, size_t off) {
  return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), off) - starts.begin()) - 1;
}
size_t line_end(const std::string &t, const std::vector<size_t> &starts, size_t line) {
  return line + 1 < starts.size() ? starts[line + 1] - 1 : t.size();
}

std::string to_window(const std::string &t) {
  std::string w;
  w.reserve(t.size() + t.size() / 16);
  for (char c : t) {
    if (c == '\n') w += '\r';
    w += c;
  }
  return w;
}
std::string from_outside(const std::string &t) {
  std::string v;
  v.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\r') {
      v += '\n';
      if (i + 1 < t.size() && t[i + 1] == '\n') ++i;
    } else {
      v += t[i];
    }
  }
  return v;
}

int32_t visible_lines(PM_HWND hwnd) {
  PM_RECT r = rect_of(hwnd);
  int32_t b = (pm_queryWindowStyle(hwnd) & MLS_BORDER) ? 2 : 0;
  return std::max(1, (r.yTop - 2 * b) / std::max(1, char_box().cy));
}

void scroll_to_cursor(PM_HWND hwnd, mle_state &s) {
  auto starts = line_starts(s.text);
  size_t line = line_of(starts, s.cursor);
  size_t n = static_cast<size_t>(visible_lines(hwnd));
  size_t old = s.first_line;
  if (line < s.first_line) s.first_line = line;
  if (line >= s.first_line + n) s.first_line = line + 1 - n;
  s.first_line = std::min(s.first_line, starts.size() - 1);
  if (old != s.first_line) notify(hwnd, MLN_VSCROLL);
}

void save_undo(mle_state &s) {
  s.undo_text = s.text;
  s.undo_anchor = s.anchor;
  s.undo_cursor = s.cursor;
  s.can_undo = !(false);
}

void changed(PM_HWND hwnd, mle_state &s) {
  s.changed = true;
  edit_store(hwnd, s, to_window(s.text));
  scroll_to_cursor(hwnd, s);
  pm_invalidateRect(hwnd, nullptr, 0);
  notify(hwnd, MLN_CHANGE);
}

void moved(PM_HWND hwnd, mle_state &s) {
  s.typing = false;
  scroll_to_cursor(hwnd, s);
  pm_invalidateRect(hwnd, nullptr, 0);
}

// Replaces the selection with ins; false when the limit refuses it. A
// character typed in overwrite mode (SV_INSERTMODE 0) without a selection
// replaces the character under the cursor, unless that ends the line.
bool replace(PM_HWND hwnd, mle_state &s, const std::string &ins, bool typing) {
  size_t a = sel_min(s), b = sel_max(s);
  if (typing && a == b && ins != "\t" && !pm_querySysValue(SV_INSERTMODE) && b < s.text.size() &&
      s.text[b] != '\n')
    ++b;
  if (s.limit != kNoLimit && s.text.size() - (b - a) + ins.size() > s.limit) {
    notify(hwnd, MLN_OVERFLOW, 0);
    pm_alarm();
    return false;
  }
  if (!(typing && s.typing) && !(pm_queryWindowStyle(hwnd) & MLS_DISABLEUNDO)) save_undo(s);
  s.typing = typing;
  s.text.replace(a, b - a, ins);
  s.anchor = s.cursor = a + ins.size();
  changed(hwnd, s);
  return true;
}

void paint(PM_HWND hwnd) {
  PM_HPS ps = pm_beginPaint(hwnd, nullptr);
  if (!ps) return;
  mle_state *s = state_of<mle_state>(hwnd);
  PM_RECT r = rect_of(hwnd);
  bool enabled = pm_isWindowEnabled(hwnd);
  bool border = pm_queryWindowStyle(hwnd) & MLS_BORDER;
  edit_frame(ps, r, s && (s->readonly || !enabled), border, field_colour(hwnd, ps));
  const int32_t ink = pp_fore(hwnd, ps, kInk);
  int32_t b = border ? 2 : 0;
  if (s) {
    auto starts = line_starts(s->text);
    int32_t lh = char_box().cy;
    bool focus = pm_queryFocus() == hwnd;
    size_t a = sel_min(*s), z = sel_max(*s);
    int32_t x0 = b + 1, top = r.yTop - b;
    for (size_t line = s->first_line; line < starts.size() && top - lh >= b - lh + 1; ++line) {
      size_t ls = starts[line], le = line_end(s->text, starts, line);
      std::string t = s->text.substr(ls, le - ls);
      for (char &c : t)
        if (c == '\t') c = ' ';
      PM_RECT lr{x0, top - lh, r.xRight - b, top};
      text(ps, t, lr, ink, DT_LEFT | DT_VCENTER | (enabled ? 0u : static_cast<uint32_t>(DT_HALFTONE)));
      if (focus && a < z && a <= le && z >= ls) {
        size_t sa = std::max(a, ls) - ls, sz = std::min(z, le) - ls;
        int32_t xa = x0 + text_width(t, sa), xz = x0 + text_width(t, sz) + (z > le ? 4 : 0);
        PM_RECT sr{xa, top - lh, std::min(xz, lr.xRight), top};
        fill(ps, sr, kSelBack);
        text(ps, t.substr(sa, sz - sa), sr, kSelInk, DT_LEFT | DT_VCENTER);
      }
      if (focus && s->cursor >= ls && s->cursor <= le) {
        int32_t cx = x0 + text_width(t, s->cursor - ls);
        fill(ps, {cx, top - lh, cx + 1, top}, kInk);
      }
      top -= lh;
    }
  }
  pm_endPaint(hwnd, ps);
}

bool handle_key(PM_HWND hwnd, mle_state &s, const key &k) {
  if (k.up()) return false;
  auto starts = line_starts(s.text);
  size_t line = line_of(starts, s.cursor);
  size_t col = s.cursor - starts[line];
  auto move = [&](size_t to) {
    edit_put_cursor(s, to, k.shift());
    moved(hwnd, s);
  };
  auto to_line = [&](size_t l) {
    l = std::min(l, starts.size() - 1);
    return std::min(starts[l] + col, line_end(s.text, starts, l));
  };
  if (k.flags & KC_VIRTUALKEY) {
    if (edit_clip_key(hwnd, k, MLM_PASTE, MLM_COPY, MLM_CUT)) return true;
    size_t page = static_cast<size_t>(visible_lines(hwnd));
    switch (k.vk) {
      case VK_LEFT: move(s.cursor ? s.cursor - 1 : 0); return true;
      case VK_RIGHT: move(s.cursor + 1); return true;
      case VK_UP: move(line ? to_line(line - 1) : s.cursor); return true;
      case VK_DOWN: move(line + 1 < starts.size() ? to_line(line + 1) : s.cursor); return true;
      case VK_PAGEUP: move(to_line(line > page ? line - page : 0)); return true;
      case VK_PAGEDOWN: move(to_line(line + page)); return true;
      case VK_HOME: move(k.ctrl() ? 0 : starts[line]); return true;
      case VK_END: move(k.ctrl() ? s.text.size() : line_end(s.text, starts, line)); return true;
      case VK_ENTER:
      case VK_NEWLINE:
        if (s.readonly) break;
        replace(hwnd, s, "\n", false);
        return true;
      case VK_TAB:
        if (s.readonly || (pm_queryWindowStyle(hwnd) & MLS_IGNORETAB) || k.shift()) break;
        replace(hwnd, s, "\t", true);
        return true;
      case VK_INSERT:  // the input switched the insert mode
        return true;
      case VK_BACKSPACE:
      case VK_DELETE: {
        if (edit_refused(s)) return true;
        if (sel_min(s) == sel_max(s)) {
          if (k.vk == VK_BACKSPACE) {
            if (!s.cursor) return true;
            s.anchor = s.cursor - 1;
          } else {
            if (s.cursor >= s.text.size()) return true;
            s.anchor = s.cursor + 1;
          }
        }
        replace(hwnd, s, "", false);
        return true;
      }
      default:
        break;
    }
  }
  if (k.printable()) {
    if (edit_refused(s)) return true;
    replace(hwnd, s, std::string(1, static_cast<char>(k.ch)), true);
    return true;
  }
  return false;
}

size_t clamp_off(const mle_state &s, PM_MP mp) {
  intptr_t v = static_cast<intptr_t>(mp);
  if (v < 0 || static_cast<uint32_t>(mp) == 0xFFFFFFFFu) return s.text.size();
  return std::min<size_t>(static_cast<size_t>(v), s.text.size());
}

PM_MR mle_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  mle_state *s = state_of<mle_state>(hwnd);
  switch (msg) {
    case WM_CREATE: {
      s = make_state<mle_state>(hwnd);
      auto *cs = reinterpret_cast<const PM_CREATESTRUCT *>(mp2);
      s->text = from_outside(cs && cs->text ? cs->text : "");
      s->readonly = pm_queryWindowStyle(hwnd) & MLS_READONLY;
      s->wrap = pm_queryWindowStyle(hwnd) & MLS_WORDWRAP;
      return 0;
    }
    case WM_DESTROY:
      free_state<mle_state>(hwnd);
      return 0;
    case WM_PAINT:
      paint(hwnd);
      return 0;
  }
  if (!s) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_SETWINDOWPARAMS: {
      if (s->storing) return 1;
      s->text = from_outside(text_of(hwnd));
      s->anchor = s->cursor = 0;
      s->first_line = 0;
      s->changed = true;
      s->can_undo = s->typing = false;
      pm_invalidateRect(hwnd, nullptr, 0);
      notify(hwnd, MLN_CHANGE);
      return 1;
    }
    case WM_SETFOCUS:
      pm_invalidateRect(hwnd, nullptr, 0);
      notify(hwnd, mp2 ? MLN_SETFOCUS : MLN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      pm_invalidateRect(hwnd, nullptr, 0);
      return 0;
    case WM_BUTTON1DOWN: {
      if (!pm_isWindowEnabled(hwnd)) return 1;
      if (pm_queryFocus() != hwnd) pm_setFocus(hwnd);
      PM_POINT p = mouse_of(mp1);
      PM_RECT r = rect_of(hwnd);
      int32_t b = (pm_queryWindowStyle(hwnd) & MLS_BORDER) ? 2 : 0;
      auto starts = line_starts(s->text);
      size_t line = s->first_line + static_cast<size_t>(std::max(0, (r.yTop - b - 1 - p.y) / char_box().cy));
      line = std::min(line, starts.size() - 1);
      size_t ls = starts[line], le = line_end(s->text, starts, line);
      std::string t = s->text.substr(ls, le - ls);
      size_t i = 0;
      while (i < t.size() && b + 1 + (text_width(t, i) + text_width(t, i + 1)) / 2 <= p.x) ++i;
      edit_put_cursor(*s, ls + i, (mp2 >> 16) & KC_SHIFT);
      moved(hwnd, *s);
      return 1;
    }
    case WM_CHAR:
      if (handle_key(hwnd, *s, key_of(mp1, mp2))) return 1;
      return pm_defWindowProc(hwnd, msg, mp1, mp2);
    case MLM_SETTEXTLIMIT:
      s->limit = static_cast<intptr_t>(mp1) < 0 ? kNoLimit : static_cast<uint32_t>(mp1);
      return 0;
    case MLM_QUERYTEXTLIMIT:
      return s->limit == kNoLimit ? static_cast<PM_MR>(-1) : s->limit;
    case MLM_SETWRAP: {
      bool old = s->wrap;
      s->wrap = mp1 != 0;
      return old;
    }
    case MLM_QUERYWRAP:
      return s->wrap;
    case MLM_SETREADONLY: {
      bool old = s->readonly;
      s->readonly = mp1 != 0;
      pm_invalidateRect(hwnd, nullptr, 0);
      return old;
    }
    case MLM_QUERYREADONLY:
      return s->readonly;
    case MLM_QUERYCHANGED:
      return s->changed;
    case MLM_SETCHANGED: {
      bool old = s->changed;
      s->changed = mp1 != 0;
      return old;
    }
    case MLM_QUERYLINECOUNT:
      return line_starts(s->text).size();
    case MLM_CHARFROMLINE: {
      auto starts = line_starts(s->text);
      intptr_t l = static_cast<intptr_t>(mp1);
      size_t line = l < 0 || static_cast<uint32_t>(mp1) == 0xFFFFFFFFu ? line_of(starts, s->cursor)
                                                                        : static_cast<size_t>(l);
      return line < starts.size() ? starts[line] : static_cast<PM_MR>(-1);
    }
    case MLM_LINEFROMCHAR: {
      auto starts = line_starts(s->text);
      intptr_t o = static_cast<intptr_t>(mp1);
      size_t off = o < 0 || static_cast<uint32_t>(mp1) == 0xFFFFFFFFu ? s->cursor : static_cast<size_t>(o);
      return off <= s->text.size() ? line_of(starts, off) : static_cast<PM_MR>(-1);
    }
    case MLM_QUERYLINELENGTH: {
      auto starts = line_starts(s->text);
      size_t off = static_cast<intptr_t>(mp1) < 0 || static_cast<uint32_t>(mp1) == 0xFFFFFFFFu
                       ? s->cursor
                       : clamp_off(*s, mp1);
      size_t line = line_of(starts, off);
      return line_end(s->text, starts, line) - starts[line];
    }
    case MLM_QUERYTEXTLENGTH:
      return s->text.size();
    case MLM_DELETE: {
      if (s->readonly) return 0;
      size_t a = clamp_off(*s, mp1);
      size_t n = std::min<size_t>(static_cast<size_t>(mp2), s->text.size() - a);
      if (!n) return 0;
      s->anchor = a;
      s->cursor = a + n;
      replace(hwnd, *s, "", false);
      return n;
    }
    case MLM_INSERT: {
      const char *t = reinterpret_cast<const char *>(mp1);
      std::string ins = from_outside(t ? t : "");
      return replace(hwnd, *s, ins, false) ? ins.size() : 0;
    }
    case MLM_SETSEL:
      s->anchor = clamp_off(*s, mp1);
      s->cursor = clamp_off(*s, mp2);
      moved(hwnd, *s);
      return 1;
    case MLM_QUERYSEL:
      switch (static_cast<uint32_t>(mp1)) {
        case MLFQS_MINSEL: return sel_min(*s);
        case MLFQS_MAXSEL: return sel_max(*s);
        case MLFQS_ANCHORSEL: return s->anchor;
        default: return s->cursor;
      }
    case MLM_QUERYSELTEXT: {
      size_t a = sel_min(*s), n = sel_max(*s) - a;
      if (mp1) {
        std::memcpy(reinterpret_cast<char *>(mp1), s->text.data() + a, n);
        reinterpret_cast<char *>(mp1)[n] = 0;
      }
      return n;
    }
    case MLM_QUERYUNDO:
      return s->can_undo;
    case MLM_UNDO: {
      if (!s->can_undo) return 0;
      std::swap(s->text, s->undo_text);
      std::swap(s->anchor, s->undo_anchor);
      std::swap(s->cursor, s->undo_cursor);
      s->typing = false;  // undo of the undo brings the edit back
      changed(hwnd, *s);
      return 1;
    }
    case MLM_RESETUNDO:
      s->can_undo = s->typing = false;
      return 1;
    case MLM_QUERYFIRSTCHAR:
      return line_starts(s->text)[std::min(s->first_line, line_starts(s->text).size() - 1)];
    case MLM_SETFIRSTCHAR: {
      auto starts = line_starts(s->text);
      s->first_line = line_of(starts, clamp_off(*s, mp1));
      pm_invalidateRect(hwnd, nullptr, 0);
      notify(hwnd, MLN_VSCROLL);
      return 1;
    }
    case MLM_CLEAR:
      if (s->readonly || sel_min(*s) == sel_max(*s)) return 0;
      replace(hwnd, *s, "", false);
      return 1;
    case MLM_COPY:
    case MLM_CUT: {
      size_t a = sel_min(*s), z = sel_max(*s);
      if (a == z) return 0;
      if (!clip_put_text(to_window(s->text.substr(a, z - a)))) {
        notify(hwnd, MLN_CLPBDFAIL);
        return 0;
      }
      if (msg == MLM_CUT && !s->readonly) replace(hwnd, *s, "", false);
      return 1;
    }
    case MLM_PASTE: {
      std::string t;
      if (s->readonly) return 0;
      if (!clip_get_text(t)) {
        notify(hwnd, MLN_CLPBDFAIL);
        return 0;
      }
      return replace(hwnd, *s, from_outside(t), false);
    }
    case WM_QUERYDLGCODE:
      return DLGC_MLE;
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

const ctl_class reg_mle(WC_MLE, mle_proc, kCtlBytes);

}  // namespace
}  // namespace ctl_mle
