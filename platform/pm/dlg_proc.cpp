// The dialog manager: pm_defDlgProc (keyboard interface of a dialog: Tab and
// Shift+Tab over the WS_TABSTOP controls, cursor keys within a WS_GROUP
// group, Enter for the default push button, Escape for DID_CANCEL,
// mnemonics), the walk over the controls (pm_enumDlgItem), the modal loop
// (pm_processDlg / pm_dismissDlg / pm_dlgBox) and the item helpers.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "dlg_internal.h"

namespace veq::pm::dlg {
namespace {

bool is_frame_control(PM_HWND w) {
  uint32_t id = pm_queryWindowId(w);
  return id >= FID_SYSMENU && id <= FID_CLIENT;
}

// The dialog's controls in template order (the frame's own controls left out).
std::vector<PM_HWND> controls(PM_HWND dlg) {
  std::vector<PM_HWND> out;
  for (PM_HWND w = pm_queryWindow(dlg, QW_TOP); w; w = pm_queryWindow(w, QW_NEXT))
    if (!is_frame_control(w)) out.push_back(w);
  return out;
}

// The child of the dialog that holds `w` (a combo box for its entry field).
PM_HWND dialog_child(PM_HWND dlg, PM_HWND w) {
  while (w && w != PM_HWND_DESKTOP) {
    PM_HWND p = pm_queryWindow(w, QW_PARENT);
    if (p == dlg) return w;
    w = p;
  }
  return 0;
}

// Visible and enabled by its own style: the dialog itself may still be hidden.
bool usable(PM_HWND w) {
  uint32_t st = pm_queryWindowStyle(w);
  return (st & WS_VISIBLE) && !(st & WS_DISABLED);
}
bool tabstop(PM_HWND w) { return (pm_queryWindowStyle(w) & WS_TABSTOP) && usable(w); }
bool group_start(PM_HWND w) { return pm_queryWindowStyle(w) & WS_GROUP; }

std::string text_of(PM_HWND w) {
  char buf[256];
  int32_t n = pm_queryWindowText(w, buf, sizeof buf);
  return std::string(buf, static_cast<size_t>(n > 0 ? n : 0));
}

// The character after '~' in the text (0 when none), upper case.
int mnemonic_of(PM_HWND w) {
  std::string t = text_of(w);
  size_t p = t.find('~');
  if (p == std::string::npos || p + 1 >= t.size()) return 0;
  return std::toupper(static_cast<unsigned char>(t[p + 1]));
}

PM_HWND default_button(PM_HWND dlg) {
  for (PM_HWND w : controls(dlg))
    if ((dlg_code(w) & DLGC_DEFAULT) && usable(w)) return w;
  return 0;
}

void focus_to(PM_HWND dlg, PM_HWND w) {
  if (!w) return;
  if (auto st = state_of(dlg)) st->focus = w;
  pm_setFocus(w);
}

// Moves within the group of the focus control; radio buttons are checked
// as the cursor reaches them.
void group_move(PM_HWND dlg, PM_HWND from, bool forward) {
  PM_HWND w = pm_enumDlgItem(dlg, from, forward ? EDI_NEXTGROUPITEM : EDI_PREVGROUPITEM);
  if (!w || w == from) return;
  focus_to(dlg, w);
  if (dlg_code(w) & DLGC_RADIOBUTTON) pm_sendMsg(w, BM_CLICK, 0, 0);
}

// The usable control whose text has the mnemonic, 0 when none.
PM_HWND mnemonic_control(PM_HWND dlg, int ch) {
  ch = std::toupper(ch);
  for (PM_HWND w : controls(dlg))
    if (usable(w) &&
        (pm_sendMsg(w, WM_MATCHMNEMONIC, static_cast<PM_MP>(ch), 0) != 0 || mnemonic_of(w) == ch))
      return w;
  return 0;
}

// An Alt+character key that is the mnemonic of a control of the dialog.
bool alt_mnemonic(PM_HWND dlg, const PM_QMSG *q) {
  if (!q || q->msg != WM_CHAR) return false;
  uint16_t fl = static_cast<uint16_t>(q->mp1 & 0xFFFF), ch = static_cast<uint16_t>(q->mp2 & 0xFFFF);
  if ((fl & KC_KEYUP) || !(fl & KC_ALT) || ch <= ' ' || ch >= 0x100) return false;
  return mnemonic_control(dlg, ch) != 0;
}

// A mnemonic: the control whose text has it. A static text or group box
// hands the focus to the next tab stop after it; a button is focused and
// pressed; anything else is focused.
bool mnemonic(PM_HWND dlg, int ch) {
  if (PM_HWND w = mnemonic_control(dlg, ch)) {
    uint32_t code = dlg_code(w);
    if (code & DLGC_STATIC) {
      focus_to(dlg, pm_enumDlgItem(dlg, w, EDI_NEXTTABITEM));
    } else if (code & (DLGC_BUTTON | DLGC_PUSHBUTTON | DLGC_CHECKBOX | DLGC_RADIOBUTTON)) {
      focus_to(dlg, w);
      pm_sendMsg(w, BM_CLICK, 0, 0);
    } else {
      focus_to(dlg, w);
    }
    return true;
  }
  return false;
}

bool on_key(PM_HWND dlg, PM_MP mp1, PM_MP mp2) {
  uint16_t fl = static_cast<uint16_t>(mp1 & 0xFFFF);
  uint16_t ch = static_cast<uint16_t>(mp2 & 0xFFFF), vk = static_cast<uint16_t>(mp2 >> 16);
  if (fl & KC_KEYUP) return false;
  PM_HWND focus = dialog_child(dlg, pm_queryFocus());
  if (fl & KC_VIRTUALKEY) {
    switch (vk) {
      case VK_TAB:
      case VK_BACKTAB: {
        bool back = vk == VK_BACKTAB || (fl & KC_SHIFT);
        PM_HWND w = pm_enumDlgItem(dlg, focus, back ? EDI_PREVTABITEM : EDI_NEXTTABITEM);
        focus_to(dlg, w);
        return true;
      }
      case VK_DOWN:
      case VK_RIGHT:
      case VK_UP:
      case VK_LEFT:
        if (!focus) return false;
        group_move(dlg, focus, vk == VK_DOWN || vk == VK_RIGHT);
        return true;
      case VK_ENTER:
      case VK_NEWLINE: {
        PM_HWND b = focus && (dlg_code(focus) & DLGC_PUSHBUTTON) ? focus : default_button(dlg);
        if (b)
          pm_sendMsg(b, BM_CLICK, 0, 0);
        else
          pm_postMsg(dlg, WM_COMMAND, DID_OK, CMDSRC_OTHER);
        return true;
      }
      case VK_ESC:
        pm_postMsg(dlg, WM_COMMAND, DID_CANCEL, CMDSRC_OTHER);
        return true;
      default:
        break;
    }
  }
  if ((fl & KC_CHAR) && ch > ' ' && ch < 0x100 && !(fl & KC_CTRL)) {
    // A letter alone is a mnemonic only when the focus control does not
    // take characters itself (it would have kept it).
    bool takes = focus && (dlg_code(focus) & (DLGC_ENTRYFIELD | DLGC_MLE));
    if ((fl & KC_ALT) || !takes) return mnemonic(dlg, ch);
  }
  return false;
}

}  // namespace

uint32_t dlg_code(PM_HWND ctl) {
  uint32_t code = static_cast<uint32_t>(pm_sendMsg(ctl, WM_QUERYDLGCODE, 0, 0));
  uint32_t style = pm_queryWindowStyle(ctl);
  switch (pm_ctlClassNumber(ctl)) {
    case WCN_BUTTON:
      switch (style & BS_PRIMARYSTYLES) {
        case BS_PUSHBUTTON:
          code |= DLGC_BUTTON | DLGC_PUSHBUTTON | ((style & BS_DEFAULT) ? DLGC_DEFAULT : 0);
          break;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
          code |= DLGC_BUTTON | DLGC_RADIOBUTTON;
          break;
        case BS_USERBUTTON:
          code |= DLGC_BUTTON;
          break;
        default:
          code |= DLGC_BUTTON | DLGC_CHECKBOX;
      }
      break;
    case WCN_ENTRYFIELD: code |= DLGC_ENTRYFIELD; break;
    case WCN_MLE: code |= DLGC_MLE; break;
    case WCN_STATIC: code |= DLGC_STATIC; break;
    case WCN_SCROLLBAR: code |= DLGC_SCROLLBAR; break;
    default: break;
  }
  return code;
}

}  // namespace veq::pm::dlg

