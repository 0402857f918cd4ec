// Logical fonts: face names mapped to DejaVu fonts through fontconfig, metrics
// computed from the font files' design units, code-page tables, and the list
// of fonts offered by size.
//
// Metrics (for a maximum baseline extent H in pixels and the font's hhea
// ascender A, descender D and units per em U):
//   ascender  = round(H * A / (A + D)),  descender = H - ascender,
//   em height = round(H * U / (A + D)),  internal leading = H - em height,
//   average width = round(OS/2 xAvgCharWidth * emX / U), or the width asked
//   for (the glyphs are then stretched horizontally by emX / emY);
//   advances  = round(design advance * emX / U); every advance of a
//   monospaced face equals the average width, so grids line up.
// No hinted value enters a metric, so they are equal on every machine with
// the same font files. Glyphs are rendered by cairo with grey antialiasing,
// slight hinting and unhinted metrics (see text_font_options in gpi_text).

#include <cmath>
#include <cstring>
#include <strings.h>

#include "gpi_internal.h"
#include "pm_cptab.h"

namespace veq::pm::gpi {

namespace {


// Code page 437 shows the bytes 0x01..0x1F as the PC display's symbols
// (the window handler draws its symbol set so); in the other code pages a
// control byte draws no glyph.
const uint16_t kPcSymbols[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

uint32_t to_unicode(int32_t cp, uint8_t b) {
  if (b < 0x20) return cp == 437 ? kPcSymbols[b] : 0;
  if (b < 0x7F) return b;
  if (cp == 437 || cp == 850) return b == 0x7F ? 0x2302 : cp_pc_unicode(cp, b);
  if (b < 0xA0) return 0;  // ISO 8859-1 controls
  return b;
}

// One font file: a face for cairo's rendering and a twin for our own
// metric lookups (FreeType faces are not shared between threads).
struct FaceFile {
  FT_Face render = nullptr;
  FT_Face metric = nullptr;
  cairo_font_face_t *cface = nullptr;
};

struct FaceCache {
  std::mutex m;  // guards everything here and every FaceFile::metric
  FT_Library lib = nullptr;
  std::map<std::string, FaceFile *> byKey;  // "family|bold|italic"
};

FaceCache &faces() {
  static FaceCache *c = new FaceCache;  // kept until process end with its faces
  return *c;
}

// The file fontconfig chooses for a family and style; empty if none.
std::string find_file(const char *family, bool bold, bool italic) {
  static std::once_flag once;
  std::call_once(once, [] { FcInit(); });
  FcPattern *pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern *match = FcFontMatch(nullptr, pat, &res);
  std::string file;
  FcChar8 *f = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch) file = reinterpret_cast<char *>(f);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pat);
  return file;
}

// Called with faces().m held.
FaceFile *load_face(const char *family, bool bold, bool italic) {
  FaceCache &c = faces();
  std::string key = std::string(family) + (bold ? "|b" : "|") + (italic ? "i" : "");
  auto it = c.byKey.find(key);
  if (it != c.byKey.end()) return it->second;
  if (!c.lib && FT_Init_FreeType(&c.lib) != 0) return nullptr;
  std::string file = find_file(family, bold, italic);
  if (file.empty()) return nullptr;
  auto *ff = new FaceFile;
  if (FT_New_Face(c.lib, file.c_str(), 0, &ff->render) != 0 ||
      FT_New_Face(c.lib, file.c_str(), 0, &ff->metric) != 0 || !FT_IS_SCALABLE(ff->metric)) {
    if (ff->render) FT_Done_Face(ff->render);
    if (ff->metric) FT_Done_Face(ff->metric);
    delete ff;
    return nullptr;
  }
  ff->cface = cairo_ft_font_face_create_for_ft_face(ff->render, 0);
  c.byKey.emplace(key, ff);
  return ff;
}

struct FaceName {
  const char *name;
  const char *family;
};
// Faces the system names, and the font each one is drawn with.
const FaceName kFaces[] = {
    {"System", "DejaVu Sans Mono"},
    {"System Monospaced", "DejaVu Sans Mono"},
    {"System VIO", "DejaVu Sans Mono"},
    {"Courier", "DejaVu Sans Mono"},
    {"Courier New", "DejaVu Sans Mono"},
    {"Helv", "DejaVu Sans"},
    {"Helvetica", "DejaVu Sans"},
    {"Tms Rmn", "DejaVu Sans"},
    {"Times New Roman", "DejaVu Sans"},
    {"Arial", "DejaVu Sans"},
};

// The faces that pm_gpiQueryFonts lists, at these heights.
const char *const kListed[] = {"System Monospaced", "Courier", "System", "Helv"};
const int32_t kListedHeights[] = {8, 10, 12, 14, 16, 20, 24};

}  // namespace

