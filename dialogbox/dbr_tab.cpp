// Tab controls (kind 19, class "VeqIndexedTab" of the tab library): each
// tab is a page that shows a dialog box of its own, made by the interpreter
// the first time the page is activated, kept in the tab control's window as
// a box of type 1, with its values in a page buffer. The item builds the
// pages from the page list the dialogue supplies, turns the control's
// notifications into box messages, switches the interpreter between the
// owning box and the page boxes, and keeps the name of the active page's
// buffer as the tab's value.
//
// Page list: entries "<set,tab>label,object,buffer", the buffer name
// running to the next '<' or the end; without a list the one page
// "<0,0>_,," (a disabled tab without box or buffer).
#include <cstring>
#include <new>
#include <string>

#include "dbr_int.h"
#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/osd_win.h"
#include "veq/tbi.h"
#include "veq/tlv_bid.h"

namespace {

constexpr const char kDefaultList[] = "<0,0>_,,";

PM_MP ids_mp(int set, int tab) {
  return static_cast<PM_MP>(static_cast<uint16_t>(set)) << 16 | static_cast<uint16_t>(tab);
}

DbrBox *owner_of(dbr_item *item) { return item ? dbr_ctrl_getDBoxData(item->hwnd) : nullptr; }

// The page at the control's query position.
dbr_page *query_page(dbr_item *item) {
  return reinterpret_cast<dbr_page *>(pm_sendMsg(item->hwnd, TBM_QUERYUSER, 0, 0));
}

void free_page(dbr_item *item, dbr_page *page) {
  item->pages.remove_if([&](const std::unique_ptr<dbr_page> &p) { return p.get() == page; });
}

// Removes every tab from the last to the first; a page's box goes first
// (the interpreter is told), then its buffer lock.
void remove_all_pages(dbr_item *item) {
  DbrBox *box = owner_of(item);
  int sets = static_cast<int>(pm_sendMsg(item->hwnd, TBM_QUERYSETS, 0, 0));
  for (int s = sets - 1; s >= 0; --s) {
    pm_sendMsg(item->hwnd, TBM_SETQUERYINDEXES, 0, ids_mp(s, 0));
    int tabs = static_cast<int>(pm_sendMsg(item->hwnd, TBM_QUERYTABS, 0, 0));
    for (int t = tabs - 1; t >= 0; --t) {
      pm_sendMsg(item->hwnd, TBM_SETQUERYINDEXES, 0, ids_mp(s, t));
      dbr_page *page = query_page(item);
      if (!page) continue;
      if (page->box) {
        DbrBox *pageBox = page->box;
        page->box = nullptr;
        dbr_callback_tabExit(box ? box->clientKey : pageBox->clientKey, pageBox->dmi);
        dbr_exit(pageBox);
      }
      pm_sendMsg(item->hwnd, TBM_DELETECURRENT, 0, 0);
      if (!item->defaultList && page->buffer) {
        tlv_adm_unlock(page->buffer);
        if (page->bufCreated) tlv_close(page->buffer);
      }
      free_page(item, page);
    }
  }
  item->pages.clear();  // pages the control no longer named
}

// A decimal number of digits only up to the stop character; empty is 0.
bool tab_number(const char *&p, char stop, int &v) {
  v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p++ - '0');
    if (v > 0x7FFF) return false;
  }
  if (*p != stop) return false;
  ++p;
  return true;
}

// The text up to the stop character (moved past it); false at the end.
bool field(const char *&p, char stop, std::string &out) {
  const char *e = std::strchr(p, stop);
  if (!e) return false;
  out.assign(p, static_cast<size_t>(e - p));
  p = e + 1;
  return true;
}

