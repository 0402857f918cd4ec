// dmidemo: runs the runtime's interactive main in this process on the
// headless window manager, on the model VEQ_SMOD of the object directory
// VEQ_SDIR, and plays the operator from a key script.
//
//   dmidemo [--x11 [--operator]] [--keys FILE] [--png DIR] [--text] [--rows]
//   dmidemo [--keys FILE] [--png DIR] --dll NAME ARG...
//
// --x11: the windows go to the X display DISPLAY names (VEQ_DISPLAY=x11)
// instead of the headless window manager; the keys of the script take the
// same road and the rows and pictures are read from the same windows.
//
// --dll runs the DLL main instead, on the library NAME with its arguments,
// as `veqrun -end NAME ARG...` does (dmidemo_dll.cpp); --png then writes the
// primary window and the list windows as DIR/NN-M.png before each key.
//
// --keys FILE: one key a line, given whenever the runtime waits for input
// (a dialog box, a menu or list, a form, view mode, a message or question on
// the message line, an animation, a plug-in control running in its window):
// tab enter esc space backspace
// up down left right home end pgup pgdn insert delete f1 to f12, or one
// character, each optionally prefixed by shift+, ctrl+ or alt+; "text:..."
// types the rest of the line, blanks at its end included; "key:T/V" hands the key type T and value V to
// the waiting step as the window handler does (a key record and its event);
// with a key conversion table loaded (VEQ_CTAB), the keys and texts for a
// list, a form or a message are typed on the keyboard and reach it through
// the table, "key:T/V" through the key buffer;
// "exit" raises the exit event; "sh:..." runs the rest of the line as a
// shell command at that point of the session (a test's outside event, a
// server killed say) and goes on with the next line. Empty lines and lines beginning with '#'
// are passed over. With the script done, the exit event ends a wait that is
// left, so that a run always ends.
// --png DIR: at each wait, before the next key, every visible top-level
// window is written as DIR/NN-M.png (NN the wait from 01, M the window from
// 1, topmost first).
//
// --text: at each wait of a debugger or tool window, the title and the
// visible rows of every such window are printed before the next key (and
// with --png the windows are pictured); such waits take "key:T/V" lines
// (the debuggers' keys) from the script. The debugger timers then read a
// clock that stands still, so that the times the windows and listings show
// do not depend on the machine's speed.
//
// --rows: at each wait of a dialog box, list or form, before the next key,
// the visible rows of every list window but the primary one (the forms,
// the lists and the message line's boxes) are printed, each window with
// its title.
//
// --operator (with --x11): the operator types the script on the X
// keyboard: at each wait that takes a typed text or a pressed key,
// "line N waits hwnd=0x..." names the script line to type and the primary
// window that takes it, and the next wait comes once that many key presses
// have arrived (a text one per character); key records, exit events and
// shell lines are given by the demo as before.
//
// DMIDEMO_TIMES=FILE: at each wait of a box, list or form a line "N NS" is
// appended to FILE, N the wait from 1 and NS the steady clock in
// nanoseconds when the wait was seen (a benchmark takes the time from the
// key of one wait to the next wait).
//
// At the end the dialogue buffer "dial" as the model left it is printed,
// one item a line, as zezapp --data prints it. Exit code: the runtime's.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dmidemo_dll.h"
#include "veq/dmi_dbox.h"
#include "veq/gtc_rt.h"
#include "veq/tdb.h"
#include "veq/hoi_main.h"
#include "veq/hoi_start.h"
#include "veq/lme.h"
#include "veq/mlh.h"
#include "veq/pm.h"
#include "veq/pm_gpi.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/tlv.h"
#include "veq/usage.h"
#include "veq/vth.h"
#include "veq/vth_evme.h"
#include "veq/vth_key.h"

