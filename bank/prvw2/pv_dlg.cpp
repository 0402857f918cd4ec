// PRVW2's dialogs from templates made in code: process (256), threads
// (272), about (287), colours (289) with the "ColorBox" class, fonts (291)
// and refresh (293).
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "pv_app.h"
#include "veq/pm_dlgt.h"

namespace prvw2 {

namespace {

constexpr uint32_t kStatic = WS_VISIBLE | SS_TEXT | DT_LEFT | DT_VCENTER;
constexpr uint32_t kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr uint32_t kEntry = WS_VISIBLE | WS_TABSTOP | ES_MARGIN;

std::string fmt_u(const char *f, unsigned long v) {
  char b[128];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// "%u (%#x)" of a process id.
std::string id_text(pid_t pid) {
  char b[64];
  std::snprintf(b, sizeof b, "%u (%#x)", static_cast<unsigned>(pid), static_cast<unsigned>(pid));
  return b;
}

std::vector<uint8_t> build(const char *title, int16_t cx, int16_t cy, std::vector<pm_dlgt_item> items) {
  items.insert(items.begin(), pm_dlgt_item{WCN_FRAME, title, WS_VISIBLE | FS_DLGBORDER, 20, 20, cx, cy, 0,
                                           static_cast<uint16_t>(items.size()),
                                           pm_dlgt_u32(FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER)});
  return pm_dlgt_build(items);
}

// The number typed into field `id`: false unless the whole text is one.
bool field_number(PM_HWND dlg, uint32_t id, unsigned &v) {
  char b[16] = {};
  pm_queryDlgItemText(dlg, id, b, sizeof b);
  const char *end = b + std::strlen(b);
  const auto r = std::from_chars(b, end, v);
  return r.ec == std::errc() && r.ptr == end;
}

// The text of the selected line of list `id`; empty when none is selected.
std::string selected_text(PM_HWND dlg, uint32_t id) {
  const PM_MR sel = pm_sendDlgItemMsg(dlg, id, LM_QUERYSELECTION, static_cast<PM_MP>(LIT_FIRST), 0);
  if (static_cast<int32_t>(sel) < 0) return {};
  char b[128] = {};
  pm_sendDlgItemMsg(dlg, id, LM_QUERYITEMTEXT, (sel & 0xFFFF) | (sizeof b) << 16, reinterpret_cast<PM_MP>(b));
  return b;
}

// Confirmation of an ending: yes or no, "no" the default.
bool confirm(pv_app &a, const char *fmt, const std::string &name, pid_t pid) {
  char b[512];
  std::snprintf(b, sizeof b, fmt, name.c_str(), static_cast<unsigned>(pid));
  return pv_message(a, b, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == MBID_YES;
}

// ---- process dialog ----

int32_t g_process_node = -1;

PM_MR process_proc(PM_HWND dlg, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  pv_app &a = pv_the_app();
  const prv_snapshot &s = *a.shown;
  switch (msg) {
    case WM_INITDLG: {
      const prv_node &n = s.nodes[static_cast<size_t>(g_process_node)];
      const prv_process *p = s.process_of(n);
      pm_setDlgItemText(dlg, PV_PROC_NAME, prv_node_name(s, n).c_str());
      pm_setDlgItemText(dlg, PV_PROC_PID, id_text(n.pid).c_str());
      pm_setDlgItemText(dlg, PV_PROC_PPID, id_text(n.ppid).c_str());
      pm_setDlgItemText(dlg, PV_PROC_THREADS, fmt_u("%u", p != nullptr ? p->threads : 0).c_str());
      pm_setDlgItemText(dlg, PV_PROC_CHILDREN, fmt_u("%u", static_cast<unsigned long>(n.children)).c_str());
      pm_enableWindow(pm_windowFromId(dlg, PV_PROC_TERMTREE), n.children > 0);
      return 0;
    }
    case WM_COMMAND: {
      const prv_node &n = s.nodes[static_cast<size_t>(g_process_node)];
      const std::string name = prv_node_name(s, n);
      switch (mp1 & 0xFFFF) {
        case PV_PROC_TERMINATE:
          if (confirm(a, "Are you sure that you want to terminate process %s (%#x)?", name, n.pid)) {
            a.end_process(n.pid, n.start_time);
            pv_dismiss(a, dlg, PV_PROC_TERMINATE);
          }
          return 0;
        case PV_PROC_TERMTREE:
          if (confirm(a, "Are you sure that you want to terminate the entire process tree starting with %s (%#x)?",
                      name, n.pid)) {
            for (int32_t i : prv_tree_order(s, g_process_node)) {
              const prv_node &k = s.nodes[static_cast<size_t>(i)];
              a.end_process(k.pid, k.start_time);
            }
            pv_dismiss(a, dlg, PV_PROC_TERMTREE);
          }
          return 0;
        case PV_PROC_THREADINFO: {
          const int32_t keep = g_process_node;
          pv_thread_dialog(a, keep);
          g_process_node = keep;
          return 0;
        }
        case PV_PROC_SWITCH:
          a.switch_to(static_cast<uint32_t>(n.pid));
          pv_dismiss(a, dlg, PV_PROC_SWITCH);
          return 0;
        case DID_CANCEL:
          pv_dismiss(a, dlg, DID_CANCEL);
          return 0;
        default:
          return 0;
      }
    }
    default:
      break;
  }
  (void)mp2;
  return pm_defDlgProc(dlg, msg, mp1, mp2);
}

// ---- thread dialog ----

int32_t g_thread_node = -1;

void show_thread(PM_HWND dlg) {
  pv_app &a = pv_the_app();
  const prv_snapshot &s = *a.shown;
  const std::string line = selected_text(dlg, PV_THR_LIST);
  if (line.empty()) return;
  uint32_t tid = 0;
  std::from_chars(line.data(), line.data() + line.size(), tid);
  const prv_process *p = s.process_of(s.nodes[static_cast<size_t>(g_thread_node)]);
  if (p == nullptr) return;
  for (uint32_t i = 0; i < p->threads; ++i) {
    const prv_thread &t = s.threads[p->first_thread + i];
    if (t.tid != tid) continue;
    pm_setDlgItemText(dlg, PV_THR_TID, fmt_u("%u", t.tid).c_str());
    pm_setDlgItemText(dlg, PV_THR_PRIORITY, fmt_u("%#x", static_cast<uint16_t>(t.priority)).c_str());
    pm_setDlgItemText(dlg, PV_THR_STATE, prv_state_name(t.state));
  }
}

PM_MR thread_proc(PM_HWND dlg, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  pv_app &a = pv_the_app();
  const prv_snapshot &s = *a.shown;
  switch (msg) {
    case WM_INITDLG: {
      const prv_node &n = s.nodes[static_cast<size_t>(g_thread_node)];
      const std::string name = prv_node_name(s, n);
      pm_setDlgItemText(dlg, PV_THR_TITLE, ("Thread Information for " + name).c_str());
      pm_setDlgItemText(dlg, PV_THR_PROCESS, id_text(n.pid).c_str());
      pm_setDlgItemText(dlg, PV_THR_PROGRAM, name.c_str());
      if (const prv_process *p = s.process_of(n)) {
        for (uint32_t i = 0; i < p->threads; ++i) {
          const prv_thread &t = s.threads[p->first_thread + i];
          char line[128];
          std::snprintf(line, sizeof line, "%u               %p", t.tid, static_cast<const void *>(&t));
          pm_sendDlgItemMsg(dlg, PV_THR_LIST, LM_INSERTITEM, static_cast<PM_MP>(LIT_END), reinterpret_cast<PM_MP>(line));
        }
        if (p->threads > 0) pm_sendDlgItemMsg(dlg, PV_THR_LIST, LM_SELECTITEM, 0, 1);
      }
      pm_sendMsg(dlg, WM_COMMAND, PV_THR_DISPLAY, 0);
      return 0;
    }
    case WM_CONTROL:
      if ((mp1 & 0xFFFF) == PV_THR_LIST && (mp1 >> 16) == LN_ENTER) pm_sendMsg(dlg, WM_COMMAND, PV_THR_DISPLAY, 0);
      return 0;
    case WM_COMMAND:
      switch (mp1 & 0xFFFF) {
        case PV_THR_DISPLAY: show_thread(dlg); return 0;
        case DID_OK:
        case DID_CANCEL: pv_dismiss(a, dlg, DID_OK); return 0;
        default: return 0;
      }
    default:
      break;
  }
  return pm_defDlgProc(dlg, msg, mp1, mp2);
}

PM_MR simple_proc(PM_HWND dlg, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_COMMAND) {
    pv_dismiss(pv_the_app(), dlg, static_cast<uint32_t>(mp1 & 0xFFFF));
    return 0;
  }
  return pm_defDlgProc(dlg, msg, mp1, mp2);
}

// ---- colour dialog ----

// A component typed into a field: 0..255, else the value it had.
uint8_t component(PM_HWND dlg, uint32_t id, uint8_t old) {
  unsigned v = 0;
  if (!field_number(dlg, id, v) || v > 255) {
    pm_setDlgItemText(dlg, id, fmt_u("%u", old).c_str());
    return old;
  }
  return static_cast<uint8_t>(v);
}

// Field order per colour: red, green, blue; bytes: blue, green, red.
void fields_to_work(pv_app &a, PM_HWND dlg) {
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k) {
      uint8_t &byte = a.work_colours[c * 3 + (2 - k)];
      byte = component(dlg, PV_COL_FIRST + static_cast<uint32_t>(c * 3 + k), byte);
    }
  for (uint32_t c = 0; c < 3; ++c) pm_invalidateRect(pm_windowFromId(dlg, PV_COL_BOX + c), nullptr, 0);
}

PM_MR colour_proc(PM_HWND dlg, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  pv_app &a = pv_the_app();
  switch (msg) {
    case WM_INITDLG:
      for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < 3; ++k) {
          const uint32_t id = PV_COL_FIRST + static_cast<uint32_t>(c * 3 + k);
          pm_sendDlgItemMsg(dlg, id, EM_SETTEXTLIMIT, 3, 0);
          pm_setDlgItemText(dlg, id, fmt_u("%u", a.work_colours[c * 3 + (2 - k)]).c_str());
        }
        pm_setWindowPtr(pm_windowFromId(dlg, PV_COL_BOX + static_cast<uint32_t>(c)), 0, a.work_colours + c * 3);
      }
      return 0;
    case WM_COMMAND:
      switch (mp1 & 0xFFFF) {
        case PV_COL_TEST: fields_to_work(a, dlg); return 0;
        case DID_OK:
          fields_to_work(a, dlg);
          std::memcpy(a.current.colours, a.work_colours, 9);
          a.look.text_colour = a.current.colours[5] << 16 | a.current.colours[4] << 8 | a.current.colours[3];
          a.look.line_colour = a.current.colours[8] << 16 | a.current.colours[7] << 8 | a.current.colours[6];
          pv_dismiss(a, dlg, DID_OK);
          return 0;
        case DID_CANCEL:
          std::memcpy(a.work_colours, a.current.colours, 9);
          pv_dismiss(a, dlg, DID_CANCEL);
          return 0;
        default: return 0;
      }
    default:
      break;
  }
  return pm_defDlgProc(dlg, msg, mp1, mp2);
}

