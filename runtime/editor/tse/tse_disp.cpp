// Text section editor: what a line of text looks like on the screen. Codes
// map to glyphs of the normal set, or to substitute glyphs of the symbol
// set (18) for control codes while they are shown and of the line set (19)
// for line-drawing cells.
#include <utility>

#include "veq/tse.h"

namespace veq::tse {

const uint8_t glyph_tab[82] = {
    // 0-31: the control codes in the symbol set
    0x3F, 0x27, 0x3F, 0x3F, 0x24, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
    0x30, 0x31, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3A, 0x3F, 0x3C, 0x3F, 0x3F, 0x3F,
    // 32-42: single shapes of codes 128-138
    0x40, 0x33, 0x5A, 0x43, 0x59, 0x44, 0x41, 0x3F, 0x34, 0x42, 0x45,
    // 43-60: mixed shapes of codes 139-156
    0x53, 0x54, 0x55, 0x46, 0x56, 0x47, 0x3D, 0x50, 0x37, 0x36, 0x52, 0x57, 0x3E, 0x4F, 0x38, 0x35,
    0x51, 0x58,
    // 61-71: double shapes of codes 128-138
    0x48, 0x3A, 0x49, 0x4C, 0x3C, 0x4D, 0x4A, 0x3B, 0x39, 0x4B, 0x4E,
    // 72-80
    '*', ' ', '*', '*', ' ', '*', '*', '*', ' ', 0};

namespace {

bool hidden_control(uint8_t c) {
  return c == 1 || c == 4 || c == 16 || c == 17 || c == 22 || c == 26 || c == 28 || c == 31;
}

bool question(uint8_t c) {
  return c == 0 || c == 2 || c == 3 || (c >= 6 && c <= 9) || (c >= 13 && c <= 15) ||
         (c >= 18 && c <= 21) || (c >= 23 && c <= 25) || c == 27 || c == 30 || c == 127;
}

}  // namespace

Tse_Cell tse_glyph(uint8_t c, uint32_t att) {
  Tse_Cell cell;
  cell.att = att & 0xF4;
  const bool reveal = D != nullptr && D->reveal != 0;
  bool subst = false;
  if (hidden_control(c)) {
    if (reveal) subst = true; else cell.glyph = ' ';
  } else if (c == TSE_SOFT_LE) {
    cell.glyph = reveal ? 0xB7 : ' ';
  } else if (c == TSE_HBLANK) {
    cell.glyph = reveal ? 0xA0 : ' ';
  } else if (c == TSE_DECPT) {
    cell.glyph = D != nullptr ? D->dec_sep : '.';
  } else if (c == TSE_REF_START) {
    cell.glyph = '&';
  } else if (c == TSE_REF_END) {
    cell.glyph = ';';
  } else if (question(c)) {
    cell.glyph = '?';
  } else if (c >= 128 && c <= 156) {
    subst = true;
  } else if (c >= 157 && c <= 159) {
    if (reveal) subst = true; else cell.glyph = c;
  } else {
    cell.glyph = c;
  }
  if (subst) {
    if (c < 128) {
      cell.set = 18;
      cell.glyph = glyph_tab[c];
    } else {
      cell.set = 19;
      int idx = (att & 0x200000) != 0 ? 61 + c - 128 : 32 + c - 128;
      cell.glyph = idx < 81 ? glyph_tab[idx] : '?';
    }
  }
  return cell;
}

namespace {

// The positions of the block being defined, [*a, *b]; an empty range
// without one.
void shown_block(int32_t *a, int32_t *b) {
  *a = 0;
  *b = -1;
  if (E->block_shown != 1 || D == nullptr || D->blk1_line < 0 || D->blk2_line < 0 ||
      D->blk1_line >= E->nlines || D->blk2_line >= E->nlines)
    return;
  *a = tse_pos(static_cast<int16_t>(D->blk1_line), D->blk1_pos);
  *b = tse_pos(static_cast<int16_t>(D->blk2_line), D->blk2_pos);
  if (*a > *b) std::swap(*a, *b);
}

}  // namespace

int32_t tse_disp_cells(int32_t first, int32_t end, int32_t width, std::vector<Tse_Cell> &cells) {
  cells.clear();
  // The block being defined is drawn reversed, so that any repaint of its
  // lines (the window's own among them) keeps it shown.
  int32_t blk_a = 0, blk_b = -1;
  shown_block(&blk_a, &blk_b);
  auto in_block = [blk_a, blk_b](int32_t p) { return p >= blk_a && p <= blk_b; };
  Element *run = get_element(E->att, first);
  bool changed = (run->att & 0x10000) != 0;
  bool ended_run = false;
  int32_t drawn = 0;
  for (int32_t i = first; i < end; ++i) {
    while (run->end < i && run->next != &E->att.sent) {
      run = run->next;
      if ((run->att & 0x10000) != 0) changed = true;
    }
    cells.push_back(tse_glyph(tse_code(i), run->att));
    if (in_block(i)) cells.back().att |= 0x10;
    ended_run = run->end == i;
    ++drawn;
  }
  // The line end: a "-" where word wrap broke a word at a hyphenation point.
  const uint8_t le = tse_code(end);
  Element *lerun = get_element(E->att, end);
  if (drawn > 0 && ended_run && (run->att & 0x20000) != 0 && cells.back().glyph != '-' &&
      le == TSE_SOFT_LE && (lerun->att & 0x40000) != 0 && end < E->text_len - 2) {
    Tse_Cell h;
    h.glyph = '-';
    cells.push_back(h);
  } else {
    cells.push_back(tse_glyph(le, lerun->att));
  }
  if (in_block(end)) cells.back().att |= 0x10;
  if (lerun->start == end && (lerun->att & 0x10000) != 0) changed = true;
  if (changed) {
    // The change bar stands at the width: on the line end when the codes
    // fill the width, else behind blanks.
    if (drawn == width) cells.pop_back();
    while (static_cast<int32_t>(cells.size()) < width) cells.push_back(Tse_Cell());
    Tse_Cell bar;
    bar.glyph = '|';
    cells.push_back(bar);
  }
  return drawn;
}

std::string tse_cell_utf8(const Tse_Cell &c) {
  static const char *const box[48] = {
      "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
      "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
      "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀"};
  if (c.set == 19) {
    const int b = c.glyph + 0x80;
    if (b >= 0xB0 && b <= 0xDF) return box[b - 0xB0];
    return std::string(1, static_cast<char>(c.glyph & 0x7F));
  }
  if (c.set == 18) {
    switch (c.glyph) {
      case 0x27: return "˙";   // filler
      case 0x24: return "↔";   // centre mark
      case 0x30: return "→";   // tab
      case 0x31: return "↵";   // hard line end
      case 0x3A: return "»";   // indent mark
      case 0x3C: return "⇥";   // decimal tab
      default: return "¶";      // paragraph end and the rest
    }
  }
  // The normal set keeps bytes as they came: 160-255 as ISO 8859-1.
  if (c.glyph < 0x80) return std::string(1, static_cast<char>(c.glyph));
  std::string s;
  s += static_cast<char>(0xC0 | (c.glyph >> 6));
  s += static_cast<char>(0x80 | (c.glyph & 0x3F));
  return s;
}

}  // namespace veq::tse
