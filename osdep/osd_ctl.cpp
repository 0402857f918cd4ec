// Controls of the dialog boxes (osd_ctrl...): the small type numbers the
// dialog-box code switches on, focus, texts converted from the ANSI set to
// the PC code page, selections of entry fields, combination boxes and spin
// buttons, list box items and check box states.
#include <cstring>
#include <string>

#include "veq/osd.h"
#include "veq/osd_win.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"

namespace {

PM_MP two_shorts(int32_t lo, int32_t hi) {
  return static_cast<PM_MP>((static_cast<uint32_t>(lo) & 0xFFFF) |
                            (static_cast<uint32_t>(hi) & 0xFFFF) << 16);
}

// A list box index as a message parameter: sign-extended, so that LIT_END
// reads as -1 whether the list box looks at 16, 32 or 64 bits of it.
PM_MP index_mp(int32_t i) { return static_cast<PM_MP>(static_cast<intptr_t>(i)); }

}  // namespace

extern "C" {

int osd_ctrl_editType(PM_HWND hwnd) {
  char name[21] = "";
  if (pm_queryClassName(hwnd, name, sizeof name) <= 0) return 2;
  if (std::strcmp(name, WC_ENTRYFIELD) == 0) return 0;
  if (std::strcmp(name, WC_MLE) == 0) return 1;
  return 2;
}

int osd_ctrl_editIsWantReturn(PM_HWND hwnd) { return osd_ctrl_editType(hwnd) == 1 ? 1 : 0; }

int osd_ctrl_comboBoxType(uint32_t style) {
  switch (style & 7) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    default: return 3;
  }
}

int osd_ctrl_valueSetType(uint32_t style) {
  switch (style & 0x1F) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    default: return 5;
  }
}

int osd_ctrl_staticTypeFromStyle(uint32_t style) {
  uint32_t s = style & 0xF;
  if (s == 1) return 0;
  if (s >= 5 && s <= 7) return 1;
  if (s >= 8 && s <= 10) return 2;
  if (s == 3) return 3;
  return 4;
}

int osd_ctrl_staticType(PM_HWND hwnd) {
  return osd_ctrl_staticTypeFromStyle(pm_queryWindowStyle(hwnd));
}

int osd_ctrl_pushButtonType(PM_HWND hwnd) {
  if (!hwnd || !pm_isWindow(0, hwnd)) return 3;
  uint32_t style = pm_queryWindowStyle(hwnd);
  switch (style & 0xF) {
    case 0: return (style & BS_DEFAULT) ? 1 : 0;
    case 7: return 2;
    default: return 3;
  }
}

int osd_ctrl_listboxIsMultiColumn(PM_HWND) { return 0; }

void osd_ctrl_listboxHaveTabStops(PM_HWND) {}

int osd_ctrl_setFocus(PM_HWND, PM_HWND control) { return pm_setFocus(control); }

int osd_ctrl_setText(PM_HWND control, const char *text) {
  if (!text) return pm_setWindowText(control, "");
  size_t n = std::strlen(text);
  if (n < 100) {  // short texts need no allocation
    char local[100];
    osd_char_ansiStringToPc(text, local, 0);
    return pm_setWindowText(control, local);
  }
  std::string copy(n + 1, '\0');
  osd_char_ansiStringToPc(text, copy.data(), 0);
  return pm_setWindowText(control, copy.c_str());
}

int osd_ctrl_editGetSelTextPos(PM_HWND control, int32_t *start, int32_t *end) {
  PM_MR r = pm_sendMsg(control, EM_QUERYSEL, 0, 0);
  if (start) *start = static_cast<int32_t>(r & 0xFFFF);
  if (end) *end = static_cast<int32_t>((r >> 16) & 0xFFFF);
  return 1;
}

PM_MR osd_ctrl_editSetSelTextPos(PM_HWND control, int32_t start, int32_t end) {
  switch (osd_ctrl_editType(control)) {
    case 0:  // -1 travels as 0xFFFF: the entry field's "text length"
      return pm_sendMsg(control, EM_SETSEL, two_shorts(start, end), 0);
    case 1: {
      int32_t len = static_cast<int32_t>(pm_sendMsg(control, MLM_QUERYTEXTLENGTH, 0, 0));
      if (start == -1) start = len;
      if (end == -1) end = len;
      return pm_sendMsg(control, MLM_SETSEL, static_cast<PM_MP>(start), static_cast<PM_MP>(end));
    }
    default:
      return 0;
  }
}

int osd_ctrl_comboGetSelTextPos(PM_HWND control, int32_t *start, int32_t *end) {
  return osd_ctrl_editGetSelTextPos(control, start, end);
}

PM_MR osd_ctrl_comboSetSelTextPos(PM_HWND control, int32_t start, int32_t end) {
  return pm_sendMsg(control, EM_SETSEL, two_shorts(start, end), 0);
}

PM_MR osd_ctrl_spinSetSelTextPos(PM_HWND control, int32_t start, int32_t end) {
  return pm_sendMsg(control, EM_SETSEL, two_shorts(start, end), 0);
}

int osd_ctrl_listboxGetItem(PM_HWND listbox, char *buf, uintptr_t *handle, int32_t length,
                            int32_t index) {
  if (buf && length >= 0) {
    buf[0] = '\0';
    pm_sendMsg(listbox, LM_QUERYITEMTEXT, two_shorts(index, length + 1),
               reinterpret_cast<PM_MP>(buf));
    buf[length] = '\0';
  }
  if (handle) *handle = pm_sendMsg(listbox, LM_QUERYITEMHANDLE, index_mp(index), 0);
  return 1;
}

PM_MR osd_ctrl_listboxInsertItem(PM_HWND listbox, const char *text, uintptr_t handle,
                                 int32_t *index) {
  PM_MR r = pm_sendMsg(listbox, LM_INSERTITEM, index_mp(LIT_END), reinterpret_cast<PM_MP>(text));
  int32_t i = static_cast<int16_t>(r & 0xFFFF);
  if (i == LIT_MEMERROR || i == LIT_ERROR || i < 0) return 0;
  if (index) *index = i;
  return pm_sendMsg(listbox, LM_SETITEMHANDLE, index_mp(i), static_cast<PM_MP>(handle));
}

int osd_ctrl_checkboxGetState(PM_HWND control) {
  return static_cast<int>(pm_sendMsg(control, BM_QUERYCHECK, 0, 0));
}

PM_MR osd_ctrl_checkboxSetState(PM_HWND control, int state) {
  return pm_sendMsg(control, BM_SETCHECK, static_cast<PM_MP>(state), 0);
}

PM_MR osd_ctrl_checkboxChangeState(PM_HWND control) {
  return osd_ctrl_checkboxSetState(control, osd_ctrl_checkboxGetState(control) == 0 ? 1 : 0);
}

}  // extern "C"
