// The combo box (WC_COMBOBOX): an entry field (id CBID_EDIT, its owner the
// combo box) on top and a list box (id CBID_LIST) below it.
// - CBS_SIMPLE: the list is always shown below the entry field.
// - CBS_DROPDOWN, CBS_DROPDOWNLIST: a button at the right of the entry field
//   drops the list down; so do Alt+Down and F4. The list closes on Enter,
//   Escape, Alt+Up, F4, a click on an item, a click outside the combo box,
//   and when the entry field loses the focus. CBS_DROPDOWNLIST keeps its
//   entry field read-only: it shows the selected item, and a character key
//   moves the selection to the next item starting with it.
// The window's size given at creation is the size with the list shown; a
// drop-down combo box keeps only the entry row while its list is closed (its
// top edge stays where it is) and grows downwards while the list is shown.
// The combo box keeps the mouse captured while its list is down, so that it
// sees the click that closes it; the focus stays in the entry field the
// whole time.
// Cursor up / down move the list's selection (the list need not be shown);
// a new selection puts the item's text into the entry field. The window
// text of the combo box mirrors the entry field's text both ways.
// The LM_* messages go to the list, the EM_* messages to the entry field;
// the owner hears CBN_EFCHANGE, CBN_EFSCROLL, CBN_LBSELECT, CBN_LBSCROLL,
// CBN_SHOWLIST (before the list drops down), CBN_ENTER (Enter, or a double
// click on an item) and CBN_MEMERROR.
#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "ctl_internal.h"

using namespace veq::pm::ctl;

