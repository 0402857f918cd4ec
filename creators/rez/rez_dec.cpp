// Data Section Creator: decoration commands, the colour dialogue and line
// drawing.
#include <cstring>
#include <string>

#include "veq/rez.h"

namespace rez {

uint32_t dsm_sdec_def();
uint32_t dsm_ddec_def();
void dsm_backup_row(int r);
void dsm_show_row(int r, int from);
void dsm_move(int cmd);

namespace {

struct Code {
  const char *name;
  uint32_t value;
};
const Code kFg[] = {{"fgdefault", 0},        {"fgblack", 0x100},      {"fgred", 0x10100},    {"fggreen", 0x20100},
                    {"fgyellow", 0x30100},   {"fgblue", 0x40100},     {"fgmagenta", 0x50100}, {"fgcyan", 0x60100},
                    {"fgwhite", 0x70100},    {"fgdgrey", 0x500},      {"fglred", 0x10500},   {"fglgreen", 0x20500},
                    {"fgbrown", 0x30500},    {"fglblue", 0x40500},    {"fglmagenta", 0x50500}, {"fglcyan", 0x60500},
                    {"fglgrey", 0x70500},    {"", 0}};
const Code kBg[] = {{"bgdefault", 0},       {"bgwhite", 0x200},      {"bgcyan", 0x80200},   {"bgmagenta", 0x100200},
                    {"bgblue", 0x180200},    {"bgyellow", 0x200200},  {"bggreen", 0x280200}, {"bgred", 0x300200},
                    {"bgblack", 0x380200},   {"", 0}};
constexpr uint32_t kFgMask = 0x70500, kBgMask = 0x380200, kColours = 0x3F0700;

const char *decNameOf(const Code *table, uint32_t v, const char *fallback) {
  for (; table->name[0] != '\0'; ++table) {
    if (table->value == v) return table->name;
  }
  return fallback;
}
bool valueOf(const Code *table, const char *name, uint32_t &v) {
  for (; table->name[0] != '\0'; ++table) {
    if (std::strcmp(table->name, name) == 0) {
      v = table->value;
      return true;
    }
  }
  return false;
}

// The colour dialogue; false when the decoration stays.
bool colourDialogue(uint32_t &deco) {
  State &s = st();
  int r = 0;
  if (awi(&r, 2, 2, 0, 0, -2, -2, static_cast<const char *>(nullptr)) != 0) return false;
  awi(&r, 3, "colour", 1, static_cast<const char *>(nullptr));
  char bg[32], fg[32];
  auto write = [&] {
    std::snprintf(bg, sizeof bg, "%s", decNameOf(kBg, deco & kBgMask, "bgdefault"));
    std::snprintf(fg, sizeof fg, "%s", decNameOf(kFg, deco & kFgMask, "fgdefault"));
    AWI_ITEM items[] = {{"bg", 1, bg, 32}, {"fg", 1, fg, 32}, {nullptr, 0, nullptr, 0}};
    awi(&r, 7, items);
  };
  write();
  bool changed = false;
  int mode = 1;
  for (int rounds = 0; rounds < 10000; ++rounds) {
    if (awi(&r, 5, mode, static_cast<const char *const *>(nullptr)) != 0) break;
    mode = 2;
    const int kt = r & 0xFFFF, kv = r >> 16;
    if (kt == 3 && kv == 24) break;
    if (kt == 8 && kv == 15) {
      if (dsr_02_message("WRN01QUIT")) dsr_01_close_down(0);
      continue;
    }
    if (kt == 8 && kv == 9) {
      awi(&r, 19, 1);
      write();
      mode = 1;
      continue;
    }
    if (kt == 8 && kv == 5) {
      AWI_ITEM items[] = {{"bg", 1, bg, 32}, {"fg", 1, fg, 32}, {nullptr, 0, nullptr, 0}};
      awi(&r, 6, items);
      uint32_t b = 0, f = 0;
      deco &= ~kColours;
      if (valueOf(kBg, bg, b)) deco |= b;
      if (valueOf(kFg, fg, f)) deco |= f;
      if (s.section.version < 22) s.section.version = 22;
      if (s.sss.size() > dsc::H_VERSION && (s.sss[dsc::H_VERSION] >> 3) < 22) {
        s.sss[dsc::H_VERSION] = uint8_t((s.sss[dsc::H_VERSION] & 7) | 22 << 3);
      }
      changed = true;
      break;
    }
  }
  awi(&r, 4, "colour");
  awi(&r, 15, 2, static_cast<const char *>(nullptr));
  return changed;
}

const Code kDec[] = {{"ri", 0x10000000}, {"ul", 0x20000000}, {"to", 0x4000000},
                     {"bl", 0x2000000},  {"sb", 0x80000000}, {"sp", 0x40000000}, {"", 0}};

}  // namespace

std::string dsm_d1_dec(uint32_t word) {
  std::string text;
  auto add = [&text](const char *name) {
    if (!text.empty()) text += ',';
    text += name;
  };
  for (const Code *c = kDec; c->name[0] != '\0'; ++c) {
    if ((word & c->value) != 0) add(c->name);
  }
  for (const Code *table : {kFg, kBg}) {
    for (const Code *c = table; c->name[0] != '\0'; ++c) {
      if (c->value == (word & kBgMask) || c->value == (word & kFgMask)) add(c->name);
    }
  }
  return text;
}

uint32_t dsm_d2_dec(const std::string &text) {
  uint32_t word = 0;
  for (const Code *table : {kDec, kFg, kBg}) {
    for (size_t at = 0; at <= text.size();) {
      size_t end = text.find(',', at);
      if (end == std::string::npos) end = text.size();
      uint32_t v = 0;
      if (valueOf(table, text.substr(at, end - at).c_str(), v)) word |= v;
      at = end + 1;
    }
  }
  return word;
}

void dsm_03_decorations() {
  State &s = st();
  Css &c = dsm_css();
  uint32_t &d = c.deco;
  switch (c.command) {
    case '2': d ^= dsc::D_TO; break;
    case '3': d ^= dsc::D_BL; break;
    case '4': d ^= dsc::D_RI; break;
    case '5': d ^= dsc::D_UL; break;
    case '6': d ^= dsc::D_TOSHOW; break;
    case '7':
      d ^= dsc::D_SP;
      if (d & dsc::D_SP) d &= ~dsc::D_SB;
      break;
    case '8':
      d ^= dsc::D_SB;
      if (d & dsc::D_SB) d &= ~dsc::D_SP;
      break;
    case '<': d = (d & kColours) | ((c.field != 0 ? dsm_ddec_def() : dsm_sdec_def()) & ~kColours); break;
    case 'Z':
      if (!colourDialogue(d)) return;
      break;
    default:
      if (c.command >= 'p' && c.command <= 'w') d = (d & ~0xE0u) | uint32_t(c.command - 'p') << 5;
      break;
  }
  dsc::Ses &g = s.ses;
  const int r = c.row;
  if (c.field != 0) {
    int first = -1;
    for (int k = 0; k < g.cols; ++k) {
      if (g.at(r, k).field == uint8_t(c.field)) {
        if (first < 0) {
          first = k;
          dsm_backup_row(r);
        }
        g.at(r, k).deco = d;
      }
    }
    if (first >= 0) dsm_show_row(r, first);
    return;
  }
  dsc::Cell &cc = g.at(r, c.col);
  if (cc.field != 0) return;  // empty or a field cell: only the current decoration changes
  dsm_backup_row(r);
  const uint32_t was = cc.deco;
  for (int k = c.col; k < g.cols && g.at(r, k).field == 0 && g.at(r, k).deco == was; ++k) {
    g.at(r, k).deco = (g.at(r, k).deco & 0x1F) | (d & ~0x1Fu);
  }
  dsm_show_row(r, c.col);
}

int dsm_s5_make_linedraw_char(int command) {
  State &s = st();
  Css &c = dsm_css();
  const bool dbl = command >= 'U';
  const int dir = (command - 'Q') % 4;  // 0 up, 1 down, 2 left, 3 right
  dsc::Ses &g = s.ses;
  const int r = c.row, k = c.col;
  auto ld = [&](int rr, int kk) -> uint16_t {
    if (rr < 0 || rr >= g.rows || kk < 0 || kk >= g.cols) return 0;
    const dsc::Cell &x = g.at(rr, kk);
    return (x.deco & 0x1F) == dsc::kLineDrawing ? x.ld : 0;
  };
  uint16_t set = 0;
  // Bits: 1 right, 2 left, 4 down, 8 up; times 0x100 double.
  const uint16_t left = ld(r, k - 1), right = ld(r, k + 1), up = ld(r - 1, k), down = ld(r + 1, k);
  if (left & 0x0001) set |= 0x0002;
  if (left & 0x0100) set |= 0x0200;
  if (right & 0x0002) set |= 0x0001;
  if (right & 0x0200) set |= 0x0100;
  if (up & 0x0004) set |= 0x0008;
  if (up & 0x0400) set |= 0x0800;
  if (down & 0x0008) set |= 0x0004;
  if (down & 0x0800) set |= 0x0400;
  static const uint16_t kDir[4] = {0x0008, 0x0004, 0x0002, 0x0001};
  const uint16_t single = kDir[dir], dbit = uint16_t(kDir[dir] << 8);
  set = uint16_t((set & ~(single | dbit)) | (dbl ? dbit : single));
  // Single and double in the same direction exclude each other.
  for (int b = 0; b < 4; ++b) {
    if ((set & (1 << b)) && (set & (0x100 << b))) set &= uint16_t(~(1 << b));
  }
  auto lookup = [](uint16_t want) -> int {
    for (int i = 0; i < 40; ++i) {
      if (dsc::rez_ldctab[size_t(i)] == want) return '3' + i;
    }
    return 0;
  };
  int ch = lookup(set);
  if (ch == 0) {
    const uint16_t folded = uint16_t((set | set >> 8) & 0xF);
    ch = lookup(dbl ? uint16_t(folded << 8) : folded);
    if (ch != 0) set = dbl ? uint16_t(folded << 8) : folded;
  }
  if (ch == 0) {
    const bool horizontal = dir >= 2;
    set = horizontal ? (dbl ? 0x0300 : 0x0003) : (dbl ? 0x0C00 : 0x000C);
    ch = lookup(set);
  }
  c.command = uint8_t(ch);
  c.ld = set;
  return dir == 0 ? 1 : dir == 1 ? 2 : dir == 2 ? 3 : 4;
}

void dsm_13_write_linedrawing(int command, int) {
  State &s = st();
  Css &c = dsm_css();
  const uint32_t saved = c.deco;
  const int dir = (command - 'Q') % 4;
  const int nr = c.row + (dir == 0 ? -1 : dir == 1 ? 1 : 0), nk = c.col + (dir == 2 ? -1 : dir == 3 ? 1 : 0);
  if (nr < 0 || nr >= s.ses.rows || nk < 0 || nk >= s.ses.cols) return;
  static const int kMove[4] = {1, 2, 3, 4};
  if (c.field != 0) {
    dsm_move(kMove[dir]);
    return;
  }
  dsm_s5_make_linedraw_char(command);
  const uint16_t set = c.ld;
  c.deco = (c.deco & ~0x1Fu) | dsc::kLineDrawing;
  const int keyType = s.wh.keyType;
  s.wh.keyType = 0;
  dsm_10_echo();
  s.wh.keyType = keyType;
  (void)set;
  c.deco &= ~0x1Fu;
  c.ld = 0;
  dsm_move(kMove[dir]);
  c.deco = saved;
}

}  // namespace rez
