// Menus (WC_MENU): an action bar (MS_ACTIONBAR, items side by side) or a
// pull-down (items one below the other), items with ids, '~' mnemonics,
// check marks, disabled items, separators and submenus. Submenus and popup
// menus show as windows on the desktop while the menu is in menu mode.
//
// Menu mode: started by a click on an action bar, MM_STARTMENUMODE (F10 or
// a lone Alt through pm_translateAccel) or pm_popupMenu. The root menu
// (the action bar, or the popup) then holds the focus and the mouse capture
// and handles keys and clicks for the whole chain of open submenus: cursor
// keys move and open, Enter or a mnemonic chooses, Escape closes one level,
// a click outside ends the mode. Choosing an item sends WM_MENUSELECT (mp1
// the id | 1 << 16, mp2 the menu holding it) to the owner, ends the mode
// (WM_MENUEND) and posts WM_COMMAND (WM_SYSCOMMAND for MIS_SYSCOMMAND, WM_HELP for MIS_HELP) with
// mp1 the id and mp2 MPFROM2SHORT(CMDSRC_MENU, 1 when by mouse) to the root
// menu's owner (the popup's owner for popup menus).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "ctl_internal.h"

using namespace veq::pm::ctl;

namespace ctl_menu {
namespace {

struct menu_item {
  uint16_t style = 0;
  uint16_t attr = 0;
  uint16_t id = 0;
  PM_HWND sub = 0;
  uintptr_t handle = 0;
  std::string text;
};

struct menu_state {
  std::vector<menu_item> items;
  bool bar = false;
  int32_t sel = -1;    // hilited item
  int32_t open = -1;   // item whose submenu shows
  PM_HWND up = 0;      // the menu that opened this one
  bool mode = false;   // root in menu mode
  PM_HWND prev_focus = 0;
  PM_HWND popup_owner = 0;  // pm_popupMenu: where the commands go
  int popup_done = 0;
};

constexpr int32_t kBarGap = 16;
constexpr int32_t kPullLeft = 20;  // room for the check mark
constexpr int32_t kSepCy = 6;

menu_state *st(PM_HWND m) { return m ? state_of<menu_state>(m) : nullptr; }

std::string shown(const std::string &t) {
  std::string s;
  for (char c : t)
    if (c != '~') s += c;
  return s;
}
int mnemonic_of(const std::string &t) {
  size_t p = t.find('~');
  return p == std::string::npos || p + 1 >= t.size() ? 0
                                                      : std::toupper(static_cast<unsigned char>(t[p + 1]));
}
// What an item shows: its text, or the system-menu glyph for the
// system-menu bitmaps.
std::string label_of(const menu_item &it) {
  const bool glyph = (it.style & MIS_BITMAP) && it.handle != 0 &&
                     (it.handle == pm_querySysBitmap(SBMP_SYSMENU) || it.handle == pm_querySysBitmap(SBMP_OLDSYSMENU));
  return glyph ? std::string("\xC4") : it.text;
}
bool selectable(const menu_item &it) { return !(it.style & (MIS_SEPARATOR | MIS_STATIC)); }
int32_t line_cy() { return char_box().cy + 4; }

// Item rectangles in the menu window.
std::vector<PM_RECT> layout(PM_HWND m, const menu_state &s) {
  std::vector<PM_RECT> out;
  PM_RECT r = rect_of(m);
  if (s.bar) {
    int32_t x = 0;
    for (auto &it : s.items) {
      int32_t w = (it.style & MIS_SEPARATOR) ? kBarGap / 2 : text_width(shown(label_of(it)), 999) + kBarGap;
      out.push_back({x, r.yBottom, x + w, r.yTop});
      x += w;
    }
  } else {
    int32_t y = r.yTop - 2;
    for (auto &it : s.items) {
      int32_t h = (it.style & MIS_SEPARATOR) ? kSepCy : line_cy();
      out.push_back({r.xLeft + 2, y - h, r.xRight - 2, y});
      y -= h;
    }
  }
  return out;
}

// Size a pull-down needs.
PM_SIZE pull_size(const menu_state &s) {
  int32_t w = 60, h = 4;
  for (auto &it : s.items) {
    w = std::max(w, text_width(shown(label_of(it)), 999) + kPullLeft + 30);
    h += (it.style & MIS_SEPARATOR) ? kSepCy : line_cy();
  }
  return {w, h};
}

PM_HWND root_of(PM_HWND m) {
  while (menu_state *s = st(m)) {
    if (!s->up) break;
    m = s->up;
  }
  return m;
}

PM_HWND target_of(PM_HWND m) {
  PM_HWND root = root_of(m);
  menu_state *s = st(root);
  if (s && s->popup_owner) return s->popup_owner;
  return owner_of(root);
}

// The deepest open menu of the chain starting at m.
PM_HWND deepest(PM_HWND m) {
  for (;;) {
    menu_state *s = st(m);
    if (!s || s->open < 0 || s->open >= static_cast<int32_t>(s->items.size())) return m;
    PM_HWND sub = s->items[static_cast<size_t>(s->open)].sub;
    if (!sub || !pm_isWindowVisible(sub)) return m;
    m = sub;
  }
}

void close_sub(PM_HWND m) {
  menu_state *s = st(m);
  if (!s || s->open < 0) return;
  PM_HWND sub = s->open < static_cast<int32_t>(s->items.size()) ? s->items[static_cast<size_t>(s->open)].sub : 0;
  s->open = -1;
  if (sub) {
    close_sub(sub);
    if (menu_state *ss = st(sub)) ss->sel = -1;
    pm_showWindow(sub, 0);
  }
  pm_invalidateRect(m, nullptr, 0);
}

void open_sub(PM_HWND m, int32_t i, bool select_first) {
  menu_state *s = st(m);
  if (!s || i < 0 || i >= static_cast<int32_t>(s->items.size())) return;
  if (s->open == i) return;
  close_sub(m);
  menu_item &it = s->items[static_cast<size_t>(i)];
  if (!it.sub || (it.attr & MIA_DISABLED)) return;
  menu_state *ss = st(it.sub);
  if (!ss) return;
  ss->up = m;
  ss->sel = -1;
  if (select_first)
    for (size_t k = 0; k < ss->items.size(); ++k)
      if (selectable(ss->items[k])) {
        ss->sel = static_cast<int32_t>(k);
        break;
      }
  PM_HWND target = target_of(m);
  if (target) pm_sendMsg(target, WM_INITMENU, it.id, it.sub);
  PM_SIZE sz = pull_size(*ss);
  PM_RECT ir = layout(m, *s)[static_cast<size_t>(i)];
  PM_POINT p = s->bar ? PM_POINT{ir.xLeft, ir.yBottom} : PM_POINT{rect_of(m).xRight, ir.yTop};
  pm_mapWindowPoints(m, PM_HWND_DESKTOP, &p, 1);
  int32_t x = std::clamp<int32_t>(p.x, 0, std::max(0, pm_querySysValue(SV_CXSCREEN) - sz.cx));
  int32_t y = std::max<int32_t>(0, p.y - sz.cy);
  if (pm_queryWindow(it.sub, QW_PARENT) != PM_HWND_DESKTOP) pm_setParent(it.sub, PM_HWND_DESKTOP);
  pm_setWindowPos(it.sub, PM_HWND_TOP, x, y, sz.cx, sz.cy, SWP_MOVE | SWP_SIZE | SWP_ZORDER | SWP_SHOW);
  s->open = i;
  pm_invalidateRect(m, nullptr, 0);
  pm_invalidateRect(it.sub, nullptr, 0);
}

void end_mode(PM_HWND root) {
  menu_state *s = st(root);
  if (!s || !s->mode) return;
  close_sub(root);
  s->mode = false;
  s->sel = -1;
  if (pm_queryCapture() == root) pm_setCapture(0);
  if (s->popup_owner) {
    pm_showWindow(root, 0);
    s->popup_done = 1;
  }
  PM_HWND f = s->prev_focus;
  s->prev_focus = 0;
  if (f && pm_isWindow(0, f) && pm_queryFocus() == root) pm_setFocus(f);
  pm_invalidateRect(root, nullptr, 0);
  PM_HWND target = target_of(root);
  if (target) pm_sendMsg(target, WM_MENUEND, pm_queryWindowId(root), root);
}

void start_mode(PM_HWND root, bool keyboard) {
  menu_state *s = st(root);
  if (!s || s->mode) return;
  s->mode = true;
  s->prev_focus = pm_queryFocus();
  if (keyboard && s->sel < 0)
    for (size_t k = 0; k < s->items.size(); ++k)
      if (selectable(s->items[k])) {
        s->sel = static_cast<int32_t>(k);
        break;
      }
  pm_setFocus(root);
  pm_setCapture(root);
  pm_invalidateRect(root, nullptr, 0);
}

// Chooses item i of menu m: opens its submenu, or ends menu mode and posts
// the command.
void choose(PM_HWND m, int32_t i, bool mouse) {
  menu_state *s = st(m);
  if (!s || i < 0 || i >= static_cast<int32_t>(s->items.size())) return;
  menu_item it = s->items[static_cast<size_t>(i)];
  if (!selectable(it)) return;
  if (it.attr & MIA_DISABLED) {
    pm_alarm();
    return;
  }
  s->sel = i;
  if (it.sub) {
    open_sub(m, i, !mouse);
    return;
  }
  PM_HWND target = target_of(m);
  if (target) pm_sendMsg(target, WM_MENUSELECT, static_cast<PM_MP>(it.id) | static_cast<PM_MP>(1) << 16, m);
  end_mode(root_of(m));
  uint32_t msg = (it.style & MIS_SYSCOMMAND) ? WM_SYSCOMMAND : (it.style & MIS_HELP) ? WM_HELP : WM_COMMAND;
  if (target) pm_postMsg(target, msg, it.id, mp2s(CMDSRC_MENU, mouse ? 1 : 0));
}

void move_sel(PM_HWND m, int32_t dir) {
  menu_state *s = st(m);
  int32_t n = s ? static_cast<int32_t>(s->items.size()) : 0;
  if (n == 0) return;
  int32_t i = s->sel;
  for (int32_t k = 0; k < n; ++k) {
    i = ((i < 0 && dir < 0 ? 0 : i) + dir + n) % n;
    if (selectable(s->items[static_cast<size_t>(i)])) break;
  }
  bool was_open = s->open >= 0;
  s->sel = i;
  if (s->bar && was_open) {
    close_sub(m);
    open_sub(m, i, true);
  }
  pm_invalidateRect(m, nullptr, 0);
}

// Keys while in menu mode (the root has the focus).
void on_key(PM_HWND root, const key &k) {
  if (k.up()) return;
  PM_HWND cur = deepest(root);
  menu_state *s = st(cur);
  if (!s) return;
  if (k.flags & KC_VIRTUALKEY) {
    switch (k.vk) {
      case VK_ESC:
        if (cur == root) {
          end_mode(root);
        } else {
          close_sub(st(cur)->up);
        }
        return;
      case VK_F10:
      case VK_ALT:
        end_mode(root);
        return;
      case VK_UP:
      case VK_DOWN:
        if (s->bar)
          open_sub(cur, s->sel, true);
        else
          move_sel(cur, k.vk == VK_DOWN ? 1 : -1);
        return;
      case VK_LEFT:
      case VK_RIGHT: {
        bool right = k.vk == VK_RIGHT;
        if (s->bar) {
          move_sel(cur, right ? 1 : -1);
          return;
        }
        if (right && s->sel >= 0 && s->items[static_cast<size_t>(s->sel)].sub) {
          open_sub(cur, s->sel, true);
          return;
        }
        PM_HWND up = s->up;
        menu_state *us = st(up);
        if (!us) return;
        if (us->bar) {
          move_sel(up, right ? 1 : -1);  // opens the neighbour's submenu
        } else if (!right) {
          close_sub(up);
        }
        return;
      }
      case VK_ENTER:
      case VK_NEWLINE:
        choose(cur, s->sel, false);
        return;
      default:
        break;
    }
  }
  if ((k.flags & KC_CHAR) && k.ch > ' ') {
    int c = std::toupper(k.ch & 0xFF);
    for (size_t i = 0; i < s->items.size(); ++i)
      if (selectable(s->items[i]) && mnemonic_of(s->items[i].text) == c) {
        choose(cur, static_cast<int32_t>(i), false);
        return;
      }
  }
}

// Clicks while in menu mode (capture on the root): the open menu under the
// pointer takes it; a click outside them all ends the mode.
void on_mouse(PM_HWND root, uint32_t msg, PM_MP mp1) {
  PM_POINT p = mouse_of(mp1);
  pm_mapWindowPoints(root, PM_HWND_DESKTOP, &p, 1);
  std::vector<PM_HWND> chain;
  for (PM_HWND m = root;;) {
    chain.push_back(m);
    menu_state *s = st(m);
    if (!s || s->open < 0) break;
    PM_HWND sub = s->items[static_cast<size_t>(s->open)].sub;
    if (!sub || !pm_isWindowVisible(sub)) break;
    m = sub;
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    PM_HWND m = *it;
    PM_POINT q = p;
    pm_mapWindowPoints(PM_HWND_DESKTOP, m, &q, 1);
    if (!in_rect(rect_of(m), q)) continue;
    menu_state *s = st(m);
    auto rects = layout(m, *s);
    int32_t hit = -1;
    for (size_t i = 0; i < rects.size(); ++i)
      if (in_rect(rects[i], q)) hit = static_cast<int32_t>(i);
    if (hit < 0 || !selectable(s->items[static_cast<size_t>(hit)])) return;
    if (msg == WM_MOUSEMOVE) {
      if (s->sel != hit) {
        s->sel = hit;
        if (s->bar && s->open >= 0) open_sub(m, hit, false);
        pm_invalidateRect(m, nullptr, 0);
      }
      return;
    }
    const menu_item &item = s->items[static_cast<size_t>(hit)];
    if (msg == WM_BUTTON1DOWN && item.sub) {
      if (s->open == hit && s->bar) {
        end_mode(root);
      } else {
        s->sel = hit;
        open_sub(m, hit, false);
      }
    } else if (msg == WM_BUTTON1UP && !item.sub) {
      choose(m, hit, true);
    }
    return;
  }
  if (msg == WM_BUTTON1DOWN || msg == WM_BUTTON2DOWN) end_mode(root);
}

void paint(PM_HWND m, menu_state &s) {
  PM_HPS ps = pm_beginPaint(m, nullptr);
  if (!ps) return;
  PM_RECT r = rect_of(m);
  fill(ps, r, kFace);
  if (!s.bar) edge3d(ps, r, true);
  auto rects = layout(m, s);
  bool show_sel = s.bar ? s.mode || s.open >= 0 : true;
  for (size_t i = 0; i < s.items.size(); ++i) {
    const menu_item &it = s.items[i];
    PM_RECT ir = rects[i];
    if (it.style & MIS_SEPARATOR) {
      int32_t y = (ir.yBottom + ir.yTop) / 2;
      if (!s.bar) fill(ps, {ir.xLeft + 2, y, ir.xRight - 2, y + 1}, kShadow);
      continue;
    }
    bool sel = show_sel && static_cast<int32_t>(i) == s.sel;
    if (sel) fill(ps, ir, kSelBack);
    int32_t ink = sel ? kSelInk : kInk;
    uint32_t dt = DT_VCENTER | DT_MNEMONIC | ((it.attr & MIA_DISABLED) ? static_cast<uint32_t>(DT_HALFTONE) : 0u);
    std::string label = label_of(it), accel;
    if (size_t tab = label.find('\t'); tab != std::string::npos) {
      accel = label.substr(tab + 1);
      label.resize(tab);
    }
    if (s.bar) {
      text(ps, label, ir, ink, dt | DT_CENTER);
      continue;
    }
    if (it.attr & MIA_CHECKED) {
      int32_t cy = (ir.yBottom + ir.yTop) / 2;
      fill(ps, {ir.xLeft + 6, cy - 3, ir.xLeft + 12, cy + 3}, ink);
    }
    text(ps, label, {ir.xLeft + kPullLeft, ir.yBottom, ir.xRight - 14, ir.yTop}, ink, dt | DT_LEFT);
    if (!accel.empty()) text(ps, accel, {ir.xLeft, ir.yBottom, ir.xRight - 14, ir.yTop}, ink, dt | DT_RIGHT);
    if (it.sub) text(ps, ">", {ir.xLeft, ir.yBottom, ir.xRight - 4, ir.yTop}, ink, DT_RIGHT | DT_VCENTER);
  }
  pm_endPaint(m, ps);
}

// Finds the item `id` in m (and its submenus when deep): the menu and index.
bool find(PM_HWND m, uint16_t id, bool deep, PM_HWND *where, int32_t *index) {
  menu_state *s = st(m);
  if (!s) return false;
  for (size_t i = 0; i < s->items.size(); ++i)
    if (s->items[i].id == id && !(s->items[i].style & MIS_SEPARATOR && id == 0)) {
      *where = m;
      *index = static_cast<int32_t>(i);
      return true;
    }
  if (deep)
    for (auto &it : s->items)
      if (it.sub && find(it.sub, id, true, where, index)) return true;
  return false;
}

menu_item *item_of(PM_HWND m, PM_MP mp1, bool deep, PM_HWND *where = nullptr) {
  PM_HWND w = 0;
  int32_t i = -1;
  if (!find(m, lo16(mp1), deep, &w, &i)) return nullptr;
  if (where) *where = w;
  return &st(w)->items[static_cast<size_t>(i)];
}

void fill_item(PM_MENUITEM *out, const menu_item &it, int32_t pos) {
  out->iPosition = static_cast<int16_t>(pos);
  out->afStyle = it.style;
  out->afAttribute = it.attr;
  out->id = it.id;
  out->hwndSubMenu = it.sub;
  out->hItem = it.handle;
}

PM_MR menu_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  menu_state *s = st(hwnd);
  if (msg == WM_CREATE) {
    s = make_state<menu_state>(hwnd);
    s->bar = pm_queryWindowStyle(hwnd) & MS_ACTIONBAR;
    return 0;
  }
  if (!s) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_DESTROY: {
      if (s->mode) end_mode(hwnd);
      std::vector<PM_HWND> subs;
      for (auto &it : s->items)
        if (it.sub) subs.push_back(it.sub);
      free_state<menu_state>(hwnd);
      for (PM_HWND sub : subs)
        if (pm_isWindow(0, sub)) pm_destroyWindow(sub);
      return 0;
    }
    case WM_PAINT:
      paint(hwnd, *s);
      return 0;
    case WM_CHAR:
      if (s->mode) {
        on_key(hwnd, key_of(mp1, mp2));
        return 1;
      }
      return pm_defWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON2DOWN:
    case WM_MOUSEMOVE:
      if (!s->mode && msg == WM_BUTTON1DOWN && !s->up) start_mode(hwnd, false);
      if (s->mode) on_mouse(hwnd, msg, mp1);
      return 1;
    case WM_SETFOCUS:
      // Losing the focus to something outside the menu ends menu mode.
      if (!mp2 && s->mode && !s->popup_owner) {
        PM_HWND other = static_cast<PM_HWND>(mp1);
        if (other != hwnd) end_mode(hwnd);
      }
      return 0;
    case MM_STARTMENUMODE:
      start_mode(hwnd, true);
      if (mp1 && s->sel >= 0) open_sub(hwnd, s->sel, true);
      return 1;
    case MM_ENDMENUMODE:
      end_mode(root_of(hwnd));
      return 1;
    case MM_INSERTITEM: {
      auto *mi = reinterpret_cast<const PM_MENUITEM *>(mp1);
      if (!mi) return static_cast<PM_MR>(MIT_ERROR);
      menu_item it;
      it.style = mi->afStyle;
      it.attr = mi->afAttribute;
      it.id = mi->id;
      it.sub = mi->hwndSubMenu;
      it.handle = mi->hItem;
      if (const char *t = reinterpret_cast<const char *>(mp2); t && !(it.style & MIS_SEPARATOR)) it.text = t;
      if (it.sub) {
        if (menu_state *ss = st(it.sub)) ss->up = hwnd;
        pm_setOwner(it.sub, hwnd);
      }
      int32_t n = static_cast<int32_t>(s->items.size());
      int32_t at = mi->iPosition < 0 || mi->iPosition > n ? n : mi->iPosition;
      s->items.insert(s->items.begin() + at, std::move(it));
      if (s->sel >= at) ++s->sel;
      if (s->open >= at) ++s->open;
      pm_invalidateRect(hwnd, nullptr, 0);
      return static_cast<PM_MR>(at);
    }
    case MM_DELETEITEM:
    case MM_REMOVEITEM: {
      PM_HWND w = 0;
      int32_t i = -1;
      if (!find(hwnd, lo16(mp1), hi16(mp1) != 0, &w, &i)) return static_cast<PM_MR>(s->items.size());
      menu_state *ws = st(w);
      if (ws->open == i) close_sub(w);
      PM_HWND sub = ws->items[static_cast<size_t>(i)].sub;
      ws->items.erase(ws->items.begin() + i);
      if (ws->sel >= i) ws->sel = ws->sel == i ? -1 : ws->sel - 1;
      if (ws->open > i) --ws->open;
      pm_invalidateRect(w, nullptr, 0);
      if (sub && msg == MM_DELETEITEM) pm_destroyWindow(sub);
      return static_cast<PM_MR>(st(hwnd)->items.size());
    }
    case MM_QUERYITEM: {
      PM_HWND w = 0;
      int32_t i = -1;
      auto *out = reinterpret_cast<PM_MENUITEM *>(mp2);
      if (!out || !find(hwnd, lo16(mp1), hi16(mp1) != 0, &w, &i)) return 0;
      fill_item(out, st(w)->items[static_cast<size_t>(i)], i);
      return 1;
    }
    case MM_SETITEM: {
      auto *in = reinterpret_cast<const PM_MENUITEM *>(mp2);
      menu_item *it = in ? item_of(hwnd, in->id, hi16(mp1) != 0) : nullptr;
      if (!it) return 0;
      it->style = in->afStyle;
      it->attr = in->afAttribute;
      it->sub = in->hwndSubMenu;
      it->handle = in->hItem;
      pm_invalidateRect(hwnd, nullptr, 0);
      return 1;
    }
    case MM_QUERYITEMCOUNT:
      return static_cast<PM_MR>(s->items.size());
    case MM_SETITEMTEXT: {
      PM_HWND w = 0;
      menu_item *it = item_of(hwnd, mp1, true, &w);
      if (!it) return 0;
      const char *t = reinterpret_cast<const char *>(mp2);
      it->text = t ? t : "";
      pm_invalidateRect(w, nullptr, 0);
      return 1;
    }
    case MM_QUERYITEMTEXT:
    case MM_QUERYITEMTEXTLENGTH: {
      menu_item *it = item_of(hwnd, mp1, true);
      if (!it) return 0;
      if (msg == MM_QUERYITEMTEXTLENGTH) return static_cast<PM_MR>(it->text.size());
      char *buf = reinterpret_cast<char *>(mp2);
      size_t size = hi16(mp1);
      if (!buf || !size) return 0;
      size_t n = std::min(it->text.size(), size - 1);
      std::memcpy(buf, it->text.data(), n);
      buf[n] = 0;
      return static_cast<PM_MR>(n);
    }
    case MM_SETITEMHANDLE: {
      menu_item *it = item_of(hwnd, mp1, false);
      if (!it) return 0;
      it->handle = static_cast<uintptr_t>(mp2);
      return 1;
    }
    case MM_ITEMPOSITIONFROMID: {
      PM_HWND w = 0;
      int32_t i = -1;
      if (!find(hwnd, lo16(mp1), hi16(mp1) != 0, &w, &i)) return static_cast<PM_MR>(MIT_NONE);
      return static_cast<PM_MR>(i);
    }
    case MM_ITEMIDFROMPOSITION: {
      int32_t i = slo16(mp1);
      if (i < 0 || i >= static_cast<int32_t>(s->items.size())) return static_cast<PM_MR>(MIT_ERROR);
      return s->items[static_cast<size_t>(i)].id;
    }
    case MM_QUERYITEMATTR: {
      menu_item *it = item_of(hwnd, mp1, hi16(mp1) != 0);
      return it ? (it->attr & lo16(mp2)) : 0;
    }
    case MM_SETITEMATTR: {
      PM_HWND w = 0;
      menu_item *it = item_of(hwnd, mp1, hi16(mp1) != 0, &w);
      if (!it) return 0;
      uint16_t mask = lo16(mp2), value = hi16(mp2);
      it->attr = static_cast<uint16_t>((it->attr & ~mask) | (value & mask));
      pm_invalidateRect(w, nullptr, 0);
      return 1;
    }
    case MM_ISITEMVALID: {
      menu_item *it = item_of(hwnd, mp1, hi16(mp1) != 0);
      return it && !(it->attr & MIA_DISABLED);
    }
    case MM_SELECTITEM: {
      PM_HWND w = 0;
      int32_t i = -1;
      if (lo16(mp1) == 0xFFFF) {
        s->sel = -1;
        close_sub(hwnd);
        pm_invalidateRect(hwnd, nullptr, 0);
        return 1;
      }
      if (!find(hwnd, lo16(mp1), hi16(mp1) != 0, &w, &i)) return 0;
      st(w)->sel = i;
      pm_invalidateRect(w, nullptr, 0);
      if (hi16(mp2)) choose(w, i, false);
      return 1;
    }
    case MM_QUERYSELITEMID:
      return s->sel >= 0 ? s->items[static_cast<size_t>(s->sel)].id : static_cast<PM_MR>(MIT_NONE);
    case MM_QUERYITEMRECT: {
      PM_HWND w = 0;
      int32_t i = -1;
      auto *out = reinterpret_cast<PM_RECT *>(mp2);
      if (!out || !find(hwnd, lo16(mp1), hi16(mp1) != 0, &w, &i)) return 0;
      *out = layout(w, *st(w))[static_cast<size_t>(i)];
      return 1;
    }
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

const ctl_class reg_menu(WC_MENU, menu_proc, kCtlBytes);

}  // namespace
}  // namespace ctl_menu