namespace {

struct Key {
  enum Kind { Press, Text, Record, Exit, Shell } kind = Press;
  uint16_t flags = 0, ch = 0, vk = 0;
  uint8_t scan = 0;
  std::string text;
  int type = 0, value = 0;
  int line = 0;  // of the script
};

struct Named {
  const char *name;
  uint16_t vk;
  uint8_t scan;
  uint16_t ch;
};
const Named kKeys[] = {
    {"tab", VK_TAB, 0x0F, 0x09},          {"enter", VK_NEWLINE, 0x1C, 0x0D}, {"esc", VK_ESC, 0x01, 0x1B},
    {"space", VK_SPACE, 0x39, ' '},       {"backspace", VK_BACKSPACE, 0x0E, 0x08},
    {"home", VK_HOME, 0x60, 0},           {"up", VK_UP, 0x61, 0},            {"pgup", VK_PAGEUP, 0x62, 0},
    {"left", VK_LEFT, 0x63, 0},           {"right", VK_RIGHT, 0x64, 0},      {"end", VK_END, 0x65, 0},
    {"down", VK_DOWN, 0x66, 0},           {"pgdn", VK_PAGEDOWN, 0x67, 0},    {"insert", VK_INSERT, 0x68, 0},
    {"delete", VK_DELETE, 0x69, 0},
};

bool parse(std::string tok, Key &k) {
  k = Key{};
  if (tok.rfind("text:", 0) == 0) {
    k.kind = Key::Text;
    k.text = tok.substr(5);
    return true;
  }
  if (tok.rfind("key:", 0) == 0) {
    k.kind = Key::Record;
    return std::sscanf(tok.c_str() + 4, "%d/%d", &k.type, &k.value) == 2 && k.type >= 0 && k.type < 256 &&
           k.value >= 0 && k.value < 256;
  }
  if (tok == "exit") {
    k.kind = Key::Exit;
    return true;
  }
  if (tok.rfind("sh:", 0) == 0) {
    k.kind = Key::Shell;
    k.text = tok.substr(3);
    return true;
  }
  uint16_t mods = 0;
  for (;;) {
    const size_t plus = tok.find('+');
    if (plus == std::string::npos || plus + 1 == tok.size()) break;
    const std::string m = tok.substr(0, plus);
    if (m == "shift") mods |= KC_SHIFT;
    else if (m == "ctrl") mods |= KC_CTRL;
    else if (m == "alt") mods |= KC_ALT;
    else return false;
    tok.erase(0, plus + 1);
  }
  k.flags = static_cast<uint16_t>(mods | KC_SCANCODE);
  bool found = false;
  for (const Named &n : kKeys)
    if (tok == n.name) {
      k.vk = n.vk;
      k.scan = n.scan;
      k.ch = n.ch;
      found = true;
    }
  if (!found && tok.size() > 1 && (tok[0] == 'f' || tok[0] == 'F')) {
    const int n = std::atoi(tok.c_str() + 1);
    if (n < 1 || n > 12) return false;
    k.vk = static_cast<uint16_t>(VK_F1 + n - 1);
    k.scan = static_cast<uint8_t>(n <= 10 ? 0x3A + n : 0x56 + (n - 10));
    found = true;
  }
  if (!found) {
    if (tok.size() != 1) return false;
    const auto c = static_cast<unsigned char>(tok[0]);
    k.ch = (mods & KC_SHIFT) != 0 ? static_cast<uint16_t>(std::toupper(c)) : c;
  }
  if (k.vk == VK_TAB && (mods & KC_SHIFT) != 0) {
    k.vk = VK_BACKTAB;
    k.ch = 0;
  }
  if (k.vk != 0) k.flags |= KC_VIRTUALKEY;
  if (k.ch != 0 && (mods & (KC_CTRL | KC_ALT)) == 0) k.flags |= KC_CHAR;
  return true;
}

struct Demo {
  std::vector<Key> script;
  size_t next = 0;
  std::string pngDir;
  bool text = false;
  bool rows = false;  // --rows: the list windows' rows at each wait of a box, list or form
  bool x11 = false;   // --x11: on the X display instead of headless
  bool operatorKeys = false;  // --operator: the script typed on the X keyboard
  int pressesWanted = 0;      // key presses the lines announced so far make
  int rowWaits = 0;
  int timedWaits = 0;  // DMIDEMO_TIMES lines written
  int debugWaits = 0;
  int fallbacks = 0;  // leaving keys given after the script
  int waits = 0;
  int idle = 0;
  bool activated = false;
  PM_HAB hab = 0;
  PM_HWND driver = 0;
  std::vector<uint8_t> last;   // "dial" at the model's end
};
Demo g;

// DMIDEMO_TIMES: the wait and when it was seen.
void noteWait() {
  const char *file = std::getenv("DMIDEMO_TIMES");
  if (file == nullptr || *file == '\0') return;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  std::ofstream(file, std::ios::app) << ++g.timedWaits << ' ' << ns << '\n';
}


// The dialogue buffer as the model left it.
void modelEnded(HOI_DD *dd) {
  HOI_ROOT *root = hoi_cddr();
  TLV_ADM *dial = root != nullptr && root->dial != nullptr ? root->dial : dd->dial;
  if (dial != nullptr && dial->start != nullptr && dial->end >= dial->start) g.last.assign(dial->start, dial->end);
}

void writePngs() {
  if (g.pngDir.empty()) return;
  ++g.waits;
  // The runtime's windows: the dialog box that waits, then the list
  // windows from the top.
  std::vector<PM_HWND> windows;
  if (DbrBox *box = dmi_dbox_getCurrentDbId()) windows.push_back(dbr_ext_dboxGetHandle(box));
  VTH_GLOB *glob = vth_glob();
  if (glob != nullptr) {
    for (VTH_LS *ls = glob->head.next; ls != nullptr && ls != &glob->head; ls = ls->next) {
      const PM_HWND frame = vth_lsHwndFrame(ls);
      bool seen = frame == 0;
      for (PM_HWND w : windows) seen = seen || w == frame;
      if (!seen) windows.push_back(frame);
    }
  }
  if (glob != nullptr && glob->primary != nullptr) pm_updateWindow(glob->primary->frame);  // parents first
  int n = 0;
  for (PM_HWND w : windows) {
    if (w == 0 || pm_isWindowVisible(w) == 0) continue;
    pm_updateWindow(w);
    char name[64];
    std::snprintf(name, sizeof name, "/%02d-%d.png", g.waits, ++n);
    const std::string path = g.pngDir + name;
    if (pm_headlessWritePng(w, path.c_str()) == 0) std::fprintf(stderr, "dmidemo: cannot write %s\n", path.c_str());
  }
}

void send(const Key &k) {
  switch (k.kind) {
    case Key::Text: pm_headlessChars(k.text.c_str()); break;
    case Key::Record:
      vth_evme_keyOp(k.type, k.value);
      dmi_e24_event(-3);
      break;
    case Key::Exit: dmi_e24_event(1); break;
    case Key::Shell:
      if (std::system(k.text.c_str()) != 0) std::fprintf(stderr, "dmidemo: \"sh:%s\" failed\n", k.text.c_str());
      break;
    case Key::Press:
      pm_headlessKey(k.flags, k.scan, k.ch, k.vk);
      pm_headlessKey(static_cast<uint16_t>(k.flags | KC_KEYUP | KC_PREVDOWN), k.scan, k.ch, k.vk);
      break;
  }
}

// The rows of the debuggers' and tool windows (debug), else of every list
// window but the primary one (forms, lists and the message line's boxes),
// as they stand, with the cursor cell of reading, the window of the section
// that waits; wait is the number printed.
void printWindows(bool debug, int wait, VTH_LS *reading = nullptr) {
  VTH_GLOB *glob = vth_glob();
  if (glob == nullptr) return;
  std::printf("-- wait %d\n", wait);
  // The primary window paints first: the list windows are its client's
  // children, and a parent painted after them would cover them.
  if (!debug && glob->primary != nullptr) pm_updateWindow(glob->primary->frame);
  for (VTH_LS *ls = glob->head.next; ls != nullptr && ls != &glob->head; ls = ls->next) {
    if (debug ? ls->kind != VTH_KIND_DEBUG : ls == glob->primary || ls->client == 0 || ls->visLines <= 0) continue;
    if (ls->frame == 0 || pm_isWindowVisible(ls->frame) == 0) continue;
    // A form filled again may not be painted yet: its rows as they show.
    if (!debug) pm_updateWindow(ls->frame);
    char title[256] = {};
    pm_queryWindowText(ls->frame, title, sizeof title);
    std::printf("window \"%s\"\n", title);
    for (int32_t r = 0; r < ls->visLines; ++r) {
      char row[300] = {};
      pm_cellGridRead(ls->client, r, 0, std::min<int32_t>(ls->visCols, 256), row, nullptr);
      std::string s(row);
      for (char &c : s)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
      while (!s.empty() && s.back() == ' ') s.pop_back();
      std::printf("  |%s\n", s.c_str());
    }
    // The waiting section's window: the cell its cursor is on, where the
    // next key goes.
    if (ls == reading)
      std::printf("  cursor: row %d, column %d\n", static_cast<int>(ls->curRow), static_cast<int>(ls->curCol));
  }
  std::fflush(stdout);
}

// The list editor's row with its receive wrapped: the demo knows when a
// list section (a menu or a list step) waits for the operator.
bool g_listReading = false;
SSM_EOPS g_listOps{};
SSM_EROW g_listRow{};
int listReceive(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *dial) {
  const bool was = g_listReading;
  g_listReading = pb != nullptr;
  const int rc = lme_ftab.receiv(pb, db, sd, dial);
  g_listReading = was;
  return rc;
}
// The data section editor's receive, marked the same way: a form waits
// for the operator's typing.
SSM_EOPS g_dataOps{};
SSM_EROW g_dataRow{};
int (*g_dataReceive)(KOZ_PB *, TLV_ADM *, SSM_SD *, TLV_ADM *) = nullptr;
int dataReceive(KOZ_PB *pb, TLV_ADM *db, SSM_SD *sd, TLV_ADM *dial) {
  const bool was = g_listReading;
  g_listReading = pb != nullptr;
  const int rc = g_dataReceive != nullptr ? g_dataReceive(pb, db, sd, dial) : 0;
  g_listReading = was;
  return rc;
}
void wrapListRow() {
  g_listOps = lme_ftab;
  g_listOps.receiv = listReceive;
  g_listRow = *ssm_etab(SSM_LIST);
  g_listRow.ops = &g_listOps;
  ssm_esetrow(SSM_LIST, &g_listRow);
  g_dataRow = *ssm_etab(SSM_DATA);
  if (g_dataRow.ops == nullptr) return;
  g_dataOps = *g_dataRow.ops;
  g_dataReceive = g_dataOps.receiv;
  g_dataOps.receiv = dataReceive;
  g_dataRow.ops = &g_dataOps;
  ssm_esetrow(SSM_DATA, &g_dataRow);
}

// The list window of the current dialogue's attached section while a list
// section waits for the operator, else null.
VTH_LS *listWaits() {
  HOI_ROOT *root = hoi_cddr();
  // View mode reads its keys over the current form's window.
  if (dmi_global != nullptr && dmi_global->viewWaiting != 0 && root != nullptr && root->cur != nullptr) {
    SSM_FD *fd = nullptr;
    ssm_cfps(root->cur, &fd, nullptr, nullptr);
    return fd != nullptr ? fd->lwin : nullptr;
  }
  if (!g_listReading) return nullptr;
  SSM_SD *sd = nullptr;
  if (root == nullptr || root->cur == nullptr || ssm_cfps(root->cur, nullptr, nullptr, &sd) != 0) return nullptr;
  if (sd == nullptr || (sd->type != SSM_LIST && sd->type != SSM_DATA) || sd->state != SSM_SHOWN || sd->pd == nullptr)
    return nullptr;
  return sd->pd->fd->lwin;
}

// A key for a waiting list section or form. With a key conversion table
// loaded the keys take the keyboard road: text is typed and keys are
// pressed, and the table turns them into the key events the section takes;
// "key:T/V", a pair that no key gives, goes through the key buffer.
// Without a table a pressed key would reach the section as raw bytes that
// it refuses: the keys then go through the runtime's key buffer as the key
// the list takes: enter, tab, up and down as their key records, characters
// and text as typed, "key:T/V" as given; any other key as pressed.
void toList(const Key &k) {
  int type = 0, value = 0;
  if (vth_ctMain(nullptr) != nullptr && k.kind != Key::Record) {
    send(k);
    return;
  }
  switch (k.kind) {
    case Key::Text:
      // In pieces that the key buffer holds (it refuses a longer text
      // whole), each taken before the next.
      for (size_t at = 0; at < k.text.size(); at += 64) {
        vth_keybuf(k.text.substr(at, 64).c_str(), 0, 0);
        for (int n = 0; n < 4096 && vth_keybufCount() > 0; ++n) vth_evkb();
      }
      return;
    case Key::Record:
      type = k.type;
      value = k.value;
      break;
    case Key::Press:
      type = 8;
      if (k.vk == VK_NEWLINE) value = 5;
      else if (k.vk == VK_TAB) value = 3;
      else if (k.vk == VK_UP) value = 1;
      else if (k.vk == VK_DOWN) value = 2;
      else type = 0;
      if (type == 0 && k.vk == 0 && k.ch >= 32 && k.ch < 256 && (k.flags & KC_CHAR) != 0) {
        const char text[2] = {static_cast<char>(k.ch), 0};
        vth_keybuf(text, 0, 0);
        vth_evkb();
        return;
      }
      break;
    case Key::Exit:
    case Key::Shell: break;
  }
  if (type == 0) {
    send(k);
    return;
  }
  vth_keybuf(nullptr, type, value);
  vth_evkb();
}

// A key for the operator to type (--operator): the line is announced and
// the keys it makes are counted on; true when the key was announced.
bool announce(const Key &k) {
  if (!g.operatorKeys || (k.kind != Key::Text && k.kind != Key::Press)) return false;
  if (k.kind == Key::Text && k.text.empty()) return false;
  VTH_LS *prim = vth_prls();
  std::printf("line %d waits hwnd=0x%x\n", k.line, prim != nullptr ? static_cast<unsigned>(prim->frame) : 0u);
  std::fflush(stdout);
  g.pressesWanted += k.kind == Key::Text ? static_cast<int>(k.text.size()) : 1;
  return true;
}

// A key for a waiting box, list, form or message: typed by the operator
// or given here.
void give(const Key &k, bool list) {
  if (announce(k)) return;
  if (list) toList(k);
  else send(k);
}

// A message on the message line waits for its acknowledgement (a system
// dialogue's question or error): the next key of the script answers it.
bool g_ackWaiting = false;
void ackWaits(MLH_BOX *) { g_ackWaiting = true; }

// The timer comes only while no other message waits. The runtime waits
// for input while a dialog box runs its loop or a list section (a menu)
// takes the operator's choice; a box is brought to the front, the window
// pictured and given the next key.
PM_MR driverProc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg != WM_TIMER) return pm_defWindowProc(h, msg, mp1, mp2);
  // The operator's keys of the last line announced are still on their way.
  if (g.operatorKeys && vth_evme_keyPresses() < g.pressesWanted) return 0;
  if (tdb_waiting() > 0 && vth_evme_keyCount() == 0) {
    // A debugger or tool window waits for the developer's key.
    if (g.text) printWindows(true, ++g.debugWaits);
    writePngs();
    if (g.next < g.script.size()) {
      const Key &k = g.script[g.next++];
      if (k.kind == Key::Record) vth_evme_keyOp(k.type, k.value);
      else send(k);
    } else if (++g.fallbacks > 1000) {
      std::fprintf(stderr, "dmidemo: a debugger wait takes none of the leaving keys\n");
      std::exit(3);
    } else {
      // The script is done: leave (8/15); a wait that refuses it (the
      // expression stack window) takes a push button.
      if (g.fallbacks % 2 == 1) vth_evme_keyOp(8, 15);
      else vth_evme_keyOp(28, 0);
    }
    return 0;
  }
  if (g_ackWaiting) {
    // Pictured and answered as a list takes its keys; with the script done
    // the message is refused (8/9), never confirmed.
    g_ackWaiting = false;
    if (g.rows) printWindows(false, ++g.rowWaits, listWaits());
    writePngs();
    if (g.next < g.script.size()) {
      give(g.script[g.next++], true);
    } else {
      vth_keybuf(nullptr, 8, 9);
      vth_evkb();
    }
    return 0;
  }
  DbrBox *box = dmi_global != nullptr && dmi_global->dbFrame != nullptr ? dmi_dbox_getCurrentDbId() : nullptr;
  VTH_LS *list = box == nullptr ? listWaits() : nullptr;
  if (box == nullptr && list == nullptr) {
    // A plug-in control that runs in its window waits for the operator:
    // pictured and given the next key; with the script done, Enter.
    GTC_OBJ *ctl = gtc_current();
    if (ctl == nullptr || ctl->running == 0 || ctl->window == 0) return 0;
    writePngs();
    if (g.next < g.script.size()) {
      send(g.script[g.next++]);
    } else {
      pm_headlessKey(KC_VIRTUALKEY, 0, 0, VK_NEWLINE);
      pm_headlessKey(static_cast<uint16_t>(KC_VIRTUALKEY | KC_KEYUP | KC_PREVDOWN), 0, 0, VK_NEWLINE);
    }
    return 0;
  }
  // A form's field code may call a server while its section is reading:
  // the timer then comes from the call's wait, and a key given there would
  // be taken by the field read after the code. A list or form gets its key
  // only when a key read waits and the keys given before are taken.
  if (list != nullptr && (vth_evme_readers() == 0 || vth_keybufCount() > 0 || vth_evme_keyCount() > 0)) return 0;
  if (g.next < g.script.size()) {
    // One tick brings the box to the front, the next pictures it and gives
    // the key.
    if (box != nullptr && !g.activated) {
      dbr_ext_dBoxActivate(box);
      g.activated = true;
      return 0;
    }
    g.activated = false;
    // A command is no key: it runs, and the wait takes the next line.
    if (g.script[g.next].kind == Key::Shell) {
      send(g.script[g.next++]);
      return 0;
    }
    noteWait();
    if (g.rows) printWindows(false, ++g.rowWaits, list);
    writePngs();
    give(g.script[g.next++], list != nullptr);
    return 0;
  }
  if (++g.idle == 1) {
    noteWait();
    if (g.rows) printWindows(false, ++g.rowWaits, list);
    writePngs();
  }
  if (g.idle > 50) {
    g.idle = 0;
    dmi_e24_event(1);
  }
  return 0;
}

