// Internal objects of the drawing part of veqpm (presentation spaces,
// bitmaps, regions, fonts, pointers) and the helpers the gpi_*.cpp modules
// share. Objects live in one handle table of the process; a lookup hands out
// a shared_ptr, so an object deleted on another thread stays valid for the
// call that holds it.
#pragma once

#include "pm_lazy.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "veq/pm_gpi.h"

namespace veq::pm::gpi {

struct Object {
  virtual ~Object() = default;
};

// Handle table ---------------------------------------------------------------
uint32_t add_object(std::shared_ptr<Object> obj);
std::shared_ptr<Object> find_object(uint32_t handle);
std::shared_ptr<Object> remove_object(uint32_t handle);
std::mutex &table_mutex();  // guards the cross-object links below

template <class T>
std::shared_ptr<T> find(uint32_t handle) {
  return std::dynamic_pointer_cast<T>(find_object(handle));
}

// Owner of a cairo reference.
struct SurfaceRef {
  cairo_surface_t *s = nullptr;
  SurfaceRef() = default;
  explicit SurfaceRef(cairo_surface_t *take) : s(take) {}
  SurfaceRef(const SurfaceRef &) = delete;
  SurfaceRef &operator=(const SurfaceRef &) = delete;
  ~SurfaceRef() { reset(); }
  void reset(cairo_surface_t *take = nullptr) {
    if (s) cairo_surface_destroy(s);
    s = take;
  }
};

// System pointers (pm_querySysPointer) are handles of their own range,
// above those of loaded icons: the base plus the SPTR_ number.
inline constexpr PM_HPTR kSysPointerBase = 0x7FFF0000u;
// System bitmaps (pm_querySysBitmap) likewise: the base plus the SBMP_ number.
inline constexpr PM_HBM kSysBitmapBase = 0x7FFE0000u;

// Bitmaps: an RGB24 image surface. ---------------------------------------------
struct Bitmap : Object {
  SurfaceRef surface;
  int32_t bitCount = 24;
  PM_HPS selectedIn = 0;  // memory PS holding it (guarded by table_mutex)
};
// Makes a bitmap object of cx x cy (pixels black); null for a bad size.
std::shared_ptr<Bitmap> new_bitmap(int32_t cx, int32_t cy);
// Parses an information block (+ bits) as pm_gpiCreateBitmap describes.
// Length of the information block (header + colour table) and its bit
// count; 0 when it is malformed.
size_t bitmap_info_length(const uint8_t *info, size_t n, int32_t *bits);
std::shared_ptr<Bitmap> bitmap_from_info(const uint8_t *info, size_t infoLen, const uint8_t *bits,
                                         size_t bitsLen);
// The bytes of the file at path (bitmap and icon files); empty when it is
// not a regular file or not smaller than limit bytes; nothing when it
// cannot be opened.
std::optional<std::vector<uint8_t>> read_file(const char *path, size_t limit);

// Regions --------------------------------------------------------------------------
struct Region : Object {
  cairo_region_t *rgn = nullptr;
  PM_HPS clipOf = 0;  // PS using it as clip region (guarded by table_mutex)
  Region() : rgn(cairo_region_create()) {}
  ~Region() override { cairo_region_destroy(rgn); }
};
int32_t region_complexity(const cairo_region_t *r);

// Fonts ------------------------------------------------------------------------------
// A logical font: face, size and the metrics and advances computed from the
// font file's design units.
struct Font {
  std::string face;       // as requested
  std::string family;     // the fontconfig family it is drawn with
  int32_t height = 16;    // maximum baseline extent
  int32_t width = 0;      // requested average width (0: natural)
  uint32_t flags = 0;     // FATTR_SEL_*
  bool matched = true;    // face known (FONT_MATCH) or substituted
  cairo_font_face_t *cface = nullptr;  // owned by the face cache
  double emX = 0, emY = 0;             // font matrix scale in pixels
  PM_FONTMETRICS metrics{};
  // Per code page: glyph index and advance of each byte.
  struct Map {
    std::array<uint32_t, 256> glyph{};
    std::array<int32_t, 256> advance{};
  };
  std::map<int32_t, Map> maps;
  std::mutex mapsMutex;
  const Map &map_for(int32_t codePage);
};
// Makes a font; null when the height or width is out of range.
std::shared_ptr<Font> make_font(const char *face, int32_t height, int32_t width, uint32_t flags);
// The same font made for a character box: an em square of boxX by boxY
// pixels (an outline font's size); null when the box is out of range.
std::shared_ptr<Font> make_font_box(const Font &like, int32_t boxX, int32_t boxY);
bool valid_code_page(int32_t cp);

// Presentation spaces -----------------------------------------------------------------
struct PS : Object {
  PM_HPS handle = 0;
  SurfaceRef surface;  // null for a memory PS without bitmap
  int32_t ox = 0, oyTop = 0, w = 0, h = 0;
  bool memory = false;
  PM_HBM bitmap = 0;
  std::optional<PM_RECT> clipRect;
  PM_HRGN clipRgn = 0;

