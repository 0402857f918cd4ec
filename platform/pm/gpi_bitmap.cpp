// Bitmaps: creation from bitmap information blocks and bitmap files, memory
// presentation spaces, and raster copies with raster operations.
//
// Byte layouts read here (all little-endian, every length checked):
//   file header (14): "BM", u32 file size, u16, u16, u32 offset of the bits
//   bitmap array header (14): "BA", u32 header size, u32 offset of the next
//     array header, u16 display cx, u16 display cy; a file header follows
//   information header, one of:
//     12 bytes (OS/2 1.x): u32 12, u16 cx, u16 cy, u16 planes, u16 bits;
//       colour table of 3-byte entries (blue, green, red)
//     16..64 bytes (OS/2 2.x) and 40, 108, 124 bytes (Windows): u32 length,
//       s32 cx, s32 cy, u16 planes, u16 bits, u32 compression (offset 16),
//       u32 image size, u32 x res, u32 y res, u32 colours used (offset 32),
//       ...; fields past the length are 0; colour table of 4-byte entries
//       (blue, green, red, 0)
//   bits: rows bottom-up (top-down for a negative cy), each padded to a
//     multiple of 4 bytes; 1/4/8 bits: colour indexes, leftmost pixel in the
//     high bits; 24 bits: blue, green, red; 32 bits: blue, green, red, unused.
// Only uncompressed bitmaps with one plane are accepted.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "gpi_internal.h"

namespace veq::pm::gpi {

namespace {

constexpr int32_t kMaxSide = 32768;
constexpr uint64_t kMaxPixels = 64u << 20;

uint16_t u16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct Info {
  int32_t cx = 0, cy = 0;
  bool topDown = false;
  int32_t bits = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  size_t infoLen = 0;             // header + colour table
  uint64_t bitsLen = 0;           // rows * row length
};

bool parse_info(const uint8_t *p, size_t n, Info &out) {
  if (!p || n < 4) return false;
  uint32_t hl = u32(p);
  uint32_t planes, bits, compression = 0, used = 0;
  int64_t cx, cy;
  size_t entry;
  if (hl == 12) {
    if (n < 12) return false;
    cx = u16(p + 4);
    cy = u16(p + 6);
    planes = u16(p + 8);
    bits = u16(p + 10);
    entry = 3;
  } else if ((hl >= 16 && hl <= 64) || hl == 108 || hl == 124) {
    if (n < hl) return false;
    cx = static_cast<int32_t>(u32(p + 4));
    cy = static_cast<int32_t>(u32(p + 8));
    planes = u16(p + 12);
    bits = u16(p + 14);
    if (hl >= 20) compression = u32(p + 16);
    if (hl >= 36) used = u32(p + 32);
    entry = 4;
  } else {
    return false;
  }
  if (planes != 1 || compression != 0) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  if (cy < 0) {
    out.topDown = true;
    cy = -cy;
  }
  if (cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide ||
      static_cast<uint64_t>(cx) * static_cast<uint64_t>(cy) > kMaxPixels)
    return false;
  uint32_t entries;
  if (bits <= 8) {
    uint32_t full = 1u << bits;
    if (used > full) return false;
    entries = used ? used : full;
  } else {
    if (used > 256) return false;
    entries = used;  // an optional table, not used for direct colours
  }
  uint64_t tableLen = static_cast<uint64_t>(entries) * entry;
  if (hl + tableLen > n) return false;
  out.cx = static_cast<int32_t>(cx);
  out.cy = static_cast<int32_t>(cy);
  out.bits = static_cast<int32_t>(bits);
  out.palette.clear();
  if (bits <= 8) {
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t *e = p + hl + i * entry;
      out.palette.push_back((static_cast<uint32_t>(e[2]) << 16) | (e[1] << 8) | e[0]);
    }
  }
  out.infoLen = hl + static_cast<size_t>(tableLen);
  uint64_t row = ((static_cast<uint64_t>(cx) * bits + 31) / 32) * 4;
  out.bitsLen = row * static_cast<uint64_t>(cy);
  return true;
}

std::shared_ptr<Bitmap> decode(const Info &in, const uint8_t *bits, size_t bitsLen) {
  if (!bits || bitsLen < in.bitsLen) return nullptr;
  auto bmp = new_bitmap(in.cx, in.cy);
  if (!bmp) return nullptr;
  bmp->bitCount = in.bits;
  Pixels px(bmp->surface.s);
  if (!px.ok()) return nullptr;
  size_t row = static_cast<size_t>(in.bitsLen / in.cy);
  for (int32_t r = 0; r < in.cy; ++r) {
    const uint8_t *src = bits + static_cast<size_t>(r) * row;
    int y = in.topDown ? r : in.cy - 1 - r;
    for (int32_t x = 0; x < in.cx; ++x) {
      uint32_t rgb;
      if (in.bits <= 8) {
        uint32_t idx;
        if (in.bits == 8)
          idx = src[x];
        else if (in.bits == 4)
          idx = (src[x / 2] >> ((x % 2) ? 0 : 4)) & 0x0F;
        else
          idx = (src[x / 8] >> (7 - x % 8)) & 1;
        rgb = idx < in.palette.size() ? in.palette[idx] : 0;
      } else {
        const uint8_t *q = src + static_cast<size_t>(x) * (in.bits / 8);
        rgb = (static_cast<uint32_t>(q[2]) << 16) | (q[1] << 8) | q[0];
      }
      px.set(x, y, rgb);
    }
  }
  return bmp;
}

Area area_of(const PS &ps) { return Area{ps.surface.s, ps.ox, ps.oyTop, ps.w, ps.h}; }

Area area_of(const Bitmap &b) {
  return Area{b.surface.s, 0, 0, cairo_image_surface_get_width(b.surface.s),
              cairo_image_surface_get_height(b.surface.s)};
}

}  // namespace