bool valid_code_page(int32_t cp) {
  return cp == 437 || cp == 850 || cp == 819 || cp == 1004 || cp == 1252;
}

namespace {

// A face name as the system knows it: a face of the table, or a compound
// face name (pm_gpiQueryFaceString) of such a face and its style words,
// which add their selection flags. False for any other name.
bool resolve_face(const char *face, const char **family, uint32_t &flags) {
  if (!face) return false;
  for (const FaceName &f : kFaces)
    if (strcasecmp(face, f.name) == 0) {
      *family = f.family;
      return true;
    }
  // The longest face of the table that starts the name, then style words.
  const FaceName *base = nullptr;
  std::size_t baseLen = 0;
  for (const FaceName &f : kFaces) {
    const std::size_t n = std::strlen(f.name);
    if (n > baseLen && strncasecmp(face, f.name, n) == 0 && face[n] == ' ') base = &f, baseLen = n;
  }
  if (!base) return false;
  uint32_t extra = 0;
  std::string rest = face + baseLen;
  for (std::size_t at = 0; at < rest.size();) {
    const std::size_t end = std::min(rest.find(' ', at), rest.size());
    const std::string word = rest.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    if (strcasecmp(word.c_str(), "Bold") == 0) extra |= FATTR_SEL_BOLD;
    else if (strcasecmp(word.c_str(), "Italic") == 0 || strcasecmp(word.c_str(), "Oblique") == 0)
      extra |= FATTR_SEL_ITALIC;
    else if (strcasecmp(word.c_str(), "Book") != 0 && strcasecmp(word.c_str(), "Regular") != 0 &&
             strcasecmp(word.c_str(), "Roman") != 0 && strcasecmp(word.c_str(), "Normal") != 0)
      return false;
  }
  *family = base->family;
  flags |= extra;
  return true;
}

// Fills the metrics of a font of the height asked for, or, with an em box
// (boxY > 0), of the height that gives that em square.
std::shared_ptr<Font> build_font(std::shared_ptr<Font> font, int32_t height, int32_t width, int32_t boxX,
                                 int32_t boxY) {
  FaceCache &c = faces();
  std::lock_guard lock(c.m);
  FaceFile *regular = load_face(font->family.c_str(), false, false);
  if (!regular) return nullptr;
  FaceFile *render = load_face(font->family.c_str(), font->flags & FATTR_SEL_BOLD, font->flags & FATTR_SEL_ITALIC);
  if (!render) render = regular;
  font->cface = render->cface;

  FT_Face f = regular->metric;
  double U = f->units_per_EM, A = f->ascender, D = -f->descender;
  if (A + D <= 0 || U <= 0) return nullptr;
  if (boxY > 0) height = std::max<int32_t>(1, static_cast<int32_t>(std::lround(boxY * (A + D) / U)));
  if (height < 1 || height > 2000) return nullptr;
  font->height = height;
  double emY = boxY > 0 ? boxY : height * U / (A + D);
  TT_OS2 *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  double avgUnits = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : U / 2;
  bool fixed = FT_IS_FIXED_WIDTH(f);
  if (fixed) {
    FT_Fixed adv = 0;
    FT_UInt g = FT_Get_Char_Index(f, '0');
    if (g && FT_Get_Advance(f, g, FT_LOAD_NO_SCALE, &adv) == 0 && adv > 0) avgUnits = adv;
  }
  double naturalAvg = avgUnits * emY / U;
  double emX = boxY > 0 ? boxX : width > 0 ? emY * width / naturalAvg : emY;
  if (boxY > 0) width = boxX == boxY ? 0 : std::max<int32_t>(1, static_cast<int32_t>(std::lround(avgUnits * emX / U)));
  font->width = width;
  font->emX = emX;
  font->emY = emY;

  PM_FONTMETRICS &m = font->metrics;
  std::snprintf(m.face, sizeof m.face, "%s", font->face.c_str());
  m.maxBaselineExt = height;
  m.maxAscender = static_cast<int32_t>(std::lround(height * A / (A + D)));
  m.maxDescender = height - m.maxAscender;
  m.emHeight = static_cast<int32_t>(std::lround(emY));
  m.internalLeading = height - m.emHeight;
  m.avgCharWidth = width > 0 ? width : std::max<int32_t>(1, std::lround(naturalAvg));
  m.maxCharInc = fixed ? m.avgCharWidth
                       : std::max<int32_t>(m.avgCharWidth, std::lround(f->max_advance_width * emX / U));
  m.underscoreSize = std::max<int32_t>(1, std::lround(f->underline_thickness * emY / U));
  m.underscorePosition = std::max<int32_t>(1, std::lround(-f->underline_position * emY / U));
  if (m.maxDescender > 0)
    m.underscorePosition = std::min(m.underscorePosition, std::max(1, m.maxDescender - m.underscoreSize + 1));
  m.type = fixed ? PM_FONT_FIXED : 0;
  return font;
}

}  // namespace