// The page's buffer: the registered one of that name, else a new one
// carrying the owning box's dialogue number and the name of its data
// buffer; locked for as long as the page exists.
bool open_buffer(DbrBox *box, dbr_page &page) {
  auto *ctx = static_cast<COM_DLL *>(box->clientKey);
  page.buffer = page.bufName.empty() ? nullptr : tlvgbid(ctx, page.bufName.c_str(), 0, 0);
  if (!page.buffer && !page.bufName.empty()) {
    page.buffer = tlvopen(ctx, nullptr, 0, 0, page.bufName.c_str(), 0, nullptr);
    if (!page.buffer) return false;
    page.bufCreated = 1;
    tlv_admSetBufNum(page.buffer, box->dialNo);
    const char *main = tlv_admBufName(box->data);
    if (!dbr_tlv_writeItem(box, page.buffer, TLV_TEXT, "!mainBuffer", 0, main ? main : "")) {
      tlv_close(page.buffer);
      page.buffer = nullptr;
      return false;
    }
  }
  if (!page.buffer) return false;
  tlv_adm_lock(page.buffer);
  return true;
}

// Adds the tabs of the list; 0, or the error of the first bad entry
// (1 set, 2 tab, 3 label, 4 object, 6 buffer, 7 memory).
int parse_list(dbr_item *item, DbrBox *box, const std::string &list) {
  std::vector<dbr_tabentry> entries;
  int error = dbr_tabParseList(list.c_str(), entries);
  for (dbr_tabentry &e : entries) {
    auto page = std::unique_ptr<dbr_page>(new (std::nothrow) dbr_page);
    if (!page) return 7;
    page->object = std::move(e.object);
    page->bufName = std::move(e.buffer);
    if (!item->defaultList && !open_buffer(box, *page)) return 6;
    tagTBIADDTAB rec{static_cast<int16_t>(e.set), static_cast<int16_t>(e.tab), e.label.c_str(), page.get()};
    item->pages.push_back(std::move(page));
    pm_sendMsg(item->hwnd, TBM_ADDTAB, 0, reinterpret_cast<PM_MP>(&rec));
  }
  return error;
}

// The tab to show: the page whose buffer holds the tab's saved value, else
// the first selectable tab in index order; selecting it activates it.
void select_saved(dbr_item *item, DbrBox *box) {
  const char *saved = dbr_buf_text(box->data, item->info.name);
  PM_MR first = 0, found = 0;
  bool any = false, hit = false;
  int sets = static_cast<int>(pm_sendMsg(item->hwnd, TBM_QUERYSETS, 0, 0));
  for (int s = 0; s < sets && !hit; ++s) {
    pm_sendMsg(item->hwnd, TBM_SETQUERYINDEXES, 0, ids_mp(s, 0));
    int tabs = static_cast<int>(pm_sendMsg(item->hwnd, TBM_QUERYTABS, 0, 0));
    for (int t = 0; t < tabs && !hit; ++t) {
      PM_MR answer = pm_sendMsg(item->hwnd, TBM_SETQUERYINDEXES, 0, ids_mp(s, t));
      PM_MR here = pm_sendMsg(item->hwnd, TBM_QUERYQUERYIDS, 0, 0);
      dbr_page *page = query_page(item);
      if (page && saved && *saved && page->bufName == saved) {
        found = here;
        hit = true;
      }
      if (answer == 0 && !any) {
        first = here;
        any = true;
      }
    }
  }
  if (hit || any) pm_sendMsg(item->hwnd, TBM_SELECTTAB, 0, hit ? found : first);
}

bool shows_box(dbr_page *page) { return page && page->active && page->box; }

}  // namespace

