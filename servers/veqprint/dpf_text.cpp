// The text renderer of the document formatter: a text block drawn line by
// line in its frame with the font of its ruler, following the attribute
// marks, text control codes and line-drawing codes of the text, cut at the
// frame's right edge, and continued on a new sheet when the body is full.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dpf.h"
#include "dpf_glyph.h"
#include "tdp_int.h"
#include "tdp_prt.h"
#include "veq/pm_gpi.h"
#include "veq/prn.h"

namespace veq::tdp {
namespace {

constexpr int32_t kFontId = 17;
constexpr int32_t kDefaultTop = 60;  // pels, for a frame at 0

// Text codes.
constexpr uint8_t kLf = 10, kAttrOn = 30, kAttrOff = 29, kControl = 31, kHorizontal = 133;

PM_HPS ps() { return TdpPrintPS(); }

int32_t pageHeight() {
  PM_SIZE s{};
  if (ps()) pm_gpiQueryPSSize(ps(), &s);
  return s.cy;
}

// The font of one block: its selection and size, rebuilt on every change.
struct BlockFont {
  std::string face;
  double size = 10;
  uint32_t flags = 0;
  double scale = 1.0;  // 0.8 while superscript or subscript
  PM_FONTMETRICS fm{};
  void build() {
    if (!ps()) return;
    // The family's own face for the weight and slant, when the device has
    // one; the size is the character box of an outline font.
    std::string name = face;
    PM_FACENAMEDESC desc{12, static_cast<uint16_t>(flags & FATTR_SEL_BOLD ? 7 : 5), 5, 0,
                         flags & FATTR_SEL_ITALIC ? static_cast<uint32_t>(FTYPE_ITALIC) : 0u};
    char compound[80];
    if (pm_gpiQueryFaceString(ps(), face.c_str(), &desc, sizeof compound, compound) > 0) name = compound;
    pm_gpiSetCharSet(ps(), LCID_DEFAULT);
    const int32_t box = static_cast<int32_t>(std::lround(PRN_PELS_PER_INCH * size / 72.2818));
    const int32_t h = std::max<int32_t>(1, static_cast<int32_t>(box * scale));
    pm_gpiCreateLogFont(ps(), kFontId, name.c_str(), h, flags);
    pm_gpiSetCharBox(ps(), h, h);
    pm_gpiSetColor(ps(), CLR_BLACK);
    pm_gpiSetCharSet(ps(), kFontId);
    pm_gpiQueryFontMetrics(ps(), &fm);
  }
  void drop() {
    if (!ps()) return;
    pm_gpiSetCharSet(ps(), LCID_DEFAULT);
    pm_gpiDeleteSetId(ps(), kFontId);
    pm_gpiSetCharBox(ps(), 0, 0);
  }
  int32_t blank() const { return std::max<int32_t>(1, DpfTextExtent(" ", 1)); }
};

// Draws a horizontal line from x1 to x2 at the distance y from the top.
void hline(int32_t x1, int32_t x2, int32_t y) {
  if (!ps() || x2 <= x1) return;
  const int32_t h = pageHeight();
  PM_POINT a{x1, h - y}, b{x2, h - y};
  pm_gpiMove(ps(), &a);
  pm_gpiLine(ps(), &b);
}

}  // namespace

std::vector<DpfStroke> dpf_glyph(int code, bool dbl, int32_t w, int32_t c);

int DpfDrawLine(int code, bool dbl, int32_t x, int32_t y, int32_t c) {
  if (!ps()) return 1;
  const int32_t w = std::max<int32_t>(1, DpfTextExtent(" ", 1));
  const int32_t h = pageHeight();
  for (const DpfStroke &s : dpf_glyph(code, dbl, w, c)) {
    if (s.points.size() < 2) continue;
    std::vector<PM_POINT> pts;
    for (const auto &[dx, dy] : s.points) pts.push_back(PM_POINT{x + dx, h - (y + dy)});
    pm_gpiMove(ps(), &pts[0]);
    pm_gpiPolyLine(ps(), static_cast<int32_t>(pts.size() - 1), pts.data() + 1);
  }
  return 1;
}

void DpfGetLineSpacing(DpfFont &font) {
  if (!ps()) return;
  const long points = static_cast<long>(font.size);
  const int vPerMm = GetVPixPerMm();
  const long lpi = std::strtol(font.lpi.c_str(), nullptr, 10);
  if (points > 10) font.spacing = static_cast<int16_t>(PRN_PELS_PER_INCH * points / 72.281);
  else if (lpi > 0) font.spacing = static_cast<int16_t>(25.0 / static_cast<double>(lpi) * vPerMm);
}

int dpf_a2pc(DpfFrame &frame, const DpfBlock &block) {
  const DpfFont &rf = block.font ? *block.font : dpf_state().defaultRuler.font;
  BlockFont font;
  font.face = rf.face.empty() ? "Courier" : rf.face;
  font.size = rf.size > 0 ? rf.size : 10;
  if (rf.style == "bold") font.flags = FATTR_SEL_BOLD;
  else if (rf.style == "italic") font.flags = FATTR_SEL_ITALIC;
  else if (rf.style == "bolditalic") font.flags = FATTR_SEL_BOLD | FATTR_SEL_ITALIC;
  font.build();
  // The fonts have no external leading: the line height is the spacing.
  const int32_t lh = std::max<int32_t>(1, rf.spacing);
  const int32_t leftX = rf.margin + std::max<int32_t>(frame.x, 0);
  const int32_t right = frame.right > 0 ? frame.right : leftX + 1;
  int32_t y = frame.y > 0 ? frame.y : kDefaultTop;
  const bool body = frame.kind == 4;
  // The frame's bottom: the body counts its lines down to it, so that body
  // text never prints over the footer. A line fits when it ends above it.
  const int32_t limit = frame.bottom > 0 ? frame.bottom : pageHeight();
  const int32_t bodyTop = dpf_state().bodyTop > 0 ? dpf_state().bodyTop : kDefaultTop;
  auto newSheet = [&] {
    font.drop();
    if (statParm.job) prn_jobNewFrame(statParm.job);
    const int rc = dpf_phaf();
    font.build();
    y = bodyTop;
    return rc;
  };

  // A block kept together that does not fit starts on the next sheet (not
  // when it starts the sheet already: it would never fit).
  if (body && block.keep && y + lh * block.lines > limit && y > bodyTop)
    if (const int rc = newSheet()) {
      font.drop();
      return rc;
    }
  const std::string &t = block.text;
  if (t.empty()) {
    if (block.lines > 1) y += lh;
    font.drop();
    if (body) frame.y = static_cast<int16_t>(y);
    return kOk;
  }
  std::size_t i = 0;
  bool dbl = false, superOn = false, subOn = false;
  int32_t shift = 0;
  int rc = kOk;
  while (rc == kOk) {
    int32_t x = leftX;
    bool lineEnd = false, noAdvance = false;
    std::string run;
    int32_t runX = x;
    auto flush = [&] {
      if (run.empty()) return;
      const int32_t width = DpfPrintOut(runX, y + lh / 2 + shift, run);
      x = runX + width;
      run.clear();
    };
    // The next character starts where the run ends.
    auto atX = [&] { return run.empty() ? x : runX + DpfTextExtent(run, static_cast<int32_t>(run.size())); };
    auto blanks = [&](int n) {
      flush();
      const int32_t w = font.blank();
      for (int k = 0; k < n && x < right; ++k) x += w;
    };
    while (i < t.size() && !lineEnd) {
      const uint8_t ch = static_cast<uint8_t>(t[i]);
      if (ch == kLf) {
        ++i;
        lineEnd = true;
      } else if (ch == kAttrOn || ch == kAttrOff) {
        if (i + 1 >= t.size()) {
          i = t.size();
          break;
        }
        const char k = t[i + 1];
        i += 2;
        const bool on = ch == kAttrOn;
        flush();
        if (k == '1' || k == ' ') {
          const uint32_t bit = k == '1' ? FATTR_SEL_UNDERSCORE : FATTR_SEL_BOLD;
          font.flags = on ? font.flags | bit : font.flags & ~bit;
          font.build();
        } else if (k == '"' || k == '3') {
          const int32_t amount = static_cast<int32_t>(
              ((font.fm.emHeight - font.fm.internalLeading) * 26 + 260) / 1440.0 * GetVPixPerMm());
          bool &flag = k == '"' ? superOn : subOn;
          if (on != flag) {
            flag = on;
            const int32_t d = k == '"' ? -amount : amount;
            shift += on ? d : -d;
            font.scale = superOn || subOn ? 0.8 : 1.0;
            font.build();
          }
        } else if (k == '8') {
          dbl = on;
        } else if (k == '5' && on) {
          if (i < t.size() && t[i] == '\n') continue;
          lineEnd = true;
        } else if (k == '2' && !on) {
          // A soft hyphen shows only at the end of a line.
          if (i >= t.size() || t[i] == '\n') {
            runX = run.empty() ? x : runX;
            if (atX() < right) run += '-';
          }
        }
      } else if (ch == kControl) {
        if (i + 1 >= t.size()) {
          i = t.size();
          break;
        }
        const char k = t[i + 1];
        i += 2;
        auto digits = [&](int &n) {
          if (i + 3 > t.size() || !std::isdigit(static_cast<unsigned char>(t[i])) ||
              !std::isdigit(static_cast<unsigned char>(t[i + 1])) || !std::isdigit(static_cast<unsigned char>(t[i + 2]))) {
            i = std::min(i + 3, t.size());
            return false;
          }
          n = std::atoi(t.substr(i, 3).c_str());
          i += 3;
          return true;
        };
        int n = 0;
        switch (k) {
          case '5':
            if (i < t.size() && t[i] == '\n') break;
            lineEnd = true;
            break;
          case 'S':
            if (digits(n)) blanks(n);
            break;
          case 'F':
          case 'J':
            digits(n);
            break;
          case '3':
            digits(n);
            blanks(1);
            break;
          case '2':
          case '4':
          case '8':
          case '9':
            blanks(1);
            break;
          case 'R':
            lineEnd = true;
            break;
          case '1':
            while (i < t.size() && static_cast<uint8_t>(t[i]) != kControl) ++i;
            break;
          case 'T':
            if (i + 1 < t.size() && static_cast<uint8_t>(t[i]) == kControl && t[i + 1] == '1') {
              i += 2;
              std::string ref = "&";
              while (i < t.size() && static_cast<uint8_t>(t[i]) != kControl) ref += t[i++];
              ref += ';';
              flush();
              runX = x;
              for (char c : ref)
                if (atX() < right) run += c;
              flush();
            }
            while (i < t.size() && !(static_cast<uint8_t>(t[i]) == kControl && i + 1 < t.size() && t[i + 1] == 'U')) ++i;
            if (i < t.size()) i += 2;
            break;
          case 'i':
            lineEnd = true;
            noAdvance = true;
            i = t.size();
            break;
          default:
            break;
        }
      } else if (ch == kHorizontal) {
        flush();
        std::size_t n = 0;
        while (i < t.size() && static_cast<uint8_t>(t[i]) == kHorizontal) ++i, ++n;
        const int32_t width = font.blank() * static_cast<int32_t>(n);
        const int32_t end = std::min(x + width, right);
        hline(x, end, y + lh / 2);
        if (dbl) hline(x, end, y + lh / 2 - 4);
        x += width;
      } else if (ch >= 128 && ch <= 156) {
        flush();
        ++i;
        DpfDrawLine(ch, dbl, std::min(x, right), y, lh);
        x += font.blank();
      } else if (ch == ' ' && run.empty()) {
        ++i;
        x += font.blank();
      } else if ((ch >= 32 && ch <= 126) || ch >= 160) {
        ++i;
        if (run.empty()) runX = x;
        // A character starting at or right of the edge is not drawn; the
        // one that crosses it still is.
        if (atX() < right) run += static_cast<char>(ch);
      } else {
        ++i;  // not drawn
      }
    }
    flush();
    if (i >= t.size()) {
      if (!noAdvance) y += lh;
      break;
    }
    if (y + 2 * lh > limit) {
      if (!body) {
        y += lh;
        break;
      }
      rc = newSheet();
      continue;
    }
    y += lh;
  }
  font.drop();
  if (body) frame.y = static_cast<int16_t>(y);
  return rc;
}

}  // namespace veq::tdp
