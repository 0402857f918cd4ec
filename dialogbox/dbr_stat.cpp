// Static texts (kind 8): the window shows the text the data buffer keeps
// under the control's name (ANSI in the buffer, the PC code page on the
// screen); the control takes no input of its own.
#include <string>

#include "dbr_int.h"
#include "veq/osd_win.h"

dbr_item *dbr_stat_new(PM_HWND hwnd) { return dbr_item_make(hwnd, dbr_stat_proc); }

void dbr_stat_delete(dbr_item *item) { dbr_item_delete(item); }

int dbr_stat_updateBuffer(dbr_item *item) {
  DbrBox *box = item ? dbr_ctrl_getDBoxData(item->hwnd) : nullptr;
  if (!box) return DBR_NOBOXRC;
  if (const char *t = dbr_buf_text(box->data, item->info.name)) osd_ctrl_setText(item->hwnd, t);
  int32_t len = osd_win_getTextLength(item->hwnd);
  if (len == 0)
    return dbr_tlv_writeItem(box, box->data, TLV_TEXT, item->info.name, 0, "") ? DBR_OK : DBR_NOMEM;
  std::string text(static_cast<size_t>(len) + 1, '\0');
  if (osd_win_getText(item->hwnd, text.data(), len) < len) return DBR_NOBOXRC;
  osd_char_pcStringToAnsi(text.c_str(), text.data(), 0);
  return dbr_tlv_writeItem(box, box->data, TLV_TEXT, item->info.name, 0, text.c_str()) ? DBR_OK : DBR_NOMEM;
}

int dbr_stat_refresh(dbr_item *item) {
  DbrBox *box = item ? dbr_ctrl_getDBoxData(item->hwnd) : nullptr;
  if (!box) return DBR_NOBOXRC;
  const char *t = dbr_buf_text(box->data, item->info.name);
  if (!t) return DBR_OK;  // the template's text stays
  std::string copy = t;  // the write may move the buffer
  osd_ctrl_setText(item->hwnd, copy.c_str());
  return dbr_tlv_writeItem(box, box->data, TLV_TEXT, item->info.name, 0, copy.c_str()) ? DBR_OK : DBR_NOMEM;
}

int dbr_stat_autoRefresh(dbr_item *item, const char *text) {
  if (item) osd_ctrl_setText(item->hwnd, text);
  return DBR_OK;
}

PM_MR dbr_stat_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  dbr_item *item = dbr_item_of(hwnd);
  if (!item) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_DESTROY:
      return dbr_item_destroyed(item, hwnd, mp1, mp2);
    case WM_HELP:
      pm_sendMsg(hwnd, WM_CHAR, KC_VIRTUALKEY, 0x200020);
      return 0;
    case WM_CHAR:
      if (!(mp1 & KC_KEYUP)) {
        dbr_ctrl_userInput(hwnd);
        if (!dbr_win_wMKeyDown(hwnd, &mp1, &mp2)) return 0;
      }
      break;
    default:
      break;
  }
  return osd_win_callWindowProc(item->oldProc, hwnd, msg, mp1, mp2);
}