int dbr_tabParseList(const char *list, std::vector<dbr_tabentry> &out) {
  const char *p = list ? list : "";
  if (*p != '<') return 1;
  while (*p == '<') {
    ++p;
    dbr_tabentry e;
    if (!tab_number(p, ',', e.set)) return 1;
    if (!tab_number(p, '>', e.tab)) return 2;
    if (!field(p, ',', e.label)) return 3;
    if (!field(p, ',', e.object)) return 4;
    const char *end = std::strchr(p, '<');
    e.buffer.assign(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
    p = end ? end : p + std::strlen(p);
    out.push_back(std::move(e));
  }
  return 0;
}

dbr_item *dbr_tab_new(PM_HWND hwnd) {
  dbr_item *item = dbr_item_make(hwnd, dbr_tab_proc);
  // The window has no property yet: the control's own procedure is called.
  if (item) osd_win_callWindowProc(item->oldProc, hwnd, TBM_SETRUNNING, 1, 0);
  return item;
}

void dbr_tab_delete(dbr_item *item) {
  if (item) remove_all_pages(item);
}

dbr_page *dbr_tab_activePage(dbr_item *item) {
  if (!item || !item->hwnd) return nullptr;
  PM_MR active = pm_sendMsg(item->hwnd, TBM_QUERYACTIVEIDS, 0, 0);
  if ((active & 0xFFFFFFFFu) == 0xFFFFFFFFu) return nullptr;
  pm_sendMsg(item->hwnd, TBM_SETQUERYIDS, 0, active);
  return query_page(item);
}

TLV_ADM *dbr_tab_getPropBufferId(dbr_item *item) {
  dbr_page *p = dbr_tab_activePage(item);
  return p ? p->buffer : nullptr;
}

const char *dbr_tab_getPropDxObjName(dbr_item *item) {
  dbr_page *p = dbr_tab_activePage(item);
  return p ? p->object.c_str() : nullptr;
}

void dbr_tab_setPropDBox(dbr_item *item, DbrBox *box) {
  if (!item || dbr_kind(item->id) != DBR_TAB) return;
  if (dbr_page *p = dbr_tab_activePage(item)) p->box = box;
}

void dbr_tab_forgetBox(dbr_item *item, DbrBox *box) {
  if (!item || dbr_kind(item->id) != DBR_TAB) return;
  for (auto &p : item->pages)
    if (p->box == box) p->box = nullptr;
}

char *dbr_tab_getSelected(dbr_item *item) {
  DbrBox *box = owner_of(item);
  if (!box || !dbr_tab_activePage(item)) return nullptr;
  PM_MR q = pm_sendMsg(item->hwnd, TBM_QUERYQUERYIDS, 0, 0);
  std::string head = "<" + std::to_string(static_cast<int16_t>(q >> 16 & 0xFFFF)) + "," +
                     std::to_string(static_cast<int16_t>(q & 0xFFFF)) + ">";
  const char *list = item->info.boxList ? dbr_callback_getIndirectData(box->clientKey, box, item->info.boxList)
                                        : nullptr;
  if (!list) list = kDefaultList;
  const char *at = std::strstr(list, head.c_str());
  if (!at) return nullptr;
  const char *end = std::strchr(at + 1, '<');
  return dbr_newText(std::string(at, end ? static_cast<size_t>(end - at) : std::strlen(at)));
}

int dbr_tab_updateBuffer(dbr_item *item) {
  DbrBox *box = owner_of(item);
  if (!box) return DBR_NOBOXRC;
  dbr_page *p = dbr_tab_activePage(item);
  const char *value = p ? p->bufName.c_str() : "";
  return dbr_tlv_writeItem(box, box->data, TLV_TEXT, item->info.name, 0, value) ? DBR_OK : DBR_NOMEM;
}

int dbr_tab_refresh(dbr_item *item) {
  DbrBox *box = owner_of(item);
  if (!box) return DBR_NOBOXRC;
  remove_all_pages(item);
  item->defaultList = 0;
  const char *list = item->info.boxList ? dbr_callback_getIndirectData(box->clientKey, box, item->info.boxList)
                                        : nullptr;
  if (!list) {
    list = kDefaultList;
    item->defaultList = 1;
  }
  pm_sendMsg(item->hwnd, TBM_INHIBITREDRAW, 1, 0);
  int error = parse_list(item, box, list);
  select_saved(item, box);
  pm_sendMsg(item->hwnd, TBM_INHIBITREDRAW, 0, 0);
  return error ? DBR_NOBOXRC : DBR_OK;
}

void tabSwitchDBox(DbrBox *box, dbr_page *page) {
  if (!box || !shows_box(page)) return;
  if (page->box != dbr_dbox_getCurrentDBox(box))
    dbr_mqpost(page->box, -1, DBR_M_SWITCH, 0, reinterpret_cast<intptr_t>(page->box->dmi));
}

int dbr_tab_setFocus(dbr_item *item) {
  DbrBox *box = owner_of(item);
  if (!box) return 0;
  int rc = osd_ctrl_setFocus(box->hwnd, item->hwnd);
  tabSwitchDBox(box, dbr_tab_activePage(item));
  return rc;
}

void dbr_tab_saveCurrentFocus(DbrBox *box) {
  DbrBox *cur = dbr_dbox_getCurrentDBox(box);
  if (!cur || cur->type != DBR_TABPAGE || !cur->hwnd) return;
  PM_HWND f = pm_queryFocus();
  PM_HWND p = f ? pm_queryWindow(f, QW_PARENT) : 0;
  bool own = f && (f == cur->hwnd || p == cur->hwnd || (p && pm_queryWindow(p, QW_PARENT) == cur->hwnd));
  cur->focusAfter = own ? f : dbr_dbox_getFirstFocusCtrl(cur);
}

int dbr_tab_wMCommand(dbr_item *item, int code, PM_MP mp2) {
  DbrBox *box = owner_of(item);
  if (!box) return 0;
  auto id = static_cast<int16_t>(item->id);
  switch (code) {
    case TBN_SETFOCUS:
      dbr_ctrl_WMGotFocus(item->hwnd, static_cast<PM_HWND>(mp2));
      tabSwitchDBox(box, dbr_tab_activePage(item));
      return 1;
    case TBN_KILLFOCUS:
      dbr_ctrl_WMLostFocus(item->hwnd, static_cast<PM_HWND>(mp2));
      if (dbr_tab_activePage(item))
        if (DbrBox *cur = dbr_dbox_getCurrentDBox(box))
          dbr_mqpost(cur, -1, DBR_M_SWITCH, 0, reinterpret_cast<intptr_t>(box->dmi));
      return 1;
    case TBN_CHANGING:
      if (dbr_page *p = dbr_tab_activePage(item); p && p->boxCreated) dbr_mqpost(box, id, DBR_M_SELCHANGED, 0, 0);
      return 1;
    case TBN_DEACTIVATED: {
      dbr_page *p = dbr_tab_activePage(item);
      if (!p) return 1;
      p->active = 0;
      if (p->boxCreated) dbr_mqpost(box, id, DBR_M_DEACTIVATION, 0, 0);
      if (p->box) osd_win_hide(dbr_ext_dboxGetHandle(p->box));
      return 1;
    }
    case TBN_ACTIVATED: {
      if (dbr_tab_updateBuffer(item)) return 0;
      dbr_page *p = dbr_tab_activePage(item);
      dbr_mqpost(box, id, DBR_M_ACTIVATION, 0, 0);
      if (!p) return 1;
      if (p->box) {
        PM_HWND w = dbr_ext_dboxGetHandle(p->box);
        osd_win_show(w);
        osd_win_activate(w);
      } else {
        if (!dbr_callback_tabCreateBox(box->clientKey, box->dmi, item->hwnd, p->buffer, p->object.c_str())) return 0;
        p->boxCreated = 1;
      }
      if (p->box) dbr_mqpost(p->box, -1, DBR_M_SWITCH, 0, reinterpret_cast<intptr_t>(p->box->dmi));
      p->active = 1;
      return 1;
    }
    default: return 1;
  }
}

PM_MR dbr_tab_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  dbr_item *item = dbr_item_of(hwnd);
  if (msg == WM_DESTROY) return dbr_item_destroyed(item, hwnd, mp1, mp2);
  if (!item) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  if (msg == WM_SYSCOMMAND && dbr_winWmSysCommand(dbr_ctrl_getDBoxData(hwnd), mp1)) return 0;
  // Help, Alt keys and key handling as every control; the focus and the
  // mouse are the control's own (its notifications report them).
  if (msg == WM_HELP || msg == WM_TRANSLATEACCEL || msg == WM_CHAR) {
    PM_MR result = 0;
    if (dbr_item_common(item, msg, &mp1, &mp2, &result)) return result;
  }
  return osd_win_callWindowProc(item->oldProc, hwnd, msg, mp1, mp2);
}
