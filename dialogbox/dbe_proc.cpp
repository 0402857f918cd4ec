// Window procedures of the control plug-in: the dialog procedure and the
// replacement procedures of the controls, which turn mouse input into
// selection messages of the box and route keys through the box's key
// handling, so that the shown controls never change when clicked.
#include <cstring>

#include "dbe_int.h"
#include "veq/pm_ctl.h"

namespace {

// Slots of the saved class procedures.
enum : int {
  kButton, kStatic, kEntry, kList, kCombo, kVeqList, kDropEntry, kMle, kSpin, kSlider, kValueSet, kGraph, kTab,
};

PM_MR class_proc(int slot, PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  PM_WNDPROC p = dbe_glob().saved[slot];
  return p ? p(hwnd, msg, mp1, mp2) : pm_defWindowProc(hwnd, msg, mp1, mp2);
}

DbeBox *box_of_control(PM_HWND hwnd, int up) {
  for (int i = 0; i < up; ++i) hwnd = pm_queryWindow(hwnd, QW_PARENT);
  return dbe_boxOfDialog(hwnd);
}

uint16_t id_of(PM_HWND hwnd) { return static_cast<uint16_t>(pm_queryWindowId(hwnd)); }

// The F1 key as a help request sends it (virtual key with repeat 1).
void send_f1(PM_HWND hwnd) {
  pm_sendMsg(hwnd, WM_CHAR, KC_VIRTUALKEY | 1u << 16, VK_F1 | static_cast<PM_MP>(VK_F1) << 16);
}

// What each slot does itself: help, button 1 down (0 class, 1 select then
// class, 2 post its id then class, 3 the combo box's selection, 4 the
// dialog's click behind the transparent static), double click (0 class,
// 1 post 3, 2 post 3 to the dialog) and keys.
struct behaviour {
  bool help;
  int down;
  int dblclk;
  bool keys;
};
const behaviour kBehaviour[13] = {
    {true, 1, 1, true},    // button
    {true, 4, 4, true},    // static
    {true, 1, 1, false},   // entry field: its keys reach the dialog
    {true, 0, 1, true},    // list box
    {true, 1, 1, false},   // combo box
    {false, 0, 0, false},  // list-box library control
    {false, 3, 2, false},  // entry field of a drop-down list
    {true, 1, 1, false},   // multi-line entry field: the same
    {true, 0, 1, true},    // spin button
    {true, 2, 1, true},    // slider
    {true, 2, 1, true},    // value set
    {true, 0, 1, true},    // graph control
    {true, 0, 1, true},    // indexed tab
};

PM_MR control_proc(int slot, PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  const behaviour &b = kBehaviour[slot];
  const int up = slot == kDropEntry ? 2 : 1;
  DbeBox *box = box_of_control(hwnd, up);
  if (!box) return class_proc(slot, hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_HELP:
      if (!b.help) break;
      send_f1(hwnd);
      return 0;
    case WM_BUTTON1DOWN:
      if (b.down == 1 || b.down == 2) {
        if (id_of(hwnd) != 0) dbe_post(box, DBE_M_CLICK, id_of(hwnd));
      } else if (b.down == 3) {
        dbe_post(box, DBE_M_CLICK, id_of(pm_queryWindow(hwnd, QW_PARENT)));
      } else if (b.down == 4) {
        // Statics take no clicks: the dialog beneath them gets it.
        PM_POINT p{static_cast<int16_t>(mp1 & 0xFFFF), static_cast<int16_t>(mp1 >> 16 & 0xFFFF)};
        pm_mapWindowPoints(hwnd, box->dlg, &p, 1);
        PM_MP at = static_cast<uint16_t>(p.x) | static_cast<PM_MP>(static_cast<uint16_t>(p.y)) << 16;
        return pm_sendMsg(box->dlg, msg, at, mp2);
      }
      break;
    case WM_BUTTON1DBLCLK:
      if (b.dblclk == 1 || b.dblclk == 2) {
        dbe_post(box, DBE_M_DCLICK, b.dblclk == 2 ? DBE_DIALOG : id_of(hwnd));
        return 0;
      }
      if (b.dblclk == 4) return pm_sendMsg(box->dlg, msg, mp1, mp2);
      break;
    case WM_CHAR: {
      if (!b.keys) break;
      if (dbe_key(box, mp1, mp2)) return 0;
      // Offered once: the class passes the key on to the dialog, which
      // must not handle it a second time.
      box->keyOffered = true;
      PM_MR r = class_proc(slot, hwnd, msg, mp1, mp2);
      box->keyOffered = false;
      return r;
    }
    default: break;
  }
  return class_proc(slot, hwnd, msg, mp1, mp2);
}

template <int S>
PM_MR proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  return control_proc(S, hwnd, msg, mp1, mp2);
}
const PM_WNDPROC kProcs[13] = {proc<0>, proc<1>, proc<2>, proc<3>, proc<4>,  proc<5>, proc<6>,
                               proc<7>, proc<8>, proc<9>, proc<10>, proc<11>, proc<12>};

