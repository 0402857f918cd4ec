// Bitmaps (kind 10), icons (kind 9), rectangles (kind 16) and frames (kind
// 17): four static controls. A bitmap or an icon shows the picture whose
// name is the control's value: box start writes the packed name, a refresh
// shows the name the buffer holds (a name that cannot be had shows
// nothing). Bitmaps come from the bitmap pool, icons through osdep.
// Rectangles and frames are drawn by the platform; the runtime gives them a
// colour and a brush only. All four have the reduced window procedure.
#include <cstring>
#include <string>

#include "dbr_int.h"
#include "veq/bam.h"
#include "veq/bind.h"
#include "veq/osd_win.h"
#include "veq/pm_gpi.h"

namespace {

DbrBox *box_of(dbr_item *item) { return item ? dbr_ctrl_getDBoxData(item->hwnd) : nullptr; }

void paint_bitmap(dbr_item *item, PM_HPS ps) {
  if (!item->picture) return;
  PM_RECT rc{};
  osd_win_getClientRect(item->hwnd, &rc);
  pm_gpiFillRect(ps, &rc, SYSCLR_DIALOGBACKGROUND);
  if (item->info.stretch) {
    pm_gpiDrawBitmap(ps, item->picture, &rc, ROP_SRCCOPY);
    return;
  }
  // Natural size, top-left corner at the window's top-left corner (y counts
  // up): what lies beyond the window is cut.
  PM_SIZE size{};
  pm_gpiQueryBitmapSize(item->picture, &size, nullptr);
  PM_RECT at{rc.xLeft, rc.yTop - size.cy, rc.xLeft + size.cx, rc.yTop};
  pm_gpiDrawBitmap(ps, item->picture, &at, ROP_SRCCOPY);
}

}  // namespace

dbr_item *dbr_pic_new(PM_HWND hwnd) {
  dbr_item *item = dbr_item_make(hwnd, dbr_pic_proc);
  if (!item) return nullptr;
  int kind = dbr_kind(item->id);
  if (kind == DBR_RECT || kind == DBR_FRAME) {
    PM_RECT r{};
    osd_win_getWindowRect(hwnd, &r);  // the test only; the answer is not looked at
  }
  return item;
}

void dbr_pic_release(dbr_item *item) {
  if (!item) return;
  if (item->picture) bam_freeBitmapHandle(item->loadedName.c_str(), item->picture, item->hwnd, comGetDllHandle());
  if (item->icon) osd_icon_free(item->icon);
  item->picture = 0;
  item->icon = 0;
  item->loadedName.clear();
}

int dbr_pic_updateBuffer(dbr_item *item) {
  DbrBox *box = box_of(item);
  if (!box) return DBR_NOBOXRC;
  const char *name = dbr_kind(item->id) == DBR_BITMAP ? item->info.bitmapName.c_str()
                                                       : (item->info.iconName ? item->info.iconName : "");
  return dbr_tlv_writeItem(box, box->data, TLV_TEXT, item->info.name, 0, name) ? DBR_OK : DBR_NOMEM;
}

int dbr_pic_refresh(dbr_item *item) {
  DbrBox *box = box_of(item);
  if (!box) return DBR_NOBOXRC;
  dbr_pic_release(item);
  const char *v = dbr_buf_text(box->data, item->info.name);
  if (v && *v) {
    item->loadedName = v;
    if (dbr_kind(item->id) == DBR_BITMAP)
      item->picture = bam_getBitmapHandle(item->loadedName.c_str(), item->hwnd, comGetDllHandle());
    else
      item->icon = osd_icon_load(comGetDllHandle(), 0, item->loadedName.c_str(), 1);
    if (!item->picture && !item->icon) item->loadedName.clear();
  }
  osd_win_invalidateRect(item->hwnd, nullptr);
  return DBR_OK;
}

PM_MR dbr_pic_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  dbr_item *item = dbr_item_of(hwnd);
  if (!item) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  int kind = dbr_kind(item->id);
  if (msg == WM_DESTROY) {
    if (box_of(item)) dbr_pic_release(item);
    return dbr_item_destroyed(item, hwnd, mp1, mp2);
  }
  if (msg == WM_PAINT && (kind == DBR_BITMAP || kind == DBR_ICON)) {
    PM_RECT upd{};
    PM_HPS ps = osd_win_beginPaint(hwnd, &upd);
    if (kind == DBR_BITMAP) paint_bitmap(item, ps);
    else if (item->icon) pm_gpiDrawPointer(ps, 0, 0, item->icon);
    osd_win_endPaint(hwnd, &upd, ps);
    return 0;
  }
  return dbr_stat_proc(hwnd, msg, mp1, mp2);
}
