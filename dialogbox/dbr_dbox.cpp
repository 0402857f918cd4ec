// The box object: the process's list of boxes, the creation of the box
// window from the dialog template, the box's window procedure, and the
// operations on the box as a whole (first focus, default push button,
// mnemonics, lookup by name, refresh and initial values, command keys).
//
// The list of boxes keeps the newest box of a parent window before the
// older ones of the same parent, so that the box being created is the first
// one found for its parent while its window receives WM_INITDLG.
#include <algorithm>
#include <cstring>
#include <string>

#include "dbr_int.h"
#include "veq/osd_win.h"

namespace {

constexpr uint16_t kAccelTable = 999;  // the box's accelerator table (three entries)
constexpr uint16_t kCmdNext = 1, kCmdPrev = 2;
// Flags of the WM_CHAR messages that command keys turn into.
constexpr PM_MP kKeyDown = 0x10002, kKeyUp = 0x10142, kToggle = 0x1000;

bool is_frame_control(PM_HWND w) {
  uint32_t id = pm_queryWindowId(w);
  return id >= FID_SYSMENU && id <= FID_CLIENT;
}

// The box's controls: its children without the frame's own windows, in
// the platform's child order (template order).
template <class F>
void for_each_control(PM_HWND box, F fn) {
  for (PM_HWND w = pm_queryWindow(box, QW_TOP); w; w = pm_queryWindow(w, QW_NEXT))
    if (!is_frame_control(w) && !fn(w)) return;
}


bool is_push(PM_HWND w) { return dbr_kind(static_cast<int>(pm_queryWindowId(w))) == DBR_PUSH; }

// Visible and enabled by the control's own style (the box may be hidden).
bool usable(PM_HWND w) {
  uint32_t st = pm_queryWindowStyle(w);
  return (st & WS_VISIBLE) && !(st & WS_DISABLED);
}

// The Alt and F10 keys that belong to the runtime's menu: posted to the
// first window above the box that has a system menu, or a visible and
// enabled menu. 0 when it took the message.
int alt_f10(PM_HWND box, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  bool menu_key = (msg == WM_SYSCOMMAND && (mp1 & 0xFFFF) == SC_APPMENU) ||
                  (msg == WM_CHAR && (mp1 & KC_VIRTUALKEY) && ((mp2 >> 16) & 0xFFFF) == VK_ALT);
  if (!menu_key) return 1;
  for (PM_HWND w = pm_queryWindow(box, QW_PARENT); w && w != PM_HWND_DESKTOP;
       w = pm_queryWindow(w, QW_PARENT)) {
    PM_HWND menu = pm_windowFromId(w, FID_MENU);
    if (pm_windowFromId(w, FID_SYSMENU) || (menu && pm_isWindowVisible(w) && pm_isWindowEnabled(w))) {
      if (DbrBox *other = dbr_db_getDBox(w)) dbw_keySetIsKeyProcessed(other->key, 0);
      pm_postMsg(w, msg, mp1, mp2);
      return 0;
    }
  }
  return 1;
}

// A push button command: the button takes the focus (a rejecting one does
// not) and is selected.
void push_pressed(DbrBox *box, int id) {
  PM_HWND w = pm_windowFromId(box->hwnd, static_cast<uint32_t>(id));
  dbr_item *it = dbr_item_of(w);
  if (!it || !it->info.reject) osd_win_setFocus(w);
  dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_SELECT, 0, 0);
}

