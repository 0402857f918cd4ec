// Icons and pointers from icon and cursor files.
//
// File layout (little-endian): u16 0, u16 type (1 icon, 2 cursor), u16 count,
// then count entries of 16 bytes: u8 width, u8 height (0 = 256), u8 colours,
// u8 0, u16 planes (cursor: hot spot x), u16 bit count (cursor: hot spot y,
// from the top), u32 size of the image, u32 offset of the image. An image is
// either a PNG file or a bitmap information header (12 or 40 bytes, height
// counting the image and its mask: twice the icon's height), the colour
// table, the image bits (XOR) and the 1-bit AND mask, rows bottom-up and
// padded to 4 bytes. A pointer keeps the image and the mask as bitmaps; the
// mask is white where the icon is transparent.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "gpi_internal.h"
#include "veq/pm.h"

namespace veq::pm::gpi {

namespace {

uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void put32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

struct Pointer : Object {
  int32_t cx = 0, cy = 0, xHot = 0, yHot = 0;
  PM_HBM color = 0, mask = 0;
  ~Pointer() override {
    if (color) remove_object(color);
    if (mask) remove_object(mask);
  }
};

struct Image {
  std::shared_ptr<Bitmap> color, mask;
};

const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct PngReader {
  const uint8_t *p;
  size_t left;
};

cairo_status_t png_read(void *closure, unsigned char *data, unsigned int length) {
  auto *r = static_cast<PngReader *>(closure);
  if (length > r->left) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->p, length);
  r->p += length;
  r->left -= length;
  return CAIRO_STATUS_SUCCESS;
}

bool decode_png(const uint8_t *p, size_t n, Image &out) {
  PngReader rd{p, n};
  SurfaceRef s(cairo_image_surface_create_from_png_stream(png_read, &rd));
  if (cairo_surface_status(s.s) != CAIRO_STATUS_SUCCESS) return false;
  int w = cairo_image_surface_get_width(s.s), h = cairo_image_surface_get_height(s.s);
  out.color = new_bitmap(w, h);
  out.mask = new_bitmap(w, h);
  if (!out.color || !out.mask) return false;
  cairo_format_t f = cairo_image_surface_get_format(s.s);
  cairo_surface_flush(s.s);
  const uint8_t *d = cairo_image_surface_get_data(s.s);
  int st = cairo_image_surface_get_stride(s.s);
  Pixels c(out.color->surface.s), m(out.mask->surface.s);
  if (!c.ok() || !m.ok()) return false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v;
      if (f == CAIRO_FORMAT_ARGB32 || f == CAIRO_FORMAT_RGB24)
        v = reinterpret_cast<const uint32_t *>(d + y * st)[x];
      else if (f == CAIRO_FORMAT_A8)
        v = static_cast<uint32_t>(d[y * st + x]) << 24;
      else
        return false;
      uint32_t a = f == CAIRO_FORMAT_RGB24 ? 255 : v >> 24;
      if (a >= 128) {
        // premultiplied: scale the colour back
        uint32_t r = ((v >> 16) & 0xFF) * 255 / a, g = ((v >> 8) & 0xFF) * 255 / a, b = (v & 0xFF) * 255 / a;
        c.set(x, y, (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u));
        m.set(x, y, 0);
      } else {
        c.set(x, y, 0);
        m.set(x, y, 0xFFFFFF);
      }
    }
  return true;
}

// Size and bit count of an entry's image without decoding it.
bool peek(const uint8_t *p, size_t n, int32_t &cx, int32_t &cy, int32_t &bits) {
  if (n >= 24 && std::memcmp(p, kPng, 8) == 0) {
    if (std::memcmp(p + 12, "IHDR", 4) != 0) return false;
    auto be32 = [](const uint8_t *q) {
      return (static_cast<uint32_t>(q[0]) << 24) | (q[1] << 16) | (q[2] << 8) | q[3];
    };
    cx = static_cast<int32_t>(be32(p + 16));
    cy = static_cast<int32_t>(be32(p + 20));
    bits = 32;
    return cx > 0 && cy > 0;
  }
  if (n < 16) return false;
  uint32_t hl = le32(p);
  if (hl == 12) {
    cx = le16(p + 4);
    cy = le16(p + 6) / 2;
    bits = le16(p + 10);
  } else if (hl == 40 || hl == 108 || hl == 124) {
    cx = static_cast<int32_t>(le32(p + 4));
    cy = static_cast<int32_t>(le32(p + 8)) / 2;
    bits = le16(p + 14);
  } else {
    return false;
  }
  return cx > 0 && cy > 0;
}

