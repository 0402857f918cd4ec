// Entry fields (kind 4) and multi-line entry fields (kind 12): the value
// kept as text under the control's name, and the picture that limits what
// may be typed. A field with a numeric picture alternates between two shown
// states: formatted (the display form of the stored value, laid out by the
// picture) and unformatted (the plain number the user edits); the first
// editing key switches to the plain number, showing a value (box start,
// refresh, reset, lost focus after typing) back to the formatted one. The
// buffer holds the normalised number: sign, digits, '.' and the picture's
// decimals, whatever separator the user sees.
#include <cstring>
#include <new>
#include <string>

#include "dbr_int.h"
#include "veq/osd_win.h"

namespace {

constexpr int32_t kTextLimit = 512;

bool numeric(const dbr_item *item) { return item && dbr_pictType(item->pict) == 2; }
bool single_sign_or_sep(const char *t) { return t && t[0] && !t[1] && std::strchr("+-.,", t[0]); }
char sep_of(DbrBox *box) { return box && box->edit.dsep == ',' ? ',' : '.'; }

// A buffer value as shown to a field: with a numeric picture and the
// separator ',' the '.' and ',' are exchanged.
std::string shown_value(const dbr_item *item, DbrBox *box, const char *v) {
  std::string s = v ? v : "";
  if (numeric(item) && sep_of(box) == ',')
    for (char &c : s) c = c == '.' ? ',' : c == ',' ? '.' : c;
  return s;
}

// The unformatted form of a value as an owned string.
std::string unformatted_of(const dbr_item *item, const char *v) {
  int owned = 0;
  char *u = dbr_edit_getUnformatedCtrlData(v, item->pict, &owned);
  std::string s = u ? u : "";
  dbr_edit_freeUnformatedCtrlData(u, owned);
  return s;
}

// Shows u (the plain value) in the field with the selection (s, e) and
// leaves the formatted state.
void show_unformatted(dbr_item *item, PM_HWND field, int32_t s, int32_t e) {
  dbr_keepFlags keep(item->modified, item->typed);
  osd_ctrl_setText(field, item->unformatted.c_str());
  osd_ctrl_editSetSelTextPos(field, s, e);
  item->formatted = 0;
}

}  // namespace

dbr_item *dbr_edit_new(PM_HWND hwnd) {
  dbr_item *item = dbr_item_make(hwnd, dbr_edit_proc);
  if (!item) return nullptr;
  const dbr_ctlinfo &in = item->info;
  item->pict = dbr_pictNew(in.picture);
  if (!item->pict) {
    dbr_item_delete(item);
    return nullptr;
  }
  item->enabled = in.origin;
  item->changeProt = in.changeProt;
  item->autoEnd = in.autoEnd;
  item->decimalEnter = in.decimalEnter;
  if (osd_ctrl_editType(hwnd) == 1) pm_sendMsg(hwnd, MLM_SETTEXTLIMIT, kTextLimit, 0);
  else pm_sendMsg(hwnd, EM_SETTEXTLIMIT, kTextLimit, 0);
  if (!item->enabled) osd_win_disable(hwnd);
  return item;
}

void dbr_edit_delete(dbr_item *item) { dbr_item_delete(item); }