PM_MR colour_box_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_PAINT) {
    PM_HPS ps = pm_beginPaint(hwnd, nullptr);
    PM_RECT r{};
    pm_queryWindowRect(hwnd, &r);
    const auto *c = static_cast<const uint8_t *>(pm_queryWindowPtr(hwnd, 0));
    pm_gpiCreateLogColorTable(ps, 0, LCOLF_RGB, 0, 0, nullptr);
    pm_gpiFillRect(ps, &r, c != nullptr ? (c[2] << 16 | c[1] << 8 | c[0]) : 0);
    pm_endPaint(hwnd, ps);
    return 0;
  }
  return pm_defWindowProc(hwnd, msg, mp1, mp2);
}

// ---- font dialog ----

std::vector<PM_FONTINFO> g_fonts;

// Appends to list `id` a line per value of `values` (its text by `text`)
// and selects the line of `want`, else the first.
template <typename T, typename F>
void fill_list(PM_HWND dlg, uint32_t id, const std::set<T> &values, const T &want, F text) {
  int32_t index = 0, chosen = 0;
  for (const T &v : values) {
    const std::string line = text(v);
    pm_sendDlgItemMsg(dlg, id, LM_INSERTITEM, static_cast<PM_MP>(LIT_END), reinterpret_cast<PM_MP>(line.c_str()));
    if (v == want) chosen = index;
    ++index;
  }
  if (index > 0) pm_sendDlgItemMsg(dlg, id, LM_SELECTITEM, static_cast<PM_MP>(chosen), 1);
}

