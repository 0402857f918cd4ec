// Graphic resources of the window code: bitmaps of resource libraries by
// name or number, icons from ".ico" files or from the resource files of
// libraries, the point record,
// rectangular regions given top-down, and brushes (none on this platform).
//
// Bitmap name table: the raw-data resource 1 (else 999) of the library that
// holds the bitmaps, a sequence of entries, each a u16 bitmap id
// (little-endian) followed by the bitmap's name and a NUL; the table ends at
// the end of the resource or at an entry with an empty name. An entry cut
// short by the end of the resource ends it too.
#include <strings.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "osd_int.h"
#include "osd_res.h"
#include "veq/cfh.h"
#include "veq/osd_win.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"

namespace {

constexpr uint16_t kNameTableIds[] = {1, 999};
constexpr size_t kIconPathSize = 100;

uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The id of `name` in the name table; false when the table does not have it.
bool idFromNameTable(const std::vector<uint8_t> &t, std::string_view name, uint16_t &id) {
  size_t pos = 0;
  while (t.size() - pos > 2) {
    uint16_t entryId = le16(t.data() + pos);
    const char *text = reinterpret_cast<const char *>(t.data() + pos + 2);
    size_t room = t.size() - pos - 2;
    const void *nul = std::memchr(text, 0, room);
    if (!nul) return false;
    size_t len = static_cast<const char *>(nul) - text;
    if (len == 0) return false;
    if (std::string_view(text, len) == name) {
      id = entryId;
      return true;
    }
    pos += 2 + len + 1;
  }
  return false;
}

// The decimal value of a name made of digits only, as a resource id; 0 for
// any other name.
uint16_t idFromNumber(const char *name) {
  uint32_t v = 0;
  if (!*name) return 0;
  for (const char *p = name; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    v = v * 10 + static_cast<uint32_t>(*p - '0');
    if (v > 0xFFFF) return 0;
  }
  return static_cast<uint16_t>(v);
}

// Lengths of an information block (header and colour table) and of the bits
// it describes (layout in veq/pm_gpi.h); false for a header that is not one.
bool bitmapLengths(const uint8_t *info, size_t &infoLen, size_t &bitsLen, int32_t &cx,
                   int32_t &cy) {
  uint32_t hlen = le32(info);
  uint32_t bitCount, colours = 0;
  size_t entry;
  if (hlen == 12) {
    cx = le16(info + 4);
    cy = le16(info + 6);
    bitCount = le16(info + 10);
    entry = 3;
  } else if (hlen >= 16 && hlen <= 124) {
    cx = static_cast<int32_t>(le32(info + 4));
    cy = static_cast<int32_t>(le32(info + 8));
    bitCount = le16(info + 14);
    if (hlen >= 36) colours = le32(info + 32);
    entry = 4;
  } else {
    return false;
  }
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
    return false;
  if (cx <= 0 || cx > 32767 || cy == 0 || cy < -32767 || cy > 32767) return false;
  if (bitCount <= 8) {
    if (colours == 0 || colours > (1u << bitCount)) colours = 1u << bitCount;
  } else {
    colours = 0;
  }
  infoLen = hlen + colours * entry;
  size_t stride = (static_cast<size_t>(cx) * bitCount + 31) / 32 * 4;
  bitsLen = stride * static_cast<size_t>(cy < 0 ? -cy : cy);
  return true;
}

bool isAbsolute(const char *name) {
  return name[0] == '/' || name[0] == '\\' ||
         (name[0] && name[1] == ':' && (name[2] == '\\' || name[2] == '/'));
}

}  // namespace

namespace osdi {

PM_HBM bitmapByName(const Resources &res, const char *name) {
  if (!name) return 0;
  uint16_t id = 0;
  bool named = false;
  for (uint16_t tableId : kNameTableIds) {
    if (const Resource *table = findResource(res, RES_RAWDATA, tableId)) {
      named = idFromNameTable(table->data, name, id);
      break;
    }
  }
  if (!named) id = idFromNumber(name);
  const Resource *bmp = findResource(res, RES_BITMAP, id);
  return bmp ? pm_gpiLoadBitmapBmp(bmp->data.data(), bmp->data.size()) : 0;
}

}  // namespace osdi