void subclass(PM_HWND hwnd, int slot) {
  PM_WNDPROC old = pm_subclassWindow(hwnd, kProcs[slot]);
  if (old && old != kProcs[slot]) dbe_glob().saved[slot] = old;
}

int slot_of_class(const char *name) {
  static const struct {
    const char *name;
    int slot;
  } kClasses[] = {{"#3", kButton},       {"#5", kStatic},          {"#6", kEntry},          {"#7", kList},
                  {"#10", kMle},         {"#32", kSpin},           {"#38", kSlider},        {"#39", kValueSet},
                  {"#2", kCombo},        {"VeqListbox", kVeqList}, {"VeqGraphControl", kGraph},
                  {"VeqIndexedTab", kTab}};
  for (const auto &c : kClasses)
    if (std::strcmp(c.name, name) == 0) return c.slot;
  return -1;
}

bool processed(DbwKey *key, bool yes) {
  dbw_keySetIsKeyProcessed(key, yes ? 1 : 0);
  return yes;
}

bool shortcut(DbeBox *box, DbwKey *key, int code) {
  const bool fkey = code >= 0x20 && code <= 0x2F;
  intptr_t r = box->shortcut ? box->shortcut(dbw_keyIsShiftPressed(key) != 0, dbw_keyIsCtrlPressed(key) != 0,
                                             dbw_keyIsAltPressed(key) != 0, fkey ? 0 : code, fkey ? code : 0)
                             : 0;
  if (!r) return processed(key, false);
  dbe_post(box, DBE_M_EVENT, box->sel, static_cast<int32_t>(r));
  return processed(key, true);
}

}  // namespace

bool dbe_key(DbeBox *box, PM_MP mp1, PM_MP mp2) {
  DbwKey *key = box->key;
  if (!key) return false;
  const uint16_t flags = static_cast<uint16_t>(mp1 & 0xFFFF);
  if (flags & KC_KEYUP) return dbw_keyIsKeyProcessed(key) != 0;  // as its key-down was
  if (flags & KC_CHAR) return processed(key, false);
  const int vk = static_cast<int>(mp2 >> 16 & 0xFFFF), ch = static_cast<int>(mp2 & 0xFFFF);
  const int code = (flags & KC_VIRTUALKEY) ? vk : ch;
  if ((flags & KC_VIRTUALKEY) && (vk == VK_SHIFT || vk == VK_CTRL || vk == VK_ALT)) {
    dbw_keySetKeyType(key, 0);
    dbw_keySetCommandKey(key, 0);
    return processed(key, false);
  }
  dbw_keySetShiftKeys(key, flags);
  dbw_keySetCommandKey(key, code);
  const int type = dbw_keyComputeKeyType(key, 0);
  dbw_keySetKeyType(key, type);
  switch (type) {
    case DBW_KT_COMMAND: return shortcut(box, key, code);
    case DBW_KT_FUNCTION:
      if (code != VK_F1) return shortcut(box, key, code);
      dbe_post(box, DBE_M_HELP, box->sel);
      return processed(key, true);
    case DBW_KT_MNEMONIC:
    case DBW_KT_DATA:
    case DBW_KT_ENTER:
    case DBW_KT_TAB:
    case DBW_KT_ESC:
    case DBW_KT_NOKEY: return processed(key, false);
    default: return processed(key, true);
  }
}

