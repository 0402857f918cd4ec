// Keyboard handling of a box: every control and the box window offer their
// key-down messages here before the control sees them. The key object
// converts the key (through the runtime's key table and soft keys), the
// interpreter may refuse it, the runtime key it became is published in
// "curr", and the keys the box itself uses (Enter, Tab, Esc, cursor keys,
// space, mnemonics, shortcuts, runtime keys) become box messages; the others
// go on to the control.
#include "dbr_int.h"
#include "veq/osd_win.h"

namespace {

// The box whose control (or the control's child) or window hwnd is.
DbrBox *box_of(PM_HWND hwnd) {
  for (int up = 0; hwnd && up < 3; ++up, hwnd = pm_queryWindow(hwnd, QW_PARENT))
    if (DbrBox *b = dbr_db_getDBox(hwnd)) return b;
  return nullptr;
}

// The client's key table, seen by the conversion through the box; it notes
// whether this key became a runtime key.
struct conversion {
  DBR_KEYCONVERT table = nullptr;
  bool runtime_key = false;
};
conversion g_conv;  // one conversion at a time, on the box's thread

int convert_through_client(const uint8_t *in, int length, uint8_t *out) {
  int n = g_conv.table ? g_conv.table(in, length, out) : length;
  if (n == 2 && !(out[0] == 1 && out[1] == 2)) g_conv.runtime_key = true;
  return n;
}

int focused_id(DbrBox *box) {
  if (pm_queryFocus() == box->hwnd) return -1;
  return dbr_ctrlGetFocus(box->hwnd);
}

int kind_of(PM_HWND hwnd) { return dbr_kind(static_cast<int>(osd_dbox_getCtrlId(hwnd))); }

bool used(DbwKey *key, bool yes) {
  dbw_keySetIsKeyProcessed(key, yes ? 1 : 0);
  return yes;
}

bool mnemonic(DbrBox *box, int ch) {
  PM_HWND target = ch > 32 ? dbr_dbox_getMnemonicCtrl(box->hwnd, ch) : 0;
  if (!target) return false;
  dbr_mqpost(box, static_cast<int16_t>(osd_dbox_getCtrlId(target)), DBR_M_MNEMONIC, focused_id(box), ch);
  return true;
}

bool shortcut(DbrBox *box, DbwKey *key) {
  int ev = dbr_callback_shortcut(box->clientKey, dbw_keyIsShiftPressed(key) != 0, dbw_keyIsCtrlPressed(key) != 0,
                                 dbw_keyIsAltPressed(key) != 0, dbw_keyCommandKey(key));
  if (!ev) return false;
  dbr_mqpost(box, -1, DBR_M_EVENT, ev, 0);
  return true;
}

// Selects a push button or check box (a check box also changes its state).
bool select_button(DbrBox *box, PM_HWND hwnd, bool combo_too) {
  int kind = kind_of(hwnd), id = static_cast<int>(osd_dbox_getCtrlId(hwnd));
  if (kind == DBR_PUSH || kind == DBR_CHECK) {
    dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_SELECT, 0, 0);
    if (kind == DBR_CHECK) osd_ctrl_checkboxChangeState(hwnd);
    return true;
  }
  if (combo_too && kind == DBR_COMBO) {
    dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_SELCHANGED, 0, 0);
    return true;
  }
  return false;
}

}  // namespace

