// Combination boxes (kind 6): a list the application supplies through a
// list field, and an entry part in which the user types or which shows the
// selected list text. The value (entry text or selected list text) follows
// the rules of entry fields: with a numeric picture formatted display, plain
// editing, normalised number in the buffer. The item shares the entry
// field's value operations; only showing a value, reading the text and the
// list differ.
//
// Types from the style's low three bits: 1 simple 0, 2 drop-down 1, 4
// drop-down list 2 (no typing, no picture), other 3.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbr_int.h"
#include "veq/bind.h"
#include "veq/bind_lstx.h"
#include "veq/osd_win.h"

namespace {

constexpr int32_t kItemText = 80;  // the length compared when a value selects a list item

PM_HWND edit_child(PM_HWND combo) {
  for (PM_HWND w = pm_queryWindow(combo, QW_TOP); w; w = pm_queryWindow(w, QW_NEXT)) {
    char cls[33] = {};
    osd_win_getClassName(w, cls, sizeof cls);
    if (std::strcmp(cls, WC_ENTRYFIELD) == 0) return w;
  }
  return 0;
}

int16_t lit(PM_MR r) { return static_cast<int16_t>(r & 0xFFFF); }
PM_MP index_mp(int32_t i) { return static_cast<PM_MP>(static_cast<uint16_t>(i)); }

}  // namespace

dbr_item *dbr_combo_new(PM_HWND hwnd) {
  dbr_item *item = dbr_item_make(hwnd, dbr_combo_proc);
  if (!item) return nullptr;
  item->comboType = osd_ctrl_comboBoxType(osd_win_getWindowStyle(hwnd));
  item->pict = dbr_pictNew(item->comboType == 2 ? nullptr : item->info.picture);
  if (!item->pict) {
    dbr_item_delete(item);
    return nullptr;
  }
  item->changeProt = item->info.changeProt;
  item->autoEnd = item->info.autoEnd;
  item->decimalEnter = item->info.decimalEnter;
  item->edit = edit_child(hwnd);
  if (item->edit) item->editOldProc = osd_win_setSubClass(item->edit, dbr_combo_editProc);
  return item;
}

int dbr_combo_getType(const dbr_item *item) { return item ? item->comboType : 3; }

char *dbr_combo_getText(dbr_item *item, int selection) {
  if (!item || item->comboType == 3) return nullptr;
  std::string text;
  if (selection || item->comboType == 2) {
    int16_t at = lit(pm_sendMsg(item->hwnd, LM_QUERYSELECTION, index_mp(LIT_FIRST), 0));
    if (at != LIT_NONE) {
      auto len = static_cast<int32_t>(lit(pm_sendMsg(item->hwnd, LM_QUERYITEMTEXTLENGTH, index_mp(at), 0)));
      if (len < 0) return nullptr;
      std::vector<char> buf(static_cast<size_t>(len) + 1);
      osd_ctrl_listboxGetItem(item->hwnd, buf.data(), nullptr, len, at);
      if (static_cast<int32_t>(std::strlen(buf.data())) != len) return nullptr;
      text = buf.data();
      osd_char_pcStringToAnsi(text.c_str(), text.data(), 0);
    }
  } else {
    text = dbr_win_getText(item->edit ? item->edit : item->hwnd);
  }
  return dbr_newText(text);
}

void dbr_combo_freeText(char *text) { delete[] text; }

// The show step of a combination box (in place of setting a window text).
int dbr_combo_show(dbr_item *item, const char *text) {
  if (!item || !text) return DBR_NOBOXRC;
  switch (item->comboType) {
    case 2: {
      auto count = static_cast<int32_t>(pm_sendMsg(item->hwnd, LM_QUERYITEMCOUNT, 0, 0));
      size_t want = std::strlen(text);
      char buf[kItemText + 1];
      for (int32_t i = 0; i < count; ++i) {
        osd_ctrl_listboxGetItem(item->hwnd, buf, nullptr, kItemText - 1, i);
        osd_char_pcStringToAnsi(buf, buf, 0);
        if (std::strlen(buf) == want && std::strcmp(buf, text) == 0) {
          pm_sendMsg(item->hwnd, LM_SELECTITEM, index_mp(i), 1);
          return DBR_OK;
        }
      }
      osd_ctrl_setText(item->edit ? item->edit : item->hwnd, "");
      return DBR_OK;
    }
    case 0:
    case 1:
      osd_ctrl_setText(item->edit ? item->edit : item->hwnd, text);
      return DBR_OK;
    default:
      return DBR_BADARG;
  }
}

int dbr_combo_updateEdit(dbr_item *item, const char *value, int automatic) {
  return dbr_edit_updateCtrl(item, value, automatic);
}
int dbr_combo_updateBuffer(dbr_item *item, const char *text, int automatic) {
  return dbr_edit_updateBuffer(item, text, automatic);
}
int dbr_combo_update(dbr_item *item, const char *text, int automatic) { return dbr_edit_update(item, text, automatic); }