PM_MR dbe_dbox_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  DbeBox *box = dbe_boxOfDialog(hwnd);
  if (msg == WM_INITDLG) {
    box = reinterpret_cast<DbeBox *>(mp2);
    if (!box) box = dbe_boxOfParent(pm_queryWindow(hwnd, QW_PARENT));
    if (!box) return pm_defDlgProc(hwnd, msg, mp1, mp2);
    box->dlg = hwnd;
    pm_enumChildren(
        hwnd, [](PM_HWND child, void *) { return dbe_dbox_enumInit(child), 1; }, nullptr);
    box->enabled = 1;
    return 1;
  }
  if (!box) return pm_defDlgProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_ENABLE: box->enabled = mp1 ? 1 : 0; break;
    case WM_ADJUSTWINDOWPOS:
      if (!box->enabled && mp1) reinterpret_cast<PM_SWP *>(mp1)->fl &= ~(SWP_ZORDER | SWP_ACTIVATE);
      break;
    case WM_ACTIVATE: box->activation = static_cast<uint16_t>(mp1 & 0xFFFF); break;
    case WM_COMMAND: {
      // OK and Cancel never end the dialog being edited.
      const uint32_t cmd = mp1 & 0xFFFF;
      if (cmd == 1 || cmd == 2) dbe_post(box, cmd == 1 ? DBE_M_OK : DBE_M_CANCEL, box->sel);
      return 0;
    }
    case WM_HELP: send_f1(hwnd); return 0;
    case WM_PAINT: dbe_post(box, DBE_M_PAINT, box->sel); break;
    case WM_CLOSE: dbe_post(box, DBE_M_CANCEL, box->sel); return 0;
    case WM_CONTROL: {
      const int kind = static_cast<int>(mp1 >> 8 & 0xFF);
      const uint32_t code = static_cast<uint32_t>(mp1 >> 16 & 0xFFFF);
      if (kind == DBE_EDIT && code == EN_OVERFLOW) {
        PM_HWND ctl = pm_windowFromId(hwnd, static_cast<uint32_t>(mp1 & 0xFFFF));
        return pm_sendMsg(ctl, EM_SETTEXTLIMIT, 512, 0);
      }
      if ((kind == DBE_EDIT && code == EN_MEMERROR) || (kind == DBE_COMBO && code == CBN_MEMERROR) ||
          (kind == DBE_MLE && code == MLN_MEMERROR))
        box->error = DBE_NOMEM;
      break;
    }
    case WM_BUTTON1DOWN: {
      PM_POINT p{static_cast<int16_t>(mp1 & 0xFFFF), static_cast<int16_t>(mp1 >> 16 & 0xFFFF)};
      pm_mapWindowPoints(hwnd, PM_HWND_DESKTOP, &p, 1);
      dbe_post(box, DBE_M_CLICK, DBE_DIALOG, p.x, p.y);
      break;
    }
    case WM_BUTTON1DBLCLK: dbe_post(box, DBE_M_DCLICK, DBE_DIALOG); break;
    case WM_CHAR:
      if (!box->keyOffered && dbe_key(box, mp1, mp2)) return 0;
      break;
    default: break;
  }
  return pm_defDlgProc(hwnd, msg, mp1, mp2);
}

extern "C" int dbe_dbox_enumInit(PM_HWND child) {
  char name[40] = {};
  if (pm_queryClassName(child, name, sizeof name) <= 0) return 0;
  int slot = slot_of_class(name);
  if (slot < 0) return 0;
  subclass(child, slot);
  if (slot == kCombo && (pm_queryWindowStyle(child) & 7) == CBS_DROPDOWNLIST)
    if (PM_HWND entry = dbw_apiGetChildHwnd(child, 6)) subclass(entry, kDropEntry);
  return 1;
}
