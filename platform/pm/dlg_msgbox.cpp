// Message boxes: a modal dialog built from a template made here, with the
// text, the caption and the buttons the style names (MB_DEFBUTTONn is the
// default), ending with the MBID_* of the button pressed. Escape gives
// MBID_CANCEL when the box has a Cancel button, and the only button's id in
// a one-button box; otherwise it is ignored.
#include <algorithm>
#include <string>
#include <vector>

#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"

namespace {

struct button {
  uint16_t id;
  const char *text;
};

std::vector<button> buttons_of(uint32_t style) {
  switch (style & 0x000F) {
    case MB_OK: return {{MBID_OK, "~OK"}};
    case MB_OKCANCEL: return {{MBID_OK, "~OK"}, {MBID_CANCEL, "Cancel"}};
    case MB_RETRYCANCEL: return {{MBID_RETRY, "~Retry"}, {MBID_CANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{MBID_ABORT, "~Abort"}, {MBID_RETRY, "~Retry"}, {MBID_IGNORE, "~Ignore"}};
    case MB_YESNO: return {{MBID_YES, "~Yes"}, {MBID_NO, "~No"}};
    case MB_YESNOCANCEL: return {{MBID_YES, "~Yes"}, {MBID_NO, "~No"}, {MBID_CANCEL, "Cancel"}};
    case MB_CANCEL: return {{MBID_CANCEL, "Cancel"}};
    case MB_ENTER: return {{MBID_ENTER, "~Enter"}};
    case MB_ENTERCANCEL: return {{MBID_ENTER, "~Enter"}, {MBID_CANCEL, "Cancel"}};
    default: return {};
  }
}

// Template writer (the layout of pm_ctl.h, little-endian).
struct writer {
  std::vector<uint8_t> t;
  size_t count = 0;
  void put16(size_t off, uint32_t v) {
    t[off] = static_cast<uint8_t>(v);
    t[off + 1] = static_cast<uint8_t>(v >> 8);
  }
  size_t add(const void *p, size_t n) {
    size_t at = t.size();
    auto b = static_cast<const uint8_t *>(p);
    t.insert(t.end(), b, b + n);
    return at;
  }
};

struct box_item {
  uint32_t cls;
  std::string text;
  uint32_t style;
  int16_t x, y, cx, cy;
  uint16_t id;
  uint16_t children;
  bool frame_data;
};

std::vector<uint8_t> build(const std::vector<box_item> &items, uint32_t fcf) {
  writer w;
  w.t.assign(PM_DLGT_HEAD + items.size() * PM_DLGT_ITEM, 0);
  w.put16(4, 850);
  w.put16(6, PM_DLGT_HEAD);
  w.put16(8, 1);
  w.put16(10, 0xFFFF);
  for (size_t i = 0; i < items.size(); ++i) {
    const box_item &it = items[i];
    size_t at = PM_DLGT_HEAD + i * PM_DLGT_ITEM;
    w.put16(at + 2, it.children);
    w.put16(at + 6, it.cls);
    w.put16(at + 8, static_cast<uint32_t>(it.text.size()));
    w.put16(at + 10, static_cast<uint32_t>(w.add(it.text.data(), it.text.size())));
    w.put16(at + 12, it.style & 0xFFFF);
    w.put16(at + 14, it.style >> 16);
    w.put16(at + 16, static_cast<uint16_t>(it.x));
    w.put16(at + 18, static_cast<uint16_t>(it.y));
    w.put16(at + 20, static_cast<uint16_t>(it.cx));
    w.put16(at + 22, static_cast<uint16_t>(it.cy));
    w.put16(at + 24, it.id);
    w.put16(at + 26, 0xFFFF);
    uint32_t ctl = 0xFFFF;
    if (it.frame_data) {
      uint8_t d[4] = {static_cast<uint8_t>(fcf), static_cast<uint8_t>(fcf >> 8), static_cast<uint8_t>(fcf >> 16),
                      static_cast<uint8_t>(fcf >> 24)};
      ctl = static_cast<uint32_t>(w.add(d, 4));
    }
    w.put16(at + 28, ctl);
  }
  w.put16(0, static_cast<uint32_t>(w.t.size()));
  return w.t;
}

PM_MR msgbox_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_COMMAND) {
    uint32_t id = static_cast<uint32_t>(mp1 & 0xFFFF);
    // Escape arrives as DID_CANCEL (= MBID_CANCEL): honoured only when the
    // box has that button, or stands for the only button there is.
    if (id == MBID_CANCEL && !pm_windowFromId(hwnd, MBID_CANCEL)) {
      PM_HWND only = 0;
      int n = 0;
      for (PM_HWND w = pm_queryWindow(hwnd, QW_TOP); w; w = pm_queryWindow(w, QW_NEXT))
        if (pm_ctlClassNumber(w) == WCN_BUTTON) {
          only = w;
          ++n;
        }
      if (n != 1) return 0;
      id = pm_queryWindowId(only);
    }
    pm_dismissDlg(hwnd, id);
    return 0;
  }
  return pm_defDlgProc(hwnd, msg, mp1, mp2);
}