void fill_sizes(PM_HWND dlg, const std::string &face, uint16_t want) {
  pm_sendDlgItemMsg(dlg, PV_FONT_SIZES, LM_DELETEALL, 0, 0);
  std::set<uint32_t> sizes;
  for (const auto &f : g_fonts)
    if (face == f.face) sizes.insert(pv_point_tenths(f.maxBaselineExt));
  fill_list(dlg, PV_FONT_SIZES, sizes, uint32_t{want}, [](uint32_t t) { return fmt_u("%u point", t / 10); });
}

PM_MR font_proc(PM_HWND dlg, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  pv_app &a = pv_the_app();
  switch (msg) {
    case WM_INITDLG: {
      PM_FONTINFO fonts[297];
      const int32_t n = std::min<int32_t>(pm_gpiQueryFonts(nullptr, fonts, 297), 297);
      g_fonts.assign(fonts, fonts + std::max<int32_t>(n, 0));
      std::set<std::string> faces;
      for (const auto &f : g_fonts) faces.insert(f.face);
      fill_list(dlg, PV_FONT_FACES, faces, std::string(a.current.face), [](const std::string &f) { return f; });
      fill_sizes(dlg, selected_text(dlg, PV_FONT_FACES), a.current.point_tenths);
      return 0;
    }
    case WM_CONTROL:
      if ((mp1 & 0xFFFF) == PV_FONT_FACES && (mp1 >> 16) == LN_SELECT)
        fill_sizes(dlg, selected_text(dlg, PV_FONT_FACES), a.current.point_tenths);
      return 0;
    case WM_COMMAND:
      if ((mp1 & 0xFFFF) == DID_OK) {
        const std::string face = selected_text(dlg, PV_FONT_FACES), size = selected_text(dlg, PV_FONT_SIZES);
        unsigned points = 0;
        std::from_chars(size.data(), size.data() + size.size(), points);
        if (!face.empty() && points > 0) {
          std::memset(a.current.face, 0, sizeof a.current.face);
          std::snprintf(a.current.face, sizeof a.current.face, "%s", face.c_str());
          // The exact nominal size of the chosen entry (the list shows whole points).
          for (const auto &f : g_fonts)
            if (face == f.face && pv_point_tenths(f.maxBaselineExt) / 10 == points)
              a.current.point_tenths = static_cast<uint16_t>(pv_point_tenths(f.maxBaselineExt));
        }
        pv_dismiss(a, dlg, DID_OK);
      } else {
        pv_dismiss(a, dlg, DID_CANCEL);
      }
      return 0;
    default:
      break;
  }
  return pm_defDlgProc(dlg, msg, mp1, mp2);
}