  int32_t colour = CLR_NEUTRAL, back = CLR_BACKGROUND;
  int32_t mix = FM_OVERPAINT, backMix = BM_LEAVEALONE;
  int32_t lineType = LINETYPE_SOLID, lineWidth = 1, lineWidthGeom = 1;
  PM_POINT pos{0, 0};

  std::array<int32_t, 256> table{};
  int32_t tableSize = 16;
  bool rgbMode = false;

  // Path: recorded operations replayed on a cairo context.
  bool inPath = false, pathReady = false;
  std::vector<std::function<void(cairo_t *)>> path;

  std::map<int32_t, std::shared_ptr<Font>> fonts;
  int32_t charSet = LCID_DEFAULT;
  int32_t boxX = 0, boxY = 0;  // character box of logical fonts (0: none)
  std::shared_ptr<Font> defaultFont;
  int32_t codePage = 850;

  PM_GPIOBSERVER observer = nullptr;
  void *observerUser = nullptr;

  void reset_attributes();
  const Font &font() const;
  // RGB of a colour, or -1 when the colour is invalid.
  int64_t rgb_of(int32_t c, bool asBackground = false) const;
};

// The default logical colour table (indexes 0..15).
extern const std::array<int32_t, 16> kDefaultTable;

// Clip of a PS in PS coordinates: the area, the clip rectangle and the clip
// region. Caller owns the result (cairo_region_destroy).
cairo_region_t *clip_region_of(const PS &ps);
// A cairo context on the PS's surface, with user space = PS coordinates
// (y up) and the clip applied; null when the PS has nothing to draw on.
cairo_t *context_for(const PS &ps);
// Sets user space = PS coordinates for a PS area at (ox, oyTop) of the
// context's target, clips, and turns antialiasing off.
void apply_space(cairo_t *cr, const PS &ps, int32_t ox, int32_t oyTop);

// Paints a shape: `build` adds the shape's path to a context whose user
// space is PS coordinates, then it is filled (fill = true, with `rule`) or
// stroked with the context's line settings (`setup` sets them). Colour RGB
// and mix as given. Non-overpaint mixes go through a coverage mask.
bool paint_shape(const PS &ps, const std::function<void(cairo_t *)> &build, bool fill,
                 cairo_fill_rule_t rule, uint32_t rgb, int32_t mix,
                 const std::function<void(cairo_t *)> &setup = {});
// Result bits of a two-input mix table (bit (S*2 + D)).
uint32_t mix_table(int32_t mix);
inline uint32_t apply_mix(uint32_t table, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  if (table & 1) r |= ~s & ~d;
  if (table & 2) r |= ~s & d;
  if (table & 4) r |= s & ~d;
  if (table & 8) r |= s & d;
  return r & 0xFFFFFF;
}
inline uint32_t apply_rop(uint32_t rop, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(rop & (1u << i))) continue;
    uint32_t t = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    r |= t;
  }
  return r & 0xFFFFFF;
}

// Pixel access of a 32-bit image surface (ARGB32 or RGB24).
struct Pixels {
  uint8_t *data = nullptr;
  int stride = 0, width = 0, height = 0;
  cairo_surface_t *s = nullptr;
  explicit Pixels(cairo_surface_t *surface);  // flushes; data null if unusable
  ~Pixels();                                   // marks dirty when written
  bool ok() const { return data != nullptr; }
  uint32_t get(int x, int y) const {
    return reinterpret_cast<const uint32_t *>(data + y * stride)[x] & 0xFFFFFF;
  }
  void set(int x, int y, uint32_t rgb) {
    reinterpret_cast<uint32_t *>(data + y * stride)[x] = 0xFF000000u | (rgb & 0xFFFFFF);
    written = true;
  }
  bool written = false;
};

// Raster copy between two areas (PS coordinates), clipped to dstClip.
struct Area {
  cairo_surface_t *s = nullptr;
  int32_t ox = 0, oyTop = 0, w = 0, h = 0;
};
bool blit(const Area &dst, const cairo_region_t *dstClip, const PM_RECT &target, const Area *src,
          const PM_RECT &source, uint32_t rop, uint32_t pattern);

void notify_fill(const PS &ps, const PM_RECT &r, int32_t colour);

}  // namespace veq::pm::gpi