char *dbr_edit_getText(dbr_item *item) {
  if (!item) return nullptr;
  std::string t = dbr_win_getText(item->hwnd);
  std::string out;
  for (size_t i = 0; i < t.size(); ++i)
    if (!(t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')) out.push_back(t[i]);
  return dbr_newText(out);
}

void dbr_edit_freeText(char *text) { delete[] text; }

int dbr_edit_setText(dbr_item *item, const char *text) {
  if (!item || !text) return DBR_NOMEM;
  // The platform sets a window text through WM_SETWINDOWPARAMS with WPM_TEXT
  // alone, which the window procedure counts as the user's change: a text
  // the runtime shows is none.
  dbr_keepFlags keep(item->modified, item->typed);
  if (dbr_kind(item->id) == DBR_COMBO) return dbr_combo_show(item, text);  // its show step
  std::string shown;
  if (dbr_kind(item->id) == DBR_MLE) {
    for (const char *p = text; *p; ++p) {
      if (*p == '\n' && (p == text || p[-1] != '\r')) shown.push_back('\r');
      shown.push_back(*p);
    }
  } else {
    shown.assign(text, std::strcspn(text, "\n"));
  }
  osd_ctrl_setText(item->hwnd, shown.c_str());
  return DBR_OK;
}

int dbr_edit_updateCtrl(dbr_item *item, const char *value, int automatic) {
  DbrBox *box = item ? dbr_ctrl_getDBoxData(item->hwnd) : nullptr;
  if (!box) return DBR_NOMEM;
  int out = 0;
  char *display = dbr_edit_getFormatedCtrlData(value, item->pict, item->decimalEnter, automatic, &box->edit, &out);
  int rc = DBR_OK;
  if (out == 0) {
    rc = dbr_edit_setText(item, display);
    if (rc == DBR_OK) {
      item->unformatted = single_sign_or_sep(value) ? std::string() : unformatted_of(item, value);
      item->formatted = 1;
    }
  } else if (out == 1) {
    rc = dbr_edit_setText(item, value);
  } else {
    rc = DBR_NOMEM;
  }
  if (out == 0 || out == 1) dbr_edit_freeFormatedCtrlData(value, display);
  if (item->changeProt) osd_win_disable(item->hwnd);
  return rc;
}

int dbr_edit_updateBuffer(dbr_item *item, const char *text, int automatic) {
  DbrBox *box = item ? dbr_ctrl_getDBoxData(item->hwnd) : nullptr;
  if (!box || !text) return DBR_NOMEM;
  std::string t = text;
  if (numeric(item)) t = single_sign_or_sep(text) ? std::string() : unformatted_of(item, text);
  int out = 0;
  char *form = dbr_edit_getFormatedBufferData(t.c_str(), item->pict, item->decimalEnter, automatic, &box->edit, &out);
  const char *write = out == 0 ? form : out == 3 ? "" : out == 1 ? t.c_str() : nullptr;
  int rc = write && dbr_tlv_writeItem(box, box->data, TLV_TEXT, item->info.name, 0, write) ? DBR_OK : DBR_NOMEM;
  if (out == 0 || out == 1 || out == 3) dbr_edit_freeFormatedBufferData(t.c_str(), form);
  return rc;
}

int dbr_edit_update(dbr_item *item, const char *text, int automatic) {
  if (!item) return DBR_NOMEM;
  if (!numeric(item)) return dbr_edit_updateBuffer(item, text, automatic);
  if (!item->typed && item->formatted) return DBR_OK;  // still the formatted stored value
  std::string copy = text ? text : "";
  if (int rc = dbr_edit_updateCtrl(item, copy.c_str(), automatic)) return rc;
  return dbr_edit_updateBuffer(item, copy.c_str(), automatic);
}

int dbr_edit_initBuffer(dbr_item *item) {
  DbrBox *box = item ? dbr_ctrl_getDBoxData(item->hwnd) : nullptr;
  if (!box) return DBR_NOMEM;
  if (const char *v = dbr_buf_text(box->data, item->info.name)) {
    std::string s = shown_value(item, box, v);
    return dbr_edit_updateCtrl(item, s.c_str(), 0);
  }
  return dbr_edit_update(item, "", 0);
}

int dbr_edit_gotFocus(dbr_item *item) {
  DbrBox *box = item ? dbr_ctrl_getDBoxData(item->hwnd) : nullptr;
  if (!box) return DBR_NOMEM;
  const char *v = dbr_buf_text(box->data, item->info.name);
  item->saved = v ? std::make_unique<std::string>(v) : nullptr;
  return v ? DBR_OK : DBR_NOMEM;
}

int dbr_edit_lostFocus(dbr_item *item) {
  if (!item) return DBR_NOMEM;
  if (item->changeProt && item->modified) osd_win_disable(item->hwnd);
  char *text = dbr_edit_getText(item);
  if (!text) return DBR_NOMEM;
  int rc = dbr_edit_update(item, text, 0);
  dbr_edit_freeText(text);
  return rc;
}

int dbr_edit_autoRefresh(dbr_item *item, const char *text) {
  DbrBox *box = item ? dbr_ctrl_getDBoxData(item->hwnd) : nullptr;
  if (!box || !text) return DBR_NOMEM;
  std::string s = shown_value(item, box, text);
  return dbr_edit_updateCtrl(item, s.c_str(), 1);
}

int dbr_edit_reset(dbr_item *item) {
  DbrBox *box = item ? dbr_ctrl_getDBoxData(item->hwnd) : nullptr;
  if (!box) return DBR_NOMEM;
  std::string s = item->saved ? shown_value(item, box, item->saved->c_str()) : std::string();
  dbr_edit_update(item, s.c_str(), 0);
  return dbr_edit_updateCtrl(item, s.c_str(), 1);
}

// ---- Typing ----------------------------------------------------------------------------

int dbr_edit_pictMatch(DbrBox *box, PM_HWND control, PM_HWND field, int ch, const dbr_pict *p, char sep,
                       int32_t autoEnd, int32_t decimalEntered) {
  if (!box) return 0;
  int32_t len = osd_win_getTextLength(field);
  if (len < 0) return 0;
  std::string text(static_cast<size_t>(len) + 1, '\0');
  int32_t got = osd_win_getText(field, text.data(), len);
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  int32_t s = 0, e = 0;
  osd_ctrl_editGetSelTextPos(field, &s, &e);
  s = std::min<int32_t>(std::max(s, 0), static_cast<int32_t>(text.size()));
  e = std::min<int32_t>(std::max(e, s), static_cast<int32_t>(text.size()));
  std::string cand = text;
  if (ch == 8 || ch == 127) {
    if (s != e) cand.erase(static_cast<size_t>(s), static_cast<size_t>(e - s));
    else if (ch == 8 && s > 0) cand.erase(static_cast<size_t>(s - 1), 1);
    else if (ch == 127 && s < static_cast<int32_t>(cand.size())) cand.erase(static_cast<size_t>(s), 1);
  } else {
    cand.replace(static_cast<size_t>(s), static_cast<size_t>(e - s), 1, static_cast<char>(ch));
  }
  osd_char_pcStringToAnsi(cand.c_str(), cand.data(), 0);
  int16_t id = static_cast<int16_t>(osd_dbox_getCtrlId(control));
  switch (dbr_pictMatch(p, cand.c_str(), sep, decimalEntered)) {
    case 0:
      return 1;
    case 4:
      if (autoEnd) dbr_mqpost(box, id, DBR_M_NEXTCTL, 0, 0);
      return 1;
    case 2:
      if (autoEnd) dbr_mqpost(box, id, DBR_M_NEXTCTL, 0, 0);
      else pm_alarm();
      return 0;
    default:
      pm_alarm();
      return 0;
  }
}

int dbr_edit_doKeyDownUnformatting(PM_HWND control, PM_HWND field, PM_MP mp1, PM_MP mp2) {
  DbrBox *box = dbr_ctrl_getDBoxData(control);
  dbr_item *item = dbr_item_of(control);
  if (!box || !osd_dbox_getCtrlId(control) || !item || !item->formatted) return 1;
  int vk = osd_win_getVirtualKey(mp1, mp2);
  if (vk != VK_INSERT && vk != VK_DELETE && vk != VK_BACKSPACE && vk != VK_LEFT && vk != VK_HOME &&
      vk != VK_END && vk != VK_RIGHT)
    return 1;
  std::string f = dbr_win_getText(field);
  int32_t s = 0, e = 0;
  osd_ctrl_editGetSelTextPos(field, &s, &e);
  int32_t width = e - s;
  updateSelPos(box, f.c_str(), item->unformatted.c_str(), item->pict, sep_of(box), &s, &e);
  show_unformatted(item, field, s, e);
  return (vk == VK_DELETE || vk == VK_BACKSPACE) && width != 0 && s == e ? 0 : 1;
}

int dbr_edit_doCharUnformatting(PM_HWND control, PM_HWND field, PM_MP mp1, PM_MP mp2) {
  DbrBox *box = dbr_ctrl_getDBoxData(control);
  dbr_item *item = dbr_item_of(control);
  if (!box || !item || !item->formatted || !(mp1 & KC_CHAR)) return 1;
  char one[2] = {static_cast<char>(osd_win_getInputChar(mp1, mp2)), 0};
  if (dbr_pictMatch(item->pict, one, sep_of(box), item->decimalEnter) != 0) return 1;
  std::string f = dbr_win_getText(field);
  int32_t s = 0, e = 0;
  osd_ctrl_editGetSelTextPos(field, &s, &e);
  updateSelPos(box, f.c_str(), item->unformatted.c_str(), item->pict, sep_of(box), &s, &e);
  show_unformatted(item, field, s, e);
  return 1;
}

namespace {

// The character check of a character key or delete: true swallows.
bool char_rejected(DbrBox *box, dbr_item *item, PM_HWND field, PM_MP mp1, PM_MP mp2, int ch, bool isDelete) {
  if (!isDelete) dbr_edit_doCharUnformatting(item->hwnd, field, mp1, mp2);
  if (box->key && dbw_keyIsKeyProcessed(box->key)) return true;
  if (ch != 8 && ch < 32) return false;
  if (item->pict && item->pict->type) {
    if (!dbr_edit_pictMatch(box, item->hwnd, field, ch, item->pict, sep_of(box), item->autoEnd, item->decimalEnter))
      return true;
    item->modified = item->typed = 1;
  } else {
    item->modified = 1;
  }
  return false;
}

}  // namespace

bool dbr_edit_charSequence(dbr_item *item, PM_HWND field, PM_MP *mp1, PM_MP *mp2) {
  PM_HWND hwnd = item->hwnd;
  dbr_ctrl_userInput(hwnd);
  DbrBox *box = dbr_ctrl_getDBoxData(hwnd);
  if (!box) return true;
  if (*mp1 & KC_ALT) {
    int ch = osd_win_getInputChar(*mp1, *mp2);
    if (ch > 32 && dbr_dbox_getMnemonicCtrl(item->parent, ch)) return true;
  }
  if (!dbr_win_wMKeyDownConvert(box, mp1, mp2)) return true;
  bool virt = (*mp1 & KC_VIRTUALKEY) != 0;
  if (virt && !dbr_edit_doKeyDownUnformatting(hwnd, field, *mp1, *mp2)) return true;
  if (dbr_win_wMKeyDownProcess(box, hwnd)) return true;
  if (*mp1 & KC_CHAR) {
    int ch = osd_win_getInputChar(*mp1, *mp2) & 0xFF;
    if (char_rejected(box, item, field, *mp1, *mp2, ch, false)) return true;
  }
  if (virt && osd_win_getVirtualKey(*mp1, *mp2) == VK_DELETE && char_rejected(box, item, field, *mp1, *mp2, 127, true))
    return true;
  return false;
}

PM_MR dbr_edit_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  dbr_item *item = dbr_item_of(hwnd);
  if (!item) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  PM_MR r = 0;
  switch (msg) {
    case WM_DESTROY:
      return dbr_item_destroyed(item, hwnd, mp1, mp2);
    case WM_SETWINDOWPARAMS:
      if (auto *wp = reinterpret_cast<PM_WNDPARAMS *>(mp1); wp && (wp->fsStatus == WPM_TEXT || wp->fsStatus == WPM_CCHTEXT))
        item->modified = item->typed = 1;
      break;
    case WM_SETFOCUS:
      if (mp2) {
        int answer = dbr_ctrl_WMGotFocus(hwnd, static_cast<PM_HWND>(mp1));
        if (answer) item->typed = 0;
        if (!answer) return 0;
      } else if (!dbr_ctrl_WMLostFocus(hwnd, static_cast<PM_HWND>(mp1))) {
        return 0;
      }
      break;
    case WM_BUTTON1DOWN:
      if (!dbr_ctrl_wMLeftButtonDownR(hwnd)) return 0;
      break;
    case WM_BUTTON1DBLCLK:
      break;
    case WM_CHAR:
      if (dbr_kind(item->id) == DBR_EDIT) {
        if (!(mp1 & KC_KEYUP) && dbr_edit_charSequence(item, hwnd, &mp1, &mp2)) return 0;
        break;
      }
      if (dbr_item_common(item, msg, &mp1, &mp2, &r)) return r;
      break;
    default:
      if (dbr_item_common(item, msg, &mp1, &mp2, &r)) return r;
      break;
  }
  return osd_win_callWindowProc(item->oldProc, hwnd, msg, mp1, mp2);
}