std::shared_ptr<Bitmap> new_bitmap(int32_t cx, int32_t cy) {
  if (cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide ||
      static_cast<uint64_t>(cx) * static_cast<uint64_t>(cy) > kMaxPixels)
    return nullptr;
  auto b = std::make_shared<Bitmap>();
  b->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, cx, cy));
  if (cairo_surface_status(b->surface.s) != CAIRO_STATUS_SUCCESS) return nullptr;
  return b;
}

size_t bitmap_info_length(const uint8_t *info, size_t n, int32_t *bits) {
  Info in;
  if (!parse_info(info, n, in)) return 0;
  if (bits) *bits = in.bits;
  return in.infoLen;
}

std::shared_ptr<Bitmap> bitmap_from_info(const uint8_t *info, size_t infoLen, const uint8_t *bits,
                                         size_t bitsLen) {
  Info in;
  if (!parse_info(info, infoLen, in)) return nullptr;
  return decode(in, bits, bitsLen);
}

bool blit(const Area &dst, const cairo_region_t *dstClip, const PM_RECT &target, const Area *src,
          const PM_RECT &source, uint32_t rop, uint32_t pattern) {
  // A 24-bit ternary code carries its Boolean function in bits 16 to 23
  // (same pattern/source/destination order); its low bits are an encoding
  // hint only. Codes wider than 24 bits are not raster operations.
  if (rop > 0xFFFFFF) return false;
  if (rop > 0xFF) rop = (rop >> 16) & 0xFF;
  int64_t tw = static_cast<int64_t>(target.xRight) - target.xLeft;
  int64_t th = static_cast<int64_t>(target.yTop) - target.yBottom;
  if (tw <= 0 || th <= 0) return true;
  if (!dst.s) return true;  // memory PS without bitmap: nothing to draw on
  bool needS = ((rop & 0xCC) >> 2) != (rop & 0x33);
  int64_t sw = static_cast<int64_t>(source.xRight) - source.xLeft;
  int64_t sh = static_cast<int64_t>(source.yTop) - source.yBottom;
  if (needS && (!src || !src->s || sw <= 0 || sh <= 0)) return false;
  // The part of the target that the clip lets through (PS coordinates).
  cairo_region_t *draw = cairo_region_copy(dstClip);
  cairo_rectangle_int_t tr{target.xLeft, target.yBottom, static_cast<int>(tw), static_cast<int>(th)};
  cairo_region_intersect_rectangle(draw, &tr);
  cairo_rectangle_int_t ext;
  cairo_region_get_extents(draw, &ext);
  if (cairo_region_is_empty(draw)) {
    cairo_region_destroy(draw);
    return true;
  }
  // Source pixels of the extents, read before anything is written (source
  // and destination may overlap). Bit 24 set: no source pixel there.
  std::vector<uint32_t> sbuf;
  if (needS) {
    sbuf.assign(static_cast<size_t>(ext.width) * ext.height, 0x1000000);
    Pixels sp(src->s);
    if (!sp.ok()) {
      cairo_region_destroy(draw);
      return false;
    }
    for (int j = 0; j < ext.height; ++j) {
      int64_t ty = ext.y + j - target.yBottom;
      int64_t sy = source.yBottom + ty * sh / th;
      if (sy < 0 || sy >= src->h) continue;
      int64_t ssy = src->oyTop + src->h - 1 - sy;
      if (ssy < 0 || ssy >= sp.height) continue;
      for (int i = 0; i < ext.width; ++i) {
        int64_t tx = ext.x + i - target.xLeft;
        int64_t sx = source.xLeft + tx * sw / tw;
        if (sx < 0 || sx >= src->w) continue;
        int64_t ssx = src->ox + sx;
        if (ssx < 0 || ssx >= sp.width) continue;
        sbuf[static_cast<size_t>(j) * ext.width + i] = sp.get(static_cast<int>(ssx), static_cast<int>(ssy));
      }
    }
  }
  Pixels dp(dst.s);
  if (!dp.ok()) {
    cairo_region_destroy(draw);
    return false;
  }
  int n = cairo_region_num_rectangles(draw);
  for (int k = 0; k < n; ++k) {
    cairo_rectangle_int_t rc;
    cairo_region_get_rectangle(draw, k, &rc);
    for (int y = rc.y; y < rc.y + rc.height; ++y) {
      int64_t dy = static_cast<int64_t>(dst.oyTop) + dst.h - 1 - y;
      if (dy < 0 || dy >= dp.height) continue;
      for (int x = rc.x; x < rc.x + rc.width; ++x) {
        int64_t dx = static_cast<int64_t>(dst.ox) + x;
        if (dx < 0 || dx >= dp.width) continue;
        uint32_t s = 0;
        if (needS) {
          s = sbuf[static_cast<size_t>(y - ext.y) * ext.width + (x - ext.x)];
          if (s & 0x1000000) continue;
        }
        uint32_t d = dp.get(static_cast<int>(dx), static_cast<int>(dy));
        uint32_t r = rop == ROP_SRCCOPY ? s : apply_rop(rop, pattern, s, d);
        dp.set(static_cast<int>(dx), static_cast<int>(dy), r);
      }
    }
  }
  cairo_region_destroy(draw);
  return true;
}

