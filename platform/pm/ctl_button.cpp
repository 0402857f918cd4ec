// Buttons: push (WM_COMMAND to the owner, posted), check box, radio button
// and three-state box (WM_CONTROL BN_CLICKED, sent; the auto kinds change
// their own state first, an auto radio button unchecks the others of its
// group), and user buttons drawn by the owner (BN_PAINT). A click is a
// press and release of button 1 inside the button, Space, Enter on a push
// button, or BM_CLICK.
#include <vector>

#include "ctl_internal.h"

using namespace veq::pm::ctl;

namespace ctl_button {
namespace {

struct button_state {
  uint32_t check = 0;  // 0, 1, 2
  bool hilite = false;
  bool tracking = false;  // button 1 went down on it
};

uint32_t kind_of(PM_HWND hwnd) { return pm_queryWindowStyle(hwnd) & BS_PRIMARYSTYLES; }
bool is_push(uint32_t k) { return k == BS_PUSHBUTTON || k == BS_USERBUTTON; }
bool is_radio(uint32_t k) { return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON; }

// The buttons of hwnd's group, in sibling order.
std::vector<PM_HWND> group_of(PM_HWND hwnd) {
  PM_HWND first = hwnd;
  while (!(pm_queryWindowStyle(first) & WS_GROUP)) {
    PM_HWND prev = pm_queryWindow(first, QW_PREV);
    if (!prev) break;
    first = prev;
  }
  std::vector<PM_HWND> out;
  for (PM_HWND w = first; w; w = pm_queryWindow(w, QW_NEXT)) {
    if (w != first && (pm_queryWindowStyle(w) & WS_GROUP)) break;
    out.push_back(w);
  }
  return out;
}

void set_check(PM_HWND hwnd, uint32_t v) {
  button_state *s = state_of<button_state>(hwnd);
  if (!s || s->check == v) return;
  s->check = v;
  pm_invalidateRect(hwnd, nullptr, 0);
}

void click(PM_HWND hwnd, bool mouse) {
  button_state *s = state_of<button_state>(hwnd);
  if (!s || !pm_isWindowEnabled(hwnd)) return;
  uint32_t style = pm_queryWindowStyle(hwnd);
  uint32_t k = style & BS_PRIMARYSTYLES;
  uint32_t id = pm_queryWindowId(hwnd);
  if (is_push(k)) {
    PM_HWND o = owner_of(hwnd);
    if (!o) return;
    uint32_t msg = (style & BS_SYSCOMMAND) ? WM_SYSCOMMAND : (style & BS_HELP) ? WM_HELP : WM_COMMAND;
    pm_postMsg(o, msg, id, mp2s(CMDSRC_PUSHBUTTON, mouse ? 1 : 0));
    return;
  }
  switch (k) {
    case BS_AUTOCHECKBOX:
      set_check(hwnd, s->check ? 0 : 1);
      break;
    case BS_AUTO3STATE:
      set_check(hwnd, (s->check + 1) % 3);
      break;
    case BS_AUTORADIOBUTTON:
      for (PM_HWND w : group_of(hwnd))
        if (w != hwnd && pm_ctlClassNumber(w) == WCN_BUTTON && kind_of(w) == BS_AUTORADIOBUTTON)
          set_check(w, 0);
      set_check(hwnd, 1);
      break;
    default:
      break;
  }
  notify(hwnd, BN_CLICKED);
}

void set_hilite(PM_HWND hwnd, bool on) {
  button_state *s = state_of<button_state>(hwnd);
  if (!s || s->hilite == on) return;
  s->hilite = on;
  pm_invalidateRect(hwnd, nullptr, 0);
}

void paint(PM_HWND hwnd) {
  PM_HPS ps = pm_beginPaint(hwnd, nullptr);
  if (!ps) return;
  button_state *s = state_of<button_state>(hwnd);
  uint32_t style = pm_queryWindowStyle(hwnd);
  uint32_t k = style & BS_PRIMARYSTYLES;
  bool enabled = pm_isWindowEnabled(hwnd);
  bool focus = pm_queryFocus() == hwnd;
  PM_RECT r = rect_of(hwnd);
  uint32_t tflags = DT_MNEMONIC | DT_VCENTER | (enabled ? 0u : static_cast<uint32_t>(DT_HALFTONE));
  std::string t = text_of(hwnd);
  const int32_t ink = pp_fore(hwnd, ps, kInk);
  fill(ps, r, pp_back(hwnd, ps, kFace));
  if (k == BS_USERBUTTON) {
    PM_USERBUTTON ub{hwnd, ps, 0, 0};
    if (s && s->hilite) ub.fsState |= BDS_HILITED;
    if (!enabled) ub.fsState |= BDS_DISABLED;
    if (style & BS_DEFAULT) ub.fsState |= BDS_DEFAULT;
    ub.fsStateOld = ub.fsState;
    notify(hwnd, BN_PAINT, reinterpret_cast<PM_MP>(&ub));
  } else if (k == BS_PUSHBUTTON) {
    bool down = s && s->hilite;
    if (!(style & BS_NOBORDER)) {
      outline(ps, r, kInk);
      PM_RECT in = inset(r, 1);
      if (style & BS_DEFAULT) {
        outline(ps, in, kInk);
        in = inset(in, 1);
      }
      edge3d(ps, in, !down);
    }
    PM_RECT tr = inset(r, 3);
    if (down) {
      tr.xLeft += 1;
      tr.yTop -= 1;
    }
    text(ps, t, tr, ink, tflags | DT_CENTER);
    if (focus) outline(ps, inset(r, 4), kShadow);
  } else {
    int32_t box = 12;
    int32_t y0 = (r.yTop - box) / 2;
    PM_RECT b{1, y0, 1 + box, y0 + box};
    bool hl = s && s->hilite;
    uint32_t v = s ? s->check : 0;
    if (is_radio(k)) {
      PM_POINT c{b.xLeft + box / 2, b.yBottom + box / 2};
      pm_gpiSetColor(ps, hl ? kFace : kField);
      pm_gpiMove(ps, &c);
      pm_gpiFullArc(ps, DRO_FILL, box / 2, box / 2);
      pm_gpiSetColor(ps, kInk);
      pm_gpiFullArc(ps, DRO_OUTLINE, box / 2, box / 2);
      if (v) pm_gpiFullArc(ps, DRO_FILL, 3, 3);
    } else {
      fill(ps, b, hl ? kFace : kField);
      outline(ps, b, kInk);
      if (v == 1) fill(ps, inset(b, 3), kInk);
      if (v == 2) fill(ps, inset(b, 3), kShadow);
    }
    PM_RECT tr{b.xRight + 5, 0, r.xRight, r.yTop};
    text(ps, t, tr, ink, tflags);
    if (focus) {
      std::string plain;
      for (char c : t)
        if (c != '~') plain += c;
      int32_t lh = char_box().cy;
      int32_t ty = (r.yTop - lh) / 2;
      outline(ps, {tr.xLeft - 2, ty - 1, tr.xLeft + text_width(plain, plain.size()) + 2, ty + lh + 1},
              kShadow);
    }
  }
  pm_endPaint(hwnd, ps);
}

PM_MR button_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  switch (msg) {
    case WM_CREATE:
      make_state<button_state>(hwnd);
      return 0;
    case WM_DESTROY:
      free_state<button_state>(hwnd);
      return 0;
    case WM_PAINT:
      paint(hwnd);
      return 0;
    case WM_SETWINDOWPARAMS:
    case WM_ENABLE:
    case WM_SETFOCUS:
      pm_invalidateRect(hwnd, nullptr, 0);
      return msg == WM_SETWINDOWPARAMS ? 1 : 0;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: {
      button_state *s = state_of<button_state>(hwnd);
      if (!s || !pm_isWindowEnabled(hwnd)) return 1;
      if (!(pm_queryWindowStyle(hwnd) & BS_NOPOINTERFOCUS)) pm_setFocus(hwnd);
      s->tracking = true;
      pm_setCapture(hwnd);
      set_hilite(hwnd, true);
      return 1;
    }
    case WM_MOUSEMOVE: {
      button_state *s = state_of<button_state>(hwnd);
      if (s && s->tracking) set_hilite(hwnd, in_rect(rect_of(hwnd), mouse_of(mp1)));
      return 1;
    }
    case WM_BUTTON1UP: {
      button_state *s = state_of<button_state>(hwnd);
      if (!s || !s->tracking) return 1;
      s->tracking = false;
      pm_setCapture(0);
      set_hilite(hwnd, false);
      if (in_rect(rect_of(hwnd), mouse_of(mp1))) click(hwnd, true);
      return 1;
    }
    case WM_CHAR: {
      key k = key_of(mp1, mp2);
      bool space = k.is_vk(VK_SPACE) || ((k.flags & KC_CHAR) && k.ch == ' ');
      bool enter = k.is_vk(VK_ENTER) || k.is_vk(VK_NEWLINE);
      if (space && !k.ctrl() && !k.alt()) {
        if (!k.up()) click(hwnd, false);
        return 1;
      }
      if (enter && is_push(kind_of(hwnd)) && !k.alt()) {
        if (!k.up()) click(hwnd, false);
        return 1;
      }
      break;
    }
    case BM_CLICK:
      click(hwnd, false);
      return 1;
    case BM_QUERYCHECK: {
      button_state *s = state_of<button_state>(hwnd);
      return s ? s->check : 0;
    }
    case BM_SETCHECK: {
      button_state *s = state_of<button_state>(hwnd);
      if (!s) return 0;
      uint32_t old = s->check;
      set_check(hwnd, static_cast<uint32_t>(mp1 > 2 ? 1 : mp1));
      return old;
    }
    case BM_QUERYCHECKINDEX: {
      int32_t i = 0;
      for (PM_HWND w : group_of(hwnd)) {
        if (pm_ctlClassNumber(w) != WCN_BUTTON || !is_radio(kind_of(w))) continue;
        if (pm_sendMsg(w, BM_QUERYCHECK, 0, 0)) return static_cast<PM_MR>(i);
        ++i;
      }
      return static_cast<PM_MR>(static_cast<intptr_t>(-1));
    }
    case BM_QUERYHILITE: {
      button_state *s = state_of<button_state>(hwnd);
      return s && s->hilite;
    }
    case BM_SETHILITE: {
      button_state *s = state_of<button_state>(hwnd);
      bool old = s && s->hilite;
      set_hilite(hwnd, mp1 != 0);
      return old;
    }
    case BM_SETDEFAULT: {
      uint32_t style = pm_queryWindowStyle(hwnd);
      uint32_t ns = mp1 ? (style | BS_DEFAULT) : (style & ~BS_DEFAULT);
      if (ns != style) {
        pm_setWindowStyle(hwnd, ns);
        pm_invalidateRect(hwnd, nullptr, 0);
      }
      return 1;
    }
    case WM_QUERYDLGCODE: {
      uint32_t k = kind_of(hwnd);
      if (is_push(k))
        return DLGC_BUTTON | DLGC_PUSHBUTTON |
               ((pm_queryWindowStyle(hwnd) & BS_DEFAULT) ? DLGC_DEFAULT : 0u);
      if (is_radio(k)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      return DLGC_BUTTON | DLGC_CHECKBOX;
    }
    case WM_MATCHMNEMONIC:
      return has_mnemonic(text_of(hwnd), mp1);
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

const ctl_class reg_button(WC_BUTTON, button_proc, kCtlBytes);

}  // namespace
}  // namespace ctl_button
