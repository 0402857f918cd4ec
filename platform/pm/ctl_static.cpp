// Static controls: text (with the DT_* alignment bits of the style, word
// wrap over several lines), group box, icon, bitmap, filled rectangles and
// frames. They never take the focus.
#include "ctl_internal.h"

using namespace veq::pm::ctl;

namespace ctl_static {
namespace {

struct static_state {
  uintptr_t handle = 0;  // icon (SS_ICON / SS_SYSICON) or bitmap (SS_BITMAP)
};

// Draws text with DT_WORDBREAK over as many lines as fit, from the top.
void draw_wrapped(PM_HPS ps, const std::string &s, PM_RECT r, int32_t fore, uint32_t flags) {
  int32_t lh = char_box().cy;
  size_t pos = 0;
  uint32_t line_flags = (flags & ~static_cast<uint32_t>(DT_VCENTER | DT_BOTTOM)) | DT_TOP;
  while (pos < s.size() && r.yTop - lh >= r.yBottom - 1) {
    // Skip blanks at the start of a continued line.
    if (pos > 0)
      while (pos < s.size() && s[pos] == ' ') ++pos;
    size_t nl = s.find('\n', pos);
    std::string line = s.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    PM_RECT lr{r.xLeft, r.yTop - lh, r.xRight, r.yTop};
    int32_t n = pm_gpiDrawText(ps, line.data(), static_cast<int32_t>(line.size()), &lr, fore,
                               CLR_BACKGROUND, line_flags);
    if (n <= 0) n = static_cast<int32_t>(line.empty() ? 0 : 1);  // always progress
    pos += static_cast<size_t>(n);
    if (nl != std::string::npos && pos >= nl) pos = nl + 1;
    r.yTop -= lh;
  }
}

void paint(PM_HWND hwnd) {
  PM_HPS ps = pm_beginPaint(hwnd, nullptr);
  if (!ps) return;
  static_state *st = state_of<static_state>(hwnd);
  uint32_t style = pm_queryWindowStyle(hwnd);
  uint32_t kind = style & 0x7F & ~SS_AUTOSIZE;
  PM_RECT r = rect_of(hwnd);
  switch (kind) {
    case SS_TEXT: {
      fill(ps, r, pp_back(hwnd, ps, kFace));
      const int32_t ink = pp_fore(hwnd, ps, kInk);
      uint32_t flags = style & 0xFF00;  // DT_ alignment, halftone, mnemonic, word break
      if (!pm_isWindowEnabled(hwnd)) flags |= DT_HALFTONE;
      std::string t = text_of(hwnd);
      if (flags & DT_WORDBREAK)
        draw_wrapped(ps, t, r, ink, flags);
      else
        text(ps, t, r, ink, flags);
      break;
    }
    case SS_GROUPBOX: {
      // Only the lines and the title: the controls inside show through.
      int32_t lh = char_box().cy;
      PM_RECT box{r.xLeft, r.yBottom, r.xRight, r.yTop - lh / 2};
      outline(ps, box, kShadow);
      outline(ps, inset(box, 1), kLight);  // etched: a light line inside the dark one
      std::string t = text_of(hwnd);
      if (!t.empty()) {
        size_t shown = 0;
        for (char c : t) shown += c != '~';
        std::string plain;
        for (char c : t)
          if (c != '~') plain += c;
        PM_RECT tr{r.xLeft + 6, r.yTop - lh, r.xLeft + 8 + text_width(plain, shown) + 2, r.yTop};
        fill(ps, tr, kFace);
        text(ps, t, {tr.xLeft + 1, tr.yBottom, tr.xRight, tr.yTop}, kInk, DT_LEFT | DT_MNEMONIC);
      }
      break;
    }
    case SS_ICON:
    case SS_SYSICON:
      fill(ps, r, kFace);
      if (st && st->handle) {
        PM_POINTERINFO pi{};
        if (pm_gpiQueryPointerInfo(static_cast<PM_HPTR>(st->handle), &pi))
          pm_gpiDrawPointer(ps, (r.xRight - pi.cx) / 2, (r.yTop - pi.cy) / 2,
                            static_cast<PM_HPTR>(st->handle));
      }
      break;
    case SS_BITMAP:
      fill(ps, r, kFace);
      if (st && st->handle) {
        PM_SIZE sz{};
        int32_t bits = 0;
        if (pm_gpiQueryBitmapSize(static_cast<PM_HBM>(st->handle), &sz, &bits)) {
          PM_RECT t{0, r.yTop - sz.cy, sz.cx, r.yTop};  // top-left corner, own size
          pm_gpiDrawBitmap(ps, static_cast<PM_HBM>(st->handle), &t, ROP_SRCCOPY);
        }
      }
      break;
    case SS_FGNDRECT: fill(ps, r, pp_fore(hwnd, ps, kInk)); break;
    case SS_HALFTONERECT: fill(ps, r, kShadow); break;
    case SS_BKGNDRECT: fill(ps, r, pp_back(hwnd, ps, kFace)); break;
    case SS_FGNDFRAME: outline(ps, r, kInk); break;
    case SS_HALFTONEFRAME: outline(ps, r, kShadow); break;
    case SS_BKGNDFRAME: outline(ps, r, kFace); break;
    default: fill(ps, r, kFace); break;
  }
  pm_endPaint(hwnd, ps);
}

PM_MR static_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  switch (msg) {
    case WM_CREATE:
      make_state<static_state>(hwnd);
      return 0;
    case WM_DESTROY:
      free_state<static_state>(hwnd);
      return 0;
    case WM_PAINT:
      paint(hwnd);
      return 0;
    case WM_SETWINDOWPARAMS:
    case WM_ENABLE:
      pm_invalidateRect(hwnd, nullptr, 0);
      return 1;
    case SM_SETHANDLE: {
      static_state *st = state_of<static_state>(hwnd);
      if (!st) return 0;
      uintptr_t old = st->handle;
      st->handle = mp1;
      pm_invalidateRect(hwnd, nullptr, 0);
      return old;
    }
    case SM_QUERYHANDLE: {
      static_state *st = state_of<static_state>(hwnd);
      return st ? st->handle : 0;
    }
    case WM_QUERYDLGCODE:
      return DLGC_STATIC;
    case WM_MATCHMNEMONIC:
      return has_mnemonic(text_of(hwnd), mp1);
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

const ctl_class reg_static(WC_STATIC, static_proc, kCtlBytes);

}  // namespace
}  // namespace ctl_static