PM_MR on_command(DbrBox *box, PM_MP mp1, PM_MP mp2) {
  dbr_queue *q = dbr_glst_getMessageQueue(box->clientKey);
  if (q && q->continueBox == box) return 0;
  int cmd = static_cast<int>(mp1 & 0xFFFF);
  // The notifications of a tab control (code in the high word).
  if (dbr_kind(cmd) == DBR_TAB && (mp1 >> 16) != 0) {
    if (dbr_item *tab = dbr_item_of(pm_windowFromId(box->hwnd, static_cast<uint32_t>(cmd))))
      dbr_tab_wMCommand(tab, static_cast<int>((mp1 >> 16) & 0xFFFF), mp2);
    return 0;
  }
  // The notifications of a graph control, likewise.
  if (dbr_kind(cmd) == DBR_GRAPH && (mp1 >> 16) != 0) {
    if (dbr_item *graph = dbr_item_of(pm_windowFromId(box->hwnd, static_cast<uint32_t>(cmd))))
      dbr_graph_wMCommand(graph, static_cast<int>((mp1 >> 16) & 0xFFFF), mp2);
    return 0;
  }
  int src = static_cast<int>(mp2 & 0xFFFF);
  if (src == CMDSRC_MENU || src == CMDSRC_ACCELERATOR) {
    if (cmd == kCmdNext) dbr_mqpost(box, -1, DBR_M_NEXTDIAL, 0, 0);
    if (cmd == kCmdPrev) dbr_mqpost(box, -1, DBR_M_PREVDIAL, 0, 0);
    return 0;
  }
  if (cmd == DID_OK) {
    dbr_mqpost(box, -1, DBR_M_ENTER, 0, 0);
  } else if (cmd == DID_CANCEL) {
    dbr_mqpost(box, -1, DBR_M_CANCEL, 0, 0);
  } else if (dbr_kind(cmd) == DBR_PUSH && dbr_pushButtonType(box, cmd) != 2) {
    push_pressed(box, cmd);
  }
  return 0;
}

PM_MR on_control(DbrBox *box, PM_MP mp1, PM_MP mp2) {
  int id = static_cast<int>(mp1 & 0xFFFF), code = static_cast<int>((mp1 >> 16) & 0xFFFF);
  dbr_item *it = dbr_item_of(pm_windowFromId(box->hwnd, static_cast<uint32_t>(id)));
  auto has_sel = [&] { return it && it->info.at(DBR_I_SEL); };
  switch (dbr_kind(id)) {
    case DBR_PUSH:
      if (code == BN_CLICKED) push_pressed(box, id);
      if (code == BN_PAINT) dbr_odpush_drawItem(nullptr, reinterpret_cast<const PM_USERBUTTON *>(mp2));
      break;
    case DBR_RADIO:
    case DBR_CHECK:
      if (code == BN_CLICKED) pm_postMsg(box->hwnd, DBR_WM_CLICKED, mp1, mp2);
      break;
    case DBR_EDIT:
      if (code == static_cast<int>(EN_OVERFLOW))
        return pm_sendMsg(pm_windowFromId(box->hwnd, static_cast<uint32_t>(id)), EM_SETTEXTLIMIT, 512, 0);
      if (code == static_cast<int>(EN_MEMERROR)) box->error = DBR_NOMEM;
      break;
    case DBR_LISTBOX:
      if (code == static_cast<int>(LN_ENTER)) dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_DBLCLK, 0, 0);
      if (code == static_cast<int>(LN_SELECT)) dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_SELCHANGED, 0, 0);
      break;
    case DBR_COMBO: {
      PM_HWND combo = pm_windowFromId(box->hwnd, static_cast<uint32_t>(id)), f = pm_queryFocus();
      bool focus_in = f == combo || pm_queryWindow(f, QW_PARENT) == combo;
      if (code == static_cast<int>(CBN_ENTER)) dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_DBLCLK, 0, 0);
      if (code == static_cast<int>(CBN_LBSELECT) && has_sel() && focus_in)
        dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_SELCHANGED, 0, 0);
      if (code == static_cast<int>(CBN_MEMERROR)) box->error = DBR_NOMEM;
      break;
    }
    case DBR_LBXLIB:
      if (code == 2) dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_GOTFOCUS, 0, 0);
      if (code == 3) dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_LOSTFOCUS, 0, 0);
      if (code == 5) dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_DBLCLK, 0, 0);
      if (code == 1 && has_sel()) dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_SELCHANGED, 0, 0);
      break;
    case DBR_MLE:
      if (code == static_cast<int>(MLN_MEMERROR)) box->error = DBR_NOMEM;
      break;
    case DBR_SLIDER:
      if (code == static_cast<int>(SLN_CHANGE) && has_sel())
        dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_SELCHANGED, 0, 0);
      break;
    case DBR_VALUESET:
      if (code == static_cast<int>(VN_SELECT) && has_sel())
        dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_SELCHANGED, 0, 0);
      break;
    default:
      break;
  }
  return 0;
}

