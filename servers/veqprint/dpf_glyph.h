// The strokes of the line-drawing glyphs 128 to 156 in the cell of one
// character: x from the current position, y downward from the top of the
// text line, W the width of one blank, C the line height.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace veq::tdp {

// One line (two points) or polyline.
struct DpfStroke {
  std::vector<std::pair<int32_t, int32_t>> points;
  bool operator==(const DpfStroke &o) const { return points == o.points; }
};

// The strokes of glyph code (single or double set); none for a code
// outside 128 to 156. 133 is one blank wide line through the middle.
std::vector<DpfStroke> dpf_glyph(int code, bool dbl, int32_t w, int32_t c);

}  // namespace veq::tdp
