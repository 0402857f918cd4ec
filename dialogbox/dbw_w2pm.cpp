// Conversion of a Windows 3.x dialog template into the dialog template of
// the window manager (layout in veq/pm_ctl.h), behind a 12-byte resource
// header.
//
// Input, little-endian, at the caller's offset in the caller's block:
//   u32 style, u8 item count, s16 x, y, cx, cy (Windows dialog units, y down)
//   menu name (one 0 byte), class name (one 0 byte), caption (NUL-terminated)
//   with DS_SETFONT (0x40): u16 point size, face name (NUL-terminated)
//   per item: s16 x, y, cx, cy, u16 id, u32 style, class (one byte 0x80 to
//   0x85, or a NUL-terminated name), text (NUL-terminated), u8 n and n bytes
//   of creation data
// Output block:
//   0   0xFF, u16 4 (dialog resource), 0xFF, u16 0xFFFF (name), u16 0x1030
//       (memory flags), u32 size of the template
//   12  template head (14 bytes), one 30-byte item for the frame and one per
//       input item, then the text area: the caption (or one 0 byte), the
//       frame's 4-byte creation flags, and per item its class name (private
//       classes only) and its text (or one 0 byte)
// Coordinates: x' = x * 425 / 320, cx' = cx * 425 / 320, cy' = cy * 230 /
// 240, and y counted upwards: the frame at (height - y - cy) * 230 / 240
// within the owner, an item at (dialog cy - y - cy) * 230 / 240 within the
// dialog, items one unit to the right (x' + 1). Signed 32-bit arithmetic,
// truncated toward zero, stored in 16 bits.
//
// Nothing is read past the caller's block: a template that runs past it is
// refused with 27. The output block is sized from what is written.
#include <cstring>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/dbw.h"
#include "veq/osd.h"
#include "veq/pm_ctl.h"