// WM_INITDLG: the window joins its box, and every control gets its item
// object until one cannot have one.
PM_MR on_initdlg(PM_HWND hwnd) {
  DbrBox *box = dbr_db_setDBoxHandle(hwnd);
  if (!box || box->hwnd != hwnd) return 0;
  for_each_control(hwnd, [&](PM_HWND w) {
    dbr_item *it = dbr_item_new(box, w);
    if (!it) return false;
    dbw_win_addProperty(w, it);
    return true;
  });
  box->enabled = 1;
  osd_win_setFocus(hwnd);
  return 1;
}

}  // namespace

// ---- The list of boxes ------------------------------------------------------------

DbrBox *dbr_db_getDBox(PM_HWND hwnd) {
  if (!hwnd) return nullptr;
  for (DbrBox *b : dbr_proc().boxes)
    if (b->hwnd == hwnd) return b;
  return nullptr;
}

int dbr_db_nDBoxes(PM_HWND parent) {
  auto &l = dbr_proc().boxes;
  return static_cast<int>(std::count_if(l.begin(), l.end(), [&](DbrBox *b) { return b->parent == parent; }));
}

DbrBox *dbr_db_setDBoxHandle(PM_HWND hwnd) {
  auto &l = dbr_proc().boxes;
  PM_HWND parent = pm_queryWindow(hwnd, QW_PARENT);
  for (DbrBox *b : l)
    if (b->owner == parent) {
      b->hwnd = hwnd;
      return b;
    }
  return l.empty() ? nullptr : l.front();
}

void dbr_db_link(DbrBox *box) {
  auto &l = dbr_proc().boxes;
  auto at = std::find_if(l.begin(), l.end(), [&](DbrBox *b) { return b->parent == box->parent; });
  l.insert(at == l.end() ? l.begin() : at, box);
  box->linked = true;
}

void dbr_db_unlink(DbrBox *box) {
  if (!box->linked) return;
  dbr_proc().boxes.remove(box);
  box->linked = false;
}

// ---- Creation ------------------------------------------------------------------------

int dbr_dbox_create(DbrBox *box, const char *title) {
  dbr_db_link(box);
  box->proc = dbr_dbox_proc;
  PM_HWND w = osd_dbox_createIndirect(nullptr, box->owner, box->owner, box->tmpl, dbr_dbox_proc);
  if (!w || box->hwnd != w) return DBR_NOMEM;
  if (title) {
    std::string pc(std::strlen(title) + 1, '\0');
    osd_char_ansiStringToPc(title, pc.data(), 0);
    osd_win_setText(w, pc.c_str());
  }
  if (PM_HWND sys = osd_menu_getSystemHandle(w)) {
    char close[] = "&Close\tCtrl+F4", next[] = "N&ext\tCtrl+F6";
    if (!osd_menu_modifyItemText(sys, SC_CLOSE, close) || !osd_menu_appendSeparator(sys) ||
        !osd_menu_appendItem(sys, kCmdNext, next))
      return DBR_NOMEM;
  }
  // The table the library carries as its accelerator resource 999.
  const PM_ACCEL accel[] = {
      {AF_VIRTUALKEY | AF_CONTROL | AF_SYSCOMMAND, VK_F4, static_cast<uint16_t>(SC_CLOSE)},
      {AF_VIRTUALKEY | AF_CONTROL, VK_F6, kCmdNext},
      {AF_VIRTUALKEY | AF_CONTROL | AF_SHIFT, VK_F6, kCmdPrev},
  };
  static_assert(kAccelTable == 999);
  PM_HAB hab = pm_queryAnchorBlock(w);
  box->accel = pm_createAccelTable(hab, accel, 3);
  if (!box->accel || !pm_setAccelTable(hab, box->accel, w)) return DBR_NOMEM;
  box->key = dbw_keyNew();
  if (!box->key) return DBR_NOMEM;
  dbr_dbox_initRadioButtonGroups(box);
  return DBR_OK;
}