extern "C" {

VEQ_API int pm_popupMenu(PM_HWND parent, PM_HWND owner, PM_HWND menu, int32_t x, int32_t y,
                         uint32_t idItem, uint32_t flags) {
  ctl_menu::menu_state *s = ctl_menu::st(menu);
  PM_HAB hab = pm_queryThreadHab();
  if (!s || !hab || s->mode || pm_queryAnchorBlock(menu) != hab) return 0;
  PM_POINT p{x, y};
  if (parent && parent != PM_HWND_DESKTOP) pm_mapWindowPoints(parent, PM_HWND_DESKTOP, &p, 1);
  s->bar = false;
  s->up = 0;
  s->popup_owner = owner ? owner : parent;
  s->popup_done = 0;
  s->sel = -1;
  PM_SIZE sz = ctl_menu::pull_size(*s);
  if (pm_queryWindow(menu, QW_PARENT) != PM_HWND_DESKTOP) pm_setParent(menu, PM_HWND_DESKTOP);
  int32_t px = std::clamp<int32_t>(p.x, 0, std::max(0, pm_querySysValue(SV_CXSCREEN) - sz.cx));
  int32_t py = std::clamp<int32_t>(p.y, 0, std::max(0, pm_querySysValue(SV_CYSCREEN) - sz.cy));
  pm_setWindowPos(menu, PM_HWND_TOP, px, py, sz.cx, sz.cy, SWP_MOVE | SWP_SIZE | SWP_ZORDER | SWP_SHOW);
  if (flags & PU_SELECTITEM) {
    PM_HWND w = 0;
    int32_t i = -1;
    if (ctl_menu::find(menu, static_cast<uint16_t>(idItem), false, &w, &i)) s->sel = i;
  }
  ctl_menu::start_mode(menu, (flags & PU_KEYBOARD) != 0);
  pm_runLoop(hab, &s->popup_done);
  if (ctl_menu::menu_state *after = ctl_menu::st(menu)) {
    after->popup_owner = 0;
    if (after->mode) ctl_menu::end_mode(menu);
    pm_showWindow(menu, 0);
  }
  return 1;
}

}  // extern "C"
