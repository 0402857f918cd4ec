// The keyboard test window: every key read through the key conversion
// tables is listed on a line of its own with its raw bytes and what the
// tables make of it, until a plain space or until its window closes. Interface: veq/vth_key.h.
#include <cstdio>
#include <string>
#include <vector>

#include "vth_keys.h"

namespace {

constexpr int32_t kVirtualLines = 32000;
constexpr int32_t kCols = 40;
constexpr int32_t kVisibleLines = 12;

// The listed lines while the test runs (the redisplay callback reads them).
std::vector<std::string> *g_lines = nullptr;

int redisplay(VTH_LS *ls, int32_t firstRow, int32_t lastRow, int32_t, int32_t, intptr_t, intptr_t, intptr_t) {
  if (g_lines == nullptr) return 1;
  for (int32_t r = firstRow; r <= lastRow; ++r) {
    if (r < 0 || static_cast<size_t>(r) >= g_lines->size()) continue;
    const std::string &t = (*g_lines)[static_cast<size_t>(r)];
    vth_geds(ls, 1, r, 0, t.data(), static_cast<int32_t>(t.size()));
  }
  return 1;
}

const char *rawName(uint8_t b) {
  switch (b) {
    case 9: return "TAB ";
    case 10: return "LF ";
    case 31: return "US ";
    case 13: return "CR ";
    case 27: return "ESC ";
    case 79: return "SS3 ";
    case 91: return "CSI ";
    case 127: return "DEL ";
    case 156: return "ST ";
    case 157: return "OSC ";
    case 159: return "APC ";
    default: return nullptr;
  }
}

std::string rawText(const uint8_t *raw, int32_t n) {
  std::string s;
  char part[8];
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t b = raw[i];
    if (const char *name = rawName(b); name != nullptr) {
      s += name;
      continue;
    }
    if ((b >= 32 && b <= 126) || b >= 160) std::snprintf(part, sizeof part, "%c ", b);
    else std::snprintf(part, sizeof part, "0x%02x ", b);
    s += part;
  }
  return s;
}

}  // namespace

extern "C" {

// One line of the keyboard test for a converted key: "" when the key ends
// the test. kind, text: vth_krconv's translation outputs.
int vth_kblayLine(const uint8_t *raw, int32_t rawCount, int result, int textKind, const char *text,
                  int32_t textLength, char *line, int32_t room) {
  std::string s = rawText(raw, rawCount) + "-> ";
  char part[32];
  const auto type = static_cast<uint8_t>(textLength >= 1 ? text[0] : 0);
  const auto value = static_cast<uint8_t>(textLength >= 2 ? text[1] : 0);
  if (textKind == 0 && result == 3) return 0;  // no keyboard: 3, 0
  switch (textKind) {
    case 1: {
      const auto c = static_cast<uint8_t>(text[0]);
      if (c == 32) return 0;  // a plain space ends the test
      if ((c >= 32 && c <= 126) || c >= 160) std::snprintf(part, sizeof part, "C %c", c);
      else std::snprintf(part, sizeof part, "D  0x%02x", c);
      s += part;
      break;
    }
    case 2: s += "S " + std::string(text, static_cast<size_t>(textLength)); break;
    case 5:
      if (type == 3) {
        if (value == 0) return 0;
        std::snprintf(part, sizeof part, "0x%x 0x%x", type, value);
      } else {
        std::snprintf(part, sizeof part, "F %d/%d", type, value);
      }
      s += part;
      break;
    default: s += "? [No match]"; break;
  }
  std::snprintf(line, static_cast<size_t>(room), "%s", s.c_str());
  return 1;
}

int vth_kblay(const char *title, void *) {
  VTH_KEYS &k = vth_keys();
  VTH_LS *ls = vth_opls(title != nullptr ? title : "", kVirtualLines, kCols, 0, 0, VTH_KIND_TEXT, redisplay, 0, 0, 0);
  if (ls == nullptr) return 0;
  vth_opwi(ls, 0, 0, 0, 0, 0, kVisibleLines, kCols);
  std::vector<std::string> lines;
  std::vector<std::string> *outer = g_lines;
  g_lines = &lines;
  vth_rcirc();
  // A close of the window or the frame (also SIGTERM or SIGINT, which the
  // runtime's signal queue turns into one) ends the test, as a space does.
  VTH_GLOB *g = vth_glob();
  const int32_t closes = g != nullptr ? g->closes : 0;
  for (;;) {
    uint8_t raw[64];
    int32_t rawCount = 0, textLength = 0;
    int kind = 0, textKind = 0;
    char text[256] = {};
    const int b = vth_krconv(ls, k.mainTab, k.dbTab, nullptr, 0, &kind, raw, &rawCount, text, &textLength,
                             &textKind);
    if (g != nullptr && g->closes != closes) break;
    if (kind == 3) {
      // A hot key: its key event waits in the key circle.
      const int t = vth_krconv(ls, k.mainTab, k.dbTab, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr);
      const int v = vth_krconv(ls, k.mainTab, k.dbTab, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr);
      text[0] = static_cast<char>(t);
      text[1] = static_cast<char>(v);
      textLength = 2;
      textKind = 5;
    }
    vth_rcirc();
    char line[256];
    if (vth_kblayLine(raw, rawCount, b, textKind, text, textLength, line, sizeof line) == 0) break;
    const auto row = static_cast<int32_t>(lines.size());
    if (row >= kVirtualLines) break;
    lines.emplace_back(line);
    vth_viwi(ls, row, 0, row, kCols - 1, row, 0, 0);
    vth_geds(ls, 1, row, 0, lines.back().data(), static_cast<int32_t>(lines.back().size()));
  }
  g_lines = outer;
  return vth_clls(ls);
}

}  // extern "C"
