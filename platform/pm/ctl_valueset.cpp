// The value set: a grid of rows x columns (counted from 1, row 1 at the
// top) whose cells hold a bitmap, an icon, a text, an RGB colour or a
// colour index. The user selects a cell with the cursor keys or the mouse
// (VN_SELECT, mp2 row | column << 16) and chooses it with Enter or a double
// click (VN_ENTER). VM_SELECTITEM selects without notifying. Disabled cells
// cannot be selected.
#include <algorithm>
#include <string>
#include <vector>

#include "ctl_internal.h"

using namespace veq::pm::ctl;

namespace ctl_valueset {
namespace {

struct cell {
  uintptr_t value = 0;
  std::string text;
  uint32_t attr = 0;
};

struct valueset_state {
  uint32_t rows = 1, cols = 1;
  std::vector<cell> cells;
  uint32_t sel_row = 0, sel_col = 0;  // 0: nothing selected
  uint32_t item_cx = 0, item_cy = 0;  // VM_SETMETRICS sizes (0: fill the window)
  uint32_t space_cx = 0, space_cy = 0;
  cell *at(uint32_t r, uint32_t c) {
    if (r < 1 || c < 1 || r > rows || c > cols) return nullptr;
    return &cells[(r - 1) * cols + (c - 1)];
  }
};

uint32_t content_attr(uint32_t style) {
  if (style & VS_ICON) return VIA_ICON;
  if (style & VS_TEXT) return VIA_TEXT;
  if (style & VS_RGB) return VIA_RGB;
  if (style & VS_COLORINDEX) return VIA_COLORINDEX;
  if (style & VS_BITMAP) return VIA_BITMAP;
  return VIA_TEXT;
}
constexpr uint32_t kContent = VIA_BITMAP | VIA_ICON | VIA_TEXT | VIA_RGB | VIA_COLORINDEX;

int32_t border_of(PM_HWND hwnd) { return (pm_queryWindowStyle(hwnd) & VS_BORDER) ? 2 : 0; }

PM_RECT cell_rect(PM_HWND hwnd, const valueset_state &s, uint32_t r, uint32_t c) {
  PM_RECT w = inset(rect_of(hwnd), border_of(hwnd));
  int32_t cw = s.item_cx ? static_cast<int32_t>(s.item_cx + s.space_cx)
                         : (w.xRight - w.xLeft) / static_cast<int32_t>(s.cols);
  int32_t ch = s.item_cy ? static_cast<int32_t>(s.item_cy + s.space_cy)
                         : (w.yTop - w.yBottom) / static_cast<int32_t>(s.rows);
  int32_t x = w.xLeft + static_cast<int32_t>(c - 1) * cw;
  int32_t y = w.yTop - static_cast<int32_t>(r) * ch;
  return PM_RECT{x, y, x + cw, y + ch};
}

bool hit(PM_HWND hwnd, const valueset_state &s, PM_POINT p, uint32_t *r, uint32_t *c) {
  for (uint32_t i = 1; i <= s.rows; ++i)
    for (uint32_t j = 1; j <= s.cols; ++j)
      if (in_rect(cell_rect(hwnd, s, i, j), p)) {
        *r = i;
        *c = j;
        return true;
      }
  return false;
}

void draw_cell(PM_HPS ps, PM_HWND hwnd, valueset_state &s, uint32_t r, uint32_t c) {
  cell *ce = s.at(r, c);
  PM_RECT b = cell_rect(hwnd, s, r, c);
  PM_RECT in = inset(b, 3);
  bool disabled = ce->attr & VIA_DISABLED;
  switch (ce->attr & kContent) {
    case VIA_RGB: {
      PM_HPS rgb = ps;
      pm_gpiCreateLogColorTable(rgb, 0, LCOLF_RGB, 0, 0, nullptr);
      fill(ps, in, static_cast<int32_t>(ce->value & 0xFFFFFF));
      pm_gpiCreateLogColorTable(rgb, LCOL_RESET, LCOLF_DEFAULT, 0, 0, nullptr);
      break;
    }
    case VIA_COLORINDEX:
      fill(ps, in, static_cast<int32_t>(ce->value));
      break;
    case VIA_TEXT:
      text(ps, ce->text, in, kInk, DT_CENTER | DT_VCENTER | (disabled ? static_cast<uint32_t>(DT_HALFTONE) : 0u));
      break;
    case VIA_BITMAP:
      if (ce->value) {
        PM_SIZE sz{};
        int32_t bits = 0;
        if (pm_gpiQueryBitmapSize(static_cast<PM_HBM>(ce->value), &sz, &bits)) {
          PM_RECT t = in;
          if (!(pm_queryWindowStyle(hwnd) & VS_SCALEBITMAPS)) {
            int32_t x = (in.xLeft + in.xRight - sz.cx) / 2, y = (in.yBottom + in.yTop - sz.cy) / 2;
            t = PM_RECT{x, y, x + sz.cx, y + sz.cy};
          }
          pm_gpiDrawBitmap(ps, static_cast<PM_HBM>(ce->value), &t, ROP_SRCCOPY);
        }
      }
      break;
    case VIA_ICON:
      if (ce->value) {
        PM_POINTERINFO pi{};
        if (pm_gpiQueryPointerInfo(static_cast<PM_HPTR>(ce->value), &pi))
          pm_gpiDrawPointer(ps, (in.xLeft + in.xRight - pi.cx) / 2,
                            (in.yBottom + in.yTop - pi.cy) / 2, static_cast<PM_HPTR>(ce->value));
      }
      break;
    default:
      break;
  }
  if (pm_queryWindowStyle(hwnd) & VS_ITEMBORDER) outline(ps, inset(b, 2), kShadow);
  if (r == s.sel_row && c == s.sel_col) {
    outline(ps, b, kInk);
    outline(ps, inset(b, 1), kInk);
  }
}

void paint(PM_HWND hwnd) {
  PM_HPS ps = pm_beginPaint(hwnd, nullptr);
  if (!ps) return;
  valueset_state *s = state_of<valueset_state>(hwnd);
  PM_RECT r = rect_of(hwnd);
  fill(ps, r, kFace);
  if (border_of(hwnd)) {
    outline(ps, r, kInk);
    edge3d(ps, inset(r, 1), false);
  }
  if (s)
    for (uint32_t i = 1; i <= s->rows; ++i)
      for (uint32_t j = 1; j <= s->cols; ++j) draw_cell(ps, hwnd, *s, i, j);
  pm_endPaint(hwnd, ps);
}

bool select(PM_HWND hwnd, valueset_state &s, uint32_t r, uint32_t c, bool tell) {
  cell *ce = s.at(r, c);
  if (!ce || (ce->attr & VIA_DISABLED)) return false;
  s.sel_row = r;
  s.sel_col = c;
  pm_invalidateRect(hwnd, nullptr, 0);
  if (tell) notify(hwnd, VN_SELECT, mp2s(r, c));
  return true;
}

PM_MR valueset_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  valueset_state *s = state_of<valueset_state>(hwnd);
  switch (msg) {
    case WM_CREATE: {
      s = make_state<valueset_state>(hwnd);
      auto *cd = reinterpret_cast<const PM_VSCDATA *>(mp1);
      if (cd && cd->cbSize >= sizeof(PM_VSCDATA)) {
        s->rows = std::max<uint32_t>(1, cd->usRowCount);
        s->cols = std::max<uint32_t>(1, cd->usColumnCount);
      }
      cell blank;
      blank.attr = content_attr(pm_queryWindowStyle(hwnd));
      s->cells.assign(static_cast<size_t>(s->rows) * s->cols, blank);
      return 0;
    }
    case WM_DESTROY:
      free_state<valueset_state>(hwnd);
      return 0;
    case WM_PAINT:
      paint(hwnd);
      return 0;
  }
  if (!s) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case VM_SETITEM: {
      cell *ce = s->at(lo16(mp1), hi16(mp1));
      if (!ce) return 0;
      if (ce->attr & VIA_TEXT) {
        const char *t = reinterpret_cast<const char *>(mp2);
        ce->text = t ? t : "";
      }
      ce->value = mp2;
      pm_invalidateRect(hwnd, nullptr, 0);
      return 1;
    }
    case VM_QUERYITEM: {
      cell *ce = s->at(lo16(mp1), hi16(mp1));
      if (!ce) return 0;
      return (ce->attr & VIA_TEXT) ? reinterpret_cast<PM_MR>(ce->text.c_str()) : ce->value;
    }
    case VM_SETITEMATTR: {
      cell *ce = s->at(lo16(mp1), hi16(mp1));
      if (!ce) return 0;
      uint32_t a = lo16(mp2);
      if (a & kContent) ce->attr &= ~kContent;  // one kind of content per cell
      ce->attr = hi16(mp2) ? (ce->attr | a) : (ce->attr & ~a);
      if ((ce->attr & VIA_DISABLED) && s->sel_row == lo16(mp1) && s->sel_col == hi16(mp1))
        s->sel_row = s->sel_col = 0;
      pm_invalidateRect(hwnd, nullptr, 0);
      return 1;
    }
    case VM_QUERYITEMATTR: {
      cell *ce = s->at(lo16(mp1), hi16(mp1));
      return ce ? ce->attr : 0;
    }
    case VM_SELECTITEM:
      return select(hwnd, *s, lo16(mp1), hi16(mp1), false);
    case VM_QUERYSELECTEDITEM:
      return s->sel_row ? mp2s(s->sel_row, s->sel_col) : 0;
    case VM_SETMETRICS:
      if (lo16(mp1) == VMA_ITEMSIZE) s->item_cx = lo16(mp2), s->item_cy = hi16(mp2);
      else if (lo16(mp1) == VMA_ITEMSPACING) s->space_cx = lo16(mp2), s->space_cy = hi16(mp2);
      else return 0;
      pm_invalidateRect(hwnd, nullptr, 0);
      return 1;
    case VM_QUERYMETRICS: {
      if (lo16(mp1) == VMA_ITEMSPACING) return mp2s(s->space_cx, s->space_cy);
      PM_RECT b = cell_rect(hwnd, *s, 1, 1);
      return s->item_cx ? mp2s(s->item_cx, s->item_cy)
                        : mp2s(static_cast<uint32_t>(b.xRight - b.xLeft),
                               static_cast<uint32_t>(b.yTop - b.yBottom));
    }
    case WM_SETFOCUS:
      pm_invalidateRect(hwnd, nullptr, 0);
      notify(hwnd, mp2 ? VN_SETFOCUS : VN_KILLFOCUS, mp2s(s->sel_row, s->sel_col));
      return 0;
    case WM_CHAR: {
      key k = key_of(mp1, mp2);
      if (!(k.flags & KC_VIRTUALKEY) || k.alt()) break;
      if (k.vk == VK_ENTER || k.vk == VK_NEWLINE) {
        if (!s->sel_row) break;  // nothing chosen: the dialog's default button
        if (!k.up()) notify(hwnd, VN_ENTER, mp2s(s->sel_row, s->sel_col));
        return 1;
      }
      int dr = 0, dc = 0;
      switch (k.vk) {
        case VK_UP: dr = -1; break;
        case VK_DOWN: dr = 1; break;
        case VK_LEFT: dc = -1; break;
        case VK_RIGHT: dc = 1; break;
        default: break;
      }
      if (!dr && !dc) break;
      if (k.up()) return 1;
      if (!s->sel_row) {
        select(hwnd, *s, 1, 1, true);
        return 1;
      }
      // Steps over disabled cells in the direction; stops at the edge.
      int32_t r = static_cast<int32_t>(s->sel_row), c = static_cast<int32_t>(s->sel_col);
      for (;;) {
        r += dr;
        c += dc;
        if (r < 1 || c < 1 || r > static_cast<int32_t>(s->rows) || c > static_cast<int32_t>(s->cols))
          break;
        if (select(hwnd, *s, static_cast<uint32_t>(r), static_cast<uint32_t>(c), true)) break;
      }
      return 1;
    }
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: {
      if (!pm_isWindowEnabled(hwnd)) return 1;
      pm_setFocus(hwnd);
      uint32_t r = 0, c = 0;
      if (!hit(hwnd, *s, mouse_of(mp1), &r, &c)) return 1;
      if (msg == WM_BUTTON1DBLCLK) {
        if (select(hwnd, *s, r, c, false)) notify(hwnd, VN_ENTER, mp2s(r, c));
      } else if (r != s->sel_row || c != s->sel_col) {
        select(hwnd, *s, r, c, true);
      }
      return 1;
    }
    case WM_QUERYDLGCODE:
      return 0;
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

const ctl_class reg_valueset(WC_VALUESET, valueset_proc, kCtlBytes);

}  // namespace
}  // namespace ctl_valueset