// Destroys what the box made (dbr_exit's steps 2 to 5).
void dbr_dbox_destroy(DbrBox *box) {
  dbr_mq_removeDbMessages(dbr_glst_getMessageQueue(box->clientKey), box);
  for (dbr_ctldata &e : box->table) dbr_valuFree(0, &e);  // the value sets' icons and bitmaps
  box->table.clear();
  if (box->accel) pm_destroyAccelTable(box->accel);
  box->accel = 0;
  dbr_callback_toolTipRemove(box->clientKey);
  if (box->hwnd) {
    PM_HWND w = box->hwnd;
    osd_win_destroy(w);
    box->hwnd = 0;
    box->current = 0;
  }
  if (box->linked && dbr_db_nDBoxes(box->parent) == 1) dbr_callback_dlgMessage(box->clientKey, 0);
  dbw_keyDelete(box->key);
  box->key = nullptr;
  dbr_db_unlink(box);
  dbw_win2pm_free(&box->converted);
  box->image.clear();
  box->tmpl = nullptr;
  box->font.reset();
  if (box->bgBrush && box->background && !box->background->system) osd_brush_delete(box->bgBrush);
  if (box->winBrush) osd_brush_delete(box->winBrush);
  if (box->brush3d) osd_brush_delete(box->brush3d);
  box->background.reset();
  box->tracker.reset();
  dbr_custom_delete(box->libs.release());
  osd_res_close(box->resFile);
  box->resFile = nullptr;
}

// ---- The window procedure ----------------------------------------------------------

PM_MR dbr_dbox_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_INITDLG) return on_initdlg(hwnd);
  DbrBox *box = dbr_db_getDBox(hwnd);
  switch (msg) {
    case WM_ENABLE:
      if (box) box->enabled = mp1 != 0;
      break;
    case WM_ADJUSTWINDOWPOS:
      dbr_dbox_userInput(hwnd);
      // A disabled box neither comes to the top nor becomes active.
      if (box && !box->enabled) reinterpret_cast<PM_SWP *>(mp1)->fl &= ~(SWP_ZORDER | SWP_ACTIVATE);
      break;
    case WM_COMMAND:
      return box ? on_command(box, mp1, mp2) : 0;
    case WM_SYSCOMMAND:
      if (box && box->key) {
        auto down = [](int vk) { return static_cast<int16_t>(pm_getKeyState(vk)) < 0; };
        if ((mp1 & 0xFFFF) == SC_CLOSE && down(VK_ALT) && !down(VK_SHIFT) && !down(VK_CTRL)) {
          dbr_mqpost(box, 0, DBR_M_EVENT, 1, 0);
          dbw_keySetIsKeyProcessed(box->key, 1);
          return 0;
        }
        if (!alt_f10(hwnd, msg, mp1, mp2)) return 0;
      }
      break;
    case WM_HELP:
      pm_sendMsg(hwnd, WM_CHAR, 0x10002, 0x200020);
      return 0;
    case WM_CLOSE:
      if (box) dbr_mqpost(box, -1, DBR_M_CANCEL, 0, 0);
      return 0;
    case WM_CONTROL:
      return box ? on_control(box, mp1, mp2) : 0;
    case DBR_WM_CLICKED:
      if (box) dbr_mqpost(box, static_cast<int16_t>(mp1 & 0xFFFF), DBR_M_SELECT, 0, 0);
      return 0;
    case WM_FOCUSCHANGE:
      dbr_dbox_userInput(hwnd);
      break;
    case WM_SETFOCUS:
      // The box window keeps a focus given to it (Esc and Enter there are
      // the box's); the platform's dialog would hand it on to a control.
      return 0;
    case WM_MOUSEMOVE:
      if (!(mp2 >> 16 & 0xFFFF)) {
        if (!box) return 0;
        if (PM_HWND t = box->tracker ? box->tracker->hwnd : 0) {
          int id = static_cast<int>(osd_dbox_getCtrlId(t));
          if (!id) return 0;
          if (box->tracker->processed) dbr_mqpost(box, static_cast<int16_t>(id), DBR_M_MOUSELEAVE, 0, 0);
          box->tracker->hwnd = 0;
        }
      }
      break;
    case WM_BUTTON1DOWN:
      if (!box) return 0;
      if (box->type != DBR_EVENTBOX) {
        DbrBox *current = dbr_dbox_getCurrentDBox(box);
        if (current && current != box) {
          dbr_tab_saveCurrentFocus(box);
          dbr_mqpost(box, -1, DBR_M_SWITCH, 0, reinterpret_cast<intptr_t>(box->dmi));
        }
      }
      break;
    case WM_BUTTON2DOWN:
      if (!box) return 0;
      dbr_mqpost(box, -1, DBR_M_RCPROC, 0, 0);
      dbr_mqpost(box, -1, DBR_M_RCACTION, 0, 0);
      break;
    case WM_CHAR:
      if (mp1 & KC_KEYUP) {
        if (box && !alt_f10(hwnd, msg, mp1, mp2)) return 0;
        break;
      }
      dbr_dbox_userInput(hwnd);
      if (!dbr_win_wMKeyDown(hwnd, &mp1, &mp2)) return 0;
      break;
    default:
      break;
  }
  return pm_defDlgProc(hwnd, msg, mp1, mp2);
}