std::shared_ptr<Font> make_font(const char *face, int32_t height, int32_t width, uint32_t flags) {
  if (height == 0) height = 16;
  if (height < 1 || height > 1000 || width < 0 || width > 1000) return nullptr;
  const char *family = "DejaVu Sans Mono";
  auto font = std::make_shared<Font>();
  font->matched = resolve_face(face, &family, flags);
  font->face = face ? std::string(face).substr(0, 31) : std::string("System");
  font->family = family;
  font->flags = flags;
  return build_font(font, height, width, 0, 0);
}

std::shared_ptr<Font> make_font_box(const Font &like, int32_t boxX, int32_t boxY) {
  if (boxX < 1 || boxY < 1 || boxX > 1000 || boxY > 1000) return nullptr;
  auto font = std::make_shared<Font>();
  font->face = like.face;
  font->family = like.family;
  font->flags = like.flags;
  font->matched = like.matched;
  return build_font(font, 0, 0, boxX, boxY);
}

const Font::Map &Font::map_for(int32_t codePage) {
  std::lock_guard lock(mapsMutex);
  auto it = maps.find(codePage);
  if (it != maps.end()) return it->second;
  Map mp;
  const char *family = this->family.c_str();
  FaceCache &c = faces();
  std::lock_guard flock(c.m);
  FaceFile *regular = load_face(family, false, false);
  FaceFile *render = load_face(family, flags & FATTR_SEL_BOLD, flags & FATTR_SEL_ITALIC);
  if (!render) render = regular;
  bool fixed = metrics.type & PM_FONT_FIXED;
  for (int b = 0; b < 256; ++b) {
    uint32_t u = to_unicode(codePage, static_cast<uint8_t>(b));
    mp.glyph[b] = u && render ? FT_Get_Char_Index(render->metric, u) : 0;
    if (fixed || !regular) {
      mp.advance[b] = metrics.avgCharWidth;
      continue;
    }
    FT_UInt g = FT_Get_Char_Index(regular->metric, u ? u : ' ');
    FT_Fixed adv = 0;
    if (g == 0 || FT_Get_Advance(regular->metric, g, FT_LOAD_NO_SCALE, &adv) != 0) {
      g = FT_Get_Char_Index(regular->metric, ' ');
      if (FT_Get_Advance(regular->metric, g, FT_LOAD_NO_SCALE, &adv) != 0) adv = 0;
    }
    mp.advance[b] = static_cast<int32_t>(std::lround(adv * emX / regular->metric->units_per_EM));
  }
  return maps.emplace(codePage, mp).first->second;
}

}  // namespace veq::pm::gpi

using namespace veq::pm::gpi;