// ---- refresh dialog ----

PM_MR refresh_proc(PM_HWND dlg, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  pv_app &a = pv_the_app();
  switch (msg) {
    case WM_INITDLG:
      pm_sendDlgItemMsg(dlg, a.current.refresh_on ? PV_REF_ON : PV_REF_OFF, BM_SETCHECK, 1, 0);
      pm_sendDlgItemMsg(dlg, PV_REF_SECONDS, EM_SETTEXTLIMIT, 5, 0);
      pm_setDlgItemText(dlg, PV_REF_SECONDS, fmt_u("%u", a.current.interval_ms / 1000).c_str());
      return 0;
    case WM_COMMAND:
      if ((mp1 & 0xFFFF) == DID_OK) {
        a.current.refresh_on = pm_sendDlgItemMsg(dlg, PV_REF_ON, BM_QUERYCHECK, 0, 0) == 1 ? 1 : 0;
        unsigned secs = 0;
        // Not a number of seconds from 1 to 99,999: the interval stays.
        if (field_number(dlg, PV_REF_SECONDS, secs) && secs >= 1 && secs <= 99999) a.current.interval_ms = secs * 1000;
        pv_dismiss(a, dlg, DID_OK);
      } else {
        pv_dismiss(a, dlg, DID_CANCEL);
      }
      return 0;
    default:
      break;
  }
  return pm_defDlgProc(dlg, msg, mp1, mp2);
}

}  // namespace

