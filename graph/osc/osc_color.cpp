// Colours, brushes and pens.
//
// A colour is an index of the presentation space's colour table; its
// components are the bytes of the RGB value the table gives for it ("red"
// the low byte, "green" the middle, "blue" the high one).
#include <initializer_list>

#include "veq/osc.h"

namespace {

constexpr uint32_t kRealized = LCOLOPT_REALIZED;

// The index of the PS colour nearest to an RGB value.
int32_t indexNearest(PM_HPS ps, int32_t rgb, uint32_t options) {
  return pm_gpiQueryColorIndex(ps, kRealized, pm_gpiQueryNearestColor(ps, options, rgb));
}

}  // namespace

oscColor::oscColor(oscPS &ps) : index_(pm_gpiQueryBackColor(ps.Handle())) {}

oscColor::oscColor(oscPS &ps, SystemColor colour)
    : index_(indexNearest(ps.Handle(), pm_querySysColor(PM_HWND_DESKTOP, colour, 0), kRealized)) {}

oscColor::oscColor(oscPS &ps, uint8_t a, uint8_t b, uint8_t c)
    : index_(pm_gpiQueryColorIndex(ps.Handle(), kRealized, a + 256 * b + 65536 * c)) {}

void oscColor::CurrentBackground(oscPS &ps) { index_ = pm_gpiQueryBackColor(ps.Handle()); }

oscColor oscColor::Background(oscPS &ps) const {
  oscColor before(pm_gpiQueryBackColor(ps.Handle()));
  pm_gpiSetBackColor(ps.Handle(), index_);
  return before;
}

oscColor oscColor::Text(oscPS &ps) const {
  oscColor before(pm_gpiQueryColor(ps.Handle()));
  pm_gpiSetColor(ps.Handle(), index_);
  return before;
}

int32_t oscColor::rgb(oscPS &ps) const {
  int32_t v = pm_gpiQueryRGBColor(ps.Handle(), kRealized, index_);
  return v < 0 ? 0 : v;
}

uint8_t oscColor::Red(oscPS &ps) const { return static_cast<uint8_t>(rgb(ps)); }
uint8_t oscColor::Green(oscPS &ps) const { return static_cast<uint8_t>(rgb(ps) >> 8); }
uint8_t oscColor::Blue(oscPS &ps) const { return static_cast<uint8_t>(rgb(ps) >> 16); }

void oscColor::setByte(oscPS &ps, int shift, uint8_t v) {
  int32_t value = (rgb(ps) & ~(0xFF << shift)) | v << shift;
  index_ = indexNearest(ps.Handle(), value, kRealized);
}

void oscColor::Red(oscPS &ps, uint8_t v) { setByte(ps, 0, v); }
void oscColor::Green(oscPS &ps, uint8_t v) { setByte(ps, 8, v); }
void oscColor::Blue(oscPS &ps, uint8_t v) { setByte(ps, 16, v); }

oscColor oscColor::Nearest(oscPS &ps) const { return oscColor(indexNearest(ps.Handle(), rgb(ps), 0)); }

BCLBOOL oscColor::GrayTone(oscPS &ps) const {
  int32_t v = rgb(ps);
  return (v & 0xFF) == ((v >> 8) & 0xFF) && (v & 0xFF) == ((v >> 16) & 0xFF);
}
BCLBOOL oscColor::White(oscPS &ps) const { return GrayTone(ps) && Red(ps) == 255; }
BCLBOOL oscColor::Black(oscPS &ps) const { return GrayTone(ps) && Red(ps) == 0; }
BCLBOOL oscColor::PaleGray(oscPS &ps) const { return GrayTone(ps) && Red(ps) >= 192; }
BCLBOOL oscColor::Gray(oscPS &ps) const { return GrayTone(ps) && Red(ps) >= 128; }
BCLBOOL oscColor::DarkGray(oscPS &ps) const { return GrayTone(ps) && Red(ps) >= 64; }

BCLBOOL oscColor::DarkColor(oscPS &ps) const {
  for (int k : {Red(ps), Green(ps), Blue(ps)})
    if (k > 0 && k <= 128) return 1;
  return 0;
}

BCLBOOL oscColor::LightColor(oscPS &ps) const {
  int r = Red(ps), g = Green(ps), b = Blue(ps);
  return (r == 255 && g == 255 && b >= 128) || (g == 255 && b == 255 && r >= 128) ||
         (b == 255 && r == 255 && g >= 128) || (r >= 192 && g >= 192 && b >= 220) ||
         (g >= 192 && b >= 192 && r >= 220) || (b >= 192 && r >= 192 && g >= 220);
}

int oscBrush::Fill(oscPS &ps, const PM_RECT *rect) const {
  return pm_gpiFillRect(ps.Handle(), rect, static_cast<int32_t>(colour_.Index()));
}

void oscPen::Draw(oscPS &ps, int count, const PM_POINT *points) const {
  PM_HPS h = ps.Handle();
  if (count < 1 || !points) return;
  int32_t type = pm_gpiQueryLineType(h), width = pm_gpiQueryLineWidth(h), mix = pm_gpiQueryMix(h),
          colour = pm_gpiQueryColor(h);
  pm_gpiSetLineType(h, type_);
  pm_gpiSetLineWidth(h, width_);
  pm_gpiSetMix(h, mix_);
  pm_gpiSetColor(h, static_cast<int32_t>(colour_));
  // Lines wider than 2 are stroked as a path of that geometric width.
  bool thick = (type_ == LINETYPE_SOLID || type_ == LINETYPE_DEFAULT) && width_ > 2;
  if (thick) pm_gpiBeginPath(h, 1);
  pm_gpiMove(h, &points[0]);
  if (count > 1)
    pm_gpiPolyLine(h, count, points);
  else
    pm_gpiLine(h, &points[0]);
  if (thick) {
    pm_gpiEndPath(h);
    pm_gpiSetLineWidthGeom(h, width_);
    pm_gpiStrokePath(h, 1, 0);
  }
  pm_gpiSetLineType(h, type);
  pm_gpiSetLineWidth(h, width);
  pm_gpiSetMix(h, mix);
  pm_gpiSetColor(h, colour);
}