std::optional<std::vector<uint8_t>> read_file(const char *path, size_t limit) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<uint8_t> buf;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<uint64_t>(st.st_size) < limit) {
    buf.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < buf.size()) {
      ssize_t r = ::read(fd, buf.data() + got, buf.size() - got);
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    buf.resize(got);
  }
  ::close(fd);
  return buf;
}

}  // namespace veq::pm::gpi

using namespace veq::pm::gpi;

extern "C" {

PM_HBM pm_gpiCreateBitmap(const void *info, size_t infoLen, const void *bits, size_t bitsLen) {
  auto b = bitmap_from_info(static_cast<const uint8_t *>(info), infoLen,
                            static_cast<const uint8_t *>(bits), bitsLen);
  return b ? add_object(b) : 0;
}

PM_HBM pm_gpiCreateBitmapSized(int32_t cx, int32_t cy) {
  auto b = new_bitmap(cx, cy);
  return b ? add_object(b) : 0;
}

PM_HBM pm_querySysBitmap(int32_t id) {
  return id == SBMP_SYSMENU || id == SBMP_OLDSYSMENU ? kSysBitmapBase + static_cast<PM_HBM>(id) : 0;
}

PM_HBM pm_gpiLoadBitmapBmp(const void *data, size_t len) {
  const uint8_t *p = static_cast<const uint8_t *>(data);
  if (!p || len < 14) return 0;
  size_t pos = 0;
  if (p[0] == 'B' && p[1] == 'A') pos = 14;  // array: its first bitmap
  if (len < pos + 14 || p[pos] != 'B' || p[pos + 1] != 'M') return 0;
  uint32_t offBits = u32(p + pos + 10);
  size_t infoAt = pos + 14;
  Info in;
  if (!parse_info(p + infoAt, len - infoAt, in)) return 0;
  size_t after = infoAt + in.infoLen;
  size_t bitsAt = after;
  if (offBits >= after && offBits <= len && len - offBits >= in.bitsLen) bitsAt = offBits;
  if (bitsAt > len) return 0;
  auto b = decode(in, p + bitsAt, len - bitsAt);
  return b ? add_object(b) : 0;
}

PM_HBM pm_gpiLoadBitmapFile(const char *path) {
  if (!path) return 0;
  auto buf = read_file(path, 512 << 20);
  if (!buf) return 0;
  return pm_gpiLoadBitmapBmp(buf->data(), buf->size());
}

int pm_gpiQueryBitmapSize(PM_HBM h, PM_SIZE *size, int32_t *bitCount) {
  auto b = find<Bitmap>(h);
  if (!b) return 0;
  if (size) *size = PM_SIZE{cairo_image_surface_get_width(b->surface.s),
                            cairo_image_surface_get_height(b->surface.s)};
  if (bitCount) *bitCount = b->bitCount;
  return 1;
}

cairo_surface_t *pm_gpiQueryBitmapSurface(PM_HBM h) {
  auto b = find<Bitmap>(h);
  return b ? b->surface.s : nullptr;
}

int pm_gpiDeleteBitmap(PM_HBM h) {
  auto b = find<Bitmap>(h);
  if (!b) return 0;
  std::lock_guard lock(table_mutex());
  if (b->selectedIn) return 0;
  remove_object(h);
  return 1;
}

PM_HBM pm_gpiSetBitmap(PM_HPS hps, PM_HBM h) {
  auto ps = find<PS>(hps);
  if (!ps || !ps->memory) return PM_HBM_ERROR;
  std::shared_ptr<Bitmap> b;
  if (h) {
    b = find<Bitmap>(h);
    if (!b) return PM_HBM_ERROR;
  }
  std::lock_guard lock(table_mutex());
  if (b && b->selectedIn && b->selectedIn != hps) return PM_HBM_ERROR;
  PM_HBM prev = ps->bitmap;
  if (prev && prev != h) {
    if (auto pb = find<Bitmap>(prev)) pb->selectedIn = 0;
  }
  ps->bitmap = h;
  if (b) {
    b->selectedIn = hps;
    ps->surface.reset(cairo_surface_reference(b->surface.s));
    ps->w = cairo_image_surface_get_width(b->surface.s);
    ps->h = cairo_image_surface_get_height(b->surface.s);
  } else {
    ps->surface.reset();
    ps->w = ps->h = 0;
  }
  return prev;
}

int pm_gpiBitBlt(PM_HPS hdst, PM_HPS hsrc, const PM_RECT *target, const PM_RECT *source,
                 uint32_t rop) {
  auto dst = find<PS>(hdst);
  if (!dst || !target) return 0;
  std::shared_ptr<PS> src;
  if (hsrc) {
    src = find<PS>(hsrc);
    if (!src) return 0;
  }
  PM_RECT srcRect = source ? *source
                           : PM_RECT{0, 0, target->xRight - target->xLeft, target->yTop - target->yBottom};
  int64_t pat = dst->rgb_of(dst->colour);
  Area da = area_of(*dst);
  Area sa;
  if (src) sa = area_of(*src);
  cairo_region_t *clip = clip_region_of(*dst);
  bool ok = blit(da, clip, *target, src ? &sa : nullptr, srcRect, rop,
                 pat < 0 ? 0 : static_cast<uint32_t>(pat));
  cairo_region_destroy(clip);
  return ok ? 1 : 0;
}

int pm_gpiDrawBitmap(PM_HPS hps, PM_HBM h, const PM_RECT *target, uint32_t rop) {
  auto ps = find<PS>(hps);
  auto b = find<Bitmap>(h);
  if (!ps || !b) return 0;
  Area sa = area_of(*b);
  PM_RECT srcRect{0, 0, sa.w, sa.h};
  PM_RECT t = target ? *target : srcRect;
  int64_t pat = ps->rgb_of(ps->colour);
  cairo_region_t *clip = clip_region_of(*ps);
  bool ok = blit(area_of(*ps), clip, t, &sa, srcRect, rop, pat < 0 ? 0 : static_cast<uint32_t>(pat));
  cairo_region_destroy(clip);
  return ok ? 1 : 0;
}

}  // extern "C"
