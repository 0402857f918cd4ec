// Text section editor: word wrap of plain paragraphs. The soft line ends of
// a paragraph are taken out (a space again, or gone when word wrap made
// them inside a word) and the paragraph is broken anew against the width of
// its ruler column: at the last space that fits, turned into a soft line
// end, or inside a word longer than the line by a soft line end of its own
// (attribute 0x40000).
#include "veq/tse.h"

namespace veq::tse {

namespace {

bool para_stop(uint8_t c) {
  return c == TSE_HARD_LE || c == TSE_PARA_END || c == TSE_CLOSE || c == TSE_CLOSE2;
}

// The end of the paragraph that goes on from s: its hard line end,
// paragraph end or closing code, or the text's last line end.
int32_t para_end_from(int32_t s) {
  int32_t p = s;
  while (p < E->text_len - 2 && !para_stop(tse_code(p))) ++p;
  return p;
}

bool in_variable(int32_t p) {
  if ((getatt(p) & (0x80000 | 0x100000)) != 0) return true;
  const Element *r = get_element(E->ref, p);
  return r != &E->ref.sent && r->ref_flags != 0;
}

void set_code(int32_t pos, uint8_t c) { E->buf[pos < E->gap_start ? pos : pos + E->gap_end - E->gap_start] = c; }

int16_t line_of(int32_t pos) {
  int16_t l = 0, c = 0;
  ret_line(pos, &l, &c);
  return l;
}

}  // namespace

bool tse_rewrap_paragraph(int16_t line) {
  if (line < 0 || line >= E->nlines - 1) return false;
  int16_t l = line;
  while (l > 0 && tse_code(E->lines[l].start - 1) == TSE_SOFT_LE) --l;
  const int32_t s0 = E->lines[l].start;
  if (s0 >= E->text_len - 2) return false;
  int32_t pe = para_end_from(s0);
  // Only plain paragraphs: tabs, indents, centring, fill cells and line
  // drawing are laid out by the full rewrap, which is still to come.
  for (int32_t p = s0; p < pe; ++p) {
    const uint8_t c = tse_code(p);
    if (c == TSE_TAB || c == TSE_DECTAB || c == TSE_INDC || c == TSE_CENTRE || c == TSE_FILL ||
        (c >= 128 && c <= 159))
      return false;
  }
  const int16_t width = tse_colwidth(l);
  if (width < 1) return false;
  bool changed = false;
  // The paragraph as one line again.
  for (int32_t p = pe - 1; p >= s0; --p) {
    if (tse_code(p) != TSE_SOFT_LE) continue;
    changed = true;
    if ((getatt(p) & 0x40000) != 0) {
      del_text(p, p);
    } else {
      const int16_t next = line_of(p + 1);
      del_line(next, 1);
      set_code(p, ' ');
    }
  }
  // Broken anew.
  int32_t s = s0;
  int16_t cur = l;
  for (int guard = 0; guard < 100000; ++guard) {
    pe = para_end_from(s);
    if (pe - s <= width) break;
    int32_t b = -1;
    for (int32_t p = s + width; p > s; --p) {
      if (tse_code(p) == ' ' && !in_variable(p)) {
        b = p;
        break;
      }
    }
    if (b > 0) {
      set_code(b, TSE_SOFT_LE);
      ins_line(static_cast<int16_t>(cur + 1), b + 1, -2);
    } else {
      b = s + width;
      const uint8_t le = TSE_SOFT_LE;
      const uint32_t att = (getatt(b - 1) & 0x1800F5u & ~0x180000u) | 0x40000u;
      if (tse_insert(b, &le, &att, 1) != 1) break;
    }
    changed = true;
    ++cur;
    s = b + 1;
  }
  if (changed) {
    for (int16_t k = l; k <= cur && k < E->nlines; ++k) E->lines[k].flags &= ~0x0804;
    E->dirty_after = E->dirty_before = 1;
    E->modified = 1;
  }
  return changed;
}

}  // namespace veq::tse