int dbr_win_wMKeyDownConvert(DbrBox *box, PM_MP *mp1, PM_MP *mp2) {
  DbwKey *key = box ? box->key : nullptr;
  if (!key) return 0;
  int vk = osd_win_wMKeyDownGetVK(*mp1, *mp2);
  if (vk == 0 || vk == VK_SHIFT || vk == VK_CTRL || vk == VK_ALT) {
    dbw_keySetKeyType(key, 0);
    dbw_keySetIsKeyProcessed(key, 0);
    dbw_keySetCommandKey(key, 0);
    return 1;
  }
  uint16_t flags = static_cast<uint16_t>(*mp1 & 0xFFFF);
  int scan = static_cast<int>((*mp1 >> 24) & 0xFF);
  dbw_keySetCommandKey(key, vk);
  dbw_keySetShiftKeys(key, flags);
  dbw_key_setExtendedKey(key, static_cast<int>(*mp2));
  const uint16_t pad = KC_VIRTUALKEY | KC_SCANCODE | KC_CHAR;
  if ((flags & pad) == pad && scan >= 0x47 && scan <= 0x53)  // the numeric keypad
    dbw_keySetCommandKey(key, static_cast<int>(((*mp2 >> 16) & 0xFF) | 0x80));
  int soft = dbr_callback_isSoftkey(box->clientKey);
  int converted = 0;
  bool runtime_key = false;
  if (flags & KC_VIRTUALKEY) {
    DbrGlob *g = dbr_glst_exist(box->clientKey);
    g_conv = conversion{g ? g->keyConvert : nullptr, false};
    int k = dbw_keyCommandKey(key);
    bool softkey = soft && k >= VK_F1 && k <= VK_F8 && !dbw_keyIsCtrlPressed(key) && !dbw_keyIsAltPressed(key);
    converted = dbw_keyConvert(key, convert_through_client, soft);
    runtime_key = softkey || g_conv.runtime_key;
    g_conv = conversion{};
  }
  // Only a key that became a runtime key here is checked and published:
  // the key object keeps the runtime key of earlier keys.
  int type = dbw_key_keyTypeVEQ(key), value = dbw_key_keyValueVEQ(key);
  if (runtime_key) {
    DbrGlob *g = dbr_glst_exist(box->clientKey);
    if (g && g->isProtkey && !g->isProtkey(type, value)) {
      dbw_keySetKeyType(key, 0);
      dbw_keySetIsKeyProcessed(key, 0);
      dbw_keySetCommandKey(key, 0);
      return 0;
    }
    if (type || value) dbr_dbox_updateCurrBuf(box, type, value);
  }
  if (converted == 1) osd_win_wMKeyDownSetVK(mp1, mp2, static_cast<uint16_t>(dbw_keyCommandKey(key)));
  dbw_keySetKeyType(key, dbw_keyComputeKeyType(key, soft));
  return 1;
}