void print(const uint8_t *m, size_t off, size_t end, int depth) {
  while (off + 4 <= end) {
    const uint8_t t = m[off];
    const size_t len = static_cast<size_t>(m[off + 2] << 8 | m[off + 3]);
    if (len < 4 || off + len > end) return;
    size_t v = off + 4;
    std::string name;
    if ((t & 0x08) != 0) {
      while (v < off + len && m[v] != 0) name += static_cast<char>(m[v++]);
      ++v;
      if ((t & 0x10) != 0 && name.size() % 2 == 0) ++v;
    } else {
      char id[16];
      std::snprintf(id, sizeof id, "#%04X", static_cast<unsigned>(m[off] << 8 | m[off + 1]));
      name = id;
    }
    if ((t & 7) == 5) {
      // deleted
    } else if ((t & 0x10) != 0) {
      std::printf("%*s%s:\n", depth * 2, "", name.c_str());
      print(m, v, off + len, depth + 1);
    } else if ((t & 7) == 6 || (t & 7) == 7) {
      std::string text;
      while (v < off + len && m[v] != 0) text += static_cast<char>(m[v++]);
      std::printf("%*s%s = %s\n", depth * 2, "", name.c_str(), text.c_str());
    } else {
      std::printf("%*s%s = (%zu bytes)\n", depth * 2, "", name.c_str(), off + len - v);
    }
    off += len + (len & 1);
  }
}