// ---- Operations on the box ------------------------------------------------------

DbrBox *dbr_dbox_getCurrentDBox(DbrBox *box) { return box ? dbr_callback_getCurrentDbrId(box->clientKey) : nullptr; }

DbrBox *dbr_dbox_getMainDBox(DbrBox *box) {
  // A tab page belongs to the box that holds its tab control.
  for (int guard = 0; box && box->type == DBR_TABPAGE && guard < 64; ++guard)
    box = dbr_db_getDBox(pm_queryWindow(box->owner, QW_PARENT));
  return box;
}

// Active: the box's top-level window is the active window (a box inside
// the runtime's window is active with it).
bool dbr_dbox_isActive(DbrBox *box) {
  if (!box || !box->hwnd) return false;
  PM_HWND top = box->hwnd;
  for (PM_HWND p = pm_queryWindow(top, QW_PARENT); p && p != PM_HWND_DESKTOP && p != PM_HWND_OBJECT;
       p = pm_queryWindow(p, QW_PARENT))
    top = p;
  return pm_queryActiveWindow() == top;
}

dbr_item *dbr_dbox_getDefaultPush(DbrBox *box) {
  dbr_item *found = nullptr;
  if (!box) return nullptr;
  for_each_control(box->hwnd, [&](PM_HWND w) {
    if (is_push(w) && osd_ctrl_pushButtonType(w) == 1 && usable(w)) found = dbr_item_of(w);
    return found == nullptr;
  });
  return found;
}

void dbr_dbox_setOrgDefaultPush(DbrBox *box, dbr_item *item) {
  if (box) box->savedDefault = item;
}

int dbr_dbox_changeDefaultPush(DbrBox *box, dbr_item *item, int id) {
  if (!box) return 0;
  if (dbr_kind(id) != DBR_PUSH) {
    if (dbr_item *saved = box->savedDefault) {
      dbr_push_removeDefault(box, saved);
      pm_sendMsg(saved->hwnd, BM_SETDEFAULT, 1, 0);
    }
    return 1;
  }
  switch (item ? osd_ctrl_pushButtonType(item->hwnd) : 3) {
    case 0:
      dbr_push_removeDefault(box, item);
      dbr_push_setDefault(item);
      return 1;
    case 1:
    case 2:
      return 1;
    default:
      return 0;
  }
}