int dbr_win_wMKeyDownProcess(DbrBox *box, PM_HWND hwnd) {
  DbwKey *key = box->key;
  int k = dbw_keyCommandKey(key);
  bool shift = dbw_keyIsShiftPressed(key), ctrl = dbw_keyIsCtrlPressed(key), alt = dbw_keyIsAltPressed(key);
  bool modifier = shift || ctrl || alt;
  bool is_box = hwnd == box->hwnd;
  int kind = is_box ? 0 : kind_of(hwnd);
  bool button = kind == DBR_PUSH || kind == DBR_RADIO || kind == DBR_CHECK;
  int16_t focus = static_cast<int16_t>(focused_id(box));
  switch (dbw_keyType(key)) {
    case DBW_KT_COMMAND:
      return used(key, shortcut(box, key));
    case DBW_KT_MNEMONIC:
      return used(key, mnemonic(box, k));
    case DBW_KT_FUNCTION:
      if (k == VK_F1) {
        dbr_mqpost(box, -1, DBR_M_HELP, 0, 0);
        return used(key, true);
      }
      return used(key, shortcut(box, key));
    case DBW_KT_DATA:
      return used(key, button && mnemonic(box, k));
    case DBW_KT_ENTER: {
      if (modifier || (!is_box && osd_ctrl_editIsWantReturn(hwnd))) return used(key, false);
      if (dbr_item *def = dbr_dbox_getDefaultPush(box)) {
        dbr_mqpost(box, focus, DBR_M_DBLCLK, 0, 0);
        dbr_mqpost(box, focus, DBR_M_LFPROC, 0, 0);
        dbr_mqpost(box, static_cast<int16_t>(def->id), DBR_M_SELECT, 0, 0);
      } else if (kind == DBR_PUSH && osd_ctrl_pushButtonType(hwnd) == 2) {
        dbr_mqpost(box, focus, DBR_M_SELECT, 0, 0);
      } else {
        dbr_mqpost(box, focus, DBR_M_DBLCLK, 0, 0);
        dbr_mqpost(box, focus, DBR_M_ENTER, 0, 0);
      }
      return used(key, true);
    }
    case DBW_KT_TAB:
      if (is_box || ctrl || alt) return used(key, false);
      dbr_mqpost(box, focus, shift ? DBR_M_PREVCTL : DBR_M_NEXTCTL, 0, 0);
      return used(key, true);
    case DBW_KT_ESC:
      if (modifier) return used(key, false);
      dbr_mqpost(box, focus, DBR_M_CANCEL, 0, 0);
      return used(key, true);
    case DBW_KT_UP:
    case DBW_KT_DOWN:
    case DBW_KT_LEFT:
    case DBW_KT_RIGHT: {
      int t = dbw_keyType(key);
      PM_HWND from = osd_dbox_getCtrlHandle(box->hwnd, static_cast<uint32_t>(static_cast<uint16_t>(focus)));
      int fk = from ? kind_of(from) : 0;
      if (modifier || !(fk == DBR_PUSH || fk == DBR_RADIO || fk == DBR_CHECK)) return used(key, false);
      bool back = t == DBW_KT_UP || t == DBW_KT_LEFT;
      PM_HWND to = back ? osd_dbox_getPreviousGroupCtrl(box->hwnd, from) : osd_dbox_getNextGroupCtrl(box->hwnd, from);
      int tk = to ? kind_of(to) : 0;
      if (!to || to == from || tk == DBR_STATIC || tk == DBR_ICON || tk == DBR_BITMAP) return used(key, false);
      dbr_mqpost(box, static_cast<int16_t>(osd_dbox_getCtrlId(to)), DBR_M_GROUPUP + (t - DBW_KT_UP), focus, 0);
      return used(key, true);
    }
    case DBW_KT_SPACE:
      return used(key, !modifier && !is_box && select_button(box, hwnd, false));
    case DBW_KT_CLOSE:
      if (k != VK_F4 || !alt || shift || ctrl) return used(key, false);
      dbr_mqpost(box, -1, DBR_M_EVENT, 1, 0);
      return used(key, true);
    case DBW_KT_SOFTKEY:
      dbr_mqpost(box, -1, DBR_M_KEY, dbw_key_keyTypeVEQ(key), dbw_key_keyValueVEQ(key));
      return 1;
    case DBW_KT_RUNTIME:
      return used(key, !modifier && !is_box && select_button(box, hwnd, true));
    case DBW_KT_NONE:
    case DBW_KT_NOKEY:
      return used(key, false);
    default:  // swallowed
      return used(key, true);
  }
}

int dbr_win_wMKeyDown(PM_HWND hwnd, PM_MP *mp1, PM_MP *mp2) {
  DbrBox *box = box_of(hwnd);
  if (!box) return 0;
  if (!dbr_win_wMKeyDownConvert(box, mp1, mp2)) return 0;
  return dbr_win_wMKeyDownProcess(box, hwnd) ? 0 : 1;
}

int dbr_win_wMSysChar(PM_HWND hwnd, PM_MP mp1, PM_MP mp2) {
  DbrBox *box = box_of(hwnd);
  if (!box) return 1;
  if (!mnemonic(box, osd_win_getInputChar(mp1, mp2))) return 1;
  dbw_keySetIsKeyProcessed(box->key, 1);
  return 0;
}

// The system-command hook of the box's controls: the box takes no system
// command, so the control's procedure passes WM_SYSCOMMAND on.
int dbr_winWmSysCommand(DbrBox *, PM_MP) { return 0; }

std::string dbr_win_getText(PM_HWND hwnd) {
  int32_t len = osd_win_getTextLength(hwnd);
  if (len <= 0) return {};
  std::string t(static_cast<size_t>(len) + 1, '\0');
  int32_t got = osd_win_getText(hwnd, t.data(), len);
  t.resize(static_cast<size_t>(got > 0 ? got : 0));
  osd_char_pcStringToAnsi(t.c_str(), t.data(), 0);
  return t;
}