const char *const kUsage[] = {
    "usage: dmidemo [--x11 [--operator]] [--keys FILE] [--png DIR] [--text] [--rows] [--dll NAME ARG...]",
    "    runs the model VEQ_SMOD of the object directory VEQ_SDIR in the interactive",
    "    main, headless (--x11: on the X display DISPLAY names); --keys gives a key script (one key a line), --png writes",
    "    every top-level window at each wait, --text the debuggers' windows at",
    "    each of their waits, --rows every list window's rows (forms, lists, the",
    "    message line) at each wait of a box, list or form; prints \"dial\" at the end.",
    "    --dll runs the DLL main on the library NAME with its arguments, as",
    "    veqrun -end NAME ARG... does. --operator: the operator types each key line",
    "    on the X keyboard when \"line N waits\" names it.",
    nullptr,
};

int usage() { return veq_usageFail(kUsage, 2); }

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "dmidemo")) return 0;
  std::string keys;
  std::vector<std::string> dll;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dll" && i + 1 < argc) {
      dll.assign(argv + i + 1, argv + argc);
      break;
    }
    if (a == "--keys" && i + 1 < argc) keys = argv[++i];
    else if (a == "--png" && i + 1 < argc) g.pngDir = argv[++i];
    else if (a == "--rows") g.rows = true;
    else if (a == "--x11") g.x11 = true;
    else if (a == "--operator") g.operatorKeys = true;
    else if (a == "--text") {
      g.text = true;
      tdb_setClock([]() -> int64_t { return 0; });
    }
    else return usage();
  }
  if (!keys.empty()) {
    std::ifstream in(keys);
    if (!in) {
      std::fprintf(stderr, "dmidemo: cannot read %s\n", keys.c_str());
      return 2;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      while (!line.empty() && line.back() == '\r') line.pop_back();
      // Blanks at the end count only in a text.
      if (line.rfind("text:", 0) != 0)
        while (!line.empty() && line.back() == ' ') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      Key k;
      if (!parse(line, k)) {
        std::fprintf(stderr, "dmidemo: %s:%d: unknown key \"%s\"\n", keys.c_str(), number, line.c_str());
        return 2;
      }
      k.line = number;
      g.script.push_back(k);
    }
  }
  if (!dll.empty()) {
    DmidemoFeed feed;
    // Characters and key events go into the window handler's keyboard
    // queue, which keeps them until a key reader takes them; the next key
    // follows once the queue is empty and a key read waits for the
    // operator (so that no step of the library's start-up that reads keys
    // on its way takes it). Other keys are pressed.
    feed.more = [] { return g.next < g.script.size() && vth_evme_keyCount() == 0 && vth_evme_readers() > 0; };
    feed.send = [] {
      const Key &k = g.script[g.next++];
      const bool chars = k.kind == Key::Text || (k.kind == Key::Press && k.vk == 0 && (k.flags & KC_CHAR) != 0);
      if (k.kind == Key::Text) vth_pmkb(1, k.text.data(), static_cast<int32_t>(k.text.size()), 1);
      else if (chars) vth_pmkb(1, &k.ch, 1, 1);
      else if (k.kind == Key::Record) vth_evme_keyOp(k.type, k.value);
      else send(k);
      // Characters wake a key reader's wait as a key event does.
      if (chars && vth_glob() != nullptr) vth_glob()->eventPending = 1;
    };
    feed.done = [] { return g.next >= g.script.size(); };
    return dmidemo_dll(dll, feed, g.pngDir);
  }
  if (g.operatorKeys && !g.x11) {
    std::fprintf(stderr, "dmidemo: --operator types on the X keyboard: it needs --x11\n");
    return 2;
  }
  if (std::getenv("VEQ_SMOD") == nullptr) {
    std::fprintf(stderr, "dmidemo: VEQ_SMOD (and VEQ_SDIR) name the model to run\n");
    return 2;
  }
  setenv("VEQ_DISPLAY", g.x11 ? "x11" : "headless", 1);
  const char *opt = std::getenv("VEQ_OPT");
  std::string options = opt != nullptr ? opt : "";
  if (options.find('s') == std::string::npos) options += "s";
  setenv("VEQ_OPT", options.c_str(), 1);
  // The window system of this thread, with the driver's window, before the
  // runtime takes it over.
  g.hab = pm_initialize();
  if (g.hab == 0 || pm_createMsgQueue(g.hab, 64) == 0) {
    std::fprintf(stderr, "dmidemo: no window system\n");
    return 1;
  }
  pm_registerClass(g.hab, "DmiDemoDriver", driverProc, 0, 0);
  g.driver = pm_createWindow(PM_HWND_OBJECT, "DmiDemoDriver", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 0, nullptr, nullptr);
  char arg0[] = "dmidemo";
  char *args[] = {arg0, nullptr};
  int rc = hoi_mstart(1, args, nullptr);
  if (rc >= 0) return rc;
  HOI_DD *first = hoi_cddr()->cur;
  if (hoi_mpx() == 1) hoi_wopen(first);
  hoi_cddr()->interactive = 1;
  dmi_setend(modelEnded);
  wrapListRow();
  mlh_ackHook(ackWaits);
  pm_startTimer(g.hab, g.driver, 1, 1);
  const int mainRc = hoi_imain(first);
  pm_stopTimer(g.hab, g.driver, 1);
  std::printf("dmidemo: the dialogue buffer \"dial\" at the end:\n");
  print(g.last.data(), 0, g.last.size(), 1);
  std::fflush(stdout);
  rc = hoi_mend();
  return mainRc != 0 ? mainRc : rc;
}
