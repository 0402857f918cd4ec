// PRVW2's start, main window, menu and keys, refresh thread and end.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "pv_app.h"
#include "veq/pm_dlgt.h"

namespace prvw2 {

namespace {

namespace kn = veq::kernel;

constexpr uint32_t kTimerId = 1;
constexpr int32_t kFontId = 1;

std::string format(const char *fmt, unsigned long v) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

int32_t rgb_of(const uint8_t *bgr) { return bgr[2] << 16 | bgr[1] << 8 | bgr[0]; }

void apply_colours(pv_app &a) {
  a.look.text_colour = rgb_of(a.current.colours + 3);
  a.look.line_colour = rgb_of(a.current.colours + 6);
  a.look.centred = a.current.centring != 0;
}

void restart_timer(pv_app &a) {
  a.timer_ms = a.current.interval_ms == 0 ? 1 : a.current.interval_ms;
  pm_startTimer(a.hab, a.client, kTimerId, a.timer_ms);
}

void refresh_loop(pv_app &a) {
  for (;;) {
    a.wanted.wait();
    a.wanted.reset();
    if (a.stopping) return;
    const int rc = a.take(*a.spare);
    ++a.snapshots;
    if (rc != 0) {
      pm_postMsg(a.client, PV_WM_FAILED, static_cast<PM_MP>(rc), 0);
      continue;
    }
    if (a.guard.request(kn::nanos(0)) != kn::err::ok) continue;  // shown tree in use: drop this one
    std::swap(a.shown, a.spare);
    a.guard.release();
    pm_postMsg(a.client, PV_WM_NEWTREE, 0, 0);
  }
}

// The PS of the client with the options' font and colours ready.
PM_HPS client_ps(pv_app &a) {
  PM_HPS ps = pm_getPS(a.client);
  pm_gpiCreateLogColorTable(ps, 0, LCOLF_RGB, 0, 0, nullptr);
  if (a.look.font_id != 0) {
    pm_gpiCreateLogFont(ps, kFontId, a.current.face, a.look.char_height, 0);
    pm_gpiSetCharSet(ps, kFontId);
  }
  return ps;
}

void paint(pv_app &a) {
  PM_HPS ps = pm_beginPaint(a.client, nullptr);
  pm_endPaint(a.client, ps);
  // The whole client, whatever part was invalid.
  if (a.guard.request(kn::nanos(0)) != kn::err::ok) return;
  PM_RECT r{};
  pm_queryWindowRect(a.client, &r);
  ps = client_ps(a);
  pm_gpiFillRect(ps, &r, rgb_of(a.current.colours));
  if (a.shown->level_count > 0) {
    prv_draw_tree(*a.shown, ps, r, a.look);
    if (a.selected >= 0) prv_invert_node(*a.shown, a.selected, ps);
  }
  pm_releasePS(a.client, ps);
  a.guard.release();
}

void select(pv_app &a, int32_t node) {
  if (node == a.selected) return;
  PM_HPS ps = pm_getPS(a.client);
  if (a.selected >= 0) prv_invert_node(*a.shown, a.selected, ps);
  a.selected = node;
  if (a.selected >= 0) prv_invert_node(*a.shown, a.selected, ps);
  pm_releasePS(a.client, ps);
}

// The arrow keys and Enter; true when the key was one of them.
bool on_key(pv_app &a, PM_MP mp1, PM_MP mp2) {
  const auto flags = static_cast<uint16_t>(mp1 & 0xFFFF);
  const auto ch = static_cast<uint16_t>(mp2 & 0xFFFF), vk = static_cast<uint16_t>(mp2 >> 16 & 0xFFFF);
  if (flags & KC_KEYUP) return false;
  const bool enter = (flags & KC_CHAR) && ch == 13;
  const bool arrow = (flags & KC_VIRTUALKEY) && (vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT);
  if (!enter && !arrow) return false;
  if (a.guard.request(kn::nanos(0)) != kn::err::ok) return true;
  const prv_snapshot &s = *a.shown;
  if (enter) {
    if (a.selected >= 0) pv_process_dialog(a, a.selected);
  } else if (a.selected < 0) {
    if (s.level_count > 0 && !s.levels[0].empty()) select(a, s.levels[0][0]);
  } else {
    const prv_node &n = s.nodes[static_cast<size_t>(a.selected)];
    int32_t to = -1;
    switch (vk) {
      case VK_UP: to = n.prev; break;
      case VK_DOWN: to = n.next; break;
      case VK_LEFT: to = n.parent > 0 ? n.parent : -1; break;  // not above the first column
      default: to = n.first_child; break;
    }
    if (to > 0) select(a, to);
  }
  a.guard.release();
  return true;
}

void on_mouse(pv_app &a, uint32_t msg, PM_MP mp1) {
  const auto x = static_cast<int16_t>(mp1 & 0xFFFF), y = static_cast<int16_t>(mp1 >> 16 & 0xFFFF);
  if (a.guard.request(kn::nanos(0)) != kn::err::ok) return;
  const int32_t node = prv_node_at(*a.shown, x, y);
  if (node > 0) {
    if (msg == WM_BUTTON1UP) {
      select(a, node);
      pv_process_dialog(a, node);
    } else {
      a.switch_to(static_cast<uint32_t>(a.shown->nodes[static_cast<size_t>(node)].pid));
    }
  }
  a.guard.release();
}

void note_position(pv_app &a) {
  PM_SWP swp{};
  if (!pm_queryWindowPos(a.frame, &swp)) return;
  a.winpos.fl = swp.fl;
  a.winpos.cy = swp.cy;
  a.winpos.cx = swp.cx;
  a.winpos.y = swp.y;
  a.winpos.x = swp.x;
  a.winpos.behind = swp.hwndInsertBehind;
  a.winpos.hwnd = swp.hwnd;
  if (!(swp.fl & (WS_MINIMIZED | WS_MAXIMIZED))) {
    a.winpos.restore_x = static_cast<int16_t>(swp.x);
    a.winpos.restore_y = static_cast<int16_t>(swp.y);
    a.winpos.restore_cx = static_cast<int16_t>(swp.cx);
    a.winpos.restore_cy = static_cast<int16_t>(swp.cy);
  }
}

bool same_place(const prv_winpos &a, const prv_winpos &b) {
  return a.fl == b.fl && a.cx == b.cx && a.cy == b.cy && a.x == b.x && a.y == b.y;
}

void save_position(pv_app &a) {
  prv_write_winpos(a.profile, a.winpos);
  a.saved_winpos = a.winpos;
}

void save_options(pv_app &a) {
  prv_write_options(a.profile, a.current);
  a.saved = a.current;
}

void set_check(pv_app &a) {
  pm_sendMsg(a.menu, MM_SETITEMATTR, PV_CMD_CENTER | 1u << 16,
             MIA_CHECKED | (a.current.centring ? MIA_CHECKED : 0u) << 16);
}

// Applies a position record: minimised or maximised windows get that state
// and their restore values; others the saved place and size.
void apply_position(pv_app &a, const prv_winpos &p) {
  if (p.fl & (WS_MINIMIZED | WS_MAXIMIZED)) {
    pm_setWindowPos(a.frame, 0, p.restore_x, p.restore_y, p.restore_cx, p.restore_cy, SWP_MOVE | SWP_SIZE);
    pm_sendMsg(a.frame, WM_SYSCOMMAND, (p.fl & WS_MAXIMIZED) ? SC_MAXIMIZE : SC_MINIMIZE, 0);
  } else {
    pm_setWindowPos(a.frame, 0, p.x, p.y, p.cx, p.cy, SWP_MOVE | SWP_SIZE);
  }
  pm_showWindow(a.frame, 1);
}

void on_command(pv_app &a, uint16_t cmd) {
  switch (cmd) {
    case PV_CMD_ABOUT: pv_about_dialog(a); break;
    case PV_CMD_COLORS:
      if (pv_colour_dialog(a) == DID_OK) pm_invalidateRect(a.client, nullptr, 0);
      break;
    case PV_CMD_FONTS:
      if (pv_font_dialog(a) == DID_OK) {
        pv_select_font(a);
        pm_invalidateRect(a.client, nullptr, 0);
      }
      break;
    case PV_CMD_REFRESH:
      if (pv_refresh_dialog(a) == DID_OK) pm_postMsg(a.client, PV_WM_NEWTREE, 0, 0);
      break;
    case PV_CMD_CENTER:
      a.current.centring = a.current.centring ? 0 : 1;
      set_check(a);
      apply_colours(a);
      pm_invalidateRect(a.client, nullptr, 0);
      break;
    case PV_CMD_SAVEPOS: save_position(a); break;
    case PV_CMD_SAVEOPT: save_options(a); break;
    case PV_CMD_RESTOREPOS: {
      prv_winpos p;
      if (prv_read_winpos(a.profile, p)) apply_position(a, p);
      break;
    }
    case PV_CMD_RESTOREOPT:
      prv_read_options(a.profile, a.current);
      a.saved = a.current;
      apply_colours(a);
      set_check(a);
      pv_select_font(a);
      pm_postMsg(a.client, PV_WM_NEWTREE, 0, 0);
      break;
    case PV_CMD_EXIT: pm_postMsg(a.client, WM_CLOSE, 0, 0); break;
    default: break;
  }
}

void on_close(pv_app &a) {
  note_position(a);
  if (!(a.current == a.saved) || !same_place(a.winpos, a.saved_winpos)) {
    const std::string q = std::string("The window size, position, or one or more of the options for") + pv_title +
                          "have changed since " + pv_title +
                          "was started (or since the last save was performed).\n\n"
                          "Would you like to save the new position and options for next time?";
    if (pv_message(a, q, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == MBID_YES) {
      save_options(a);
      save_position(a);
    }
  }
  pm_postMsg(a.client, WM_QUIT, 0, 0);
}

PM_MR client_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  pv_app &a = pv_the_app();
  switch (msg) {
    case WM_TIMER:
      if (a.refresh_active) pv_want_snapshot(a);
      return 0;
    case PV_WM_NEWTREE:
      pm_invalidateRect(hwnd, nullptr, 0);
      a.selected = -1;
      a.refresh_active = a.current.refresh_on != 0;
      restart_timer(a);
      return 0;
    case PV_WM_FAILED:
      pv_message(a, format("Can't perform the analysis, rc=%u", static_cast<unsigned long>(mp1)), MB_OK | MB_ICONHAND);
      return 0;
    case WM_MOVE:
    case WM_SIZE:
      if (a.frame != 0) {
        note_position(a);
        pm_postMsg(hwnd, PV_WM_NEWTREE, 0, 0);
        pm_setFocus(hwnd);
      }
      return 0;
    case WM_PAINT:
      paint(a);
      return 0;
    case WM_CHAR:
      if (on_key(a, mp1, mp2)) return 1;
      break;
    case WM_BUTTON1UP:
    case WM_BUTTON2UP: {
      const bool was = a.refresh_active.exchange(false);
      on_mouse(a, msg, mp1);
      a.refresh_active = was;
      pv_want_snapshot(a);
      return 1;
    }
    case WM_COMMAND: {
      const bool was = a.refresh_active.exchange(false);
      on_command(a, static_cast<uint16_t>(mp1 & 0xFFFF));
      a.refresh_active = was;
      pv_want_snapshot(a);
      return 0;
    }
    case WM_CLOSE:
      on_close(a);
      return 0;
    default:
      break;
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

void insert_item(PM_HWND menu, uint16_t style, uint16_t id, PM_HWND sub, const char *text) {
  PM_MENUITEM mi{};
  mi.iPosition = static_cast<int16_t>(MIT_END);
  mi.afStyle = style;
  mi.id = id;
  mi.hwndSubMenu = sub;
  pm_sendMsg(menu, MM_INSERTITEM, reinterpret_cast<PM_MP>(&mi), reinterpret_cast<PM_MP>(text));
}

void make_menu(pv_app &a) {
  a.menu = pm_createWindow(a.frame, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 0, 0, 0, a.frame, PM_HWND_TOP,
                           FID_MENU, nullptr, nullptr);
  PM_HWND sub = pm_createWindow(PM_HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, a.frame, PM_HWND_TOP,
                                PV_MENU_OPTIONS, nullptr, nullptr);
  const struct {
    uint16_t id;
    const char *text;
  } items[] = {{PV_CMD_ABOUT, "~About Tasqo PM\tCtrl+A"},
               {PV_CMD_COLORS, "~Colors...\tCtrl+C"},
               {PV_CMD_FONTS, "~Fonts...\tCtrl+F"},
               {PV_CMD_REFRESH, "~Refresh...\tCtrl+R"},
               {PV_CMD_CENTER, "C~enter Process Names\tCtrl+E"},
               {PV_CMD_SAVEPOS, "~Save Position/Size"},
               {PV_CMD_SAVEOPT, "Save ~Options\t"},
               {PV_CMD_RESTOREPOS, "Res~tore Position/Size"},
               {PV_CMD_RESTOREOPT, "Restore O~ptions"},
               {PV_CMD_EXIT, "E~xit\tF3"}};
  for (const auto &it : items) insert_item(sub, MIS_TEXT, it.id, 0, it.text);
  insert_item(a.menu, MIS_TEXT | MIS_SUBMENU, PV_MENU_OPTIONS, sub, "~Options");
  const PM_ACCEL keys[] = {{AF_CHAR | AF_CONTROL, 'a', PV_CMD_ABOUT},   {AF_CHAR | AF_CONTROL, 'c', PV_CMD_COLORS},
                           {AF_CHAR | AF_CONTROL, 'f', PV_CMD_FONTS},   {AF_CHAR | AF_CONTROL, 'r', PV_CMD_REFRESH},
                           {AF_CHAR | AF_CONTROL, 'e', PV_CMD_CENTER},  {AF_VIRTUALKEY, VK_F3, PV_CMD_EXIT}};
  a.accel = pm_createAccelTable(a.hab, keys, static_cast<int32_t>(sizeof keys / sizeof keys[0]));
  pm_setAccelTable(a.hab, a.accel, a.frame);
  pm_sendMsg(a.frame, WM_FORMATFRAME, 0, 0);
}

uint32_t default_ask(pv_app &a, const std::string &text, uint32_t style) {
  return pm_messageBox(PM_HWND_DESKTOP, a.client, text.c_str(), pv_title, 0, style);
}

uint32_t default_dialog(pv_app &a, uint16_t, PM_WNDPROC proc, const std::vector<uint8_t> &tmpl, void *param) {
  return pm_dlgBox(PM_HWND_DESKTOP, a.client, proc, tmpl.data(), tmpl.size(), param);
}

}  // namespace

namespace {
pv_app *g_app = nullptr;  // lives as long as the process
}  // namespace

pv_app &pv_the_app() {
  if (g_app == nullptr) g_app = new pv_app;
  return *g_app;
}

pv_app &pv_renew_app() {
  delete g_app;
  g_app = new pv_app;
  return *g_app;
}

uint32_t pv_message(pv_app &a, const std::string &text, uint32_t style) {
  return a.ask ? a.ask(text, style) : default_ask(a, text, style);
}

uint32_t pv_run_dialog(pv_app &a, uint16_t id, PM_WNDPROC proc, const std::vector<uint8_t> &tmpl, void *param) {
  a.dialog_result = DID_ERROR;
  return a.dialog ? a.dialog(a, id, proc, tmpl, param) : default_dialog(a, id, proc, tmpl, param);
}

void pv_dismiss(pv_app &a, PM_HWND dlg, uint32_t result) {
  a.dialog_result = result;
  pm_dismissDlg(dlg, result);
}

void pv_want_snapshot(pv_app &a) { a.wanted.post(); }

void pv_select_font(pv_app &a) {
  // The options' face at the size that gives their nominal point size; the
  // default font stays when no public font matches.
  PM_FONTINFO fonts[297];
  const int32_t n = std::min<int32_t>(pm_gpiQueryFonts(nullptr, fonts, 297), 297);
  a.look.font_id = 0;
  int32_t height = 0;
  for (int32_t i = 0; i < n; ++i)
    if (std::strcmp(fonts[i].face, a.current.face) == 0 &&
        pv_point_tenths(fonts[i].maxBaselineExt) == a.current.point_tenths)
      height = fonts[i].maxBaselineExt;
  PM_HPS ps = pm_gpiCreateMemoryPS();
  if (height > 0 && pm_gpiCreateLogFont(ps, kFontId, a.current.face, height, 0) == FONT_MATCH) {
    pm_gpiSetCharSet(ps, kFontId);
    a.look.font_id = kFontId;
  }
  PM_FONTMETRICS fm{};
  pm_gpiQueryFontMetrics(ps, &fm);
  a.look.char_width = fm.avgCharWidth;
  a.look.char_height = fm.maxBaselineExt;
  a.look.descender = fm.maxDescender;
  pm_gpiDestroyPS(ps);
}

int pv_start(pv_app &a) {
  a.hab = pm_initialize();
  if (a.hab == 0 || !pm_createMsgQueue(a.hab, 0)) {
    std::fprintf(stderr, "prvw2: the window system cannot start\n");
    return 1;
  }
  pm_registerClass(a.hab, "PRVW", client_proc, CS_SIZEREDRAW | CS_MOVENOTIFY, 0);
  pv_register_colour_box(a.hab);
  if (a.profile.empty()) a.profile = prv_profile_path();
  prv_read_options(a.profile, a.saved);
  a.current = a.saved;
  apply_colours(a);
  const int rc = a.take(*a.shown);
  ++a.snapshots;
  if (rc != 0) {
    pv_message(a, format("Can't perform the analysis, rc=%u", static_cast<unsigned long>(rc)), MB_OK | MB_ICONHAND);
    return 1;
  }
  if (a.refresher.start([&a] { refresh_loop(a); }, 32768) != kn::err::ok) return 1;
  uint32_t flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_SHELLPOSITION | FCF_TASKLIST;
  a.frame = pm_createStdWindow(PM_HWND_DESKTOP, 0, &flags, "PRVW", pv_title, 0, pv_resources, &a.client);
  if (a.frame == 0) {
    char text[96];
    std::snprintf(text, sizeof text, "Can't create the main window, error = %p", static_cast<void *>(nullptr));
    pv_message(a, text, MB_OK | MB_ICONHAND);
    return 1;
  }
  make_menu(a);
  pv_select_font(a);
  set_check(a);
  PM_SWCNTRL sw{};
  sw.hwnd = a.frame;
  sw.pid = static_cast<uint32_t>(kn::process_id());
  sw.visibility = SWL_VISIBLE;
  sw.jumpable = SWL_JUMPABLE;
  std::snprintf(sw.title, sizeof sw.title, "%s", pv_title);
  a.task = pm_addSwitchEntry(&sw);
  prv_winpos p;
  if (prv_read_winpos(a.profile, p)) {
    apply_position(a, p);
  } else {
    pm_setWindowPos(a.frame, 0, 40, 40, 500, 300, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
  }
  note_position(a);
  a.saved_winpos = a.winpos;  // the start counts as saved
  std::memcpy(a.work_colours, a.current.colours, sizeof a.work_colours);
  a.refresh_active = a.current.refresh_on != 0;
  restart_timer(a);
  pm_setFocus(a.client);
  return 0;
}

void pv_dispatch(pv_app &a, PM_QMSG &m) {
  pm_translateAccel(a.hab, 0, 0, &m);  // the menu's keys become its commands
  pm_dispatchMsg(a.hab, &m);
}

void pv_run(pv_app &a) {
  PM_QMSG m{};
  while (pm_getMsg(a.hab, &m, 0, 0, 0)) pv_dispatch(a, m);
}

void pv_end(pv_app &a) {
  a.stopping = true;
  a.wanted.post();
  if (a.refresher.joinable()) a.refresher.join();
  if (a.task != 0) pm_removeSwitchEntry(a.task);
  if (a.frame != 0) pm_destroyWindow(a.frame);
  if (a.accel != 0) pm_destroyAccelTable(a.accel);
  a.frame = a.client = a.menu = 0;
  a.task = 0;
  a.accel = 0;
  pm_destroyMsgQueue(a.hab);
}

}  // namespace prvw2