PM_HWND dbr_dbox_getMnemonicCtrl(PM_HWND boxWindow, int ch) {
  if (ch <= 32) return 0;
  int up = ch >= 'a' && ch <= 'z' ? ch - 32 : ch;
  PM_HWND hit = 0;
  for_each_control(boxWindow, [&](PM_HWND w) {
    if (pm_sendMsg(w, WM_MATCHMNEMONIC, static_cast<PM_MP>(up), 0)) hit = w;
    return hit == 0;
  });
  if (!hit) return 0;
  int kind = dbr_kind(static_cast<int>(pm_queryWindowId(hit)));
  if (kind == DBR_GROUP || kind == DBR_STATIC) return osd_dbox_getNextCtrl(boxWindow, hit);  // a label
  return usable(hit) ? hit : 0;
}

PM_HWND dbr_dbox_getFirstFocusCtrl(DbrBox *box) {
  PM_HWND found = 0;
  if (!box) return 0;
  for_each_control(box->hwnd, [&](PM_HWND w) {
    if (usable(w) && (pm_queryWindowStyle(w) & WS_TABSTOP)) found = w;
    return found == 0;
  });
  return found;
}

PM_HWND dbr_dbox_getFirstFocusNoTabCtrl(DbrBox *box) {
  if (!box) return 0;
  for (int i = 0; i < box->count; ++i) {
    const dbr_ctlinfo &in = box->table[static_cast<size_t>(i)].info;
    if (in.tmpl && !(in.flags & 3u))
      return pm_windowFromId(box->hwnd, static_cast<uint32_t>(in.tmpl[24] | in.tmpl[25] << 8));
  }
  return 0;
}

PM_HWND dbr_dbox_getCtrlFromName(DbrBox *box, const char *name) {
  if (!box || !name || name[0] == '#' || !box->hwnd) return 0;
  PM_HWND found = 0;
  for_each_control(box->hwnd, [&](PM_HWND w) {
    const char *own = dbr_dbox_ctrlName(box, w);
    if (!own) return false;  // the search ends without result
    if (std::strcmp(own, name) == 0) found = w;
    return found == 0;
  });
  return found;
}

// A control's name: its item's, or for a control of the list-box library,
// which has no item object, the one its control table entry holds (so that
// the "type" attribute can still report it). None for any other child
// without item, id or name.
const char *dbr_dbox_ctrlName(DbrBox *box, PM_HWND w) {
  if (dbr_item *it = dbr_item_of(w)) return it->id ? it->info.name : nullptr;
  int id = static_cast<int>(osd_dbox_getCtrlId(w));
  if (dbr_kind(id) != DBR_LBXLIB) return nullptr;
  dbr_ctldata *d = dbr_gcdata(box, id & 0xFF);
  return d && d->info.named ? d->info.name : nullptr;
}

// Group boxes collect their radio buttons, in child order, until the first
// child without item; a group's failure is not looked at.
void dbr_dbox_initRadioButtonGroups(DbrBox *box) {
  for_each_control(box->hwnd, [&](PM_HWND w) {
    dbr_item *it = dbr_item_of(w);
    if (!it) return false;
    if (dbr_kind(it->id) == DBR_GROUP) dbr_group_initRadioButtons(it);
    return true;
  });
}

// The refresh of the whole box: every kind with a refresh but the radio
// buttons (their group shows them). Entry fields have none: they show their
// value from box start on.
int dbr_dbox_refresh(DbrBox *box) {
  int rc = DBR_OK;
  for_each_control(box->hwnd, [&](PM_HWND w) {
    dbr_item *it = dbr_item_of(w);
    if (!it) return false;
    switch (dbr_kind(it->id)) {
      case DBR_STATIC: rc = dbr_stat_refresh(it); break;
      case DBR_SPIN:
      case DBR_SLIDER:
      case DBR_VALUESET: rc = dbr_stcv_refresh(it); break;  // the box's state stays
      default: rc = dbr_ctrl_refresh(box, it, it->id); break;
    }
    return rc == DBR_OK;
  });
  return rc;
}

