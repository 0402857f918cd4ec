// List boxes (kind 5): entries from the dialogue's data as a list text,
// the selection kept under the control's name as the list text of the
// selected entries ("" when nothing is selected); and dbr_ssel, which
// carries a saved selection over to a freshly read list (combination boxes
// use it too).
//
// The list array stays with the item until the next refresh: each list-box
// entry's handle is its entry's value text in that array, so that two
// entries with the same text stay apart when the selection is read back.
#include <cstring>
#include <string>
#include <vector>

#include "dbr_int.h"
#include "veq/bind_lstx.h"
#include "veq/osd_win.h"

namespace {

void free_list(COM_LIST *&l) {
  if (l) com_free(l);
  l = nullptr;
}

bool same(const char *a, const char *b) { return (!a && !b) || (a && b && std::strcmp(a, b) == 0); }

}  // namespace

int dbr_ssel(COM_LIST *list, const char *saved) {
  if (!list) return DBR_OK;
  for (int32_t i = 0; i < list->count; ++i) list->entry[i].selected = list->entry[i].ac = 0;
  if (!saved) return DBR_OK;
  COM_LIST *old = nullptr;
  int rc = com_li2a(saved, &old);
  if (rc > 1) return rc;
  if (!old) return DBR_OK;
  for (int32_t k = 0; k < old->count; ++k)
    for (int32_t i = 0; i < list->count; ++i)
      if (std::strcmp(list->entry[i].first, old->entry[k].first) == 0) {
        list->entry[i].selected = old->entry[k].selected;
        list->entry[i].ac = old->entry[k].ac;
        break;
      }
  com_free(old);
  return DBR_OK;
}

dbr_item *dbr_list_new(PM_HWND hwnd) {
  dbr_item *item = dbr_item_make(hwnd, dbr_list_proc);
  if (!item) return nullptr;
  osd_ctrl_listboxHaveTabStops(hwnd);  // tab stops and column widths are not taken
  return item;
}

void dbr_list_delete(dbr_item *item) { dbr_item_delete(item); }

int dbr_list_setTabStops(dbr_item *, const char *) { return DBR_BADARG; }

int dbr_list_refresh(dbr_item *item) {
  DbrBox *box = item ? dbr_ctrl_getDBoxData(item->hwnd) : nullptr;
  if (!box) return DBR_NOBOXRC;
  const char *s = dbr_buf_text(box->data, item->info.name);
  std::string saved = s ? s : "";
  free_list(item->list);
  const char *text = dbr_callback_getData(box->clientKey, box, item->info.listRef);
  if (text && *text) {
    int rc = com_li2a(text, &item->list);
    if (rc > 1) return rc;
  }
  dbr_ssel(item->list, saved.empty() ? nullptr : saved.c_str());
  PM_HWND w = item->hwnd;
  pm_sendMsg(w, LM_DELETEALL, 0, 0);
  bool visible = (osd_win_getWindowStyle(w) & WS_VISIBLE) != 0;
  uint32_t style = osd_win_getWindowStyle(w);
  bool multi = (style & (LS_MULTIPLESEL | LS_EXTENDEDSEL)) != 0;
  bool selected = false;
  int rc = DBR_OK;
  for (int32_t i = 0; item->list && i < item->list->count; ++i) {
    COM_LISTENT &e = item->list->entry[i];
    for (char *t : {e.first, e.second, e.third})
      if (t) osd_char_ansiStringToPc(t, t, 0);
    int32_t index = 0;
    if (!osd_ctrl_listboxInsertItem(w, e.first, reinterpret_cast<uintptr_t>(e.third), &index)) {
      rc = DBR_NOBOXRC;
      break;
    }
    if (e.selected && (multi || !selected)) {
      pm_sendMsg(w, LM_SELECTITEM, static_cast<PM_MP>(static_cast<uint16_t>(index)), 1);
      selected = true;
    }
  }
  if (visible) osd_win_show(w);
  return rc < 4 ? DBR_OK : rc;
}

int dbr_list_updateBuffer(dbr_item *item) {
  DbrBox *box = item ? dbr_ctrl_getDBoxData(item->hwnd) : nullptr;
  if (!box) return DBR_NOBOXRC;
  PM_HWND w = osd_dbox_getCtrlHandle(box->hwnd, item->id);
  int found = DBR_NOBOXRC;
  if (item->list && w) {
    size_t longest = 0;
    for (int32_t i = 0; i < item->list->count; ++i) {
      COM_LISTENT &e = item->list->entry[i];
      e.selected = e.ac = 0;
      longest = std::max(longest, std::strlen(e.first));
    }
    std::vector<char> buf(std::max<size_t>(longest + 2, 100));
    auto mark = [&](int32_t index) {
      uintptr_t handle = 0;
      osd_ctrl_listboxGetItem(w, buf.data(), &handle, static_cast<int32_t>(buf.size() - 1), index);
      const char *value = reinterpret_cast<const char *>(handle);
      for (int32_t i = 0; i < item->list->count; ++i) {
        COM_LISTENT &e = item->list->entry[i];
        if (std::strcmp(e.first, buf.data()) == 0 && (!handle || same(e.third, value))) {
          e.selected = 1;
          break;
        }
      }
    };
    bool multi = (osd_win_getWindowStyle(w) & (LS_MULTIPLESEL | LS_EXTENDEDSEL)) != 0;
    int32_t at = LIT_FIRST;
    for (;;) {
      at = static_cast<int16_t>(pm_sendMsg(w, LM_QUERYSELECTION, static_cast<PM_MP>(static_cast<uint16_t>(at)), 0) & 0xFFFF);
      if (at == LIT_NONE) break;
      mark(at);
      found = DBR_OK;
      if (!multi) break;
    }
  }
  if (found != DBR_OK)
    return dbr_tlv_writeItem(box, box->data, TLV_TEXT, item->info.name, 0, "") ? DBR_OK : DBR_NOMEM;
  char *text = nullptr;
  int rc = com_a2li(item->list, 1, &text);
  if (!text) return rc ? rc : DBR_NOMEM;
  osd_char_pcStringToAnsi(text, text, 0);
  rc = dbr_tlv_writeItem(box, box->data, TLV_TEXT, item->info.name, 0, text) ? DBR_OK : DBR_NOMEM;
  com_free(text);
  return rc;
}

// The full procedure of the items (the list box posts no button press).
PM_MR dbr_list_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) { return dbr_button_proc(hwnd, msg, mp1, mp2); }
