// Text drawn with (x, y) the top-left corner of its character cell, and
// logical fonts selected as local font 1 of a presentation space.
#include <cstring>

#include "veq/osc.h"
#include "veq/osd_win.h"

namespace {

constexpr int32_t kFontId = 1;

}  // namespace

int oscString::Draw(PM_HWND, oscPS &ps, long x, long y, long background, long foreground) const {
  PM_HPS h = ps.Handle();
  PM_FONTMETRICS fm{};
  pm_gpiQueryFontMetrics(h, &fm);
  int32_t back = pm_gpiQueryBackColor(h), colour = pm_gpiQueryColor(h), backMix = pm_gpiQueryBackMix(h);
  pm_gpiSetBackColor(h, static_cast<int32_t>(background));
  pm_gpiSetColor(h, static_cast<int32_t>(foreground));
  pm_gpiSetBackMix(h, BM_OVERPAINT);
  // The baseline lies the font's ascent below the cell's top.
  PM_POINT at{static_cast<int32_t>(x), static_cast<int32_t>(ps.Height() - (y + fm.maxBaselineExt - fm.maxDescender))};
  if (text()) pm_gpiCharStringAt(h, &at, text(), static_cast<int32_t>(length()));
  pm_gpiSetBackMix(h, backMix);
  pm_gpiSetBackColor(h, back);
  return pm_gpiSetColor(h, colour);
}

long oscString::TextWidth(oscPS &ps) const {
  return text() ? osd_win_getTextExtentWidth(ps.Handle(), text(), static_cast<int32_t>(length())) : 0;
}

long oscString::TextHeight(oscPS &ps) const {
  PM_FONTMETRICS fm{};
  return pm_gpiQueryFontMetrics(ps.Handle(), &fm) ? fm.maxBaselineExt : 0;
}

oscFont::oscFont(const char *face, short width, short height, uint32_t bold, uint32_t italic) {
  attrs_.selection = static_cast<uint16_t>((italic ? FATTR_SEL_ITALIC : 0) | (bold ? FATTR_SEL_BOLD : 0));
  if (face) std::strncpy(attrs_.face, face, sizeof attrs_.face - 1);
  attrs_.maxBaselineExt = height;
  attrs_.avgCharWidth = width;
}

int oscFont::Select(oscPS &ps) {
  Unselect(ps);
  int r = pm_gpiCreateLogFontSized(ps.Handle(), kFontId, attrs_.face, attrs_.maxBaselineExt,
                                   attrs_.avgCharWidth, attrs_.selection);
  if (r != FONT_MATCH && r != FONT_DEFAULT) return 0;
  int set = pm_gpiSetCharSet(ps.Handle(), kFontId);
  pm_gpiQueryFontMetrics(ps.Handle(), &metrics_);
  return set;
}

int oscFont::Unselect(oscPS &ps) {
  int32_t current = pm_gpiQueryCharSet(ps.Handle());
  pm_gpiSetCharSet(ps.Handle(), LCID_DEFAULT);
  return current == kFontId ? pm_gpiDeleteSetId(ps.Handle(), kFontId) : 1;
}

void oscFont::CurSize(oscPS &ps, long *width, long *height) const {
  PM_FONTMETRICS fm{};
  pm_gpiQueryFontMetrics(ps.Handle(), &fm);
  *width = static_cast<int16_t>(fm.avgCharWidth);
  *height = static_cast<int16_t>(fm.maxBaselineExt);
}
