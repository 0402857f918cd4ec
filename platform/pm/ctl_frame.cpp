// The frame window and its controls: title bar (drawn with the frame's text,
// dragging moves the frame), system menu (a WC_MENU whose first item's
// submenu holds the SC_* commands), minimize / maximize buttons, optional
// scroll bars and the client window, laid out inside the border.
#include <algorithm>

#include "ctl_internal.h"
#include "pm_internal.h"

using namespace veq::pm::ctl;

namespace ctl_frame {
namespace {

constexpr int32_t kScrollCx = 16;
constexpr const char *kMinMaxClass = "VeqFrameMinMax";

struct frame_state {
  uint32_t flags = 0;  // FCF_*
  bool restore_valid = false;
  PM_SWP restore{};
  PM_HPTR icon = 0;  // WM_SETICON
  PM_HACCEL keys = 0;  // the frame's own table of system keys
};

int32_t border_of(uint32_t flags) {
  if (flags & FCF_DLGBORDER) return PM_CTL_DLGBORDER_CX;
  if (flags & (FCF_SIZEBORDER | FCF_BORDER)) return PM_CTL_BORDER_CX;
  return 0;
}

struct frame_layout {
  PM_RECT title{}, sysmenu{}, minmax{}, menu{}, vscroll{}, hscroll{}, client{};
};

frame_layout layout_of(PM_HWND frame) {
  frame_layout l;
  frame_state *s = state_of<frame_state>(frame);
  uint32_t flags = s ? s->flags : 0;
  PM_RECT in = inset(rect_of(frame), border_of(flags));
  int32_t top = in.yTop;
  if (pm_windowFromId(frame, FID_TITLEBAR) || pm_windowFromId(frame, FID_SYSMENU) ||
      pm_windowFromId(frame, FID_MINMAX)) {
    PM_RECT bar{in.xLeft, top - PM_CTL_TITLE_CY, in.xRight, top};
    if (pm_windowFromId(frame, FID_SYSMENU)) {
      l.sysmenu = {bar.xLeft, bar.yBottom, bar.xLeft + PM_CTL_TITLE_CY, bar.yTop};
      bar.xLeft += PM_CTL_TITLE_CY;
    }
    if (pm_windowFromId(frame, FID_MINMAX)) {
      int32_t n = ((flags & FCF_MINBUTTON) ? 1 : 0) + ((flags & FCF_MAXBUTTON) ? 1 : 0);
      l.minmax = {bar.xRight - n * PM_CTL_TITLE_CY, bar.yBottom, bar.xRight, bar.yTop};
      bar.xRight = l.minmax.xLeft;
    }
    l.title = bar;
    top -= PM_CTL_TITLE_CY;
  }
  if (pm_windowFromId(frame, FID_MENU)) {
    l.menu = {in.xLeft, top - PM_CTL_TITLE_CY, in.xRight, top};
    top -= PM_CTL_TITLE_CY;
  }
  PM_RECT c{in.xLeft, in.yBottom, in.xRight, top};
  if (pm_windowFromId(frame, FID_HORZSCROLL)) {
    l.hscroll = {c.xLeft, c.yBottom, c.xRight, c.yBottom + kScrollCx};
    c.yBottom += kScrollCx;
  }
  if (pm_windowFromId(frame, FID_VERTSCROLL)) {
    l.vscroll = {c.xRight - kScrollCx, c.yBottom, c.xRight, c.yTop};
    c.xRight -= kScrollCx;
    if (l.hscroll.xRight > c.xRight) l.hscroll.xRight = c.xRight;
  }
  l.client = c;
  return l;
}

void place(PM_HWND frame, uint32_t id, const PM_RECT &r) {
  PM_HWND w = pm_windowFromId(frame, id);
  if (!w) return;
  pm_setWindowPos(w, 0, r.xLeft, r.yBottom, std::max(0, r.xRight - r.xLeft),
                  std::max(0, r.yTop - r.yBottom), SWP_MOVE | SWP_SIZE);
}

void format(PM_HWND frame) {
  frame_layout l = layout_of(frame);
  place(frame, FID_TITLEBAR, l.title);
  place(frame, FID_SYSMENU, l.sysmenu);
  place(frame, FID_MINMAX, l.minmax);
  place(frame, FID_MENU, l.menu);
  place(frame, FID_VERTSCROLL, l.vscroll);
  place(frame, FID_HORZSCROLL, l.hscroll);
  place(frame, FID_CLIENT, l.client);
  pm_invalidateRect(frame, nullptr, 1);
}

void insert_item(PM_HWND menu, uint16_t style, uint16_t id, PM_HWND sub, const char *txt, PM_HBM bmp = 0) {
  PM_MENUITEM mi{};
  mi.hItem = bmp;
  mi.iPosition = static_cast<int16_t>(MIT_END);
  mi.afStyle = style;
  mi.id = id;
  mi.hwndSubMenu = sub;
  pm_sendMsg(menu, MM_INSERTITEM, reinterpret_cast<PM_MP>(&mi), reinterpret_cast<PM_MP>(txt));
}

// The system menu: an action bar with one item whose submenu holds the
// frame's commands. Needs the menu class; without it the frame has none.
void make_sysmenu(PM_HWND frame, uint32_t flags) {
  PM_HWND bar = pm_createWindow(frame, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 0, 0, 0, frame,
                                PM_HWND_TOP, FID_SYSMENU, nullptr, nullptr);
  if (!bar) return;
  PM_HWND sub = pm_createWindow(PM_HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, frame, PM_HWND_TOP,
                                SC_SYSMENU, nullptr, nullptr);
  if (!sub) {
    pm_destroyWindow(bar);
    return;
  }
  const uint16_t cmd = static_cast<uint16_t>(MIS_TEXT | MIS_SYSCOMMAND);
  insert_item(sub, cmd, SC_RESTORE, 0, "~Restore");
  insert_item(sub, cmd, SC_MOVE, 0, "~Move");
  insert_item(sub, cmd, SC_SIZE, 0, "~Size");
  if (flags & FCF_MINBUTTON) insert_item(sub, cmd, SC_MINIMIZE, 0, "Mi~nimize");
  if (flags & FCF_MAXBUTTON) insert_item(sub, cmd, SC_MAXIMIZE, 0, "Ma~ximize");
  insert_item(sub, static_cast<uint16_t>(MIS_SEPARATOR), 0, 0, nullptr);
  insert_item(sub, cmd, SC_CLOSE, 0, "~Close");
  // The glyph is the system-menu bitmap.
  insert_item(bar, static_cast<uint16_t>(MIS_BITMAP | MIS_SUBMENU | MIS_SYSCOMMAND), SC_SYSMENU, sub, nullptr,
              pm_querySysBitmap(SBMP_SYSMENU));
}

void syscommand(PM_HWND frame, uint32_t cmd) {
  frame_state *s = state_of<frame_state>(frame);
  if (!s) return;
  uint32_t style = pm_queryWindowStyle(frame);
  auto save = [&] {
    if (!(style & (WS_MINIMIZED | WS_MAXIMIZED))) {
      pm_queryWindowPos(frame, &s->restore);
      s->restore_valid = true;
    }
  };
  // The client hears of a minimise, maximise or restore before it happens
  // (WM_MINMAXFRAME with the place and style bits it would get) and refuses
  // it by answering 1.
  auto refused = [&](uint32_t fl, const PM_SWP *to) {
    PM_HWND client = pm_windowFromId(frame, FID_CLIENT);
    if (!client) return false;
    PM_SWP swp{};
    pm_queryWindowPos(frame, &swp);
    if (to) swp = *to;
    swp.fl = fl;
    return pm_sendMsg(client, WM_MINMAXFRAME, reinterpret_cast<PM_MP>(&swp), 0) == 1;
  };
  switch (cmd) {
    case SC_CLOSE: {
      PM_HWND client = pm_windowFromId(frame, FID_CLIENT);
      pm_postMsg(client ? client : frame, WM_CLOSE, 0, 0);
      break;
    }
    case SC_MINIMIZE:
      if (refused(WS_MINIMIZED, nullptr)) return;
      save();
      pm_setWindowStyle(frame, (style & ~WS_MAXIMIZED) | WS_MINIMIZED);
      pm_showWindow(frame, 0);
      break;
    case SC_MAXIMIZE: {
      save();
      PM_HWND parent = pm_queryWindow(frame, QW_PARENT);
      PM_RECT r{0, 0, pm_querySysValue(SV_CXSCREEN), pm_querySysValue(SV_CYSCREEN)};
      if (parent && parent != PM_HWND_DESKTOP) r = rect_of(parent);
      PM_SWP to{};
      to.x = r.xLeft;
      to.y = r.yBottom;
      to.cx = r.xRight - r.xLeft;
      to.cy = r.yTop - r.yBottom;
      if (refused(WS_VISIBLE | WS_MAXIMIZED, &to)) return;
      pm_setWindowStyle(frame, (style & ~WS_MINIMIZED) | WS_MAXIMIZED);
      pm_setWindowPos(frame, 0, r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom,
                      SWP_MOVE | SWP_SIZE | SWP_SHOW);
      break;
    }
    case SC_RESTORE:
      if (refused(WS_VISIBLE, s->restore_valid ? &s->restore : nullptr)) return;
      pm_setWindowStyle(frame, style & ~(WS_MINIMIZED | WS_MAXIMIZED));
      if (s->restore_valid)
        pm_setWindowPos(frame, 0, s->restore.x, s->restore.y, s->restore.cx, s->restore.cy,
                        SWP_MOVE | SWP_SIZE | SWP_SHOW);
      else
        pm_showWindow(frame, 1);
      break;
    default:
      break;
  }
  PM_HWND mm = pm_windowFromId(frame, FID_MINMAX);
  if (mm) pm_invalidateRect(mm, nullptr, 0);
}

PM_MR frame_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  switch (msg) {
    case WM_CREATE: {
      frame_state *s = make_state<frame_state>(hwnd);
      auto *cd = reinterpret_cast<const PM_FRAMECDATA *>(mp1);
      if (cd) s->flags = cd->flCreateFlags;
      uint32_t style = pm_queryWindowStyle(hwnd);
      if (style & FS_DLGBORDER) s->flags |= FCF_DLGBORDER;
      if (style & FS_BORDER) s->flags |= FCF_BORDER;
      if (style & FS_SIZEBORDER) s->flags |= FCF_SIZEBORDER;
      if (s->flags & FCF_TITLEBAR)
        pm_createWindow(hwnd, WC_TITLEBAR, "", WS_VISIBLE, 0, 0, 0, 0, hwnd, PM_HWND_TOP,
                        FID_TITLEBAR, nullptr, nullptr);
      if (s->flags & FCF_SYSMENU) make_sysmenu(hwnd, s->flags);
      if (s->flags & FCF_MINMAX)
        pm_createWindow(hwnd, kMinMaxClass, "", WS_VISIBLE, 0, 0, 0, 0, hwnd, PM_HWND_TOP,
                        FID_MINMAX, nullptr, nullptr);
      if (s->flags & FCF_VERTSCROLL)
        pm_createWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE | SBS_VERT, 0, 0, 0, 0, hwnd,
                        PM_HWND_TOP, FID_VERTSCROLL, nullptr, nullptr);
      if (s->flags & FCF_HORZSCROLL)
        pm_createWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE | SBS_HORZ, 0, 0, 0, 0, hwnd,
                        PM_HWND_TOP, FID_HORZSCROLL, nullptr, nullptr);
      // The system keys: a table of the frame's own, which a program may
      // query, copy and replace.
      s->keys = veq::pm::make_system_table();
      if (s->keys != 0) pm_setAccelTable(0, s->keys, hwnd);
      format(hwnd);
      return 0;
    }
    case WM_DESTROY:
      if (frame_state *s = state_of<frame_state>(hwnd)) {
        pm_setAccelTable(0, 0, hwnd);
        if (s->keys != 0) pm_destroyAccelTable(s->keys);
      }
      free_state<frame_state>(hwnd);
      return 0;
    case WM_SETICON: {
      frame_state *s = state_of<frame_state>(hwnd);
      if (s == nullptr) return 0;
      s->icon = static_cast<PM_HPTR>(mp1);
      return 1;
    }
    case WM_QUERYICON: {
      frame_state *s = state_of<frame_state>(hwnd);
      return s != nullptr ? s->icon : 0;
    }
    case WM_SIZE:
    case WM_FORMATFRAME:
      format(hwnd);
      return 0;
    case WM_QUERYFOCUSCHAIN: {
      PM_HWND client = pm_windowFromId(hwnd, FID_CLIENT);
      if (client) {
        PM_MR r = pm_sendMsg(client, WM_QUERYFOCUSCHAIN, mp1, mp2);
        if (r) return r;
      }
      switch (static_cast<uint32_t>(mp1) & 0xFFFF) {
        case QFC_NEXTINCHAIN:
          return pm_queryWindow(hwnd, QW_OWNER);
        case QFC_ACTIVE:
        case QFC_SELECTACTIVE:
          return hwnd;
        default:
          return 0;
      }
    }
    case WM_MOVE: {
      // A client whose class asks for it learns that its frame moved.
      PM_HWND client = pm_windowFromId(hwnd, FID_CLIENT);
      if (client && (pm_queryClassStyle(client) & CS_MOVENOTIFY)) pm_sendMsg(client, WM_MOVE, mp1, mp2);
      return 0;
    }
    case WM_PAINT: {
      PM_HPS ps = pm_beginPaint(hwnd, nullptr);
      if (ps) {
        frame_state *s = state_of<frame_state>(hwnd);
        PM_RECT r = rect_of(hwnd);
        fill(ps, r, kFace);
        int32_t b = border_of(s ? s->flags : 0);
        if (b > 0) {
          outline(ps, r, kInk);
          if (b > 1) edge3d(ps, inset(r, 1), true);
        }
        pm_endPaint(hwnd, ps);
      }
      return 0;
    }
    case WM_SETWINDOWPARAMS:
    case WM_ACTIVATE: {
      PM_HWND tb = pm_windowFromId(hwnd, FID_TITLEBAR);
      if (tb) pm_invalidateRect(tb, nullptr, 0);
      return msg == WM_SETWINDOWPARAMS ? 1 : 0;
    }
    case WM_SETFOCUS: {
      PM_HWND client = pm_windowFromId(hwnd, FID_CLIENT);
      if (mp2 && client) pm_setFocus(client);
      return 0;
    }
    case WM_SYSCOMMAND:
      syscommand(hwnd, lo16(mp1));
      return 0;
    case WM_CHAR: {
      // The frame is the end of the key's way up: the system keys act.
      frame_state *s = state_of<frame_state>(hwnd);
      PM_QMSG q{hwnd, WM_CHAR, mp1, mp2, 0, {}};
      if (s == nullptr || !veq::pm::translate_frame_key(hwnd, s->keys, &q)) return 0;
      pm_postMsg(q.hwnd, q.msg, q.mp1, q.mp2);
      return 1;
    }
    case WM_COMMAND:
    case WM_CONTROL:
    case WM_HELP:
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_INITMENU:
    case WM_MENUSELECT:
    case WM_MENUEND: {
      PM_HWND client = pm_windowFromId(hwnd, FID_CLIENT);
      if (client) return pm_sendMsg(client, msg, mp1, mp2);
      return 0;
    }
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

// ---- Title bar ----

struct title_state {
  bool dragging = false;
  PM_POINT grab{};  // pointer position (desktop) at the last move
};

PM_MR title_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  PM_HWND frame = pm_queryWindow(hwnd, QW_PARENT);
  switch (msg) {
    case WM_CREATE:
      make_state<title_state>(hwnd);
      return 0;
    case WM_DESTROY:
      free_state<title_state>(hwnd);
      return 0;
    case WM_PAINT: {
      PM_HPS ps = pm_beginPaint(hwnd, nullptr);
      if (ps) {
        PM_HWND active = pm_queryActiveWindow();
        PM_HWND top = frame;
        while (top && pm_queryWindow(top, QW_PARENT) != PM_HWND_DESKTOP &&
               pm_queryWindow(top, QW_PARENT))
          top = pm_queryWindow(top, QW_PARENT);
        bool on = active && active == top;
        PM_RECT r = rect_of(hwnd);
        fill(ps, r, on ? kActiveTitle : kFace);
        edge3d(ps, r, true);
        text(ps, text_of(frame), inset(r, 2), on ? kSelInk : kInk, DT_CENTER | DT_VCENTER);
        pm_endPaint(hwnd, ps);
      }
      return 0;
    }
    case WM_BUTTON1DOWN: {
      title_state *s = state_of<title_state>(hwnd);
      pm_setActiveWindow(frame);
      if (s && !(pm_queryWindowStyle(frame) & WS_MAXIMIZED)) {
        s->dragging = true;
        s->grab = mouse_of(mp1);
        pm_mapWindowPoints(hwnd, PM_HWND_DESKTOP, &s->grab, 1);
        pm_setCapture(hwnd);
      }
      return 1;
    }
    case WM_MOUSEMOVE: {
      title_state *s = state_of<title_state>(hwnd);
      if (s && s->dragging) {
        // The message's point, on the desktop (the frame has not moved
        // since the pointer was there).
        PM_POINT p = mouse_of(mp1);
        pm_mapWindowPoints(hwnd, PM_HWND_DESKTOP, &p, 1);
        PM_SWP swp{};
        pm_queryWindowPos(frame, &swp);
        pm_setWindowPos(frame, 0, swp.x + p.x - s->grab.x, swp.y + p.y - s->grab.y, 0, 0,
                        SWP_MOVE);
        s->grab = p;
      }
      return 1;
    }
    case WM_BUTTON1UP: {
      title_state *s = state_of<title_state>(hwnd);
      if (s && s->dragging) {
        s->dragging = false;
        pm_setCapture(0);
      }
      return 1;
    }
    case WM_BUTTON1DBLCLK:
      pm_postMsg(frame, WM_SYSCOMMAND,
                 (pm_queryWindowStyle(frame) & WS_MAXIMIZED) ? SC_RESTORE : SC_MAXIMIZE,
                 mp2s(CMDSRC_OTHER, 1));
      return 1;
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

// ---- Minimize / maximize buttons ----

// The commands of the buttons, left to right.
int buttons_of(PM_HWND frame, uint32_t out[2]) {
  frame_state *s = state_of<frame_state>(frame);
  uint32_t flags = s ? s->flags : 0;
  uint32_t style = pm_queryWindowStyle(frame);
  int n = 0;
  if (flags & FCF_MINBUTTON) out[n++] = SC_MINIMIZE;
  if (flags & FCF_MAXBUTTON) out[n++] = (style & WS_MAXIMIZED) ? SC_RESTORE : SC_MAXIMIZE;
  return n;
}

PM_MR minmax_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  PM_HWND frame = pm_queryWindow(hwnd, QW_PARENT);
  switch (msg) {
    case WM_PAINT: {
      PM_HPS ps = pm_beginPaint(hwnd, nullptr);
      if (ps) {
        uint32_t cmds[2];
        int n = buttons_of(frame, cmds);
        PM_RECT r = rect_of(hwnd);
        fill(ps, r, kFace);
        int32_t w = PM_CTL_TITLE_CY;
        for (int i = 0; i < n; ++i) {
          PM_RECT b{r.xLeft + i * w, r.yBottom, r.xLeft + (i + 1) * w, r.yTop};
          edge3d(ps, b, true);
          PM_RECT g = inset(b, 5);
          if (cmds[i] == SC_MINIMIZE) {
            fill(ps, {g.xLeft, g.yBottom, g.xRight, g.yBottom + 2}, kInk);
          } else if (cmds[i] == SC_MAXIMIZE) {
            outline(ps, g, kInk);
            fill(ps, {g.xLeft, g.yTop - 2, g.xRight, g.yTop}, kInk);
          } else {
            PM_RECT a{g.xLeft + 3, g.yBottom + 3, g.xRight, g.yTop};
            PM_RECT c{g.xLeft, g.yBottom, g.xRight - 3, g.yTop - 3};
            outline(ps, a, kInk);
            fill(ps, c, kFace);
            outline(ps, c, kInk);
          }
        }
        pm_endPaint(hwnd, ps);
      }
      return 0;
    }
    case WM_BUTTON1DOWN: {
      uint32_t cmds[2];
      int n = buttons_of(frame, cmds);
      PM_POINT p = mouse_of(mp1);
      int i = p.x / PM_CTL_TITLE_CY;
      if (i >= 0 && i < n) pm_postMsg(frame, WM_SYSCOMMAND, cmds[i], mp2s(CMDSRC_PUSHBUTTON, 1));
      return 1;
    }
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

const ctl_class reg_frame(WC_FRAME, frame_proc, kCtlBytes);
const ctl_class reg_title(WC_TITLEBAR, title_proc, kCtlBytes);
const ctl_class reg_minmax(kMinMaxClass, minmax_proc, kCtlBytes);

}  // namespace
}  // namespace ctl_frame

extern "C" {

VEQ_API PM_HWND pm_createStdWindow(PM_HWND parent, uint32_t frameStyle, uint32_t *createFlags,
                                   const char *clientClass, const char *title,
                                   uint32_t clientStyle, uint32_t id, PM_HWND *client) {
  if (client) *client = 0;
  PM_HAB hab = pm_queryThreadHab();
  if (!hab) return 0;
  pm_ctlRegisterAll(hab);
  PM_FRAMECDATA cd{sizeof(PM_FRAMECDATA), createFlags ? *createFlags : 0, 0, 0};
  int32_t x = 0, y = 0, cx = 0, cy = 0;
  if (cd.flCreateFlags & FCF_SHELLPOSITION) {
    int32_t sx = pm_querySysValue(SV_CXSCREEN), sy = pm_querySysValue(SV_CYSCREEN);
    x = sx / 8;
    y = sy / 8;
    cx = sx * 3 / 4;
    cy = sy * 3 / 4;
  }
  PM_HWND frame = pm_createWindow(parent, WC_FRAME, title, frameStyle & ~WS_VISIBLE, x, y, cx,
                                  cy, 0, PM_HWND_TOP, id, &cd, nullptr);
  if (!frame) return 0;
  if (clientClass) {
    PM_HWND c = pm_createWindow(frame, clientClass, "", clientStyle | WS_VISIBLE, 0, 0, 0, 0,
                                frame, PM_HWND_BOTTOM, FID_CLIENT, nullptr, nullptr);
    if (!c) {
      pm_destroyWindow(frame);
      return 0;
    }
    ctl_frame::format(frame);
    if (client) *client = c;
  }
  if (frameStyle & WS_VISIBLE) {
    pm_showWindow(frame, 1);
    pm_setActiveWindow(frame);
  }
  return frame;
}

VEQ_API int pm_frameClientRect(PM_HWND frame, PM_RECT *rect) {
  if (!rect || !pm_isWindow(0, frame)) return 0;
  *rect = ctl_frame::layout_of(frame).client;
  return 1;
}

}  // extern "C"
