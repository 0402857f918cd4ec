// Text of a presentation space: character strings at a point, text boxes,
// and text aligned in a rectangle.
//
// Glyphs are placed at the integer advances of the logical font (gpi_font),
// never at cairo's own, so a text's width is the sum of the font's advances.
// Rendering uses fixed font options: grey antialiasing, slight hinting,
// metrics unhinted. Mixes other than overpaint draw the glyph outlines
// without antialiasing through the mix mask.
#include <cstring>

#include "gpi_internal.h"

namespace veq::pm::gpi {

namespace {

cairo_font_options_t *text_font_options() {
  static cairo_font_options_t *o = [] {
    cairo_font_options_t *fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_subpixel_order(fo, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    return fo;
  }();
  return o;
}

void set_font(cairo_t *cr, const Font &f) {
  cairo_set_font_face(cr, f.cface);
  cairo_matrix_t m;
  cairo_matrix_init(&m, f.emX, 0, 0, -f.emY, 0, 0);  // user space has y upwards
  cairo_set_font_matrix(cr, &m);
  cairo_set_font_options(cr, text_font_options());
}

int32_t text_width(const Font::Map &mp, const char *text, int32_t len) {
  int32_t w = 0;
  for (int32_t i = 0; i < len; ++i) w += mp.advance[static_cast<uint8_t>(text[i])];
  return w;
}

bool text_len(const char *text, int32_t &len) {
  if (!text) return len == 0;
  if (len == -1) len = static_cast<int32_t>(std::strlen(text));
  return len >= 0;
}

struct TextStyle {
  uint32_t fore = 0;
  std::optional<uint32_t> back;  // fill of the character box
  int32_t mix = FM_OVERPAINT;
  bool underscore = false, strikeout = false;
  int32_t mnemonic = -1;  // index of a character to underscore
};

uint32_t rgb_or_black(const PS &ps, int32_t c, bool asBack = false) {
  int64_t v = ps.rgb_of(c, asBack);
  return v < 0 ? 0 : static_cast<uint32_t>(v);
}

void fill_rect(const PS &ps, double x0, double y0, double x1, double y1, uint32_t rgb,
               int32_t mix) {
  if (x1 <= x0 || y1 <= y0) return;
  paint_shape(
      ps, [=](cairo_t *cr) { cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0); }, true,
      CAIRO_FILL_RULE_WINDING, rgb, mix);
}

// Draws text with its baseline starting at (x, y); the width drawn.
int32_t draw_string(PS &ps, int32_t x, int32_t y, const char *text, int32_t len,
                    const TextStyle &st, int32_t foreIndex, int32_t backIndex) {
  Font &font = const_cast<Font &>(ps.font());
  const PM_FONTMETRICS &m = font.metrics;
  const Font::Map &mp = font.map_for(ps.codePage);
  int32_t width = text_width(mp, text, len);
  PM_RECT box{x, y - m.maxDescender, x + width, y + m.maxAscender};
  if (ps.observer)
    ps.observer(ps.observerUser, ps.handle, PM_GPIOBS_TEXT, &box, text, len, foreIndex, backIndex);
  if (st.back) fill_rect(ps, box.xLeft, box.yBottom, box.xRight, box.yTop, *st.back, FM_OVERPAINT);

  std::vector<cairo_glyph_t> glyphs;
  glyphs.reserve(len);
  double gx = x;
  for (int32_t i = 0; i < len; ++i) {
    uint8_t b = static_cast<uint8_t>(text[i]);
    if (mp.glyph[b]) glyphs.push_back(cairo_glyph_t{mp.glyph[b], gx, static_cast<double>(y)});
    gx += mp.advance[b];
  }
  if (!glyphs.empty() && st.mix != FM_LEAVEALONE) {
    if (st.mix == FM_OVERPAINT) {
      if (cairo_t *cr = context_for(ps)) {
        cairo_set_source_rgb(cr, ((st.fore >> 16) & 0xFF) / 255.0, ((st.fore >> 8) & 0xFF) / 255.0,
                             (st.fore & 0xFF) / 255.0);
        set_font(cr, font);
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        cairo_destroy(cr);
      }
    } else {
      paint_shape(
          ps,
          [&](cairo_t *cr) {
            set_font(cr, font);
            cairo_glyph_path(cr, glyphs.data(), static_cast<int>(glyphs.size()));
          },
          true, CAIRO_FILL_RULE_WINDING, st.fore, st.mix);
    }
  }
  // underscore rows: [y - pos - size + 1, y - pos + 1)
  int32_t ub = y - m.underscorePosition - m.underscoreSize + 1;
  int32_t ut = y - m.underscorePosition + 1;
  if (st.underscore || (font.flags & FATTR_SEL_UNDERSCORE))
    fill_rect(ps, x, ub, x + width, ut, st.fore, st.mix);
  if (st.strikeout || (font.flags & FATTR_SEL_STRIKEOUT)) {
    int32_t sy = y + m.maxAscender / 3;
    fill_rect(ps, x, sy, x + width, sy + m.underscoreSize, st.fore, st.mix);
  }
  if (st.mnemonic >= 0 && st.mnemonic < len) {
    int32_t mx = x + text_width(mp, text, st.mnemonic);
    fill_rect(ps, mx, ub, mx + mp.advance[static_cast<uint8_t>(text[st.mnemonic])], ut, st.fore,
              st.mix);
  }
  return width;
}

}  // namespace

}  // namespace veq::pm::gpi