// Index of the default button among the buttons of a style.
uint32_t default_index(uint32_t style, size_t count) {
  uint32_t def = (style & MB_DEFBUTTON3) ? 2 : (style & MB_DEFBUTTON2) ? 1 : 0;
  return def < count ? def : 0;
}

}  // namespace

extern "C" {

VEQ_API uint32_t pm_messageBoxDefault(uint32_t style) {
  const std::vector<button> bs = buttons_of(style);
  return bs.empty() ? MBID_ERROR : bs[default_index(style, bs.size())].id;
}

VEQ_API uint32_t pm_messageBox(PM_HWND parent, PM_HWND owner, const char *text, const char *caption,
                               uint32_t id, uint32_t style) {
  (void)id;  // the help id: no help manager answers it yet
  std::vector<button> bs = buttons_of(style);
  if (bs.empty()) return MBID_ERROR;
  if (style & MB_HELP) bs.push_back({MBID_HELP, "Help"});
  std::string body = text ? text : "";
  // Size in dialog units: the text wraps within the width; each line of
  // 8 units, the buttons 14 units high below it.
  PM_SIZE box{8, 16};
  pm_ctlQueryCharBox(&box);
  const int16_t bcx = 44, gap = 6;
  int16_t cx = static_cast<int16_t>(std::max<int>(180, static_cast<int>(bs.size()) * (bcx + gap) + gap));
  size_t per_line = static_cast<size_t>(std::max(10, (cx - 2 * gap) / 4 - 2));
  int lines = 1;
  size_t run = 0;
  for (char c : body) {
    if (c == '\n' || ++run > per_line) {
      ++lines;
      run = 0;
    }
  }
  int16_t tcy = static_cast<int16_t>(lines * 8 + 4);
  int16_t cy = static_cast<int16_t>(tcy + 14 + 4 * gap + PM_CTL_TITLE_CY * 8 / std::max<int32_t>(1, box.cy));
  const uint32_t def = default_index(style, bs.size());
  std::vector<box_item> items;
  int16_t sx = static_cast<int16_t>(pm_querySysValue(SV_CXSCREEN) * 4 / std::max<int32_t>(1, box.cx));
  int16_t sy = static_cast<int16_t>(pm_querySysValue(SV_CYSCREEN) * 8 / std::max<int32_t>(1, box.cy));
  items.push_back({WCN_FRAME, caption ? caption : "", FS_DLGBORDER, static_cast<int16_t>((sx - cx) / 2),
                   static_cast<int16_t>((sy - cy) / 2), cx, cy, 0,
                   static_cast<uint16_t>(bs.size() + 1), true});
  items.push_back({WCN_STATIC, body, WS_VISIBLE | SS_TEXT | static_cast<uint32_t>(DT_WORDBREAK | DT_CENTER), gap,
                   static_cast<int16_t>(2 * gap + 14), static_cast<int16_t>(cx - 2 * gap), tcy, 100, 0, false});
  for (size_t i = 0; i < bs.size(); ++i) {
    uint32_t st = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (i == 0 ? WS_GROUP : 0u) |
                  (i == def ? BS_DEFAULT : 0u);
    items.push_back({WCN_BUTTON, bs[i].text, st, static_cast<int16_t>(gap + static_cast<int>(i) * (bcx + gap)), gap,
                     bcx, 14, bs[i].id, 0, false});
  }
  std::vector<uint8_t> t = build(items, FCF_TITLEBAR | FCF_DLGBORDER);
  PM_HWND dlg = pm_createDlg(parent ? parent : PM_HWND_DESKTOP, owner, msgbox_proc, t.data(), t.size(), nullptr);
  if (!dlg) return MBID_ERROR;
  // The default button has the focus.
  PM_HWND b = pm_windowFromId(dlg, bs[def].id);
  if (b) pm_setFocus(b);
  uint32_t r = pm_processDlg(dlg);
  pm_destroyWindow(dlg);
  return r == DID_ERROR ? MBID_ERROR : r;
}

}  // extern "C"
