// Dialogs from an in-memory template: pm_createDlg reads the template (the
// layout is in pm_ctl.h; every field is read little-endian at its explicit
// offset, so the template may lie at any address), creates the frame and
// its controls in template order, converts dialog units to pixels and sends
// WM_INITDLG. Also the bookkeeping of the dialogs and pm_mapDlgPoints.
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "dlg_internal.h"

namespace veq::pm::dlg {
namespace {

std::mutex &mu() {
  static std::mutex m;
  return m;
}
std::unordered_map<PM_HWND, std::shared_ptr<dlg_state>> &dialogs() {
  static std::unordered_map<PM_HWND, std::shared_ptr<dlg_state>> d;
  return d;
}

// Reads the template with bounds checks; any read outside it marks the
// template bad.
struct reader {
  const uint8_t *p;
  size_t len;
  bool bad = false;
  uint16_t u16(size_t off) {
    if (off + 2 > len) {
      bad = true;
      return 0;
    }
    return static_cast<uint16_t>(p[off] | p[off + 1] << 8);
  }
  uint32_t u32(size_t off) { return u16(off) | static_cast<uint32_t>(u16(off + 2)) << 16; }
  std::string str(size_t off, size_t n) {
    if (off + n > len) {
      bad = true;
      return {};
    }
    return std::string(reinterpret_cast<const char *>(p + off), n);
  }
};

struct item {
  uint16_t children;
  std::string cls, text;
  uint32_t style;
  int16_t x, y, cx, cy;
  uint16_t id;
  uint16_t ctl;  // offset of the control data, 0xFFFF none
};

item read_item(reader &r, size_t at) {
  item it{};
  it.children = r.u16(at + 2);
  uint16_t cch_cls = r.u16(at + 4), off_cls = r.u16(at + 6);
  it.cls = cch_cls == 0 ? "#" + std::to_string(off_cls) : r.str(off_cls, cch_cls);
  uint16_t cch_txt = r.u16(at + 8), off_txt = r.u16(at + 10);
  if (cch_txt) it.text = r.str(off_txt, cch_txt);
  // A text ends at its first NUL when the template stores one.
  if (auto z = it.text.find('\0'); z != std::string::npos) it.text.resize(z);
  it.style = r.u32(at + 12);
  it.x = static_cast<int16_t>(r.u16(at + 16));
  it.y = static_cast<int16_t>(r.u16(at + 18));
  it.cx = static_cast<int16_t>(r.u16(at + 20));
  it.cy = static_cast<int16_t>(r.u16(at + 22));
  it.id = r.u16(at + 24);
  it.ctl = r.u16(at + 28);
  return it;
}

PM_RECT to_pixels(const item &it) {
  PM_POINT pts[2] = {{it.x, it.y}, {it.cx, it.cy}};
  pm_mapDlgPoints(0, pts, 2, 1);
  return PM_RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y};  // x, y, cx, cy
}

struct builder {
  reader &r;
  PM_HWND dlg = 0;
  std::vector<PM_HWND> made;  // index → window
  size_t items = 0;           // items in the array

  // Creates the children of `parent` that follow item `index`; the index of
  // the next unread item, or 0 on failure.
  size_t children(PM_HWND parent, size_t index, uint16_t count, size_t head) {
    for (uint16_t k = 0; k < count; ++k) {
      if (index >= items) return 0;
      item it = read_item(r, head + index * PM_DLGT_ITEM);
      if (r.bad) return 0;
      PM_RECT px = to_pixels(it);
      // Control data is copied to aligned memory: the control reads it as
      // its structure.
      std::vector<uint64_t> data;
      void *ctl = nullptr;
      if (it.ctl != 0xFFFF) {
        if (it.ctl >= r.len) return 0;
        size_t n = r.len - it.ctl;
        data.resize(n / 8 + 1);
        std::memcpy(data.data(), r.p + it.ctl, n);
        ctl = data.data();
      }
      PM_HWND w = pm_createWindow(parent, it.cls.c_str(), it.text.c_str(), it.style, px.xLeft,
                                  px.yBottom, px.xRight, px.yTop, dlg, PM_HWND_BOTTOM, it.id, ctl,
                                  nullptr);
      if (!w) return 0;
      made.push_back(w);
      index = children(w, index + 1, it.children, head);
      if (!index) return 0;
    }
    return index;
  }
};

}  // namespace

