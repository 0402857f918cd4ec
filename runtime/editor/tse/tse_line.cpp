// Text section editor: indents and line drawing. An indent mark (code 26)
// lets a paragraph go on at a tab stop of its ruler column; line drawing
// writes cells of the codes 128 to 156, each a junction shape chosen from
// the direction of the stroke and the arms its neighbours offer.
#include <algorithm>

#include "veq/slh.h"
#include "veq/tse.h"
#include "veq/vth.h"
#include "veq/vth_key.h"

namespace veq::tse {

// Arms: up 1 (double 2), right 4 (8), down 16 (32), left 64 (128).
const Ldr_Shape ldr_shapes[43] = {
    {128, 0x05, 0}, {129, 0x11, 0}, {130, 0x14, 0}, {131, 0x15, 0}, {132, 0x41, 0}, {133, 0x44, 0},
    {134, 0x45, 0}, {135, 0x50, 0}, {136, 0x51, 0}, {137, 0x54, 0}, {138, 0x55, 0},
    {139, 0x06, 0}, {140, 0x09, 0}, {141, 0x18, 0}, {142, 0x19, 0}, {143, 0x24, 0}, {144, 0x26, 0},
    {145, 0x42, 0}, {146, 0x46, 0}, {147, 0x60, 0}, {148, 0x62, 0}, {149, 0x64, 0}, {150, 0x66, 0},
    {151, 0x81, 0}, {152, 0x89, 0}, {153, 0x90, 0}, {154, 0x91, 0}, {155, 0x98, 0}, {156, 0x99, 0},
    {157, 0, 0},    {158, 0, 0},    {159, 0, 0},
    {128, 0x0A, 1}, {129, 0x22, 1}, {130, 0x28, 1}, {131, 0x2A, 1}, {132, 0x82, 1}, {133, 0x88, 1},
    {134, 0x8A, 1}, {135, 0xA0, 1}, {136, 0xA2, 1}, {137, 0xA8, 1}, {138, 0xAA, 1}};

namespace {

constexpr uint32_t kLineVarBits = 0x80000 | 0x100000;
constexpr uint32_t kDoubleAtt = 0x200000;

void lineAlarm() { vth_bekb(0); }
int32_t line_cur_pos() { return tse_pos(E->cur_line, E->cur_col); }
int32_t line_last_offset(int16_t l) { return E->lines[l + 1].start - E->lines[l].start - 1; }
bool lineClosing(int16_t l) { return (E->lines[l].flags & (0x100 | 0x400)) != 0; }

bool in_variable_run(int32_t pos) {
  const Element *a = get_element(E->att, pos);
  if (a == &E->att.sent || (a->att & kLineVarBits) == 0) return false;
  return a->start < pos || (a->prev != &E->att.sent && (a->prev->att & kLineVarBits) != 0);
}

// Whether a reference run on the line is open or an unexpanded reference.
bool flagged_refs(int16_t l) {
  const int32_t s = E->lines[l].start, e = E->lines[l + 1].start - 1;
  for (const Element *r = get_element(E->ref, s); r != &E->ref.sent && r->start <= e; r = r->next)
    if ((r->ref_flags & 0x06) != 0) return true;
  return false;
}

void request(int32_t n, int16_t l) {
  E->ww_request = n;
  E->ww_line = l < 0 ? 0 : l;
}

// The index of the first tab stop not below col (ntabs when none).
int first_stop(const Column &c, int32_t col) {
  const int n = std::clamp<int32_t>(c.ntabs, 0, 30);
  int k = 0;
  while (k < n && c.tabs[k] < col) ++k;
  return k;
}

void change_mark(int32_t pos) {
  if ((E->type_att & 0x10000) != 0 && pos < E->text_len - 2) rplatt(pos, 1, getatt(pos) | 0x10000);
}

// The offset of the line's indent mark, -1 none.
int32_t mark_offset(int16_t l) {
  for (int32_t p = E->lines[l].start; p < E->lines[l + 1].start; ++p)
    if (tse_code(p) == TSE_INDC) return p - E->lines[l].start;
  return -1;
}

}  // namespace

// ---- Indents ------------------------------------------------------------------

Element *ind_spec(int32_t start, int32_t pos, Element *run, uint8_t para_end) {
  if (pos > 0) {
    for (int32_t p = pos - 1; p >= 0 && tse_code(p) == TSE_FILL; --p) {
      int16_t l = 0, c = 0;
      ret_line(p, &l, &c);
      _rplchar(' ', 1, l, c, E->type_att);
    }
  }
  if (start < run->start && run->prev != &E->ind.sent) {
    Element *before = run->prev;
    before->end = pos;
    before->para_end = para_end;
    if (para_end != 0) before->ind_kind = 0;
  } else if (Element *cut = ind_malloc(start, pos, 2, para_end, 0)) {
    el_link(run->prev, cut, cut);
  } else {
    return run;
  }
  run->start = pos + 1;
  return run;
}

void indent() {
  const int16_t l = E->cur_line;
  int32_t p = line_cur_pos();
  const int32_t flags = tse_line_flags(l);
  if (in_variable_run(p) || (flags & (0x01 | 0x40 | 0x80)) != 0) {
    lineAlarm();
    return;
  }
  const Column &col = tse_column(l);
  Element *r = get_element(E->ind, p);
  const bool marked = (flags & 0x20) != 0;
  int32_t want = E->cur_col + 1;
  if (marked) {
    const Element *lv = r->level == 0 && r->next != &E->ind.sent ? r->next : r;
    want = lv->level + 1;
  }
  const int k = first_stop(col, want);
  if (k >= std::clamp<int32_t>(col.ntabs, 0, 30) || col.tabs[k] >= col.col_width) {
    lineAlarm();
    return;
  }
  const auto target = static_cast<int16_t>(col.tabs[k]);
  if (marked) {
    Element *run = r->ind_kind == 2 && r->next != &E->ind.sent ? r->next : r;
    run->level = target;
    change_mark(p);
  } else {
    if (l > 0 && !lineClosing(l)) {
      prev_LE(l, TSE_PARA_END, TSE_PARA_END);
      r = get_element(E->ind, p);
    }
    if (l > 0 && lineClosing(static_cast<int16_t>(l - 1)) && r->start < E->lines[l].start) {
      if (Element *one = ind_malloc(r->start, r->start, 3, 0, 0)) {
        el_link(r->prev, one, one);
        r->start += 1;
      }
    }
    if (!_inschar(TSE_INDC, 1, l, E->cur_col, E->type_att & 0x10000)) return;
    // The mark's run reaches to the paragraph's end (or in front of the
    // text's last line end); the line's stretch in front of it is a run of
    // its own.
    int32_t end = p;
    while (end < E->text_len - 3 && tse_code(end) != TSE_PARA_END) ++end;
    const int32_t ls = E->lines[l].start;
    if (E->cur_col > 0) tse_set_indent(ls, p - ls, 2, 0, 0);
    tse_set_indent(p, end - p + 1, 1, target, tse_code(end) == TSE_PARA_END ? 1 : 0);
    ++E->cur_col;
    E->cur_scol = static_cast<int16_t>(tse_lmargin(l) + E->cur_col);
  }
  request(3, l);
  E->modified = 1;
}

void exdent() {
  const int16_t l = E->cur_line;
  const int32_t p = line_cur_pos();
  const int32_t at = mark_offset(l);
  if (at < 0 || in_variable_run(E->lines[l].start + at)) {
    lineAlarm();
    return;
  }
  const Column &col = tse_column(l);
  Element *r0 = get_element(E->ind, p);
  Element *r = r0->ind_kind == 2 && r0->next != &E->ind.sent ? r0->next : r0;
  const int32_t level = r->level;
  const int k = first_stop(col, level);
  request(3, l);
  const Element *first = get_element(E->ind, E->lines[l].start);
  const int32_t t = k > 0 ? col.tabs[k - 1] : 0;
  // The stretch in front of the mark without the fillers word wrap laid
  // out up to the mark's level.
  int32_t stretch_end = first->end;
  while (first != r && stretch_end >= E->lines[l].start && tse_code(stretch_end) == TSE_FILL) --stretch_end;
  if (k == 0 || (first != r && stretch_end - E->lines[l].start + 1 >= t)) {
    r->ind_kind = 0;
    r->level = 0;
    _delchar(1, l, static_cast<int16_t>(at));
    Element *here = get_element(E->ind, std::min(p, E->text_len - 2));
    join_indents(E->ind, here->prev != &E->ind.sent ? here->prev : here, 2);
    if (E->cur_col > at) --E->cur_col;
    E->cur_scol = static_cast<int16_t>(tse_lmargin(l) + E->cur_col);
  } else {
    r->level = static_cast<int16_t>(t);
  }
  E->modified = 1;
  change_mark(std::min(line_cur_pos(), E->text_len - 2));
}

// ---- Line drawing -------------------------------------------------------------

void ldr_single() {
  D->line_mode = 1;
  D->line_char = '0';
}

void ldr_double() {
  D->line_mode = 1;
  D->line_char = '1';
}

void ldr_off() { D->line_mode = 0; }

int32_t chk_wind(int32_t pos, int32_t bit) {
  if (pos < 0 || pos > E->text_len - 2) return 0;
  const uint8_t c = tse_code(pos);
  if (c < 128 || c > 159) return 0;
  int32_t bits = ldr_shapes[c - 128].bits;
  if ((getatt(pos) & kDoubleAtt) != 0) bits *= 2;
  if ((bits & bit) != 0) return (bit * 16) % 255;
  if ((bits & (bit * 2)) != 0) return (bit * 32) % 255;
  return 0;
}

int chk_adj(int16_t line, int16_t offset, int32_t dir) {
  const bool dbl = D->line_char == '1';
  int32_t up = 0, down = 0, left = 0, right = 0;
  if (line > 0 && offset <= line_last_offset(static_cast<int16_t>(line - 1)))
    up = chk_wind(E->lines[line - 1].start + offset, 16);
  if (line + 1 < E->nlines && E->lines[line + 1].start < E->text_len - 1 &&
      offset <= line_last_offset(static_cast<int16_t>(line + 1)))
    down = chk_wind(E->lines[line + 1].start + offset, 1);
  const int32_t pos = tse_pos(line, offset);
  if (offset != 0) left = chk_wind(pos - 1, 4);
  if (offset != tse_colwidth(line)) right = chk_wind(pos + 1, 64);
  int32_t arm = 0;
  switch (dir) {
    case 268: arm = up = dbl ? 2 : 1; break;
    case 258: arm = down = dbl ? 32 : 16; break;
    case 262: arm = left = dbl ? 128 : 64; break;
    case 267: arm = right = dbl ? 8 : 4; break;
    default: break;
  }
  if (up != 0 && down != 0 && (up == 2) != (down == 32)) {
    up = dbl ? 2 : 1;
    down = dbl ? 32 : 16;
  }
  if (left != 0 && right != 0 && (left == 128) != (right == 8)) {
    right = dbl ? 8 : 4;
    left = dbl ? 128 : 64;
  }
  int32_t u = up + down + left + right;
  if (u == arm) u += (arm * 16) % 255;
  for (int row = 0; row < 43; ++row)
    if (ldr_shapes[row].bits == u) return row;
  return 0;
}

void ldr_plain(int16_t line) {
  for (int32_t p = E->lines[line].start; p < E->lines[line + 1].start; ++p) {
    const uint8_t c = tse_code(p);
    if (c == TSE_CENTRE || c == TSE_TAB || c == TSE_DECTAB || c == TSE_FILL || c == TSE_INDC)
      _rplchar(' ', 1, line, static_cast<int16_t>(p - E->lines[line].start), getatt(p));
    else if (is_line_end(c))
      break;
  }
  E->lines[line].flags &= ~(0x01 | 0x02 | 0x1000 | 0x20 | 0x40);
}

void drawline() {
  const int16_t l = E->cur_line;
  const int32_t m = tse_lmargin(l), w = tse_colwidth(l);
  const int32_t p = line_cur_pos();
  const uint8_t here = p <= E->text_len - 2 ? tse_code(p) : TSE_PARA_END;
  const int32_t flags = tse_line_flags(l);
  bool draw = !in_variable_run(p) && !flagged_refs(l) && !lineClosing(l);
  // A line that carries an indent is left to the indent keys.
  if (draw && (flags & (0x20 | 0x40)) != 0) draw = false;
  if (draw && (E->cur_scol - m > E->cur_col || is_line_end(here))) {
    if (E->cur_scol >= m + w) {
      draw = false;
    } else {
      // The line is padded to the column's width first, when the blanks fit.
      const int32_t n = w - E->cur_col;
      const uint32_t att = (E->type_att & ~0xFFu) | (E->type_att & 0x0A);
      if (n > 0 && E->text_len + n > TSE_BUF_MAX - TSE_RESERVE) {
        E->overflow = 1;
        slh_switch(SLH_ON, 3);
        d_err("TSEH01", "ts103");
        draw = false;
      } else if (n > 0 && !_inschar(' ', n, l, E->cur_col, att)) {
        draw = false;
      } else {
        E->cur_col = static_cast<int16_t>(E->cur_scol - m);
      }
    }
  }
  if (draw) {
    if ((flags & 0x80) == 0) {
      if (l > 0) prev_LE(l, TSE_PARA_END, TSE_PARA_END);
      if (l == E->nlines - 2) {
        // The text's last line gets a line behind it and ends its paragraph.
        const uint8_t soft = TSE_SOFT_LE;
        const uint32_t att = 0;
        const int32_t end = E->lines[l + 1].start - 1;
        if (tse_insert(end, &soft, &att, 1) == 1) {
          prev_LE(static_cast<int16_t>(l + 1), TSE_PARA_END, TSE_PARA_END);
          request(4, l);
        }
      }
      if ((flags & 0x1063) != 0) ldr_plain(l);
    }
    const int row = chk_adj(l, E->cur_col, D->cmd_code);
    uint32_t att = E->type_att;
    if (ldr_shapes[row].dbl != 0) att |= kDoubleAtt;
    else att &= ~kDoubleAtt;
    _rplchar(ldr_shapes[row].code, 1, l, E->cur_col, att);
    E->lines[l].flags = (E->lines[l].flags & ~0x804) | 0x80;
    E->dirty_after = E->dirty_before = E->modified = 1;
    if (E->ww_request != 0) ww();
  } else {
    lineAlarm();
  }
  movement();
}

}  // namespace veq::tse