bool decode_dib(const uint8_t *p, size_t n, Image &out) {
  if (n >= 8 && std::memcmp(p, kPng, 8) == 0) return decode_png(p, n, out);
  if (n < 16) return false;
  uint32_t hl = le32(p);
  if (hl > n || hl < 12) return false;
  // The header with the height of the image alone.
  std::vector<uint8_t> info(p, p + n);
  int32_t cy;
  if (hl == 12) {
    cy = le16(p + 6) / 2;
    info[6] = static_cast<uint8_t>(cy);
    info[7] = static_cast<uint8_t>(cy >> 8);
  } else {
    if (hl < 16) return false;
    cy = static_cast<int32_t>(le32(p + 8)) / 2;
    if (cy <= 0) return false;
    put32(info.data() + 8, static_cast<uint32_t>(cy));
    if (hl >= 24) put32(info.data() + 20, 0);  // image size: not used
  }
  int32_t bits = 0;
  size_t infoLen = bitmap_info_length(info.data(), info.size(), &bits);
  if (infoLen == 0) return false;
  int32_t cx = hl == 12 ? le16(p + 4) : static_cast<int32_t>(le32(p + 4));
  if (cx <= 0 || cx > 1024 || cy > 1024) return false;
  size_t row = ((static_cast<size_t>(cx) * bits + 31) / 32) * 4;
  size_t xorLen = row * static_cast<size_t>(cy);
  size_t maskRow = ((static_cast<size_t>(cx) + 31) / 32) * 4;
  size_t andLen = maskRow * static_cast<size_t>(cy);
  if (n - infoLen < xorLen) return false;
  out.color = bitmap_from_info(info.data(), infoLen, p + infoLen, xorLen);
  if (!out.color) return false;
  out.mask = new_bitmap(cx, cy);
  if (!out.mask) return false;
  Pixels c(out.color->surface.s), m(out.mask->surface.s);
  if (!c.ok() || !m.ok()) return false;
  bool haveMask = n - infoLen - xorLen >= andLen;
  const uint8_t *andBits = p + infoLen + xorLen;
  // 32-bit images carry alpha; when any alpha is set it decides.
  bool alpha = false;
  if (bits == 32) {
    for (int32_t y = 0; y < cy && !alpha; ++y)
      for (int32_t x = 0; x < cx; ++x)
        if (p[infoLen + y * row + x * 4 + 3]) {
          alpha = true;
          break;
        }
  }
  for (int32_t r = 0; r < cy; ++r) {
    int y = cy - 1 - r;
    for (int32_t x = 0; x < cx; ++x) {
      bool transparent;
      if (alpha)
        transparent = p[infoLen + r * row + x * 4 + 3] < 128;
      else
        transparent = haveMask && ((andBits[r * maskRow + x / 8] >> (7 - x % 8)) & 1);
      m.set(x, y, transparent ? 0xFFFFFF : 0);
      if (transparent && alpha) c.set(x, y, 0);
    }
  }
  return true;
}

// The system icons, drawn once: information (a blue disc with "i"),
// question (a blue disc with "?"), error (a red disc with a cross) and
// warning (a yellow triangle with "!"), 32 x 32, transparent around.
std::shared_ptr<Pointer> system_icon(int32_t id) {
  static std::mutex mu;
  static std::map<int32_t, std::shared_ptr<Pointer>> made;
  std::lock_guard lk(mu);
  if (auto it = made.find(id); it != made.end()) return it->second;
  constexpr int32_t n = 32;
  auto color = new_bitmap(n, n), mask = new_bitmap(n, n);
  if (!color || !mask) return nullptr;
  const bool warning = id == SPTR_ICONWARNING;
  auto shape = [&](cairo_t *cr) {
    if (warning) {
      cairo_move_to(cr, 16, 1);
      cairo_line_to(cr, 31, 30);
      cairo_line_to(cr, 1, 30);
      cairo_close_path(cr);
    } else {
      cairo_arc(cr, 16, 16, 15, 0, 2 * 3.14159265358979);
    }
  };
  cairo_t *m = cairo_create(mask->surface.s);
  cairo_set_source_rgb(m, 1, 1, 1);
  cairo_paint(m);
  cairo_set_source_rgb(m, 0, 0, 0);
  shape(m);
  cairo_fill(m);
  cairo_destroy(m);
  cairo_t *c = cairo_create(color->surface.s);  // black around: left as it is
  if (id == SPTR_ICONERROR) cairo_set_source_rgb(c, 0.8, 0, 0);
  else if (warning) cairo_set_source_rgb(c, 1, 0.8, 0);
  else cairo_set_source_rgb(c, 0, 0, 0.6);
  shape(c);
  cairo_fill(c);
  if (warning) cairo_set_source_rgb(c, 0, 0, 0);
  else cairo_set_source_rgb(c, 1, 1, 1);
  cairo_set_line_width(c, 4);
  cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
  switch (id) {
    case SPTR_ICONINFORMATION:
      cairo_move_to(c, 16, 14);
      cairo_line_to(c, 16, 25);
      cairo_stroke(c);
      cairo_arc(c, 16, 8, 2.5, 0, 2 * 3.14159265358979);
      cairo_fill(c);
      break;
    case SPTR_ICONQUESTION:
      cairo_arc(c, 16, 11, 5, 3.14159265358979, 2.2 * 3.14159265358979);
      cairo_line_to(c, 16, 19);
      cairo_stroke(c);
      cairo_arc(c, 16, 25, 2.5, 0, 2 * 3.14159265358979);
      cairo_fill(c);
      break;
    case SPTR_ICONERROR:
      cairo_move_to(c, 10, 10);
      cairo_line_to(c, 22, 22);
      cairo_move_to(c, 22, 10);
      cairo_line_to(c, 10, 22);
      cairo_stroke(c);
      break;
    default:
      cairo_move_to(c, 16, 11);
      cairo_line_to(c, 16, 21);
      cairo_stroke(c);
      cairo_arc(c, 16, 26, 2, 0, 2 * 3.14159265358979);
      cairo_fill(c);
      break;
  }
  cairo_destroy(c);
  cairo_surface_flush(color->surface.s);
  cairo_surface_flush(mask->surface.s);
  auto ptr = std::make_shared<Pointer>();
  ptr->cx = ptr->cy = n;
  ptr->xHot = ptr->yHot = n / 2;
  ptr->color = add_object(color);
  ptr->mask = add_object(mask);
  made[id] = ptr;
  return ptr;
}