void pv_register_colour_box(PM_HAB hab) { pm_registerClass(hab, "ColorBox", colour_box_proc, 0, 4); }

uint32_t pv_process_dialog(pv_app &a, int32_t node) {
  if (a.shown->node(node) == nullptr || node == 0) return DID_ERROR;
  g_process_node = node;
  static const std::vector<uint8_t> t = build(
      "Process Information", 200, 130,
      {{WCN_STATIC, "Name:", kStatic, 6, 110, 60, 10, 0xFFFF},
       {WCN_STATIC, "", kStatic, 70, 110, 124, 10, PV_PROC_NAME},
       {WCN_STATIC, "Process id:", kStatic, 6, 98, 60, 10, 0xFFFF},
       {WCN_STATIC, "", kStatic, 70, 98, 124, 10, PV_PROC_PID},
       {WCN_STATIC, "Parent id:", kStatic, 6, 86, 60, 10, 0xFFFF},
       {WCN_STATIC, "", kStatic, 70, 86, 124, 10, PV_PROC_PPID},
       {WCN_STATIC, "Threads:", kStatic, 6, 74, 60, 10, 0xFFFF},
       {WCN_STATIC, "", kStatic, 70, 74, 124, 10, PV_PROC_THREADS},
       {WCN_STATIC, "Children:", kStatic, 6, 62, 60, 10, 0xFFFF},
       {WCN_STATIC, "", kStatic, 70, 62, 124, 10, PV_PROC_CHILDREN},
       {WCN_BUTTON, "~Terminate Process", kButton, 6, 26, 90, 14, PV_PROC_TERMINATE},
       {WCN_BUTTON, "T~erminate Tree", kButton, 104, 26, 90, 14, PV_PROC_TERMTREE},
       {WCN_BUTTON, "Thread ~Info", kButton, 6, 6, 60, 14, PV_PROC_THREADINFO},
       {WCN_BUTTON, "~Switch to", kButton, 70, 6, 60, 14, PV_PROC_SWITCH},
       {WCN_BUTTON, "~Cancel", kButton | BS_DEFAULT, 134, 6, 60, 14, DID_CANCEL}});
  return pv_run_dialog(a, PV_DLG_PROCESS, process_proc, t, nullptr);
}

uint32_t pv_thread_dialog(pv_app &a, int32_t node) {
  if (a.shown->node(node) == nullptr || node == 0) return DID_ERROR;
  g_thread_node = node;
  static const std::vector<uint8_t> t = build(
      "Thread Information", 220, 170,
      {{WCN_STATIC, "", kStatic, 6, 150, 208, 10, PV_THR_TITLE},
       {WCN_STATIC, "Process:", kStatic, 6, 138, 50, 10, 0xFFFF},
       {WCN_STATIC, "", kStatic, 60, 138, 154, 10, PV_THR_PROCESS},
       {WCN_STATIC, "Program:", kStatic, 6, 126, 50, 10, 0xFFFF},
       {WCN_STATIC, "", kStatic, 60, 126, 154, 10, PV_THR_PROGRAM},
       {WCN_LISTBOX, "", WS_VISIBLE | WS_TABSTOP, 6, 50, 120, 72, PV_THR_LIST},
       {WCN_STATIC, "Thread:", kStatic, 132, 110, 40, 10, 0xFFFF},
       {WCN_STATIC, "", kStatic, 174, 110, 40, 10, PV_THR_TID},
       {WCN_STATIC, "Priority:", kStatic, 132, 96, 40, 10, 0xFFFF},
       {WCN_STATIC, "", kStatic, 174, 96, 40, 10, PV_THR_PRIORITY},
       {WCN_STATIC, "State:", kStatic, 132, 82, 40, 10, 0xFFFF},
       {WCN_STATIC, "", kStatic, 174, 82, 40, 10, PV_THR_STATE},
       {WCN_BUTTON, "~Display", kButton, 132, 50, 60, 14, PV_THR_DISPLAY},
       {WCN_BUTTON, "OK", kButton | BS_DEFAULT, 6, 6, 60, 14, DID_OK}});
  return pv_run_dialog(a, PV_DLG_THREADS, thread_proc, t, nullptr);
}