extern "C" {

int pm_gpiCreateLogFontSized(PM_HPS h, int32_t id, const char *face, int32_t height,
                             int32_t avgWidth, uint32_t flags) {
  auto ps = find<PS>(h);
  if (!ps || id < 1 || id > 254) return FONT_ERROR;
  auto font = make_font(face, height, avgWidth, flags);
  if (!font) return FONT_ERROR;
  ps->fonts[id] = font;
  return font->matched ? FONT_MATCH : FONT_DEFAULT;
}

int pm_gpiCreateLogFont(PM_HPS h, int32_t id, const char *face, int32_t height, uint32_t flags) {
  return pm_gpiCreateLogFontSized(h, id, face, height, 0, flags);
}

int pm_gpiSetCharSet(PM_HPS h, int32_t id) {
  auto ps = find<PS>(h);
  if (!ps || (id != LCID_DEFAULT && !ps->fonts.count(id))) return 0;
  if (id != LCID_DEFAULT && ps->boxY > 0) {
    // A logical font is sized by the character box when it is selected.
    std::shared_ptr<Font> &f = ps->fonts[id];
    if (f->emX != ps->boxX || f->emY != ps->boxY)
      if (auto sized = make_font_box(*f, ps->boxX, ps->boxY)) f = sized;
  }
  ps->charSet = id;
  return 1;
}

int pm_gpiSetCharBox(PM_HPS h, int32_t cx, int32_t cy) {
  auto ps = find<PS>(h);
  if (!ps || cx < 0 || cy < 0 || cx > 1000 || cy > 1000 || (cx == 0) != (cy == 0)) return 0;
  ps->boxX = cx;
  ps->boxY = cy;
  if (cy > 0 && ps->charSet != LCID_DEFAULT) {
    auto it = ps->fonts.find(ps->charSet);
    if (it != ps->fonts.end()) {
      auto sized = make_font_box(*it->second, cx, cy);
      if (!sized) return 0;
      it->second = sized;
    }
  }
  return 1;
}

void pm_gpiQueryCharBox(PM_HPS h, int32_t *cx, int32_t *cy) {
  auto ps = find<PS>(h);
  if (cx) *cx = ps ? ps->boxX : 0;
  if (cy) *cy = ps ? ps->boxY : 0;
}

int32_t pm_gpiQueryFaceString(PM_HPS h, const char *face, const PM_FACENAMEDESC *desc, int32_t len, char *buf) {
  if (!find<PS>(h) || !face || !desc || !buf || len < 1) return 0;
  buf[0] = 0;
  const char *family = nullptr;
  uint32_t flags = 0;
  if (!resolve_face(face, &family, flags) || flags != 0) return 0;  // a face of the table only
  if (desc->weightClass < 1 || desc->weightClass > 9 || desc->widthClass < 1 || desc->widthClass > 9) return 0;
  // Ask fontconfig for the family's face of that weight, width and slant;
  // its style words make the compound face name.
  static constexpr int kWidths[] = {FC_WIDTH_ULTRACONDENSED, FC_WIDTH_EXTRACONDENSED, FC_WIDTH_CONDENSED,
                                    FC_WIDTH_SEMICONDENSED,  FC_WIDTH_NORMAL,         FC_WIDTH_SEMIEXPANDED,
                                    FC_WIDTH_EXPANDED,       FC_WIDTH_EXTRAEXPANDED,  FC_WIDTH_ULTRAEXPANDED};
  std::string style, matchedFamily;
  {
    FaceCache &c = faces();
    std::lock_guard lock(c.m);
    static std::once_flag once;
    std::call_once(once, [] { FcInit(); });
    FcPattern *pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(desc->weightClass * 100));
    FcPatternAddInteger(pat, FC_WIDTH, kWidths[desc->widthClass - 1]);
    FcPatternAddInteger(pat, FC_SLANT, desc->options & FTYPE_ITALIC ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern *match = FcFontMatch(nullptr, pat, &res);
    FcChar8 *v = nullptr;
    int weight = 0, slant = 0;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &v) == FcResultMatch) matchedFamily = reinterpret_cast<char *>(v);
    if (match && FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch &&
        weight >= FC_WEIGHT_DEMIBOLD)
      style += " Bold";
    if (match && FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch && slant != FC_SLANT_ROMAN)
      style += " Italic";
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pat);
  }
  // A family fontconfig does not have is no face of the device.
  if (strcasecmp(matchedFamily.c_str(), family) != 0) return 0;
  const std::string name = std::string(face) + style;
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(name.size()), len - 1);
  std::memcpy(buf, name.data(), static_cast<std::size_t>(n));
  buf[n] = 0;
  return n;
}

int32_t pm_gpiQueryCharSet(PM_HPS h) {
  auto ps = find<PS>(h);
  return ps ? ps->charSet : -1;
}

int pm_gpiDeleteSetId(PM_HPS h, int32_t id) {
  auto ps = find<PS>(h);
  if (!ps || !ps->fonts.erase(id)) return 0;
  if (ps->charSet == id) ps->charSet = LCID_DEFAULT;
  return 1;
}

int pm_gpiQueryFontMetrics(PM_HPS h, PM_FONTMETRICS *metrics) {
  auto ps = find<PS>(h);
  if (!ps || !metrics) return 0;
  *metrics = ps->font().metrics;
  return 1;
}

int32_t pm_gpiQueryFonts(const char *face, PM_FONTINFO *fonts, int32_t max) {
  int32_t n = 0;
  for (const char *name : kListed) {
    if (face && strcasecmp(face, name) != 0) continue;
    for (int32_t height : kListedHeights) {
      if (fonts && n < max) {
        auto f = make_font(name, height, 0, 0);
        if (!f) return n;
        PM_FONTINFO &fi = fonts[n];
        std::memset(&fi, 0, sizeof fi);
        std::snprintf(fi.face, sizeof fi.face, "%s", name);
        fi.maxBaselineExt = f->metrics.maxBaselineExt;
        fi.avgCharWidth = f->metrics.avgCharWidth;
        fi.type = f->metrics.type;
      }
      ++n;
    }
  }
  return n;
}

int pm_gpiSetCodePage(PM_HPS h, int32_t codePage) {
  auto ps = find<PS>(h);
  if (!ps || !valid_code_page(codePage)) return 0;
  ps->codePage = codePage;
  return 1;
}

int32_t pm_gpiQueryCodePage(PM_HPS h) {
  auto ps = find<PS>(h);
  return ps ? ps->codePage : 0;
}

}  // extern "C"
