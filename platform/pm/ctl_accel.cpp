// Accelerator tables: copies of PM_ACCEL entries by handle, attached to a
// window (a frame or a dialog) or to a thread's queue, and pm_translateAccel,
// which turns a matching WM_CHAR into the command it stands for. It also
// starts menu mode on the frame's action bar for F10 and for a lone Alt
// (released without another key), as the system's own accelerators.
//
// The message loop calls pm_translateAccel before dispatching; *msg is
// rewritten in place and then dispatched like any message. Without a table
// and a target the key is first offered to the window it goes to as
// WM_TRANSLATEACCEL: a procedure may keep it (answer 0), and the default
// procedures pass it up the parents, where each window with a table of its
// own tries that table; at the top-level window come menu mode and the
// queue's table.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ctl_internal.h"
#include "pm_internal.h"

using namespace veq::pm::ctl;

namespace {

struct accel_tables {
  std::mutex mu;
  PM_HACCEL next = 1;
  std::unordered_map<PM_HACCEL, std::vector<PM_ACCEL>> tables;
  std::unordered_map<PM_HWND, PM_HACCEL> frames;
  std::unordered_map<PM_HAB, PM_HACCEL> queues;
  // Tables of system keys the frames make for themselves: they act only
  // when a key reaches the frame, never in translation on the way there.
  std::unordered_set<PM_HACCEL> system;
};
accel_tables &reg() {
  static accel_tables t;
  return t;
}

// The top-level frame of a window (its ancestor of class WC_FRAME that is
// a child of the desktop), 0 when none.
PM_HWND frame_of(PM_HWND w) {
  PM_HWND frame = 0;
  for (; w && w != PM_HWND_DESKTOP && w != PM_HWND_OBJECT; w = pm_queryWindow(w, QW_PARENT))
    if (pm_ctlClassNumber(w) == WCN_FRAME) frame = w;
  return frame;
}

bool key_matches(const PM_ACCEL &a, uint16_t fl, uint16_t ch, uint16_t vk, uint8_t scan) {
  const uint16_t shifts = KC_SHIFT | KC_CTRL | KC_ALT;
  uint16_t want = static_cast<uint16_t>(((a.fs & AF_SHIFT) ? KC_SHIFT : 0) | ((a.fs & AF_CONTROL) ? KC_CTRL : 0) |
                                        ((a.fs & AF_ALT) ? KC_ALT : 0));
  if (a.fs & AF_VIRTUALKEY) {
    if (!(fl & KC_VIRTUALKEY) || vk != a.key) return false;
    return (fl & shifts) == want;
  }
  if (a.fs & AF_SCANCODE) return scan == a.key && (fl & shifts) == want;
  // Characters: letters match either case; Shift only matters when the
  // entry names it.
  if (!(fl & KC_CHAR) && !(fl & (KC_CTRL | KC_ALT))) return false;
  int c = ch;
  if ((fl & KC_CTRL) && c >= 1 && c <= 26) c += 'A' - 1;  // Ctrl+letter arrives as a control character
  if (std::toupper(c & 0xFF) != std::toupper(a.key & 0xFF)) return false;
  uint16_t have = fl & shifts;
  if (!(a.fs & AF_SHIFT)) have &= static_cast<uint16_t>(~KC_SHIFT);
  return have == want;
}

std::vector<PM_ACCEL> table_of(PM_HACCEL h) {
  accel_tables &r = reg();
  std::lock_guard lk(r.mu);
  auto t = r.tables.find(h);
  return t == r.tables.end() ? std::vector<PM_ACCEL>{} : t->second;
}

// Rewrites *msg as the command of the first entry of the table that
// matches it. The command goes to `target`, else to the frame's client (its
// system commands to the frame itself), else to the key's window.
bool translate_with(PM_HACCEL h, PM_HWND target, PM_HWND frame, PM_QMSG *msg) {
  uint16_t fl = static_cast<uint16_t>(msg->mp1 & 0xFFFF);
  if (fl & KC_KEYUP) return false;
  uint8_t scan = static_cast<uint8_t>((msg->mp1 >> 24) & 0xFF);
  uint16_t ch = static_cast<uint16_t>(msg->mp2 & 0xFFFF), vk = static_cast<uint16_t>((msg->mp2 >> 16) & 0xFFFF);
  for (const PM_ACCEL &a : table_of(h)) {
    if (!key_matches(a, fl, ch, vk, scan)) continue;
    PM_HWND to = target;
    if (!to && frame) {
      PM_HWND client = pm_windowFromId(frame, FID_CLIENT);
      to = (a.fs & AF_SYSCOMMAND) || !client ? frame : client;
    }
    if (!to) to = msg->hwnd;
    uint32_t m = (a.fs & AF_SYSCOMMAND) ? WM_SYSCOMMAND : (a.fs & AF_HELP) ? WM_HELP : WM_COMMAND;
    *msg = PM_QMSG{to, m, a.cmd, mp2s(CMDSRC_ACCELERATOR, 0), msg->time, msg->ptl};
    return true;
  }
  return false;
}

// F10 or a lone Alt: the frame's action bar enters menu mode.
bool menu_mode(PM_HWND frame, PM_QMSG *msg) {
  uint16_t fl = static_cast<uint16_t>(msg->mp1 & 0xFFFF);
  uint16_t vk = static_cast<uint16_t>((msg->mp2 >> 16) & 0xFFFF);
  bool f10 = (fl & KC_VIRTUALKEY) && vk == VK_F10 && !(fl & (KC_KEYUP | KC_SHIFT | KC_CTRL | KC_ALT));
  bool lone_alt = (fl & KC_VIRTUALKEY) && vk == VK_ALT && (fl & KC_KEYUP) && (fl & KC_LONEKEY);
  if (!(f10 || lone_alt) || !frame) return false;
  PM_HWND bar = pm_windowFromId(frame, FID_MENU);
  if (!bar || !pm_isWindowVisible(bar) || pm_ctlClassNumber(msg->hwnd) == WCN_MENU) return false;
  *msg = PM_QMSG{bar, MM_STARTMENUMODE, 0, 0, msg->time, msg->ptl};
  return true;
}

// The table attached to a window; a frame's own system keys only when
// asked for.
PM_HACCEL attached_table(PM_HWND w, bool withSystem = false) {
  accel_tables &r = reg();
  std::lock_guard lk(r.mu);
  auto it = r.frames.find(w);
  if (it == r.frames.end() || (!withSystem && r.system.count(it->second) != 0)) return 0;
  return it->second;
}

PM_HACCEL queue_table(PM_HAB hab) {
  accel_tables &r = reg();
  std::lock_guard lk(r.mu);
  auto it = r.queues.find(hab ? hab : pm_queryThreadHab());
  return it == r.queues.end() ? 0 : it->second;
}

}  // namespace