using namespace veq::pm::gpi;

extern "C" {

int pm_gpiCharStringAt(PM_HPS h, const PM_POINT *pt, const char *text, int32_t len) {
  auto ps = find<PS>(h);
  if (!ps || !text_len(text, len)) return 0;
  PM_POINT at = pt ? *pt : ps->pos;
  TextStyle st;
  st.fore = rgb_or_black(*ps, ps->colour);
  st.mix = ps->mix;
  if (ps->backMix == BM_OVERPAINT) st.back = rgb_or_black(*ps, ps->back, true);
  int32_t w = draw_string(*ps, at.x, at.y, text ? text : "", len, st, ps->colour, ps->back);
  ps->pos = PM_POINT{at.x + w, at.y};
  return 1;
}

int pm_gpiQueryTextBox(PM_HPS h, const char *text, int32_t len, PM_POINT box[5]) {
  auto ps = find<PS>(h);
  if (!ps || !box || !text_len(text, len)) return 0;
  Font &font = const_cast<Font &>(ps->font());
  int32_t w = text ? text_width(font.map_for(ps->codePage), text, len) : 0;
  int32_t a = font.metrics.maxAscender, d = font.metrics.maxDescender;
  box[TXTBOX_TOPLEFT] = {0, a};
  box[TXTBOX_BOTTOMLEFT] = {0, -d};
  box[TXTBOX_TOPRIGHT] = {w, a};
  box[TXTBOX_BOTTOMRIGHT] = {w, -d};
  box[TXTBOX_CONCAT] = {w, 0};
  return 1;
}

int pm_gpiQueryTextExtent(PM_HPS h, const char *text, int32_t len, PM_SIZE *size) {
  PM_POINT box[5];
  if (!size || !pm_gpiQueryTextBox(h, text, len, box)) return 0;
  size->cx = box[TXTBOX_BOTTOMRIGHT].x - box[TXTBOX_BOTTOMLEFT].x;
  size->cy = box[TXTBOX_TOPLEFT].y - box[TXTBOX_BOTTOMLEFT].y;
  return 1;
}

int32_t pm_gpiDrawText(PM_HPS h, const char *text, int32_t len, PM_RECT *rect, int32_t fore,
                       int32_t back, uint32_t flags) {
  auto ps = find<PS>(h);
  if (!ps || !rect || !text_len(text, len)) return -1;
  if (flags & DT_TEXTATTRS) {
    fore = ps->colour;
    back = ps->back;
  }
  if (flags & DT_HALFTONE) fore = CLR_DARKGRAY;
  if (ps->rgb_of(fore) < 0 || ps->rgb_of(back, true) < 0) return -1;

  // The line to draw: mnemonic marks removed, words cut at the width.
  std::string line(text ? text : "", static_cast<size_t>(len));
  int32_t mnemonic = -1;
  if (flags & DT_MNEMONIC) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '~' && i + 1 < line.size()) {
        if (mnemonic < 0) mnemonic = static_cast<int32_t>(out.size());
        out += line[++i];
      } else {
        out += line[i];
      }
    }
    line = std::move(out);
  }
  Font &font = const_cast<Font &>(ps->font());
  const Font::Map &mp = font.map_for(ps->codePage);
  int32_t consumed = len;
  int32_t rw = rect->xRight - rect->xLeft;
  if (flags & DT_WORDBREAK) {
    // Longest prefix of whole words that fits; at least one word.
    size_t cut = line.size(), lastBreak = 0;
    int32_t w = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == ' ' && (i == 0 || line[i - 1] != ' ')) lastBreak = i;
      w += mp.advance[static_cast<uint8_t>(line[i])];
      if (w > rw && line[i] != ' ') {
        cut = lastBreak > 0 ? lastBreak : i + 1;
        if (lastBreak == 0) {  // one word longer than the width
          while (cut < line.size() && line[cut] != ' ') ++cut;
        }
        break;
      }
    }
    size_t next = cut;
    while (next < line.size() && line[next] == ' ') ++next;
    line.resize(cut);
    // characters of the source text up to the next word (mnemonic marks included)
    consumed = static_cast<int32_t>(next) + (mnemonic >= 0 && static_cast<size_t>(mnemonic) < next ? 1 : 0);
    consumed = std::min(consumed, len);
  }
  int32_t n = static_cast<int32_t>(line.size());
  int32_t tw = text_width(mp, line.data(), n);
  const PM_FONTMETRICS &m = font.metrics;
  int32_t x = rect->xLeft;
  if (flags & DT_RIGHT)
    x = rect->xRight - tw;
  else if (flags & DT_CENTER)
    x = rect->xLeft + (rw - tw) / 2;
  int32_t baseline;
  if (flags & DT_BOTTOM)
    baseline = rect->yBottom + m.maxDescender;
  else if (flags & DT_VCENTER)
    baseline = rect->yBottom + (rect->yTop - rect->yBottom - m.maxBaselineExt) / 2 + m.maxDescender;
  else
    baseline = rect->yTop - m.maxAscender;

  if (flags & DT_QUERYEXTENT) {
    *rect = PM_RECT{x, baseline - m.maxDescender, x + tw, baseline + m.maxAscender};
    return consumed;
  }
  if (flags & DT_ERASERECT) pm_gpiFillRect(h, rect, back);
  TextStyle st;
  st.fore = rgb_or_black(*ps, fore);
  st.mix = ps->mix;
  if (ps->backMix == BM_OVERPAINT) st.back = rgb_or_black(*ps, back, true);
  st.underscore = flags & DT_UNDERSCORE;
  st.strikeout = flags & DT_STRIKEOUT;
  st.mnemonic = mnemonic;
  // clipped to the rectangle as well
  auto saved = ps->clipRect;
  PM_RECT clip = *rect;
  if (saved) {
    clip.xLeft = std::max(clip.xLeft, saved->xLeft);
    clip.yBottom = std::max(clip.yBottom, saved->yBottom);
    clip.xRight = std::min(clip.xRight, saved->xRight);
    clip.yTop = std::min(clip.yTop, saved->yTop);
  }
  ps->clipRect = clip;
  draw_string(*ps, x, baseline, line.data(), n, st, fore, back);
  ps->clipRect = saved;
  return consumed;
}

}  // extern "C"