extern "C" {

PM_HBM osd_bitmap_load(OSD_HMODULE lib, const char *name, PM_HWND) {
  osdi::Resources res;
  if (!lib || !name || !osdi::readResources(osdi::resourceFile(lib), res)) return 0;
  return osdi::bitmapByName(res, name);
}

PM_HBM osd_res_bitmap(const OSD_RESFILE *res, const char *name, PM_HWND) {
  return res ? osdi::bitmapByName(res->res, name) : 0;
}

PM_HBM osd_bitmap_create(PM_HPS, const void *header, const void *bits, const void *info) {
  const void *block = info ? info : header;
  if (!block) return 0;
  size_t infoLen = 0, bitsLen = 0;
  int32_t cx = 0, cy = 0;
  if (!bitmapLengths(static_cast<const uint8_t *>(block), infoLen, bitsLen, cx, cy)) return 0;
  if (!bits) return pm_gpiCreateBitmapSized(cx, cy < 0 ? -cy : cy);
  // A bare header carries no colour table: only direct-colour bits go with it.
  if (!info && infoLen != le32(static_cast<const uint8_t *>(block))) return 0;
  return pm_gpiCreateBitmap(block, infoLen, bits, bitsLen);
}

int osd_bitmap_delete(PM_HBM bmp) { return pm_gpiDeleteBitmap(bmp); }

PM_HPS osd_bitmap_getDc(PM_HWND hwnd) {
  return hwnd ? pm_getPS(hwnd) : pm_gpiCreateMemoryPS();
}

int osd_bitmap_releaseDc(PM_HWND hwnd, PM_HPS ps) {
  return hwnd ? pm_releasePS(hwnd, ps) : pm_gpiDestroyPS(ps);
}

PM_HPTR osd_icon_load(COM_DLL *ctx, PM_HWND, const char *name, uint32_t id) {
  if (!name || !*name) return 0;
  if (osd_icon_isDotIco(name)) {
    char path[kIconPathSize] = "";
    if (isAbsolute(name)) {
      if (std::strlen(name) >= sizeof path) return 0;
      std::strcpy(path, name);
    } else {
      if (!ctx) ctx = osdi::defaultCtx();
      if (!ctx || !cfhffile(ctx, nullptr, "VEQ_EXTPATH", name, 0, path, sizeof path)) return 0;
    }
    return pm_gpiLoadIconFile(osdi::mapPath(path).c_str());
  }
  if (id > 0xFFFF) return 0;
  OSD_RESFILE *lib = osd_res_open(ctx, name);
  if (!lib) return 0;
  PM_HPTR icon = 0;
  if (const osdi::Resource *r = osdi::findResource(lib->res, osdi::RES_POINTER, static_cast<uint16_t>(id)))
    icon = pm_gpiLoadIcon(r->data.data(), r->data.size());
  osd_res_close(lib);
  return icon;
}

int osd_icon_free(PM_HPTR icon) { return pm_gpiDestroyPointer(icon); }

PM_MR osd_icon_set(PM_HWND frame, PM_HPTR icon) {
  return pm_sendMsg(frame, WM_SETICON, icon, 0);
}

int osd_icon_isDotIco(const char *name) {
  if (!name || !*name || !std::strchr(name + 1, '.')) return 0;
  const char *ext = std::strrchr(name, '.') + 1;
  return strcasecmp(ext, "ico") == 0 ? 1 : 0;
}

PM_POINT *osd_point_set(PM_POINT *pt, int32_t x, int32_t y) {
  if (pt) *pt = PM_POINT{x, y};
  return pt;
}

int32_t osd_point_x(PM_POINT pt) { return pt.x; }

int32_t osd_point_y(PM_POINT pt) { return pt.y; }

PM_HRGN osd_region_create(PM_HPS ps, int16_t x, int16_t y, int16_t cx, int16_t cy, int16_t ref) {
  PM_RECT r{x, ref - y - cy, x + cx, ref - y};
  return pm_gpiCreateRegion(ps, 1, &r);
}

int32_t osd_region_combine(PM_HPS ps, PM_HRGN dest, PM_HRGN first, PM_HRGN second) {
  return pm_gpiCombineRegion(ps, dest, first, second, CRGN_DIFF);
}

int osd_region_destroy(PM_HPS ps, PM_HRGN rgn) { return pm_gpiDestroyRegion(ps, rgn); }

int32_t osd_brush_createSolid(int32_t) { return 0; }

int32_t osd_brush_delete(int32_t) { return 0; }

}  // extern "C"