int dbr_combo_updateList(dbr_item *item) {
  DbrBox *box = item ? dbr_ctrl_getDBoxData(item->hwnd) : nullptr;
  if (!box) return DBR_NOMEM;
  COM_LIST *list = nullptr;
  const char *text = dbr_callback_getData(box->clientKey, box, item->info.listRef);
  if (text && *text) {
    int rc = com_li2a(text, &list);
    if (rc > 1) return rc;
  }
  dbr_ssel(list, nullptr);
  pm_sendMsg(item->hwnd, LM_DELETEALL, 0, 0);
  for (int32_t i = 0; list && i < list->count; ++i) {
    std::string t = list->entry[i].first;
    osd_char_ansiStringToPc(t.c_str(), t.data(), 0);
    pm_sendMsg(item->hwnd, LM_INSERTITEM, index_mp(LIT_END), reinterpret_cast<PM_MP>(t.c_str()));
  }
  if (osd_win_getWindowStyle(item->hwnd) & WS_VISIBLE) osd_win_show(item->hwnd);
  if (list) com_free(list);
  return DBR_OK;
}

int dbr_combo_initBuffer(dbr_item *item) { return dbr_edit_initBuffer(item); }

int dbr_combo_refresh(dbr_item *item) {
  DbrBox *box = item ? dbr_ctrl_getDBoxData(item->hwnd) : nullptr;
  if (!box) return DBR_NOBOXRC;
  if (int rc = dbr_combo_updateList(item)) return rc;
  const char *v = dbr_buf_text(box->data, item->info.name);
  std::string s = v ? v : "";
  if (dbr_pictType(item->pict) == 2 && box->edit.dsep == ',')
    for (char &c : s) c = c == '.' ? ',' : c == ',' ? '.' : c;
  return dbr_combo_updateEdit(item, s.c_str(), 0);
}

int dbr_combo_autoRefresh(dbr_item *item, const char *text) { return dbr_edit_autoRefresh(item, text); }
int dbr_combo_gotFocus(dbr_item *item) { return dbr_edit_gotFocus(item); }

int dbr_combo_lostFocus(dbr_item *item) {
  if (!item) return DBR_NOMEM;
  if (item->changeProt && item->modified) osd_win_disable(item->hwnd);
  char *text = dbr_combo_getText(item, 0);
  if (!text) return DBR_NOMEM;
  int rc = dbr_combo_update(item, text, 0);
  dbr_combo_freeText(text);
  return rc;
}

int dbr_combo_selectionChanged(dbr_item *item) {
  char *text = dbr_combo_getText(item, 1);
  if (!text) return DBR_NOMEM;
  // A choice in the list is the value, whatever the field showed before.
  item->typed = 1;
  int rc = dbr_combo_update(item, text, 0);
  dbr_combo_freeText(text);
  return rc;
}

int dbr_combo_setFocus(PM_HWND, PM_HWND combo) {
  dbr_item *item = dbr_item_of(combo);
  if (!item || !item->edit) return 0;
  osd_win_setFocus(item->edit);
  return 1;
}

PM_MR dbr_combo_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) { return dbr_stat_proc(hwnd, msg, mp1, mp2); }

PM_MR dbr_combo_editProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  dbr_item *item = dbr_item_of(pm_queryWindow(hwnd, QW_PARENT));
  if (!item || item->edit != hwnd) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  PM_WNDPROC old = item->editOldProc;
  PM_MR r = 0;
  switch (msg) {
    case WM_SETWINDOWPARAMS:
      if (auto *wp = reinterpret_cast<PM_WNDPARAMS *>(mp1); wp && (wp->fsStatus == WPM_TEXT || wp->fsStatus == WPM_CCHTEXT))
        item->modified = item->typed = 1;
      break;
    case WM_SETFOCUS:
      if (mp2) {
        int answer = dbr_ctrl_WMGotFocus(item->hwnd, static_cast<PM_HWND>(mp1));
        if (!answer) return 0;
        item->typed = 0;
      } else if (!dbr_ctrl_WMLostFocus(item->hwnd, static_cast<PM_HWND>(mp1))) {
        return 0;
      }
      break;
    case WM_BUTTON1DOWN:
      if (!dbr_ctrl_wMLeftButtonDownR(item->hwnd)) return 0;
      break;
    case WM_CHAR:
      if (mp1 & KC_KEYUP) break;
      if (item->comboType == 2) {
        dbr_ctrl_userInput(item->hwnd);
        if (!dbr_win_wMKeyDown(item->hwnd, &mp1, &mp2)) return 0;
        break;
      }
      if (dbr_edit_charSequence(item, hwnd, &mp1, &mp2)) return 0;
      break;
    case WM_DESTROY:
      break;
    default:
      if (dbr_item_common(item, msg, &mp1, &mp2, &r)) return r;
      break;
  }
  return osd_win_callWindowProc(old, hwnd, msg, mp1, mp2);
}