namespace ctl_combo {
namespace {

struct combo_state {
  PM_HWND entry = 0;
  PM_HWND list = 0;
  uint32_t kind = CBS_SIMPLE;  // CBS_SIMPLE, CBS_DROPDOWN or CBS_DROPDOWNLIST
  int32_t full_cy = 0;         // height with the list shown
  uint32_t limit = PM_EF_DEFAULT_LIMIT;  // entry limit given through the combo box
  bool dropped = false;
  bool sizing = false;     // our own pm_setWindowPos is running
  bool mirroring = false;  // our own text copy between combo box and entry field
  bool tracking = false;   // button 1 went down in the shown list
};

// Procedures the entry field and the list box had before the combo box
// subclassed them (the same class procedures for every combo box).
std::atomic<PM_WNDPROC> g_entry_proc{nullptr};
std::atomic<PM_WNDPROC> g_list_proc{nullptr};

bool drops(const combo_state &s) { return s.kind != CBS_SIMPLE; }

combo_state *combo_of_child(PM_HWND child, PM_HWND *combo) {
  PM_HWND p = pm_queryWindow(child, QW_PARENT);
  if (combo) *combo = p;
  return p ? state_of<combo_state>(p) : nullptr;
}

int32_t item_height() { return char_box().cy + 2; }
// Height of the entry row: the font's line and the entry field's margin.
int32_t entry_row_cy() { return char_box().cy + 8; }

// The entry row's height in a window of height cy.
int32_t row_cy(int32_t cy) { return std::max<int32_t>(0, std::min(entry_row_cy(), cy)); }

PM_RECT button_rect(PM_HWND hwnd) {
  PM_RECT r = rect_of(hwnd);
  int32_t h = row_cy(r.yTop);
  return PM_RECT{std::max(r.xLeft, r.xRight - h), r.yTop - h, r.xRight, r.yTop};
}

// The list's rectangle in the combo box (when shown).
PM_RECT list_rect(PM_HWND hwnd, const combo_state &s) {
  PM_RECT r = rect_of(hwnd);
  int32_t top = r.yTop - row_cy(r.yTop) - (drops(s) ? 0 : 2);
  return PM_RECT{0, 0, r.xRight, std::max<int32_t>(0, top)};
}

// Places the entry field and the list in the combo box's current rectangle.
void layout(PM_HWND hwnd, combo_state &s) {
  PM_RECT r = rect_of(hwnd);
  int32_t h = row_cy(r.yTop);
  int32_t ecx = drops(s) ? std::max<int32_t>(0, r.xRight - h) : r.xRight;
  if (s.entry) pm_setWindowPos(s.entry, 0, 0, r.yTop - h, ecx, h, SWP_MOVE | SWP_SIZE);
  if (s.list) {
    PM_RECT l = list_rect(hwnd, s);
    pm_setWindowPos(s.list, 0, 0, 0, l.xRight, l.yTop, SWP_MOVE | SWP_SIZE);
  }
  pm_invalidateRect(hwnd, nullptr, 0);
}

// Moves and sizes the combo box keeping its top edge; cy the new height.
void resize_keep_top(PM_HWND hwnd, combo_state &s, int32_t cy) {
  PM_SWP swp{};
  if (!pm_queryWindowPos(hwnd, &swp)) return;
  s.sizing = true;
  pm_setWindowPos(hwnd, 0, swp.x, swp.y + swp.cy - cy, swp.cx, cy, SWP_MOVE | SWP_SIZE);
  s.sizing = false;
  layout(hwnd, s);
}

void show_list(PM_HWND hwnd, combo_state &s, bool show) {
  if (!drops(s) || show == s.dropped) return;
  if (show) {
    notify(hwnd, CBN_SHOWLIST);  // the owner may still fill the list
    if (!pm_isWindow(0, hwnd)) return;
    s.dropped = true;
    resize_keep_top(hwnd, s, s.full_cy);
    int32_t sel = static_cast<int16_t>(pm_sendMsg(s.list, LM_QUERYSELECTION, mp2s(LIT_FIRST, 0), 0));
    if (sel >= 0) {
      int32_t top = static_cast<int16_t>(pm_sendMsg(s.list, LM_QUERYTOPINDEX, 0, 0));
      PM_RECT l = list_rect(hwnd, s);
      int32_t page = std::max<int32_t>(1, (l.yTop - l.yBottom - 4) / item_height());
      if (top < 0 || sel < top || sel >= top + page)
        pm_sendMsg(s.list, LM_SETTOPINDEX, static_cast<PM_MP>(sel), 0);
    }
    pm_showWindow(s.list, 1);
    pm_setCapture(hwnd);
  } else {
    s.dropped = false;
    s.tracking = false;
    if (pm_queryCapture() == hwnd) pm_setCapture(0);
    pm_showWindow(s.list, 0);
    resize_keep_top(hwnd, s, row_cy(s.full_cy));
  }
}

std::string item_text(const combo_state &s, int32_t i) {
  int32_t n = static_cast<int16_t>(pm_sendMsg(s.list, LM_QUERYITEMTEXTLENGTH, static_cast<PM_MP>(i), 0));
  if (n < 0) return {};
  std::string buf(static_cast<size_t>(n) + 1, '\0');
  int32_t got = static_cast<int32_t>(pm_sendMsg(
      s.list, LM_QUERYITEMTEXT, mp2s(static_cast<uint32_t>(i), static_cast<uint32_t>(buf.size())),
      reinterpret_cast<PM_MP>(buf.data())));
  buf.resize(static_cast<size_t>(std::clamp<int32_t>(got, 0, n)));
  return buf;
}

// Puts the selected item's text into the entry field when it differs. A
// text longer than the entry's limit is shown whole: the limit is raised
// for the copy and set back afterwards (the field keeps the longer text).
void sync_entry(combo_state &s) {
  int32_t sel = static_cast<int16_t>(pm_sendMsg(s.list, LM_QUERYSELECTION, mp2s(LIT_FIRST, 0), 0));
  if (sel < 0) return;
  std::string t = item_text(s, sel);
  if (t == text_of(s.entry)) return;
  bool raise = t.size() > s.limit;
  if (raise) pm_sendMsg(s.entry, EM_SETTEXTLIMIT, static_cast<PM_MP>(std::min<size_t>(t.size(), 0xFFFF)), 0);
  pm_setWindowText(s.entry, t.c_str());
  if (raise) pm_sendMsg(s.entry, EM_SETTEXTLIMIT, s.limit, 0);
  pm_sendMsg(s.entry, EM_SETSEL, mp2s(0, 0xFFFF), 0);
}

// Moves the list's selection by `step` items (clamped); nothing when the
// list is empty. With no selection yet the first item is chosen.
void move_selection(combo_state &s, int32_t step) {
  int32_t n = static_cast<int32_t>(pm_sendMsg(s.list, LM_QUERYITEMCOUNT, 0, 0));
  if (n <= 0) return;
  int32_t sel = static_cast<int16_t>(pm_sendMsg(s.list, LM_QUERYSELECTION, mp2s(LIT_FIRST, 0), 0));
  int32_t to = sel < 0 ? 0 : std::clamp<int32_t>(sel + step, 0, n - 1);
  if (to != sel) pm_sendMsg(s.list, LM_SELECTITEM, static_cast<PM_MP>(to), 1);
}

// The list item under a point of the list window, -1 when none.
int32_t item_at(const combo_state &s, PM_POINT p) {
  PM_RECT in = inset(rect_of(s.list), 2);
  if (!in_rect(in, p)) return -1;
  int32_t top = static_cast<int16_t>(pm_sendMsg(s.list, LM_QUERYTOPINDEX, 0, 0));
  int32_t n = static_cast<int32_t>(pm_sendMsg(s.list, LM_QUERYITEMCOUNT, 0, 0));
  int32_t i = std::max<int32_t>(top, 0) + (in.yTop - 1 - p.y) / item_height();
  return i >= 0 && i < n ? i : -1;
}

// Keys of the combo box, passed on by its entry field; true when used.
bool on_key(PM_HWND hwnd, combo_state &s, const key &k) {
  if (k.up()) return false;
  if (k.flags & KC_VIRTUALKEY) {
    switch (k.vk) {
      case VK_DOWN:
      case VK_UP:
        if (k.alt()) {
          if (drops(s)) show_list(hwnd, s, k.vk == VK_DOWN ? !s.dropped : false);
          return true;
        }
        move_selection(s, k.vk == VK_DOWN ? 1 : -1);
        return true;
      case VK_F4:
        if (!drops(s) || k.alt() || k.ctrl()) return false;
        show_list(hwnd, s, !s.dropped);
        return true;
      case VK_PAGEUP:
      case VK_PAGEDOWN: {
        if (!s.dropped && drops(s)) return false;
        PM_RECT l = rect_of(s.list);
        int32_t page = std::max<int32_t>(1, (l.yTop - 4) / item_height());
        move_selection(s, k.vk == VK_PAGEDOWN ? page - 1 : 1 - page);
        return true;
      }
      case VK_ENTER:
      case VK_NEWLINE:
        if (s.dropped) {
          show_list(hwnd, s, false);
          return true;
        }
        notify(hwnd, CBN_ENTER);
        return false;  // the dialog still sees Enter (default button)
      case VK_ESC:
        if (s.dropped) {
          show_list(hwnd, s, false);
          return true;
        }
        return false;
      default:
        break;
    }
  }
  return false;
}

// A drop-down list takes no typing: a character chooses the next item that
// starts with it. True when used.
bool search_key(combo_state &s, const key &k) {
  if (k.up() || !k.printable()) return false;
  char c[2] = {static_cast<char>(k.ch), 0};
  int32_t cur = static_cast<int16_t>(pm_sendMsg(s.list, LM_QUERYSELECTION, mp2s(LIT_FIRST, 0), 0));
  int32_t i = static_cast<int16_t>(pm_sendMsg(s.list, LM_SEARCHSTRING,
                                              mp2s(LSS_PREFIX, static_cast<uint32_t>(cur)),
                                              reinterpret_cast<PM_MP>(c)));
  if (i >= 0 && i != cur) pm_sendMsg(s.list, LM_SELECTITEM, static_cast<PM_MP>(i), 1);
  return true;
}

// The entry field's procedure inside a combo box: a drop-down list's
// characters search the list (its read-only field would refuse them), and a
// click on its entry field toggles the list. Other keys the field does not
// use reach the combo box through pm_defWindowProc (the field's owner).
PM_MR entry_sub(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  PM_WNDPROC base = g_entry_proc.load();
  PM_HWND combo = 0;
  combo_state *s = combo_of_child(hwnd, &combo);
  if (s && s->entry == hwnd) {
    if (msg == WM_CHAR && s->kind == CBS_DROPDOWNLIST && search_key(*s, key_of(mp1, mp2)))
      return 1;
    if (msg == WM_BUTTON1DOWN && s->kind == CBS_DROPDOWNLIST && pm_isWindowEnabled(combo)) {
      if (pm_queryFocus() != hwnd) pm_setFocus(hwnd);
      show_list(combo, *s, !s->dropped);
      return 1;
    }
  }
  return base ? base(hwnd, msg, mp1, mp2) : pm_defWindowProc(hwnd, msg, mp1, mp2);
}

// The list's procedure inside a combo box: a click chooses an item without
// taking the focus from the entry field; a double click sends CBN_ENTER.
PM_MR list_sub(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  PM_WNDPROC base = g_list_proc.load();
  PM_HWND combo = 0;
  combo_state *s = combo_of_child(hwnd, &combo);
  if (s && s->list == hwnd && pm_isWindowEnabled(combo)) {
    if (msg == WM_BUTTON1DOWN || msg == WM_BUTTON1DBLCLK) {
      if (s->entry && pm_queryFocus() != s->entry) pm_setFocus(s->entry);
      int32_t i = item_at(*s, mouse_of(mp1));
      if (i >= 0) pm_sendMsg(hwnd, LM_SELECTITEM, static_cast<PM_MP>(i), 1);
      if (i >= 0 && msg == WM_BUTTON1DBLCLK) notify(combo, CBN_ENTER);
      return 1;
    }
  }
  return base ? base(hwnd, msg, mp1, mp2) : pm_defWindowProc(hwnd, msg, mp1, mp2);
}

// Mouse input while the list is down (the combo box holds the capture).
void on_mouse(PM_HWND hwnd, combo_state &s, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  PM_POINT p = mouse_of(mp1);
  PM_RECT l = list_rect(hwnd, s);
  PM_POINT lp{p.x - l.xLeft, p.y - l.yBottom};
  bool in_list = s.dropped && in_rect(l, p);
  switch (msg) {
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: {
      if (!s.dropped) {
        if (in_rect(button_rect(hwnd), p)) {
          if (s.entry && pm_queryFocus() != s.entry) pm_setFocus(s.entry);
          show_list(hwnd, s, true);
        }
        return;
      }
      if (in_list) {
        s.tracking = true;
        int32_t i = item_at(s, lp);
        if (i >= 0) pm_sendMsg(s.list, LM_SELECTITEM, static_cast<PM_MP>(i), 1);
        return;
      }
      PM_RECT r = rect_of(hwnd);
      PM_RECT e{0, r.yTop - row_cy(r.yTop), button_rect(hwnd).xLeft, r.yTop};
      bool in_entry = s.entry && in_rect(e, p);
      show_list(hwnd, s, false);  // the button, the entry field or outside
      if (in_entry && s.kind != CBS_DROPDOWNLIST) {
        PM_POINT ep = p;
        pm_mapWindowPoints(hwnd, s.entry, &ep, 1);
        pm_sendMsg(s.entry, WM_BUTTON1DOWN, mp2s(static_cast<uint32_t>(ep.x), static_cast<uint32_t>(ep.y)),
                   mp2);
      }
      return;
    }
    case WM_MOUSEMOVE:
      if (s.tracking && in_list) {
        int32_t i = item_at(s, lp);
        if (i >= 0) pm_sendMsg(s.list, LM_SELECTITEM, static_cast<PM_MP>(i), 1);
      }
      return;
    case WM_BUTTON1UP:
      if (s.tracking) {
        s.tracking = false;
        if (in_list && item_at(s, lp) >= 0) show_list(hwnd, s, false);
      }
      return;
    default:
      return;
  }
}

void paint(PM_HWND hwnd, const combo_state &s) {
  PM_HPS ps = pm_beginPaint(hwnd, nullptr);
  if (!ps) return;
  PM_RECT r = rect_of(hwnd);
  fill(ps, r, kFace);
  if (drops(s)) {
    PM_RECT b = button_rect(hwnd);
    fill(ps, b, kFace);
    edge3d(ps, b, !s.dropped);
    // A down-pointing triangle in the button's middle.
    int32_t w = std::max<int32_t>(3, (b.xRight - b.xLeft) / 3) | 1;
    int32_t cx = (b.xLeft + b.xRight) / 2, top = (b.yBottom + b.yTop) / 2 + w / 4 + 1;
    int32_t ink = pm_isWindowEnabled(hwnd) ? kInk : kShadow;
    for (int32_t row = 0; row <= w / 2; ++row)
      fill(ps, PM_RECT{cx - w / 2 + row, top - row - 1, cx + w / 2 - row + 1, top - row}, ink);
  }
  pm_endPaint(hwnd, ps);
}

PM_MR combo_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  combo_state *s = state_of<combo_state>(hwnd);
  if (msg == WM_CREATE) {
    s = make_state<combo_state>(hwnd);
    auto *cs = reinterpret_cast<const PM_CREATESTRUCT *>(mp2);
    uint32_t style = pm_queryWindowStyle(hwnd);
    s->kind = (style & CBS_DROPDOWNLIST) ? CBS_DROPDOWNLIST
              : (style & CBS_DROPDOWN)   ? CBS_DROPDOWN
                                         : CBS_SIMPLE;
    int32_t cy = cs ? cs->cy : rect_of(hwnd).yTop;
    // A drop-down list shows at least one item.
    s->full_cy = drops(*s) ? std::max(cy, entry_row_cy() + item_height() + 4) : cy;
    uint32_t estyle = ES_MARGIN | ES_AUTOSCROLL | WS_VISIBLE |
                      (s->kind == CBS_DROPDOWNLIST ? ES_READONLY : 0u) | (style & WS_DISABLED);
    // The creation text starts in the entry field, whatever its length (the
    // field's limit grows to it).
    std::string text = cs && cs->text ? cs->text : "";
    s->limit = std::max<uint32_t>(PM_EF_DEFAULT_LIMIT, static_cast<uint32_t>(text.size()));
    s->entry = pm_createWindow(hwnd, WC_ENTRYFIELD, text.c_str(), estyle, 0, 0, 0, 0, hwnd,
                               PM_HWND_BOTTOM, CBID_EDIT, nullptr, nullptr);
    s->list = pm_createWindow(hwnd, WC_LISTBOX, "", (drops(*s) ? 0u : WS_VISIBLE) | (style & WS_DISABLED),
                              0, 0, 0, 0, hwnd, PM_HWND_BOTTOM, CBID_LIST, nullptr, nullptr);
    if (!s->entry || !s->list) return 1;
    pm_sendMsg(s->list, LM_SETITEMHEIGHT, static_cast<PM_MP>(item_height()), 0);
    PM_WNDPROC old = pm_subclassWindow(s->entry, entry_sub);
    if (old != entry_sub) g_entry_proc.store(old);
    old = pm_subclassWindow(s->list, list_sub);
    if (old != list_sub) g_list_proc.store(old);
    if (drops(*s)) {
      resize_keep_top(hwnd, *s, row_cy(s->full_cy));
    } else {
      layout(hwnd, *s);
    }
    return 0;
  }
  if (!s) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  if (msg >= LM_QUERYITEMCOUNT && msg <= LM_INSERTMULTITEMS) {
    PM_MR r = pm_sendMsg(s->list, msg, mp1, mp2);
    // Selecting the item already selected still shows it in the entry field.
    if (msg == LM_SELECTITEM && r && mp2) sync_entry(*s);
    return r;
  }
  if (msg >= EM_QUERYCHANGED && msg <= EM_SETINSERTMODE) {
    if (msg == EM_SETTEXTLIMIT) s->limit = lo16(mp1);
    return pm_sendMsg(s->entry, msg, mp1, mp2);
  }
  switch (msg) {
    case WM_DESTROY:
      if (pm_queryCapture() == hwnd) pm_setCapture(0);
      free_state<combo_state>(hwnd);
      return 0;
    case WM_PAINT:
      paint(hwnd, *s);
      return 0;
    case WM_SIZE:
      if (!s->sizing) {
        // Sized from outside: the new height is the one with the list shown.
        int32_t cy = rect_of(hwnd).yTop;
        if (drops(*s) && !s->dropped && cy != row_cy(s->full_cy)) {
          s->full_cy = std::max(cy, entry_row_cy() + item_height() + 4);
          resize_keep_top(hwnd, *s, row_cy(s->full_cy));
          return 0;
        }
        if (drops(*s) && s->dropped) s->full_cy = cy;
      }
      layout(hwnd, *s);
      return 0;
    case WM_SETFOCUS:
      // The entry field takes the focus of the combo box.
      if (mp2 && s->entry) pm_setFocus(s->entry);
      return 0;
    case WM_ENABLE:
      if (s->entry) pm_enableWindow(s->entry, mp1 != 0);
      if (s->list) pm_enableWindow(s->list, mp1 != 0);
      if (!mp1) show_list(hwnd, *s, false);
      pm_invalidateRect(hwnd, nullptr, 0);
      return 0;
    case WM_SETWINDOWPARAMS:
      // pm_setWindowText on the combo box sets the entry field's text.
      if (!s->mirroring && s->entry) {
        std::string t = text_of(hwnd);
        s->mirroring = true;
        pm_setWindowText(s->entry, t.c_str());
        s->mirroring = false;
        // The entry field may have cut the text to its limit.
        std::string shown = text_of(s->entry);
        if (shown != t) {
          s->mirroring = true;
          pm_setWindowText(hwnd, shown.c_str());
          s->mirroring = false;
        }
      }
      return 1;
    case WM_CONTROL: {
      uint32_t id = lo16(mp1), code = hi16(mp1);
      if (id == CBID_EDIT) {
        switch (code) {
          case EN_CHANGE:
            if (!s->mirroring) {  // else the combo box's own text went there
              std::string t = text_of(s->entry);
              s->mirroring = true;
              pm_setWindowText(hwnd, t.c_str());
              s->mirroring = false;
            }
            notify(hwnd, CBN_EFCHANGE);
            return 0;
          case EN_SCROLL: notify(hwnd, CBN_EFSCROLL); return 0;
          case EN_MEMERROR: notify(hwnd, CBN_MEMERROR); return 0;
          case EN_KILLFOCUS: show_list(hwnd, *s, false); return 0;
          default: return 0;
        }
      }
      if (id == CBID_LIST) {
        switch (code) {
          case LN_SELECT:
            sync_entry(*s);
            notify(hwnd, CBN_LBSELECT);
            return 0;
          case LN_SCROLL: notify(hwnd, CBN_LBSCROLL); return 0;
          case LN_ENTER: notify(hwnd, CBN_ENTER); return 0;
          default: return 0;
        }
      }
      return 0;
    }
    case WM_CHAR:
      // Keys the entry field passed on (it got the focus).
      if (on_key(hwnd, *s, key_of(mp1, mp2))) return 1;
      return pm_defWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON1UP:
    case WM_MOUSEMOVE:
      if (pm_isWindowEnabled(hwnd)) on_mouse(hwnd, *s, msg, mp1, mp2);
      return 1;
    case CBM_SHOWLIST:
      if (!drops(*s)) return 0;
      show_list(hwnd, *s, mp1 != 0);
      return 1;
    case CBM_ISLISTSHOWING:
      return drops(*s) ? s->dropped : 1;
    case CBM_HILITE: {
      // Hilites (selects) the whole entry text, or takes the hilite away.
      PM_MR sel = pm_sendMsg(s->entry, EM_QUERYSEL, 0, 0);
      int32_t len = pm_queryWindowTextLength(s->entry);
      bool was = len > 0 && lo16(sel) == 0 && hi16(sel) == len;
      pm_sendMsg(s->entry, EM_SETSEL, mp1 ? mp2s(0, 0xFFFF) : mp2s(0xFFFF, 0xFFFF), 0);
      return was;
    }
    case WM_QUERYDLGCODE:
      return s->kind == CBS_DROPDOWNLIST ? 0 : DLGC_ENTRYFIELD;
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

const ctl_class reg_combo(WC_COMBOBOX, combo_proc, kCtlBytes);

}  // namespace
}  // namespace ctl_combo