uint32_t pv_about_dialog(pv_app &a) {
  static const std::vector<uint8_t> t =
      build("About Tasqo PM", 220, 80,
            {{WCN_STATIC, "PRVW2", kStatic | DT_CENTER, 6, 58, 208, 10, 0xFFFF},
             {WCN_STATIC, "Version 5.10", kStatic | DT_CENTER, 6, 46, 208, 10, 0xFFFF},
             {WCN_STATIC, "A Graphical View of Processes Running in OS/2", kStatic | DT_CENTER, 6, 34, 208, 10, 0xFFFF},
             {WCN_BUTTON, "OK", kButton | BS_DEFAULT, 80, 6, 60, 14, DID_OK}});
  return pv_run_dialog(a, PV_DLG_ABOUT, simple_proc, t, nullptr);
}

uint32_t pv_colour_dialog(pv_app &a) {
  static const std::vector<uint8_t> t = [] {
    std::vector<pm_dlgt_item> items;
    const char *rows[] = {"Background", "Text", "Lines"};
    const char *heads[] = {"Red", "Green", "Blue"};
    for (int k = 0; k < 3; ++k)
      items.push_back({WCN_STATIC, heads[k], kStatic, static_cast<int16_t>(60 + k * 34), 110, 30, 10, 0xFFFF});
    for (int c = 0; c < 3; ++c) {
      const auto y = static_cast<int16_t>(92 - c * 20);
      items.push_back({WCN_STATIC, rows[c], kStatic, 6, y, 52, 12, 0xFFFF});
      for (int k = 0; k < 3; ++k)
        items.push_back({WCN_ENTRYFIELD, "", kEntry, static_cast<int16_t>(60 + k * 34), y, 28, 12,
                         static_cast<uint16_t>(PV_COL_FIRST + c * 3 + k)});
      items.push_back(pm_dlgt_item{0, "", WS_VISIBLE, 164, y, 30, 12, static_cast<uint16_t>(PV_COL_BOX + c), 0, {},
                                   "ColorBox"});
    }
    items.push_back({WCN_BUTTON, "OK", kButton | BS_DEFAULT, 6, 6, 50, 14, DID_OK});
    items.push_back({WCN_BUTTON, "~Test", kButton, 62, 6, 50, 14, PV_COL_TEST});
    items.push_back({WCN_BUTTON, "~Cancel", kButton, 118, 6, 50, 14, DID_CANCEL});
    return build("Color Selection", 204, 126, items);
  }();
  return pv_run_dialog(a, PV_DLG_COLORS, colour_proc, t, nullptr);
}

uint32_t pv_font_dialog(pv_app &a) {
  static const std::vector<uint8_t> t =
      build("Select font and size:", 220, 120,
            {{WCN_LISTBOX, "", WS_VISIBLE | WS_TABSTOP, 6, 26, 130, 88, PV_FONT_FACES},
             {WCN_LISTBOX, "", WS_VISIBLE | WS_TABSTOP, 142, 26, 72, 88, PV_FONT_SIZES},
             {WCN_BUTTON, "OK", kButton | BS_DEFAULT, 6, 6, 50, 14, DID_OK},
             {WCN_BUTTON, "~Cancel", kButton, 62, 6, 50, 14, DID_CANCEL}});
  return pv_run_dialog(a, PV_DLG_FONTS, font_proc, t, nullptr);
}

uint32_t pv_refresh_dialog(pv_app &a) {
  static const std::vector<uint8_t> t =
      build("Refresh Parameters", 160, 80,
            {{WCN_BUTTON, "Off", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 6, 56, 60, 12, PV_REF_OFF},
             {WCN_BUTTON, "On", WS_VISIBLE | BS_AUTORADIOBUTTON, 6, 42, 60, 12, PV_REF_ON},
             {WCN_STATIC, "Interval (seconds):", kStatic | WS_GROUP, 70, 56, 84, 10, 0xFFFF},
             {WCN_ENTRYFIELD, "", kEntry, 70, 42, 40, 12, PV_REF_SECONDS},
             {WCN_BUTTON, "OK", kButton | BS_DEFAULT, 6, 6, 50, 14, DID_OK},
             {WCN_BUTTON, "~Cancel", kButton, 62, 6, 50, 14, DID_CANCEL}});
  return pv_run_dialog(a, PV_DLG_REFRESH, refresh_proc, t, nullptr);
}

}  // namespace prvw2
