// Text section editor: typing in insert and replace mode, the delete and
// backspace keys, and the format keys (line ends, tabs, centring). Each
// leaves a rewrap request that the key loop carries out after the command.
#include <algorithm>
#include <vector>

#include "veq/slh.h"
#include "veq/tse.h"
#include "veq/vth_key.h"

namespace veq::tse {

namespace {

// Line properties, read from the line's codes.
constexpr int32_t kCentred = 0x0001, kDecTab = 0x0002, kIndMark = 0x0020, kFillers = 0x0040,
                  kDrawing = 0x0080, kTab = 0x1000, kClosing = 0x0100 | 0x0400;

void alarm() { vth_bekb(0); }

int32_t line_flags(int16_t l) { return tse_line_flags(l); }

}  // namespace

int32_t tse_line_flags(int16_t l) {
  int32_t f = E->lines[l].flags & kClosing;
  const int32_t s = E->lines[l].start, e = E->lines[l + 1].start;
  if (s < e && tse_code(s) == TSE_FILL) f |= kFillers;
  for (int32_t p = s; p < e; ++p) {
    const uint8_t c = tse_code(p);
    if (c == TSE_CENTRE) f |= kCentred;
    else if (c == TSE_DECTAB) f |= kDecTab;
    else if (c == TSE_INDC) f |= kIndMark;
    else if (c == TSE_TAB) f |= kTab;
    else if (c >= 128 && c <= 159) f |= kDrawing;
    else if (c == TSE_CLOSE || c == TSE_CLOSE2) f |= kClosing;
  }
  return f;
}

namespace {

int32_t cur_pos() { return tse_pos(E->cur_line, E->cur_col); }
int16_t margin() { return tse_lmargin(E->cur_line); }
bool type_protected_att(uint32_t a) { return (a & (0x80000 | 0x100000)) != 0; }

// A code of a text variable: protected, or inside a reference run.
bool variable_code(int32_t pos) {
  if (type_protected_att(getatt(pos))) return true;
  const Element *r = get_element(E->ref, pos);
  return r != &E->ref.sent && r->ref_flags != 0;
}

void mark_changed(int16_t l) {
  E->lines[l].flags &= ~0x0804;
  E->dirty_after = E->dirty_before = 1;
}

void request(int32_t n, int16_t l) {
  E->ww_request = n;
  E->ww_line = l < 0 ? 0 : l;
}

void set_code(int32_t pos, uint8_t c) {
  E->buf[pos < E->gap_start ? pos : pos + E->gap_end - E->gap_start] = c;
}

int16_t ind_level(int32_t pos) {
  const Element *r = get_element(E->ind, pos);
  return r != &E->ind.sent ? r->level : 0;
}

// Among a text variable's codes nothing is typed but in front of its first.
bool in_variable(int32_t pos) {
  const Element *r = get_element(E->ref, pos);
  if (r != &E->ref.sent && r->ref_flags != 0 && r->start != pos) return true;
  const Element *a = get_element(E->att, pos);
  if (!type_protected_att(a->att)) return false;
  return a->start < pos || (a->prev != &E->att.sent && (a->prev->att & 0x80000) != 0);
}

// Spaces in the typing attribute up to a cursor right of the line's text.
// false: no room for them.
bool fill_to_cursor() {
  const int32_t n = E->cur_scol - (margin() + E->cur_col);
  if (n <= 0) return true;
  if (!_inschar(' ', n, E->cur_line, E->cur_col, E->type_att)) return false;
  E->cur_col = static_cast<int16_t>(E->cur_col + n);
  request(4, E->cur_line);
  return true;
}

// Whether the line before the cursor line can take more of it.
bool before_takes_more() {
  const int16_t l = E->cur_line;
  if (l == 0 || (line_flags(l - 1) & kClosing) != 0) return false;
  const int32_t s = E->lines[l].start;
  const uint8_t before = tse_code(s - 1);
  if (before == TSE_HARD_LE || before == TSE_PARA_END) return false;
  return E->cur_col + s - E->lines[l - 1].start - ind_level(s) < tse_colwidth(static_cast<int16_t>(l - 1));
}

void common_end() {
  ++E->cur_col;
  E->cur_scol = static_cast<int16_t>(E->cur_col + margin());
  E->modified = 1;
}

uint8_t typed() { return static_cast<uint8_t>(D->cmd_code & 0xFF); }

}  // namespace

bool _inschar(uint8_t code, int32_t count, int16_t line, int16_t col, uint32_t att) {
  if (count <= 0) return true;
  // Room is made before anything is written; what would reach into the
  // largest buffer's reserve is refused.
  bool room = E->text_len + count <= TSE_BUF_MAX - TSE_RESERVE;
  while (room && E->text_len + count > E->buf_limit) room = remem_edbuf() == 0;
  if (!room) {
    alarm();
    slh_switch(SLH_ON, 3);
    return false;
  }
  const std::vector<uint8_t> codes(static_cast<size_t>(count), code);
  const std::vector<uint32_t> atts(static_cast<size_t>(count), att);
  return tse_insert(tse_pos(line, col), codes.data(), atts.data(), count) == count;
}

void _rplchar(uint8_t code, int32_t count, int16_t line, int16_t col, uint32_t att) {
  const int32_t p = tse_pos(line, col);
  if (count <= 0 || p + count > E->text_len - 2) return;
  // A line end is only replaced by a line end, and only a line end makes
  // one: the line table stays as it is.
  for (int32_t k = 0; k < count; ++k)
    if (is_line_end(tse_code(p + k)) != is_line_end(code)) return;
  for (int32_t k = 0; k < count; ++k) set_code(p + k, code);
  rplatt(p, count, att);
  E->lines[line].flags &= ~0x0804;
}

void inschar() {
  const int16_t l = E->cur_line;
  if (in_variable(cur_pos())) {
    alarm();
    return;
  }
  if (!fill_to_cursor()) return;
  int32_t p = cur_pos();
  uint8_t c = tse_code(p);
  const int32_t flags = line_flags(l);
  const uint8_t ch = typed();
  if ((flags & kCentred) != 0) {
    if (c == TSE_FILL || c == TSE_CENTRE) {
      alarm();
      return;
    }
    if (!_inschar(ch, 1, l, E->cur_col, E->type_att)) return;
    request(4, l);
    common_end();
    return;
  }
  if ((flags & kDrawing) != 0) {
    if (c >= 128 && c <= 159) {
      if (ch != ' ') {
        alarm();
        return;
      }
      _rplchar(' ', 1, l, E->cur_col, getatt(p));
      request(6, l);
      common_end();
      return;
    }
    int32_t stop = is_line_end(c) ? p : p + 1;
    while (stop < E->text_len - 2) {
      const uint8_t s = tse_code(stop);
      if (s == TSE_PARA_END || (s >= 128 && s <= 159) || is_line_end(s)) break;
      ++stop;
    }
    const uint8_t s = tse_code(stop);
    const bool full = s == TSE_PARA_END && stop - E->lines[l].start == tse_colwidth(l);
    if (s == TSE_PARA_END && full) {
      if (c == TSE_PARA_END) {
        alarm();
        return;
      }
      if (stop == p + 1) {
        _rplchar(ch, 1, l, E->cur_col, E->type_att);
      } else {
        if (!_inschar(ch, 1, l, E->cur_col, E->type_att)) return;
        _delchar(1, l, static_cast<int16_t>(stop - E->lines[l].start));
      }
    } else if (s >= 128 && s <= 159) {
      if (!_inschar(ch, 1, l, E->cur_col, E->type_att)) return;
      _delchar(1, l, static_cast<int16_t>(stop - E->lines[l].start));
    } else {
      if (!_inschar(ch, 1, l, E->cur_col, E->type_att)) return;
    }
    mark_changed(l);
    common_end();
    return;
  }
  const Element *ind = get_element(E->ind, p);
  if (ind->ind_kind == 2) {
    if (!_inschar(ch, 1, l, E->cur_col, E->type_att)) return;
    request(3, l);
    common_end();
    return;
  }
  if (c == TSE_FILL) {
    if ((flags & kFillers) != 0 && E->cur_col < ind->level) {
      alarm();
      return;
    }
    _rplchar(ch, 1, l, E->cur_col, E->type_att);
    // The fillers in front become spaces.
    for (int32_t q = p - 1; q > E->lines[l].start + ind->level && tse_code(q) == TSE_FILL; --q) {
      set_code(q, ' ');
      rplatt(q, 1, E->type_att);
    }
    mark_changed(l);
    request(4, l);
    common_end();
    return;
  }
  if (!_inschar(ch, 1, l, E->cur_col, E->type_att)) return;
  if (c == TSE_INDC) {
    request(3, l);
    common_end();
    return;
  }
  if (l > 0 && ch == ' ' && before_takes_more()) {
    request(8, static_cast<int16_t>(l - 1));
  } else if (E->lines[l + 1].start - E->lines[l].start - 1 > tse_colwidth(l) || (flags & (kTab | kDecTab)) != 0) {
    // (A line with tabs is laid out again: the text behind a tab keeps
    // its stop, a number behind a decimal tab its separator on the stop.)
    request(4, l);
  } else {
    E->edit_line = l;
    E->edit_col = E->cur_col;
    E->lines[l].flags &= ~0x0004;
    E->dirty_after = E->dirty_before = 1;
  }
  common_end();
}

void rplchar() {
  if (cur_pos() >= E->text_len - 2) {
    inschar();
    return;
  }
  const int16_t l = E->cur_line;
  if (variable_code(cur_pos())) {
    alarm();
    return;
  }
  if (!fill_to_cursor()) return;
  const int32_t p = cur_pos();
  if (p >= E->text_len - 2) {
    inschar();
    return;
  }
  const uint8_t c = tse_code(p);
  const int32_t flags = line_flags(l);
  const uint8_t ch = typed();
  if ((flags & kCentred) != 0) {
    if (c == TSE_FILL) {
      alarm();
      return;
    }
    if (is_line_end(c) || c == TSE_CENTRE) {
      inschar();
      return;
    }
    _rplchar(ch, 1, l, E->cur_col, E->type_att);
    request(4, l);
    common_end();
    return;
  }
  if ((flags & kDrawing) != 0 && c == TSE_PARA_END) {
    alarm();
    return;
  }
  if ((flags & kDrawing) != 0 && !is_line_end(c) && c != TSE_INDC) {
    _rplchar(ch, 1, l, E->cur_col, E->type_att);
    request(6, l);
    common_end();
    return;
  }
  if (c == TSE_SOFT_LE || c == TSE_HARD_LE || c == TSE_INDC || c == TSE_PARA_END) {
    // The typed character takes the code's place: inserted, then the code
    // behind it deleted with all of delete's rules.
    inschar();
    E->edit_line = -1;
    delchar();
    return;
  }
  if ((flags & kDecTab) != 0 || c == TSE_TAB) {
    _rplchar(ch, 1, l, E->cur_col, E->type_att);
    if (l > 0 && ch == ' ' && before_takes_more()) request(8, static_cast<int16_t>(l - 1));
    else request(4, l);
    common_end();
    return;
  }
  if (c == TSE_FILL) {
    const Element *ind = get_element(E->ind, p);
    if ((flags & kFillers) != 0 && E->cur_col < ind->level) {
      alarm();
      return;
    }
    _rplchar(ch, 1, l, E->cur_col, E->type_att);
    mark_changed(l);
    common_end();
    return;
  }
  _rplchar(ch, 1, l, E->cur_col, E->type_att);
  if (l > 0 && ch == ' ' && before_takes_more()) request(8, static_cast<int16_t>(l - 1));
  else mark_changed(l);
  common_end();
}

void data_char() {
  if (D->insert == 1) inschar();
  else rplchar();
}

void delchar() {
  for (int guard = 0; guard < 100000; ++guard) {
    const int16_t l = E->cur_line;
    const int32_t p = cur_pos();
    if (p >= E->text_len - 2 && tse_code(p) != TSE_PARA_END) return;
    const uint8_t c = tse_code(p);
    if (variable_code(p)) {
      alarm();
      return;
    }
    if (margin() + E->cur_col < E->cur_scol) {
      alarm();
      return;
    }
    if (c == TSE_FILL) {
      ++E->cur_col;
      continue;
    }
    const int32_t flags = line_flags(l);
    const int32_t next_flags = l + 1 < E->nlines - 1 ? line_flags(static_cast<int16_t>(l + 1)) : kClosing;
    if (c == TSE_PARA_END) {
      const bool empty = p != 0 && tse_code(p - 1) == TSE_PARA_END;
      const bool refuse =
          ((flags & kDrawing) != 0 && tse_code(p + 1) != TSE_PARA_END) ||
          ((next_flags & (kDrawing | kCentred | kIndMark)) != 0 && p != 0 && tse_code(p - 1) != TSE_PARA_END) ||
          ((next_flags & kClosing) != 0 && tse_code(p + 1) == TSE_CLOSE2 && !empty);
      if (refuse || p >= E->text_len - 2) {
        alarm();
        return;
      }
      del_text(p, p);
      int32_t q = p;
      if (q >= E->text_len - 2 || tse_code(q) == TSE_CLOSE || tse_code(q) == TSE_CLOSE2) {
        while (q > 0 && (tse_code(q) == TSE_CLOSE || tse_code(q) == TSE_CLOSE2 || q > E->text_len - 2)) --q;
        if (q < E->text_len - 2 && tse_code(q) != TSE_CLOSE && !is_line_end(tse_code(q))) ++q;
      }
      ret_pos(q, &E->cur_line, &E->cur_col, &E->cur_scol);
      request(1, static_cast<int16_t>(E->cur_line > 0 ? E->cur_line - 1 : 0));
      E->modified = 1;
      return;
    }
    if (c == TSE_HARD_LE) {
      if ((flags & kDrawing) != 0 ||
          ((next_flags & kCentred) != 0 && p != 0 && tse_code(p - 1) != TSE_PARA_END && tse_code(p - 1) != TSE_HARD_LE)) {
        alarm();
        return;
      }
      const bool alone = E->cur_scol == margin();
      _delchar(1, l, E->cur_col);
      del_line(alone ? l : static_cast<int16_t>(l + 1), 1);
      request(4, l);
      E->modified = 1;
      return;
    }
    if (c == TSE_SOFT_LE) {
      if (p >= E->text_len - 2) return;
      if ((next_flags & kCentred) != 0) {
        alarm();
        return;
      }
      if ((getatt(p) & 0x40000) != 0) {
        // A word-wrap line end stays; on a hyphenated line the point in
        // front of it is switched off (and word wrap joins the word).
        if ((E->lines[l].flags & 0x0010) != 0 && E->cur_col > 0) {
          --E->cur_col;
          --E->cur_scol;
          set_hyph();
          ++E->cur_col;
          ++E->cur_scol;
          E->modified = 1;
        }
        return;
      }
      _delchar(1, l, E->cur_col);
      del_line(static_cast<int16_t>(l + 1), 1);
      request(4, l);
      E->modified = 1;
      return;
    }
    if ((flags & kDrawing) != 0) {
      if (c >= 128 && c <= 159) {
        _rplchar(' ', 1, l, E->cur_col, 0);
      } else {
        int32_t stop = p + 1;
        while (stop < E->text_len - 2 && !is_line_end(tse_code(stop)) && !(tse_code(stop) >= 128 && tse_code(stop) <= 159))
          ++stop;
        if (tse_code(stop) >= 128 && tse_code(stop) <= 159) {
          const uint8_t blank = ' ';
          const uint32_t zero = 0;
          tse_insert(stop, &blank, &zero, 1);
        }
        _delchar(1, l, E->cur_col);
      }
      request(6, l);
      E->modified = 1;
      return;
    }
    if (c == TSE_INDC) {
      Element *r = get_element(E->ind, p);
      r->ind_kind = 0;
      r->level = 0;
      _delchar(1, l, E->cur_col);
      request(3, l);
      E->modified = 1;
      return;
    }
    _delchar(1, l, E->cur_col);
    request(4, l);
    {
      // The first word of a continued line may move up.
      const int32_t s = E->lines[l].start;
      if (l > 0 && (line_flags(static_cast<int16_t>(l - 1)) & kClosing) == 0) {
        const uint8_t before = tse_code(s - 1);
        if (before != TSE_HARD_LE && before != TSE_PARA_END) {
          int32_t room = tse_colwidth(static_cast<int16_t>(l - 1)) - (s - E->lines[l - 1].start);
          if ((getatt(s - 1) & 0x20000) != 0) ++room;
          if (room >= E->cur_col - ind_level(s) || (E->cur_col == 0 && (getatt(s - 1) & 0x40000) != 0)) {
            E->ww_request += 4;
            E->ww_line = static_cast<int16_t>(l - 1);
          }
        }
      }
    }
    E->modified = 1;
    return;
  }
}

void bspace() {
  const bool set = E->block_shown == 0;
  if (set) E->block_shown = 2;
  D->cmd_code = 262;
  const int16_t l0 = E->cur_line, c0 = E->cur_col;
  movement();
  const bool moved = E->cur_line != l0 || E->cur_col != c0;
  if (moved && tse_code(cur_pos()) == TSE_SOFT_LE && (getatt(cur_pos()) & 0x40000) != 0) movement();
  if (set) E->block_shown = 0;
  if (!moved) return;
  delchar();
}

namespace {

void set_epar() {
  const int16_t l = E->cur_line;
  const int32_t p0 = cur_pos();
  if (in_variable(p0)) {
    alarm();
    return;
  }
  const int32_t flags = line_flags(l);
  if ((flags & kDrawing) != 0 && E->cur_scol != margin() && tse_code(p0) != TSE_PARA_END) {
    alarm();
    return;
  }
  if (!fill_to_cursor()) return;
  const int32_t p = cur_pos();
  const uint8_t c = tse_code(p);
  Element *ind = get_element(E->ind, p);
  if (c == TSE_FILL && (flags & kFillers) != 0 && E->cur_col < ind->level) {
    alarm();
    return;
  }
  const uint32_t att = E->type_att & 0x10001;
  const bool replaced = c == TSE_SOFT_LE && p < E->text_len - 2;
  if (replaced) {
    _rplchar(TSE_PARA_END, 1, l, E->cur_col, att);
  } else {
    const uint8_t code = TSE_PARA_END;
    if (tse_insert(p, &code, &att, 1) != 1) {
      alarm();
      return;
    }
  }
  // The indent run is split behind the paragraph end: an indent of an
  // indent mark stays in front, any other kind goes behind.
  ind = get_element(E->ind, p);
  if (ind != &E->ind.sent && ind->start == p && ind->end > p) {
    // At the start of a run (in front of an indent mark, or of the first
    // code of a paragraph): the paragraph end closes what lies in front.
    Element *prev = ind->prev;
    if (prev == &E->ind.sent || prev->para_end == 1) {
      if (Element *own = ind_malloc(p, p, 0, 1, 0)) {
        el_link(prev, own, own);
        ind->start = p + 1;
      }
    } else {
      if (prev->ind_kind == 2) {
        prev->ind_kind = 0;
        prev->level = 0;
      }
      prev->end = p;
      prev->para_end = 1;
      ind->start = p + 1;
    }
  } else if (ind != &E->ind.sent && ind->end > p) {
    if (Element *behind = ind_malloc(p + 1, ind->end, 0, ind->para_end, ind->level)) {
      if (ind->ind_kind == 1) {
        behind->ind_kind = 0;
        behind->level = 0;
      } else {
        behind->ind_kind = ind->ind_kind;
        ind->ind_kind = 0;
        ind->level = 0;
      }
      ind->end = p;
      ind->para_end = 1;
      el_link(ind, behind, behind);
    }
  } else if (ind != &E->ind.sent) {
    // A stretch in front of a mark that now ends its paragraph is plain.
    if (ind->ind_kind == 2) {
      ind->ind_kind = 0;
      ind->level = 0;
    }
    ind->para_end = 1;
  }
  request(7, l);
  // The paragraph end ended the line: the cursor goes on at the start of
  // the next one.
  E->cur_line = static_cast<int16_t>(l + 1);
  E->cur_col = 0;
  E->cur_scol = static_cast<int16_t>(E->cur_col + margin());
  E->modified = 1;
}

void set_heol() {
  const int16_t l = E->cur_line;
  const int32_t p0 = cur_pos();
  if (in_variable(p0)) {
    alarm();
    return;
  }
  const int32_t flags = line_flags(l);
  const Element *ind0 = get_element(E->ind, p0);
  const uint8_t c0 = tse_code(p0);
  if ((flags & kDrawing) != 0 ||
      ((flags & kIndMark) != 0 && (ind0->ind_kind == 2 || c0 == TSE_INDC || E->cur_col < ind0->level)) ||
      ((flags & kCentred) != 0 && (c0 == TSE_FILL || c0 == TSE_CENTRE))) {
    D->cmd_code = 31;
    set_epar();
    return;
  }
  if (c0 == TSE_FILL && (flags & kFillers) != 0 && E->cur_col < ind0->level) {
    alarm();
    return;
  }
  if (!fill_to_cursor()) return;
  const int32_t p = cur_pos();
  const uint32_t att = E->type_att & 0x10001;
  const bool replaced = tse_code(p) == TSE_SOFT_LE && p < E->text_len - 2;
  if (replaced) {
    _rplchar(TSE_HARD_LE, 1, l, E->cur_col, att);
  } else {
    const uint8_t code = TSE_HARD_LE;
    if (tse_insert(p, &code, &att, 1) != 1) {
      alarm();
      return;
    }
  }
  request(ind0->ind_kind == 2 ? 7 : 4, l);
  E->cur_line = static_cast<int16_t>(l + 1);
  E->cur_col = 0;
  if (ind0->ind_kind == 1) E->cur_col = static_cast<int16_t>(std::max<int32_t>(0, ind0->level));
  E->cur_scol = static_cast<int16_t>(E->cur_col + margin());
  E->modified = 1;
}

void set_tab(uint8_t code) {
  const int16_t l = E->cur_line;
  const int32_t p0 = cur_pos();
  const int32_t flags = line_flags(l);
  const Element *r = get_element(E->rl, E->lines[l].start);
  const int ruler = r != &E->rl.sent && r->ruler >= 0 && r->ruler < 2 ? r->ruler : 0;
  int col = E->lines[l].col;
  if (col < 0 || col > 9) col = 0;
  const Column &column = D->rulers[ruler].columns[col];
  const Element *ind = get_element(E->ind, p0);
  if (in_variable(p0) || (flags & (kDrawing | kCentred)) != 0 || column.ntabs <= 0 ||
      ((flags & kFillers) != 0 && E->cur_col < ind->level)) {
    alarm();
    return;
  }
  if (!fill_to_cursor()) return;
  if (!_inschar(code, 1, l, E->cur_col, 0)) return;
  request(4, l);
  common_end();
}

void center() {
  const int16_t l = E->cur_line;
  const int32_t s = E->lines[l].start;
  if ((line_flags(l) & 0x10E3) != 0 || (line_flags(l) & kCentred) != 0 || in_variable(s)) {
    alarm();
    return;
  }
  if (l > 0) prev_LE(l, TSE_PARA_END, TSE_PARA_END);
  if (!_inschar(TSE_CENTRE, 1, E->cur_line, 0, 0)) return;
  ++E->cur_col;
  ++E->cur_scol;
  request(4, E->cur_line);
  E->modified = 1;
}

void decenter() {
  const int16_t l = E->cur_line;
  if ((line_flags(l) & kCentred) == 0) {
    alarm();
    return;
  }
  int32_t p = E->lines[l].start;
  while (tse_code(p) != TSE_CENTRE) ++p;
  const Element *a = get_element(E->att, p);
  if (type_protected_att(a->att) && (a->start < p || (a->prev != &E->att.sent && type_protected_att(a->prev->att)))) {
    alarm();
    return;
  }
  const int16_t at = static_cast<int16_t>(p - E->lines[l].start);
  _delchar(1, l, at);
  if (at < E->cur_col) --E->cur_col;
  E->cur_scol = static_cast<int16_t>(E->cur_col + margin());
  request(4, l);
  E->modified = 1;
}

}  // namespace

void frmt_key() {
  switch (D->cmd_code) {
    case 4: center(); break;
    case 6: decenter(); break;
    case 16: set_tab(TSE_TAB); break;
    case 28: set_tab(TSE_DECTAB); break;
    case 17: set_heol(); break;
    case 31: set_epar(); break;
    case 3: exdent(); break;
    case 26: indent(); break;
    case 466: set_hyph(); break;
    default: break;
  }
}

}  // namespace veq::tse