namespace {

constexpr uint32_t kDsSetFont = 0x40;
constexpr size_t kResHeader = 12;

// Windows window styles.
constexpr uint32_t W_CLIPSIBLINGS = 0x04000000, W_CLIPCHILDREN = 0x02000000, W_VISIBLE = 0x10000000,
                   W_DISABLED = 0x08000000, W_MINIMIZE = 0x20000000, W_MAXIMIZE = 0x01000000,
                   W_GROUP = 0x00020000, W_TABSTOP = 0x00010000, W_BORDER = 0x00800000,
                   W_DLGFRAME = 0x00400000, W_CAPTION = 0x00C00000, W_VSCROLL = 0x00200000,
                   W_HSCROLL = 0x00100000, W_SYSMENU = 0x00080000, W_MINBOX = 0x00020000,
                   W_MAXBOX = 0x00010000;

enum result : int { kDone = 0, kUnknownClass = 1, kBadTemplate = 27, kNoConversion = 51 };

// Reads the caller's block; any read past its end marks it short.
struct reader {
  const uint8_t *p;
  size_t len, at;
  bool short_read = false;
  uint8_t u8() {
    if (at >= len) {
      short_read = true;
      return 0;
    }
    return p[at++];
  }
  uint16_t u16() {
    uint16_t lo = u8();
    return static_cast<uint16_t>(lo | u8() << 8);
  }
  int16_t s16() { return static_cast<int16_t>(u16()); }
  uint32_t u32() {
    uint32_t lo = u16();
    return lo | static_cast<uint32_t>(u16()) << 16;
  }
  std::string str() {
    std::string s;
    for (uint8_t c = u8(); c && !short_read; c = u8()) s.push_back(static_cast<char>(c));
    return s;
  }
  void skip(size_t n) {
    if (n > len - at) {
      short_read = true;
      at = len;
    } else {
      at += n;
    }
  }
};

struct writer {
  std::vector<uint8_t> b;
  void put16(size_t off, uint32_t v) {
    b[off] = static_cast<uint8_t>(v);
    b[off + 1] = static_cast<uint8_t>(v >> 8);
  }
  void put32(size_t off, uint32_t v) {
    put16(off, v & 0xFFFF);
    put16(off + 2, v >> 16);
  }
  // Appends bytes to the text area; their offset in the template.
  size_t text(const void *p, size_t n) {
    size_t off = b.size() - kResHeader;
    auto c = static_cast<const uint8_t *>(p);
    b.insert(b.end(), c, c + n);
    return off;
  }
  size_t text(const std::string &s) { return text(s.c_str(), s.size() + 1); }
};

int32_t scale(int32_t v, int32_t mul, int32_t div) { return v * mul / div; }

// The style bits every window carries, Windows to the window manager.
uint32_t common_style(uint32_t w) {
  uint32_t s = 0;
  if (w & W_CLIPSIBLINGS) s |= WS_CLIPSIBLINGS;
  if (w & W_CLIPCHILDREN) s |= WS_CLIPCHILDREN;
  if (w & W_VISIBLE) s |= WS_VISIBLE;
  if (w & W_DISABLED) s |= WS_DISABLED;
  if (w & W_GROUP) s |= WS_GROUP;
  if (w & W_TABSTOP) s |= WS_TABSTOP;
  return s;
}

struct item_out {
  uint32_t cls = 0;       // predefined class number, 0 with a name
  std::string name;       // a private class
  uint32_t style = 0;
  bool icon_text = false;
  bool error = false;     // a style without conversion
};

bool ieq(const std::string &a, const char *b) { return osd_str_stricmp(a.c_str(), b) == 0; }

// Class and style of an item by its Windows class byte and style; id may
// change (multi-line edits).
item_out convert_item(uint8_t cls, const std::string &name, uint32_t ws, uint16_t &id) {
  item_out o;
  o.style = common_style(ws);
  if (!name.empty() || cls < 0x80) {
    if (ieq(name, "VeqListbox") || ieq(name, "VeqIndexedTab") || ieq(name, "VeqGraphControl"))
      o.name = name;
    else
      o.error = true;  // without a class: told apart from a style error
    return o;
  }
  uint32_t low = ws & 0x0F;
  switch (cls) {
    case 0x80:
      o.cls = WCN_BUTTON;
      switch (low) {
        case 0: break;
        case 1: o.style |= BS_DEFAULT; break;
        case 2: o.style |= BS_CHECKBOX; break;
        case 3: o.style |= BS_AUTOCHECKBOX; break;
        case 4: o.style |= BS_RADIOBUTTON; break;
        case 7: o.cls = WCN_STATIC; o.style |= SS_GROUPBOX; break;
        case 9: o.style |= BS_AUTORADIOBUTTON; break;
        case 0x0B: o.style |= BS_USERBUTTON; break;
        default: o.error = true;
      }
      break;
    case 0x81:
      if (ws & 0x04) {  // ES_MULTILINE
        o.cls = WCN_MLE;
        if (ws & W_HSCROLL) o.style |= MLS_HSCROLL;
        if (ws & W_VSCROLL) o.style |= MLS_VSCROLL;
        if (ws & 0x0800) o.style |= MLS_READONLY;
        if (ws & W_BORDER) o.style |= MLS_BORDER;
        id = static_cast<uint16_t>((id & 0xFF) | 0x0C00);
      } else {
        o.cls = WCN_ENTRYFIELD;
        if (ws & 0x80) o.style |= ES_AUTOSCROLL;
        if (ws & 0x01) o.style |= ES_CENTER;
        if (ws & 0x02) o.style |= ES_RIGHT;
        if (ws & 0x20) o.style |= ES_UNREADABLE;
        if (ws & 0x0800) o.style |= ES_READONLY;
        if (ws & W_BORDER) o.style |= ES_MARGIN;
      }
      break;
    case 0x82:
      o.cls = WCN_STATIC;
      switch (low) {
        case 0: o.style |= 0x4001; break;
        case 1: o.style |= 0x4101; break;
        case 2: o.style |= 0x4201; break;
        case 3: o.style |= SS_ICON; o.icon_text = true; break;
        case 4: case 5: o.style |= SS_FGNDRECT; break;
        case 6: o.style |= SS_BKGNDRECT; break;
        case 7: case 8: o.style |= SS_BKGNDFRAME; break;
        case 9: o.style |= SS_FGNDFRAME; break;
        case 0x0B: case 0x0C: o.style |= SS_TEXT; break;
        default: o.error = true;
      }
      break;
    case 0x83:
      o.cls = WCN_LISTBOX;
      if (ws & 0x08) o.style |= LS_MULTIPLESEL;
      if (ws & 0x0800) o.style |= LS_EXTENDEDSEL;
      break;
    case 0x84:  // scroll bar: no class of its own in a dialog box
      break;
    case 0x85:
      o.cls = WCN_COMBOBOX;
      switch (low) {
        case 1: o.style |= CBS_SIMPLE; break;
        case 2: o.style |= CBS_DROPDOWN; break;
        case 3: o.style |= CBS_DROPDOWNLIST; break;
        default: o.error = true;
      }
      break;
    default:
      o.error = true;  // a class byte that names no class
  }
  return o;
}

int convert(reader &r, int32_t height, std::vector<uint8_t> &out) {
  uint32_t dstyle = r.u32();
  uint8_t count = r.u8();
  int32_t dx = r.s16(), dy = r.s16(), dcx = r.s16(), dcy = r.s16();
  uint8_t menu = r.u8(), cls = r.u8();
  if (r.short_read) return kBadTemplate;
  if (menu || cls) return kBadTemplate;
  std::string caption = r.str();
  if (dstyle & kDsSetFont) {
    r.u16();
    r.str();
  }
  if (r.short_read) return kBadTemplate;

  writer w;
  w.b.assign(kResHeader + PM_DLGT_HEAD + PM_DLGT_ITEM * (1u + count), 0);
  const size_t head = kResHeader;
  w.put16(head + 2, 0);
  w.put16(head + 4, 437);
  w.put16(head + 6, PM_DLGT_HEAD);
  w.put16(head + 8, 1);
  w.put16(head + 10, 0xFFFF);
  w.put16(head + 12, 0);

  // The frame.
  size_t f = head + PM_DLGT_HEAD;
  uint32_t fstyle = FS_DLGBORDER | common_style(dstyle);
  if (dstyle & W_MINIMIZE) fstyle |= WS_MINIMIZED;
  if (dstyle & W_MAXIMIZE) fstyle |= WS_MAXIMIZED;
  if (dstyle & W_BORDER) fstyle |= FS_BORDER;
  if (dstyle & W_DLGFRAME) fstyle |= FS_DLGBORDER;
  uint32_t fcf = FCF_DLGBORDER;
  if (dstyle & W_CAPTION) fcf |= FCF_TITLEBAR;
  if (dstyle & W_VSCROLL) fcf |= FCF_VERTSCROLL;
  if (dstyle & W_HSCROLL) fcf |= FCF_HORZSCROLL;
  if (dstyle & W_SYSMENU) fcf |= FCF_SYSMENU;
  if (dstyle & W_MINBOX) fcf |= FCF_MINBUTTON;
  if (dstyle & W_MAXBOX) fcf |= FCF_MAXBUTTON;
  if (dstyle & W_BORDER) fcf |= FCF_BORDER;
  if (dstyle & W_DLGFRAME) fcf |= FCF_DLGBORDER;
  w.put16(f + 0, 0);
  w.put16(f + 2, count);
  w.put16(f + 4, 0);
  w.put16(f + 6, WCN_FRAME);
  w.put16(f + 8, static_cast<uint32_t>(caption.size()));
  w.put16(f + 10, static_cast<uint32_t>(w.text(caption)));
  w.put32(f + 12, fstyle);
  w.put16(f + 16, static_cast<uint16_t>(scale(dx, 425, 320)));
  w.put16(f + 18, static_cast<uint16_t>(scale(height - dy - dcy, 230, 240)));
  w.put16(f + 20, static_cast<uint16_t>(scale(dcx, 425, 320)));
  w.put16(f + 22, static_cast<uint16_t>(scale(dcy, 230, 240)));
  w.put16(f + 24, 0xFFFF);
  w.put16(f + 26, 0xFFFF);
  uint8_t fcd[4] = {static_cast<uint8_t>(fcf), static_cast<uint8_t>(fcf >> 8), static_cast<uint8_t>(fcf >> 16),
                    static_cast<uint8_t>(fcf >> 24)};
  w.put16(f + 28, static_cast<uint32_t>(w.text(fcd, 4)));

  bool style_error = false;
  for (unsigned i = 0; i < count && !style_error; ++i) {
    int32_t x = r.s16(), y = r.s16(), cx = r.s16(), cy = r.s16();
    uint16_t id = r.u16();
    uint32_t ws = r.u32();
    uint8_t c = r.u8();
    std::string name;
    if (c < 0x80 && !r.short_read) {
      name.push_back(static_cast<char>(c));
      if (c) name += r.str();
    }
    std::string text = r.str();
    r.skip(r.u8());
    if (r.short_read) return kBadTemplate;
    item_out o = convert_item(c, name, ws, id);
    if (o.error && o.cls == 0) return kUnknownClass;  // neither predefined nor ours
    style_error = o.error;
    size_t it = f + PM_DLGT_ITEM * (i + 1);
    w.put16(it + 2, 0);
    if (!o.name.empty()) {
      w.put16(it + 4, static_cast<uint32_t>(o.name.size()));
      w.put16(it + 6, static_cast<uint32_t>(w.text(o.name)));
    } else {
      w.put16(it + 4, 0);
      w.put16(it + 6, o.cls);
    }
    if (o.icon_text) {
      static const uint8_t icon[3] = {0xFF, 0x01, 0x00};
      w.put16(it + 8, 3);
      w.put16(it + 10, static_cast<uint32_t>(w.text(icon, 3)));
    } else {
      w.put16(it + 8, static_cast<uint32_t>(text.size()));
      w.put16(it + 10, static_cast<uint32_t>(w.text(text)));
    }
    w.put32(it + 12, o.style);
    w.put16(it + 16, static_cast<uint16_t>(scale(x, 425, 320) + 1));
    w.put16(it + 18, static_cast<uint16_t>(scale(dcy - y - cy, 230, 240)));
    w.put16(it + 20, static_cast<uint16_t>(scale(cx, 425, 320)));
    w.put16(it + 22, static_cast<uint16_t>(scale(cy, 230, 240)));
    w.put16(it + 24, id);
    w.put16(it + 26, 0xFFFF);
    w.put16(it + 28, 0xFFFF);
  }
  if (style_error) return kNoConversion;
  size_t size = w.b.size() - kResHeader;
  if (size > 0xFFFF) return kNoConversion;  // the template's size field is 16 bits
  w.put16(head, static_cast<uint32_t>(size));
  w.b[0] = 0xFF;
  w.put16(1, 4);
  w.b[3] = 0xFF;
  w.put16(4, 0xFFFF);
  w.put16(6, 0x1030);
  w.put32(8, static_cast<uint32_t>(size));
  out.swap(w.b);
  return kDone;
}

}  // namespace

extern "C" {

int dbw_win2pm(uint8_t **block, uint32_t *size, uint32_t *offset, int32_t height) {
  comOpenDll();
  if (!block || !*block || !size || !offset || *offset > *size) return kBadTemplate;
  reader r{*block, *size, *offset};
  std::vector<uint8_t> out;
  int rc = convert(r, height, out);
  if (rc != kDone) return rc;
  auto *p = static_cast<uint8_t *>(com_mem(out.size()));
  if (!p) return kNoConversion;
  std::memcpy(p, out.data(), out.size());
  *block = p;
  *size = static_cast<uint32_t>(out.size());
  *offset = kResHeader;
  return kDone;
}

void dbw_win2pm_free(uint8_t **block) {
  if (!block || !*block) return;
  com_free(*block);
  *block = nullptr;
}

}  // extern "C"
