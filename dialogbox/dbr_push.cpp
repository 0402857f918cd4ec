// Push buttons (kind 1): types by style, the default push button, focus,
// and the full window procedure of the items.
//
// Types: style bits 0-3 equal to 0 give 0 (push button), or 1 with
// BS_DEFAULT; 7 (user button) gives 2; anything else 3. One push button of a
// box shows as the default at a time: when a button becomes the default the
// others lose the default emphasis.
//
// User buttons are drawn by the runtime from four bitmaps (normal, focus,
// selected, dimmed), each named "library.bitmap". The library is named by
// the dialogue: its resource file is read as data, the library itself is
// never loaded, and a name with a path separator or ".." is refused.
#include <cstring>
#include <string>

#include "dbr_int.h"
#include "veq/bind.h"
#include "veq/osd_win.h"
#include "veq/pm_gpi.h"

namespace {

constexpr size_t kMaxOdText = 254;
constexpr uint16_t kRawData = 9, kBitmapType = 2;

// The box's bitmaps of a user button, loaded anew.
void load_bitmaps(dbr_item *item) {
  DbrBox *box = dbr_ctrl_getDBoxData(item->hwnd);
  if (!box) return;
  for (size_t i = 0; i < item->bitmaps.size(); ++i) {
    if (item->bitmaps[i]) osd_bitmap_delete(item->bitmaps[i]);
    item->bitmaps[i] = 0;
    const std::string &name = item->info.od[i];
    if (name.empty()) continue;
    const char *text = dbr_callback_getIndirectData(box->clientKey, box, name.c_str());
    item->bitmaps[i] = dbr_odpush_load(static_cast<COM_DLL *>(box->clientKey), box->resName, &box->resFile,
                                       text ? text : name.c_str());
  }
  pm_invalidateRect(item->hwnd, nullptr, 0);
}

template <class F>
void for_each_push(DbrBox *box, F fn) {
  for (PM_HWND w = pm_queryWindow(box->hwnd, QW_TOP); w; w = pm_queryWindow(w, QW_NEXT))
    if (dbr_kind(static_cast<int>(osd_dbox_getCtrlId(w))) == DBR_PUSH) fn(w);
}

}  // namespace

dbr_item *dbr_push_new(PM_HWND hwnd) {
  dbr_item *item = dbr_item_make(hwnd, dbr_push_proc);
  if (!item) return nullptr;
  item->pushType = osd_ctrl_pushButtonType(hwnd);
  if (item->pushType == 1) dbr_dbox_setOrgDefaultPush(dbr_ctrl_getDBoxData(hwnd), item);
  if (item->pushType == 2) load_bitmaps(item);
  return item;
}

void dbr_push_delete(dbr_item *item) { dbr_item_delete(item); }

int dbr_push_setDefault(dbr_item *item) {
  if (!item || osd_ctrl_pushButtonType(item->hwnd) != 0) return 0;
  pm_sendMsg(item->hwnd, BM_SETDEFAULT, 1, 0);
  return 1;
}

int dbr_push_removeDefault(DbrBox *box, dbr_item *except) {
  if (!box) return 0;
  for_each_push(box, [&](PM_HWND w) {
    if ((!except || w != except->hwnd) && osd_ctrl_pushButtonType(w) == 1) pm_sendMsg(w, BM_SETDEFAULT, 0, 0);
  });
  return 0;
}

int dbr_push_setFocus(DbrBox *box, dbr_item *item, dbr_item *current, dbr_item *) {
  if (current && current != item && osd_ctrl_pushButtonType(item->hwnd) == 0) {
    osd_win_setFocus(item->hwnd);
    dbr_push_removeDefault(box, item);
    dbr_push_setDefault(item);
    return 1;
  }
  osd_win_setFocus(item->hwnd);
  return 1;
}

int dbr_push_refresh(dbr_item *item) {
  if (!dbr_ctrl_getDBoxData(item->hwnd)) return DBR_NOBOXRC;
  if (item->pushType == 2) load_bitmaps(item);
  return DBR_OK;
}

