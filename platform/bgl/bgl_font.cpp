// BglSelectFont: the font of a chart's texts.
#include "veq/bgl.h"
#include "veq/pm_gpi.h"

namespace {

constexpr int32_t kFontId = 1;  // the kit's logical font of the PS

}  // namespace

extern "C" {

int BglSelectFont(PM_HPS ps, const char *face, int32_t height, int32_t width, int32_t, int32_t) {
  if (height <= 0 || width < 0) return 0;
  if (pm_gpiCreateLogFontSized(ps, kFontId, face ? face : "Helv", height, width, 0) == FONT_ERROR) return 0;
  return pm_gpiSetCharSet(ps, kFontId) ? 1 : 0;
}

}  // extern "C"