using namespace veq::pm::dlg;

extern "C" {

VEQ_API PM_MR pm_defDlgProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  auto st = state_of(hwnd);
  if (!st) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_INITDLG:
      return 0;
    case WM_CHAR:
      if (on_key(hwnd, mp1, mp2)) return 1;
      break;
    case WM_TRANSLATEACCEL:
      // A control keeps its Alt+letter mnemonic: no table of the dialog or
      // above it turns that key into a command.
      if (alt_mnemonic(hwnd, reinterpret_cast<const PM_QMSG *>(mp1))) return 0;
      break;
    case WM_COMMAND:
      // Any command that reaches the default procedure ends the dialog
      // with the command's id (the push buttons' ids, DID_OK, DID_CANCEL).
      pm_dismissDlg(hwnd, static_cast<uint32_t>(mp1 & 0xFFFF));
      return 0;
    case WM_CLOSE:
      pm_postMsg(hwnd, WM_COMMAND, DID_CANCEL, CMDSRC_OTHER);
      return 0;
    case WM_SETFOCUS:
      // The dialog passes its focus on to its current control.
      if (mp2) {
        PM_HWND f = st->focus && pm_isWindow(0, st->focus) ? st->focus
                                                           : pm_enumDlgItem(hwnd, 0, EDI_FIRSTTABITEM);
        if (f) pm_setFocus(f);
        return 0;
      }
      break;
    case WM_ACTIVATE:
      if (!mp1) {
        PM_HWND f = dialog_child(hwnd, pm_queryFocus());
        if (f) st->focus = pm_queryFocus();
      }
      break;
    case WM_DESTROY: {
      st->done = 1;
      PM_MR r = st->frame_proc ? st->frame_proc(hwnd, msg, mp1, mp2) : 0;
      drop_state(hwnd);
      return r;
    }
    default:
      break;
  }
  return st->frame_proc ? st->frame_proc(hwnd, msg, mp1, mp2) : pm_defWindowProc(hwnd, msg, mp1, mp2);
}