namespace veq::pm {

// WM_TRANSLATEACCEL in the default procedures: the window's own table, then
// up to the parent; at the top-level window menu mode and the queue's
// table. 1 when *msg became the command.
PM_MR translate_accel_default(PM_HWND hwnd, PM_QMSG *msg) {
  if (!msg || msg->msg != WM_CHAR) return 0;
  bool is_frame = pm_ctlClassNumber(hwnd) == WCN_FRAME;
  if (PM_HACCEL own = attached_table(hwnd))
    if (translate_with(own, 0, is_frame ? hwnd : 0, msg)) return 1;
  PM_HWND parent = pm_queryWindow(hwnd, QW_PARENT);
  if (parent && parent != PM_HWND_DESKTOP && parent != PM_HWND_OBJECT)
    return pm_sendMsg(parent, WM_TRANSLATEACCEL, reinterpret_cast<PM_MP>(msg), 0) ? 1 : 0;
  if (is_frame && menu_mode(hwnd, msg)) return 1;
  PM_HACCEL q = queue_table(pm_queryAnchorBlock(hwnd));
  return q && translate_with(q, 0, is_frame ? hwnd : 0, msg) ? 1 : 0;
}

bool translate_frame_key(PM_HWND frame, PM_HACCEL keys, PM_QMSG *msg) {
  return keys != 0 && attached_table(frame, true) == keys && translate_with(keys, 0, frame, msg);
}

PM_HACCEL make_system_table() {
  auto sys = [](uint16_t vk, uint32_t cmd) {
    return PM_ACCEL{static_cast<uint16_t>(AF_VIRTUALKEY | AF_ALT | AF_SYSCOMMAND), vk, static_cast<uint16_t>(cmd)};
  };
  const PM_ACCEL keys[] = {sys(VK_F4, SC_CLOSE),    sys(VK_F5, SC_RESTORE),  sys(VK_F6, SC_NEXT),
                           sys(VK_F7, SC_MOVE),     sys(VK_F8, SC_SIZE),     sys(VK_F9, SC_MINIMIZE),
                           sys(VK_F10, SC_MAXIMIZE), sys(VK_SPACE, SC_SYSMENU)};
  const PM_HACCEL h = pm_createAccelTable(0, keys, static_cast<int32_t>(std::size(keys)));
  if (h != 0) {
    accel_tables &r = reg();
    std::lock_guard lk(r.mu);
    r.system.insert(h);
  }
  return h;
}

}  // namespace veq::pm