std::shared_ptr<dlg_state> state_of(PM_HWND hwnd) {
  std::lock_guard lk(mu());
  auto it = dialogs().find(hwnd);
  return it == dialogs().end() ? nullptr : it->second;
}

void set_state(PM_HWND hwnd, std::shared_ptr<dlg_state> s) {
  std::lock_guard lk(mu());
  dialogs()[hwnd] = std::move(s);
}

void drop_state(PM_HWND hwnd) {
  std::lock_guard lk(mu());
  dialogs().erase(hwnd);
}

}  // namespace veq::pm::dlg

using namespace veq::pm::dlg;

extern "C" {

VEQ_API int pm_mapDlgPoints(PM_HWND, PM_POINT *pts, int32_t count, int toPixels) {
  PM_SIZE box{};
  if (!pts || count < 0 || !pm_ctlQueryCharBox(&box) || box.cx <= 0 || box.cy <= 0) return 0;
  // Integer division truncates toward zero, so -10 units map like 10.
  for (int32_t i = 0; i < count; ++i) {
    if (toPixels) {
      pts[i].x = pts[i].x * box.cx / 4;
      pts[i].y = pts[i].y * box.cy / 8;
    } else {
      pts[i].x = pts[i].x * 4 / box.cx;
      pts[i].y = pts[i].y * 8 / box.cy;
    }
  }
  return 1;
}

VEQ_API PM_HWND pm_createDlg(PM_HWND parent, PM_HWND owner, PM_WNDPROC proc,
                             const void *dlgTemplate, size_t templateLen, void *createParams) {
  PM_HAB hab = pm_queryThreadHab();
  if (!hab || !proc || !dlgTemplate || templateLen < PM_DLGT_HEAD + PM_DLGT_ITEM) return 0;
  pm_ctlRegisterAll(hab);
  reader r{static_cast<const uint8_t *>(dlgTemplate), templateLen};
  size_t cb = r.u16(0);
  if (cb < templateLen) r.len = cb;  // nothing is read past the template's own size
  uint16_t head = r.u16(6), focus_index = r.u16(10);
  if (head < PM_DLGT_HEAD || head + PM_DLGT_ITEM > r.len) return 0;
  builder b{r, 0, {}, 0};
  b.items = (r.len - head) / PM_DLGT_ITEM;
  item frame = read_item(r, head);
  if (r.bad) return 0;
  PM_RECT px = to_pixels(frame);
  PM_FRAMECDATA fcd{sizeof(PM_FRAMECDATA), 0, 0, 0};
  if (frame.ctl != 0xFFFF) {
    fcd.flCreateFlags = r.u32(frame.ctl);
    if (r.bad) return 0;
  }
  if (!parent) parent = PM_HWND_DESKTOP;
  PM_HWND dlg = pm_createWindow(parent, frame.cls.c_str(), frame.text.c_str(),
                                frame.style & ~static_cast<uint32_t>(WS_VISIBLE), px.xLeft,
                                px.yBottom, px.xRight, px.yTop, owner, PM_HWND_TOP, frame.id,
                                &fcd, nullptr);
  if (!dlg) return 0;
  auto st = std::make_shared<dlg_state>();
  st->frame_proc = pm_queryWindowProc(dlg);
  set_state(dlg, st);
  b.dlg = dlg;
  b.made.push_back(dlg);
  if (!b.children(dlg, 1, frame.children, head)) {
    pm_destroyWindow(dlg);
    drop_state(dlg);
    return 0;
  }
  pm_subclassWindow(dlg, proc);
  PM_HWND focus = focus_index < b.made.size() && focus_index > 0 ? b.made[focus_index] : 0;
  if (!focus) focus = pm_enumDlgItem(dlg, 0, EDI_FIRSTTABITEM);
  st->focus = focus;
  if (pm_sendMsg(dlg, WM_INITDLG, focus, reinterpret_cast<PM_MP>(createParams)))
    st->focus = 0;  // the procedure placed the focus itself
  if (!pm_isWindow(0, dlg)) return 0;
  if (frame.style & WS_VISIBLE) {
    pm_showWindow(dlg, 1);
    pm_setActiveWindow(dlg);
    if (st->focus) pm_setFocus(st->focus);
  }
  return dlg;
}

}  // extern "C"