VEQ_API PM_HWND pm_enumDlgItem(PM_HWND dlg, PM_HWND from, int32_t code) {
  std::vector<PM_HWND> all = controls(dlg);
  if (all.empty()) return 0;
  const int32_t n = static_cast<int32_t>(all.size());
  auto index_of = [&](PM_HWND w) -> int32_t {
    w = dialog_child(dlg, w);
    auto it = std::find(all.begin(), all.end(), w);
    return it == all.end() ? -1 : static_cast<int32_t>(it - all.begin());
  };
  switch (code) {
    case EDI_FIRSTTABITEM:
      for (PM_HWND w : all)
        if (tabstop(w)) return w;
      return 0;
    case EDI_LASTTABITEM:
      for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (tabstop(*it)) return *it;
      return 0;
    case EDI_NEXTTABITEM:
    case EDI_PREVTABITEM: {
      int32_t i = index_of(from);
      int32_t step = code == EDI_NEXTTABITEM ? 1 : -1;
      if (i < 0) return pm_enumDlgItem(dlg, 0, step > 0 ? EDI_FIRSTTABITEM : EDI_LASTTABITEM);
      for (int32_t k = 1; k <= n; ++k) {
        PM_HWND w = all[static_cast<size_t>(((i + step * k) % n + n) % n)];
        if (tabstop(w)) return w;
      }
      return 0;
    }
    case EDI_FIRSTGROUPITEM:
    case EDI_LASTGROUPITEM:
    case EDI_NEXTGROUPITEM:
    case EDI_PREVGROUPITEM: {
      int32_t i = index_of(from);
      if (i < 0) return 0;
      int32_t first = i;
      while (first > 0 && !group_start(all[static_cast<size_t>(first)])) --first;
      int32_t last = i;
      while (last + 1 < n && !group_start(all[static_cast<size_t>(last + 1)])) ++last;
      if (code == EDI_FIRSTGROUPITEM) return all[static_cast<size_t>(first)];
      if (code == EDI_LASTGROUPITEM) return all[static_cast<size_t>(last)];
      int32_t size = last - first + 1, step = code == EDI_NEXTGROUPITEM ? 1 : -1;
      for (int32_t k = 1; k <= size; ++k) {
        PM_HWND w = all[static_cast<size_t>(first + ((i - first + step * k) % size + size) % size)];
        if (usable(w) && !(dlg_code(w) & DLGC_STATIC)) return w;
      }
      return all[static_cast<size_t>(i)];
    }
    default:
      return 0;
  }
}