// A loaded pointer, or the drawn image of a system icon.
std::shared_ptr<Pointer> pointer_of(PM_HPTR h) {
  if (auto ptr = find<Pointer>(h)) return ptr;
  if (h >= kSysPointerBase + SPTR_ICONINFORMATION && h <= kSysPointerBase + SPTR_ICONWARNING)
    return system_icon(static_cast<int32_t>(h - kSysPointerBase));
  return nullptr;
}

}  // namespace

}  // namespace veq::pm::gpi

using namespace veq::pm::gpi;

extern "C" {

PM_HPTR pm_gpiLoadIcon(const void *data, size_t len) {
  const uint8_t *p = static_cast<const uint8_t *>(data);
  if (!p || len < 6 || le16(p) != 0) return 0;
  uint16_t type = le16(p + 2), count = le16(p + 4);
  if ((type != 1 && type != 2) || count == 0 || len < 6 + 16u * count) return 0;
  int best = -1;
  int64_t bestScore = 0;
  for (int i = 0; i < count; ++i) {
    const uint8_t *e = p + 6 + 16 * i;
    uint32_t size = le32(e + 8), off = le32(e + 12);
    if (off > len || size > len - off) continue;
    int32_t cx, cy, bits;
    if (!peek(p + off, size, cx, cy, bits)) continue;
    // In 64 bits: the sizes come from the file and may be anything.
    int64_t score = (std::llabs(int64_t{cx} - 32) + std::llabs(int64_t{cy} - 32)) * 64 - bits;
    if (best < 0 || score < bestScore) {
      best = i;
      bestScore = score;
    }
  }
  if (best < 0) return 0;
  const uint8_t *e = p + 6 + 16 * best;
  Image img;
  if (!decode_dib(p + le32(e + 12), le32(e + 8), img)) return 0;
  auto ptr = std::make_shared<Pointer>();
  ptr->cx = cairo_image_surface_get_width(img.color->surface.s);
  ptr->cy = cairo_image_surface_get_height(img.color->surface.s);
  if (type == 2) {
    ptr->xHot = std::min<int32_t>(le16(e + 4), ptr->cx - 1);
    ptr->yHot = ptr->cy - 1 - std::min<int32_t>(le16(e + 6), ptr->cy - 1);
  } else {
    ptr->xHot = ptr->cx / 2;
    ptr->yHot = ptr->cy / 2;
  }
  ptr->color = add_object(img.color);
  ptr->mask = add_object(img.mask);
  return add_object(ptr);
}

PM_HPTR pm_gpiLoadIconFile(const char *path) {
  if (!path || !*path) return 0;
  auto buf = read_file(path, 16 << 20);
  if (!buf) return 0;
  return pm_gpiLoadIcon(buf->data(), buf->size());
}

int pm_gpiQueryPointerInfo(PM_HPTR h, PM_POINTERINFO *info) {
  auto ptr = pointer_of(h);
  if (!ptr || !info) return 0;
  *info = PM_POINTERINFO{ptr->cx, ptr->cy, ptr->xHot, ptr->yHot, ptr->color, ptr->mask};
  return 1;
}

int pm_gpiDrawPointer(PM_HPS ps, int32_t x, int32_t y, PM_HPTR h) {
  auto ptr = pointer_of(h);
  if (!ptr) return 0;
  PM_RECT t{x, y, x + ptr->cx, y + ptr->cy};
  return pm_gpiDrawBitmap(ps, ptr->mask, &t, ROP_SRCAND) &&
                 pm_gpiDrawBitmap(ps, ptr->color, &t, ROP_SRCINVERT)
             ? 1
             : 0;
}

int pm_gpiDestroyPointer(PM_HPTR h) {
  auto ptr = find<Pointer>(h);
  if (!ptr) return 0;
  remove_object(h);
  return 1;
}

}  // extern "C"