uint16_t dbr_odpush_bitmapId(const OSD_RESFILE *res, const char *name) {
  uint32_t length = 0;
  const auto *t = static_cast<const uint8_t *>(osd_res_data(res, kRawData, 1, &length));
  // Entries: the id's low byte, a byte not read, the name with its NUL. A
  // low byte 0 moves the base on by 256 and is the new base itself.
  uint32_t base = 0;
  for (size_t pos = 0; t && length - pos > 2;) {
    uint8_t low = t[pos];
    const char *text = reinterpret_cast<const char *>(t + pos + 2);
    const void *nul = std::memchr(text, 0, length - pos - 2);
    if (!nul) break;
    size_t len = static_cast<size_t>(static_cast<const char *>(nul) - text);
    if (low == 0) base += 256;
    if (std::strcmp(text, name) == 0) return static_cast<uint16_t>(low ? base + low : base);
    pos += 2 + len + 1;
  }
  uint32_t v = 0;
  for (const char *p = name; *p >= '0' && *p <= '9'; ++p) v = (v * 10 + static_cast<uint32_t>(*p - '0')) % 65536;
  return static_cast<uint16_t>(v);
}

PM_HBM dbr_odpush_load(COM_DLL *ctx, std::string &libName, OSD_RESFILE **res, const char *text) {
  if (!text || !*text || std::strlen(text) > kMaxOdText) return 0;
  const char *dot = std::strrchr(text, '.');
  if (!dot) return 0;
  std::string library(text, static_cast<size_t>(dot - text)), bitmap(dot + 1);
  if (*res && libName != library) {
    osd_res_close(*res);
    *res = nullptr;
    libName.clear();
  }
  if (!*res) {
    *res = osd_res_open(ctx, library.c_str());  // refuses '/', '\' and ".."
    if (!*res) return 0;
    libName = library;
  }
  uint32_t length = 0;
  const void *bmp = osd_res_data(*res, kBitmapType, dbr_odpush_bitmapId(*res, bitmap.c_str()), &length);
  return bmp ? pm_gpiLoadBitmapBmp(bmp, length) : 0;
}

int dbr_odpush_drawItem(void *, const PM_USERBUTTON *ub) {
  dbr_item *item = ub ? dbr_item_of(ub->hwnd) : nullptr;
  if (!item) return DBR_NOBOXRC;
  size_t which = (ub->fsState & BDS_DISABLED) ? 3 : (ub->fsState & BDS_HILITED) ? 2
                 : pm_queryFocus() == ub->hwnd                                 ? 1
                                                                               : 0;
  pm_postMsg(ub->hwnd, DBR_WM_DRAWUSER, item->id, static_cast<PM_MP>(item->bitmaps[which]));
  return DBR_OK;
}

int dbr_odpush_draw(PM_HWND hwnd, PM_HPS ps, PM_HBM bitmap) {
  PM_RECT r{};
  pm_queryWindowRect(hwnd, &r);
  pm_gpiFillRect(ps, &r, SYSCLR_DIALOGBACKGROUND);
  PM_SIZE size{};
  int32_t bits = 0;
  if (bitmap && pm_gpiQueryBitmapSize(bitmap, &size, &bits)) {
    // Natural size from the top-left corner; the window cuts it.
    PM_RECT to{0, r.yTop - size.cy, size.cx, r.yTop};
    pm_gpiDrawBitmap(ps, bitmap, &to, ROP_SRCCOPY);
  }
  return DBR_OK;
}

int dbr_pushButtonType(DbrBox *box, int id) {
  if (!box || dbr_kind(id) != DBR_PUSH) return 3;
  PM_HWND w = osd_dbox_getCtrlHandle(box->hwnd, static_cast<uint32_t>(id));
  return w ? osd_ctrl_pushButtonType(w) : 3;
}

PM_MR dbr_push_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == DBR_WM_DRAWUSER) {
    if (PM_HPS ps = pm_getPS(hwnd)) {
      dbr_odpush_draw(hwnd, ps, static_cast<PM_HBM>(mp2));
      pm_releasePS(hwnd, ps);
    }
    return 0;
  }
  return dbr_button_proc(hwnd, msg, mp1, mp2);
}

// The full window procedure of push buttons, check boxes and radio buttons.
PM_MR dbr_button_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  dbr_item *item = dbr_item_of(hwnd);
  if (!item) return pm_defWindowProc(hwnd, msg, mp1, mp2);
  if (msg == WM_DESTROY) return dbr_item_destroyed(item, hwnd, mp1, mp2);
  PM_MR r = 0;
  if (dbr_item_common(item, msg, &mp1, &mp2, &r)) return r;
  return osd_win_callWindowProc(item->oldProc, hwnd, msg, mp1, mp2);
}