VEQ_API int pm_dismissDlg(PM_HWND dlg, uint32_t result) {
  auto st = state_of(dlg);
  if (!st) return 0;
  st->result = result;
  st->done = 1;
  pm_showWindow(dlg, 0);
  return 1;
}

VEQ_API uint32_t pm_processDlg(PM_HWND dlg) {
  auto st = state_of(dlg);
  PM_HAB hab = pm_queryThreadHab();
  if (!st || !hab || pm_queryAnchorBlock(dlg) != hab) return DID_ERROR;
  st->done = 0;
  st->result = DID_ERROR;
  // The owner takes no input while its modal dialog runs.
  PM_HWND owner = pm_queryWindow(dlg, QW_OWNER);
  bool disabled_owner = owner && owner != PM_HWND_DESKTOP && pm_isWindowEnabled(owner);
  if (disabled_owner) pm_enableWindow(owner, 0);
  pm_showWindow(dlg, 1);
  pm_setActiveWindow(dlg);
  PM_HWND f = pm_queryFocus();
  if (!f || !dialog_child(dlg, f)) {
    PM_HWND to = st->focus && pm_isWindow(0, st->focus) ? st->focus
                                                        : pm_enumDlgItem(dlg, 0, EDI_FIRSTTABITEM);
    if (to) pm_setFocus(to);
  }
  pm_runLoop(hab, &st->done);
  if (disabled_owner && pm_isWindow(0, owner)) {
    pm_enableWindow(owner, 1);
    pm_setActiveWindow(owner);
  }
  return st->result;
}

VEQ_API uint32_t pm_dlgBox(PM_HWND parent, PM_HWND owner, PM_WNDPROC proc, const void *dlgTemplate,
                           size_t templateLen, void *createParams) {
  PM_HWND dlg = pm_createDlg(parent, owner, proc, dlgTemplate, templateLen, createParams);
  if (!dlg) return DID_ERROR;
  uint32_t r = pm_processDlg(dlg);
  pm_destroyWindow(dlg);
  return r;
}

VEQ_API PM_MR pm_sendDlgItemMsg(PM_HWND dlg, uint32_t id, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  PM_HWND w = pm_windowFromId(dlg, id);
  return w ? pm_sendMsg(w, msg, mp1, mp2) : 0;
}

VEQ_API int pm_setDlgItemText(PM_HWND dlg, uint32_t id, const char *text) {
  PM_HWND w = pm_windowFromId(dlg, id);
  return w ? pm_setWindowText(w, text) : 0;
}

VEQ_API int32_t pm_queryDlgItemText(PM_HWND dlg, uint32_t id, char *buf, int32_t size) {
  PM_HWND w = pm_windowFromId(dlg, id);
  if (!w) {
    if (buf && size > 0) buf[0] = 0;
    return 0;
  }
  return pm_queryWindowText(w, buf, size);
}

}  // extern "C"
