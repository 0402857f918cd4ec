// Colours of a presentation space: the logical colour table (indexes or RGB
// mode), the current and background colours and the mixes.
#include <climits>

#include "gpi_internal.h"

namespace veq::pm::gpi {

// Indexes 0..15 of the default table; 0 (background) is white and 7
// (neutral) black, as on a window of the default system colours.
const std::array<int32_t, 16> kDefaultTable = {
    0xFFFFFF, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0x000000,
    0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000, 0xCCCCCC,
};

int64_t PS::rgb_of(int32_t c, bool asBackground) const {
  switch (c) {
    case CLR_FALSE: return 0x000000;
    case CLR_TRUE: return 0xFFFFFF;
    case CLR_DEFAULT: return rgb_of(asBackground ? CLR_BACKGROUND : CLR_NEUTRAL);
    case CLR_WHITE: return 0xFFFFFF;
    case CLR_BLACK: return 0x000000;
    default: break;
  }
  if (rgbMode) {
    if (c < 0 || c > 0xFFFFFF) return -1;
    return c;
  }
  if (c < 0 || c >= tableSize) return -1;
  return table[c];
}

uint32_t mix_table(int32_t mix) {
  // bit (S*2 + D) of the table is the result for those inputs
  switch (mix) {
    case FM_DEFAULT:
    case FM_OVERPAINT: return 0xC;
    case FM_OR: return 0xE;
    case FM_XOR: return 0x6;
    case FM_LEAVEALONE: return 0xA;
    case FM_AND: return 0x8;
    case FM_SUBTRACT: return 0x2;
    case FM_MASKSRCNOT: return 0x4;
    case FM_ZERO: return 0x0;
    case FM_NOTMERGESRC: return 0x1;
    case FM_NOTXORSRC: return 0x9;
    case FM_INVERT: return 0x5;
    case FM_MERGESRCNOT: return 0xD;
    case FM_NOTCOPYSRC: return 0x3;
    case FM_MERGENOTSRC: return 0xB;
    case FM_NOTMASKSRC: return 0x7;
    case FM_ONE: return 0xF;
    default: return 0xFFFFFFFF;
  }
}

namespace {

int64_t dist2(int32_t a, int32_t b) {
  int64_t dr = ((a >> 16) & 0xFF) - ((b >> 16) & 0xFF);
  int64_t dg = ((a >> 8) & 0xFF) - ((b >> 8) & 0xFF);
  int64_t db = (a & 0xFF) - (b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

int32_t nearest_index(const PS &ps, int32_t rgb) {
  int32_t best = 0;
  int64_t bestD = INT64_MAX;
  for (int32_t i = 0; i < ps.tableSize; ++i) {
    int64_t d = dist2(ps.table[i], rgb);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

}  // namespace

}  // namespace veq::pm::gpi

using namespace veq::pm::gpi;

extern "C" {

int pm_gpiCreateLogColorTable(PM_HPS h, uint32_t options, int32_t format, int32_t start,
                              int32_t count, const int32_t *tab) {
  auto ps = find<PS>(h);
  if (!ps || count < 0 || (count > 0 && !tab)) return 0;
  auto reset = [&] {
    std::copy(kDefaultTable.begin(), kDefaultTable.end(), ps->table.begin());
    ps->tableSize = 16;
    ps->rgbMode = false;
  };
  switch (format) {
    case LCOLF_DEFAULT:
      reset();
      return 1;
    case LCOLF_RGB:
      ps->rgbMode = true;
      return 1;
    case LCOLF_CONSECRGB: {
      if (start < 0 || start > 256 - count) return 0;
      for (int32_t i = 0; i < count; ++i)
        if (tab[i] < 0 || tab[i] > 0xFFFFFF) return 0;
      if (options & LCOL_RESET) reset();
      ps->rgbMode = false;
      for (int32_t i = 0; i < count; ++i) ps->table[start + i] = tab[i];
      ps->tableSize = std::max(ps->tableSize, start + count);
      return 1;
    }
    case LCOLF_INDRGB: {
      if (count % 2) return 0;
      for (int32_t i = 0; i < count; i += 2)
        if (tab[i] < 0 || tab[i] > 255 || tab[i + 1] < 0 || tab[i + 1] > 0xFFFFFF) return 0;
      if (options & LCOL_RESET) reset();
      ps->rgbMode = false;
      for (int32_t i = 0; i < count; i += 2) {
        ps->table[tab[i]] = tab[i + 1];
        ps->tableSize = std::max(ps->tableSize, tab[i] + 1);
      }
      return 1;
    }
    default:
      return 0;
  }
}

int pm_gpiQueryRGBMode(PM_HPS h) {
  auto ps = find<PS>(h);
  return ps && ps->rgbMode ? 1 : 0;
}

int32_t pm_gpiQueryRGBColor(PM_HPS h, uint32_t, int32_t colour) {
  auto ps = find<PS>(h);
  if (!ps) return PM_CLR_ERROR;
  int64_t v = ps->rgb_of(colour);
  return v < 0 ? PM_CLR_ERROR : static_cast<int32_t>(v);
}

int32_t pm_gpiQueryColorIndex(PM_HPS h, uint32_t, int32_t rgb) {
  auto ps = find<PS>(h);
  if (!ps || rgb < 0 || rgb > 0xFFFFFF) return PM_CLR_ERROR;
  if (ps->rgbMode) return rgb;
  return nearest_index(*ps, rgb);
}

int32_t pm_gpiQueryNearestColor(PM_HPS h, uint32_t, int32_t rgb) {
  auto ps = find<PS>(h);
  if (!ps || rgb < 0 || rgb > 0xFFFFFF) return PM_CLR_ERROR;
  if (ps->rgbMode) return rgb;
  return ps->table[nearest_index(*ps, rgb)];
}

int pm_gpiSetColor(PM_HPS h, int32_t colour) {
  auto ps = find<PS>(h);
  if (!ps || ps->rgb_of(colour) < 0) return 0;
  ps->colour = colour;
  return 1;
}

int32_t pm_gpiQueryColor(PM_HPS h) {
  auto ps = find<PS>(h);
  return ps ? ps->colour : PM_CLR_ERROR;
}

int pm_gpiSetBackColor(PM_HPS h, int32_t colour) {
  auto ps = find<PS>(h);
  if (!ps || ps->rgb_of(colour, true) < 0) return 0;
  ps->back = colour;
  return 1;
}

int32_t pm_gpiQueryBackColor(PM_HPS h) {
  auto ps = find<PS>(h);
  return ps ? ps->back : PM_CLR_ERROR;
}

int pm_gpiSetMix(PM_HPS h, int32_t mix) {
  auto ps = find<PS>(h);
  if (!ps || mix_table(mix) == 0xFFFFFFFF) return 0;
  ps->mix = mix == FM_DEFAULT ? FM_OVERPAINT : mix;
  return 1;
}

int32_t pm_gpiQueryMix(PM_HPS h) {
  auto ps = find<PS>(h);
  return ps ? ps->mix : 0;
}

int pm_gpiSetBackMix(PM_HPS h, int32_t mix) {
  auto ps = find<PS>(h);
  if (!ps || (mix != BM_DEFAULT && mix != BM_OVERPAINT && mix != BM_LEAVEALONE)) return 0;
  ps->backMix = mix == BM_DEFAULT ? BM_LEAVEALONE : mix;
  return 1;
}

int32_t pm_gpiQueryBackMix(PM_HPS h) {
  auto ps = find<PS>(h);
  return ps ? ps->backMix : 0;
}

}  // extern "C"