int dbr_dbox_initBuffer(DbrBox *box) {
  int rc = DBR_OK;
  for_each_control(box->hwnd, [&](PM_HWND w) {
    dbr_item *it = dbr_item_of(w);
    if (!it) return false;
    switch (dbr_kind(it->id)) {
      case DBR_STATIC: rc = dbr_stat_updateBuffer(it); break;
      case DBR_CHECK: rc = dbr_check_initBuffer(it); break;
      case DBR_GROUP: rc = dbr_group_initBuffer(it); break;
      case DBR_EDIT:
      case DBR_MLE: rc = dbr_edit_initBuffer(it); break;
      case DBR_COMBO: rc = dbr_combo_initBuffer(it); break;
      case DBR_ICON:
      case DBR_BITMAP: rc = dbr_pic_updateBuffer(it); break;
      case DBR_SPIN:
      case DBR_SLIDER:
      case DBR_VALUESET: rc = dbr_stcv_initBuffer(it); break;
      // A list box has no list before its first refresh: its stored
      // selection stays for that refresh to show.
      case DBR_LISTBOX: rc = it->list ? dbr_list_updateBuffer(it) : DBR_OK; break;
      // Nor has a tab control its pages: its saved page stays too.
      case DBR_TAB: rc = dbr_tab_activePage(it) ? dbr_tab_updateBuffer(it) : DBR_OK; break;
      default: break;
    }
    return rc == DBR_OK;
  });
  return rc;
}

int dbr_box_userInput(DbrBox *box) {
  if (!box) return 0;
  dbr_callback_toolTipRemove(box->clientKey);
  if (box->tracker) {
    box->tracker->userInput = 1;
    box->tracker->delay = 1000;
  }
  return 1;
}

int dbr_dbox_userInput(PM_HWND boxWindow) { return dbr_box_userInput(dbr_db_getDBox(boxWindow)); }

int dbr_dbox_setCurrentCtrlHWnd(DbrBox *box, PM_HWND hwnd) {
  if (!box) return 0;
  box->current = hwnd;
  return 1;
}

int dbr_dbox_updateCurrBuf(DbrBox *box, int keyType, int keyValue) {
  if (!box || !box->curr) return 0;
  std::string t = "+" + std::to_string(keyType), v = "+" + std::to_string(keyValue);
  bool ok = dbr_tlv_writeItem(box, box->curr, TLV_NUMBER, "!keytype", 0, t.c_str()) &&
            dbr_tlv_writeItem(box, box->curr, TLV_NUMBER, "!keyval", 0, v.c_str());
  return ok ? 1 : 0;
}

int dbr_dboxProcessVEQKey(DbrBox *box, int keyType, int keyValue) {
  if (!box || !box->key) return 0;
  int id = box->current ? static_cast<int>(osd_dbox_getCtrlId(box->current)) : 0;
  if (id && dbw_keyProcessVEQKey(box->key, keyType, keyValue) == 0 &&
      dbw_keyCommandKey(box->key) != VK_NEWLINE) {
    PM_HWND to = box->current;
    int kind = dbr_kind(id);
    if (kind == DBR_SPIN || kind == DBR_COMBO)
      if (PM_HWND e = dbw_apiGetChildHwnd(to, WCN_ENTRYFIELD)) to = e;
    PM_MP code = static_cast<PM_MP>(dbw_keyCommandKey(box->key));
    PM_MP down = kKeyDown, up = kKeyUp;
    if (code == VK_INSERT) {
      bool was_on = pm_querySysValue(SV_INSERTMODE) != 0;
      pm_setSysValue(SV_INSERTMODE, !was_on);
      if (!was_on) {
        down |= kToggle;
        up |= kToggle;
      }
    }
    pm_postMsg(to, WM_CHAR, down, code * 0x10001);
    pm_postMsg(to, WM_CHAR, up, code * 0x10001);
    dbw_keySetIsKeyProcessed(box->key, 1);
    return 1;
  }
  dbw_keySetIsKeyProcessed(box->key, 1);
  return 0;
}
