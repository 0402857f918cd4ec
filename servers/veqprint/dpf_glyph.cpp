// The line-drawing glyphs as stroke texts, evaluated for the current blank
// width W and line height C (C/2 truncated to whole pels).
#include "dpf_glyph.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace veq::tdp {
namespace {

struct GlyphRow {
  const char *single;
  const char *dbl;  // null: as single
};

// Strokes separated by ';', each "line" or "polyline" with its points.
constexpr GlyphRow kGlyphs[29] = {
    /*128*/ {"polyline (0, 0) to (0, C/2) to (W, C/2)",
             "polyline (0, 0) to (0, C/2) to (W, C/2) ; polyline (4, 0) to (4, C/2-4) to (W, C/2-4)"},
    /*129*/ {"line (0, 0) to (0, C)", "line (0, 0) to (0, C) ; line (4, 0) to (4, C)"},
    /*130*/ {"polyline (W, C/2) to (0, C/2) to (0, 3C/2)",
             "polyline (W, C/2-4) to (0, C/2-4) to (0, 3C/2-4) ; polyline (W, C/2) to (4, C/2) to (4, C)"},
    /*131*/ {"line (0, 3C/2) to (0, -C/2) ; line (0, C/2) to (W, C/2)",
             "line (0, 3C/2) to (0, 0) ; polyline (4, -C/2) to (4, C/2-4) to (W+4, C/2-4) ; polyline (W+4, C/2) to (4, C/2) to (4, C)"},
    /*132*/ {"polyline (-W/2, C/2) to (0, C/2) to (0, -C/2)",
             "polyline (-W/2, C/2) to (4, C/2) to (4, -C) ; polyline (-W/2, C/2-4) to (0, C/2-4) to (0, -C+4)"},
    /*133*/ {"line (0, C/2) to (W, C/2)", "line (0, C/2) to (W, C/2) ; line (0, C/2-4) to (W, C/2-4)"},
    /*134*/ {"line (-W/2, C/2) to (W, C/2) ; line (0, C/2) to (0, -C/2)",
             "polyline (-W/2, C/2-4) to (0, C/2-4) to (0, -C/2) ; polyline (4, -C/2) to (4, C/2-4) to (W+4, C/2-4) ; line (W+4, C/2) to (-W/2, C/2)"},
    /*135*/ {"polyline (-W/2, C/2) to (0, C/2) to (0, 3C/2)",
             "polyline (-W/2, C/2-4) to (4, C/2-4) to (4, 3C/2-4) ; polyline (-W/2, C/2) to (0, C/2) to (0, 3C/2)"},
    /*136*/ {"line (-W/2, C/2) to (0, C/2) ; line (0, 3C/2) to (0, -C/2)",
             "polyline (-W/2, C/2-4) to (0, C/2-4) to (0, -C/2-2) ; polyline (-W/2, C/2) to (0, C/2) to (0, 3C/2-2) ; line (4, 3C/2-2) to (4, -C/2+2)"},
    /*137*/ {"line (-W/2, C/2) to (W, C/2) ; line (0, C/2) to (0, C)",
             "line (-W/2, C/2-4) to (W, C/2-4) ; polyline (-W/2, C/2) to (0, C/2) to (0, C) ; polyline (4, C) to (4, C/2) to (W-2, C/2)"},
    /*138*/ {"line (-W/2, C/2) to (W, C/2) ; line (0, C) to (0, 0)",
             "polyline (-W/2, C/2-4) to (0, C/2-4) to (0, -4) ; polyline (-W/2, C/2) to (0, C/2) to (0, C) ; polyline (4, C) to (4, C/2) to (W+4, C/2) ; polyline (W+4, C/2-4) to (4, C/2-4) to (4, -4)"},
    /*139*/ {"polyline (0, 0) to (0, C/2) to (W, C/2) ; line (4, C/2) to (4, 0)", nullptr},
    /*140*/ {"polyline (W, C/2-4) to (0, C/2-4) to (0, -C/2-4) ; polyline (0, C/2-4) to (0, C/2) to (W, C/2)", nullptr},
    /*141*/ {"polyline (W, C/2-4) to (0, C/2-4) to (0, 3C/2-4) ; line (0, C/2) to (W, C/2)", nullptr},
    /*142*/ {"line (0, -4) to (0, C) ; line (0, C/2-4) to (W, C/2-4) ; line (0, C/2) to (W, C/2)", nullptr},
    /*143*/ {"polyline (W, C/2) to (0, C/2) to (0, C) ; line (4, C/2) to (4, C)", nullptr},
    /*144*/ {"line (0, -C/2) to (0, 3C/2) ; line (4, -C/2) to (4, 3C/2) ; line (4, C/2) to (W+4, C/2)", nullptr},
    /*145*/ {"polyline (-W/2, C/2) to (4, C/2) to (4, -C/2) ; line (0, C/2) to (0, -C/2)", nullptr},
    /*146*/ {"line (-W/2, C/2) to (W, C/2) ; line (0, C/2) to (0, -C/2) ; line (4, C/2) to (4, -C/2)", nullptr},
    /*147*/ {"polyline (-W/2, C/2) to (4, C/2) to (4, 3C/2) ; line (0, C/2) to (0, 3C/2)", nullptr},
    /*148*/ {"line (-W/2, C/2) to (0, C/2) ; line (0, 3C/2) to (0, -C/2) ; line (4, 3C/2) to (4, -C/2)", nullptr},
    /*149*/ {"line (-W/2, C/2) to (W+2, C/2) ; line (0, C/2) to (0, 3C/2) ; line (4, C/2) to (4, 3C/2)", nullptr},
    /*150*/ {"line (-W/2, C/2) to (W+2, C/2) ; line (0, 3C/2) to (0, -C/2) ; line (4, 3C/2) to (4, -C/2)", nullptr},
    /*151*/ {"polyline (-W/2, C/2) to (0, C/2) to (0, -C/2) ; polyline (-W/2, C/2-4) to (0, C/2-4) to (0, -4)", nullptr},
    /*152*/ {"line (-W/2, C/2-4) to (W, C/2-4) ; line (-W/2, C/2) to (W, C/2) ; line (0, C/2-4) to (0, -6)", nullptr},
    /*153*/ {"polyline (-W/2, C/2-4) to (0, C/2-4) to (0, 3C/2-4) ; line (-W/2, C/2) to (0, C/2)", nullptr},
    /*154*/ {"polyline (-W/2, C/2-4) to (0, C/2-4) to (0, 3C/2-4) ; polyline (-W/2, C/2) to (0, C/2) to (0, -C/2+4)", nullptr},
    /*155*/ {"line (-W/2, C/2-4) to (W, C/2-4) ; line (-W/2, C/2) to (W, C/2) ; line (0, C/2) to (0, 3C/2-4)", nullptr},
    /*156*/ {"line (-W/2, C/2-4) to (W, C/2-4) ; line (-W/2, C/2) to (W, C/2) ; line (0, 3C/2) to (0, 0)", nullptr},
};

// Evaluates a coordinate such as "-W/2", "3C/2-4", "W+4", "-C+4".
int32_t evaluate(const std::string &e, int32_t w, int32_t c) {
  int32_t total = 0;
  std::size_t i = 0;
  while (i < e.size()) {
    int sign = 1;
    if (e[i] == '+' || e[i] == '-') sign = e[i++] == '-' ? -1 : 1;
    int32_t factor = 0;
    bool hasFactor = false;
    while (i < e.size() && std::isdigit(static_cast<unsigned char>(e[i]))) factor = factor * 10 + (e[i++] - '0'), hasFactor = true;
    int32_t term = factor;
    if (i < e.size() && (e[i] == 'W' || e[i] == 'C')) {
      const int32_t unit = e[i++] == 'W' ? w : c;
      const bool half = e.compare(i, 2, "/2") == 0;
      if (half) i += 2;
      // 3C/2 is C + C/2, each half truncated to whole pels.
      const int32_t base = half ? unit / 2 : unit;
      term = hasFactor ? (half && factor == 3 ? unit + unit / 2 : factor * base) : base;
    }
    total += sign * term;
  }
  return total;
}

std::vector<DpfStroke> parse(const char *text, int32_t w, int32_t c) {
  std::vector<DpfStroke> out;
  std::string s(text);
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t semi = s.find(';', pos);
    if (semi == std::string::npos) semi = s.size();
    const std::string part = s.substr(pos, semi - pos);
    DpfStroke st;
    for (std::size_t p = part.find('('); p != std::string::npos; p = part.find('(', p + 1)) {
      const std::size_t comma = part.find(',', p), close = part.find(')', p);
      auto strip = [](std::string v) {
        std::string r;
        for (char ch : v)
          if (ch != ' ') r += ch;
        return r;
      };
      st.points.emplace_back(evaluate(strip(part.substr(p + 1, comma - p - 1)), w, c),
                             evaluate(strip(part.substr(comma + 1, close - comma - 1)), w, c));
    }
    out.push_back(std::move(st));
    pos = semi + 1;
  }
  return out;
}

}  // namespace

std::vector<DpfStroke> dpf_glyph(int code, bool dbl, int32_t w, int32_t c) {
  if (code < 128 || code > 156) return {};
  const GlyphRow &r = kGlyphs[code - 128];
  return parse(dbl && r.dbl ? r.dbl : r.single, w, c);
}

}  // namespace veq::tdp
