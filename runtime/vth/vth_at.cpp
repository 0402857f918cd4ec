// The drawing attribute of the character grid: its colours, the one-byte
// text attribute of section objects, and the escapes of display strings.
// Interface: veq/vth.h.
#include <cstring>

#include "veq/pm_gpi.h"
#include "veq/vth.h"

namespace {

constexpr uint32_t kForeGiven = 0x100, kBackGiven = 0x200, kNormalRow = 0x400;
constexpr uint32_t kWhite = 1u << 24, kDarkCyan = 1u << 25, kGrey = 1u << 26, kInverse = 1u << 28,
                   kUnder = 1u << 29, kRedOnYellow = 1u << 30, kBlueOnYellow = 1u << 31;

constexpr int32_t kForeDark[8] = {CLR_BLACK,    CLR_DARKRED,  CLR_DARKGREEN, CLR_YELLOW,
                                  CLR_DARKBLUE, CLR_DARKPINK, CLR_DARKCYAN,  CLR_WHITE};
constexpr int32_t kForeNormal[8] = {CLR_DARKGRAY, CLR_RED,  CLR_GREEN, CLR_BROWN,
                                    CLR_BLUE,     CLR_PINK, CLR_CYAN,  CLR_PALEGRAY};
constexpr int32_t kBack[8] = {CLR_WHITE,     CLR_DARKCYAN, CLR_DARKPINK, CLR_DARKBLUE,
                              CLR_YELLOW,    CLR_DARKGREEN, CLR_DARKRED, CLR_BLACK};

uint32_t g_lastBpat = 0xFFFFFFFFu;  // attribute of the last escape appended

void putLe32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

extern "C" {

void vth_attrColours(uint32_t attr, int32_t *fore, int32_t *back, int *underscore) {
  int32_t f = CLR_NEUTRAL, b = CLR_BACKGROUND;
  int u = 0;
  if ((attr & kInverse) != 0) {
    f = CLR_WHITE;
    b = CLR_BLACK;
  } else if ((attr & kUnder) != 0) {
    f = CLR_BLACK;
    u = 1;
  } else if ((attr & kGrey) != 0) {
    f = CLR_DARKGRAY;
  } else if ((attr & kDarkCyan) != 0) {
    f = CLR_DARKCYAN;
  } else if ((attr & kWhite) != 0) {
    f = CLR_WHITE;
  } else if ((attr & kBlueOnYellow) != 0) {
    f = CLR_DARKBLUE;
    b = CLR_YELLOW;
  } else if ((attr & kRedOnYellow) != 0) {
    f = CLR_DARKRED;
    b = CLR_YELLOW;
  } else {
    const uint32_t rgb = attr >> 16 & 7;
    const uint32_t given = attr & (kForeGiven | kNormalRow);
    if (given == kForeGiven)
      f = kForeDark[rgb];
    else if (given == (kForeGiven | kNormalRow))
      f = kForeNormal[rgb];
    else if (given == 0)
      f = CLR_NEUTRAL;
    else
      f = CLR_BACKGROUND;
    if ((attr & kBackGiven) != 0) b = kBack[attr >> 19 & 7];
  }
  if (fore != nullptr) *fore = f;
  if (back != nullptr) *back = b;
  if (underscore != nullptr) *underscore = u;
}

uint32_t vth_xtat(uint8_t byte) {
  uint32_t a = 1;
  if ((byte & 0x1) != 0) a |= kDarkCyan;
  if ((byte & 0x2) != 0) a |= kInverse;
  if ((byte & 0x4) != 0) a |= kUnder;
  if ((byte & 0x8) != 0) a |= kGrey;
  return a;
}

uint32_t vth_shat(uint32_t attr) {
  uint32_t b = 0;
  if ((attr & kDarkCyan) != 0) b |= 0x1;
  if ((attr & kInverse) != 0) b |= 0x2;
  if ((attr & kUnder) != 0) b |= 0x4;
  if ((attr & kGrey) != 0) b |= 0x8;
  if ((attr & ~(1u | kDarkCyan | kGrey | kInverse | kUnder)) != 0) b |= 0x80;
  return (attr & 0xFFFFFF00u) | b;
}

int vth_puat(VTH_LS *ls, int op, uint32_t attr) {
  if (ls == nullptr || ls->blockMode != 0) return 1;
  switch (op) {
    case 0: case 4: ls->attr = attr; break;
    case 1: ls->attr |= attr; break;
    case 2: ls->attr &= ~attr; break;
    case 3: ls->attr ^= attr; break;
    default: return 1;
  }
  if (op == 4) ls->foreSent = ls->backSent = -256;
  vth_fontUnderscore(ls, ls->ps);
  return 1;
}

void vth_fontUnderscore(VTH_LS *ls, PM_HPS ps) {
  if (ls == nullptr || ls->face[0] == '\0') return;
  int under = 0;
  vth_attrColours(ls->attr, nullptr, nullptr, &under);
  const uint32_t want = under != 0 ? ls->fontFlags | FATTR_SEL_UNDERSCORE : ls->fontFlags & ~FATTR_SEL_UNDERSCORE;
  if (want == ls->fontFlags) return;
  if (ps != 0) {
    if (pm_gpiCreateLogFontSized(ps, 1, ls->face, ls->fontHeight, ls->fontWidth, want) == FONT_ERROR) return;
    pm_gpiSetCharSet(ps, 1);
  }
  ls->fontFlags = want;
}

int vth_geat(VTH_LS *ls, int op, uint8_t attrByte, uint8_t backByte, int32_t len1,
             const uint8_t *ext1, int32_t len2, const uint8_t *ext2) {
  uint32_t a = 0;
  if ((attrByte & 0x80) != 0 && ext1 != nullptr && len1 > 0) {
    for (int32_t i = 0; i < len1 && i < 4; ++i) a |= static_cast<uint32_t>(ext1[i]) << (8 * i);
  } else {
    a = vth_xtat(attrByte);
  }
  if (ext2 != nullptr && len2 > 0) {
    uint32_t b = 0;
    for (int32_t i = 0; i < len2 && i < 4; ++i) b |= static_cast<uint32_t>(ext2[i]) << (8 * i);
    a |= b;
  } else if (backByte != 0) {
    a = (a & ~(7u << 19)) | kBackGiven;  // stored background 0: white
  }
  return vth_puat(ls, op, a);
}

uint8_t *vth_bpat(uint8_t *buf, uint8_t attrByte, int32_t len, const uint8_t *ext) {
  if (buf == nullptr) {
    g_lastBpat = 0xFFFFFFFFu;
    return nullptr;
  }
  uint32_t a = 0;
  if ((attrByte & 0x80) != 0 && ext != nullptr && len > 0) {
    for (int32_t i = 0; i < len && i < 4; ++i) a |= static_cast<uint32_t>(ext[i]) << (8 * i);
  } else {
    a = vth_xtat(attrByte);
  }
  if ((a & 0x1F) == 0) a |= 1;
  if (a == g_lastBpat) return buf;
  g_lastBpat = a;
  buf[0] = 27;
  putLe32(buf + 1, a);
  return buf + 5;
}

uint8_t *vth_bpcu(uint8_t *buf, int32_t row, int32_t col) {
  if (buf == nullptr) return nullptr;
  buf[0] = 28;
  buf[1] = static_cast<uint8_t>(row);
  buf[2] = static_cast<uint8_t>(row >> 8);
  buf[3] = static_cast<uint8_t>(col);
  buf[4] = static_cast<uint8_t>(col >> 8);
  return buf + 5;
}

}  // extern "C"