extern "C" {

VEQ_API PM_HACCEL pm_createAccelTable(PM_HAB, const PM_ACCEL *entries, int32_t count) {
  if (count < 0 || (count > 0 && !entries)) return 0;
  accel_tables &r = reg();
  std::lock_guard lk(r.mu);
  PM_HACCEL h = r.next++;
  r.tables[h].assign(entries, entries + count);
  return h;
}

VEQ_API int pm_destroyAccelTable(PM_HACCEL accel) {
  accel_tables &r = reg();
  std::lock_guard lk(r.mu);
  if (!r.tables.erase(accel)) return 0;
  r.system.erase(accel);
  std::erase_if(r.frames, [&](auto &kv) { return kv.second == accel; });
  std::erase_if(r.queues, [&](auto &kv) { return kv.second == accel; });
  return 1;
}

VEQ_API int32_t pm_copyAccelTable(PM_HACCEL accel, PM_ACCEL *entries, int32_t max) {
  accel_tables &r = reg();
  std::lock_guard lk(r.mu);
  auto it = r.tables.find(accel);
  if (it == r.tables.end()) return 0;
  const auto n = static_cast<int32_t>(it->second.size());
  if (entries != nullptr && max > 0) std::copy_n(it->second.begin(), std::min(n, max), entries);
  return n;
}

VEQ_API int pm_setAccelTable(PM_HAB hab, PM_HACCEL accel, PM_HWND frame) {
  accel_tables &r = reg();
  std::lock_guard lk(r.mu);
  if (accel && !r.tables.count(accel)) return 0;
  if (frame) {
    if (!pm_isWindow(0, frame)) return 0;
    if (accel) r.frames[frame] = accel; else r.frames.erase(frame);
  } else {
    if (!hab) return 0;
    if (accel) r.queues[hab] = accel; else r.queues.erase(hab);
  }
  return 1;
}

VEQ_API PM_HACCEL pm_queryAccelTable(PM_HAB hab, PM_HWND frame) {
  accel_tables &r = reg();
  std::lock_guard lk(r.mu);
  if (frame) {
    auto it = r.frames.find(frame);
    return it == r.frames.end() ? 0 : it->second;
  }
  auto it = r.queues.find(hab);
  return it == r.queues.end() ? 0 : it->second;
}

VEQ_API int pm_translateAccel(PM_HAB hab, PM_HWND hwnd, PM_HACCEL accel, PM_QMSG *msg) {
  if (!msg || msg->msg != WM_CHAR) return 0;
  if (!accel && !hwnd && msg->hwnd)
    return pm_sendMsg(msg->hwnd, WM_TRANSLATEACCEL, reinterpret_cast<PM_MP>(msg), 0) ? 1 : 0;
  PM_HWND frame = frame_of(msg->hwnd);
  if (menu_mode(frame, msg)) return 1;
  PM_HACCEL h = accel;
  if (!h && frame) h = attached_table(frame);
  if (!h) h = queue_table(hab);
  return h && translate_with(h, hwnd, frame, msg) ? 1 : 0;
}

}  // extern "C"
