// Text section editor: the screen update. After every command the window
// is brought up to date with the text: it scrolls so that the cursor line
// is shown, redraws the lines marked as changed (lines keep flag 0x800
// while they are on the screen unchanged), blanks rows freed at the end
// and overdraws the cell at the cursor where its code carries a mark.
#include <algorithm>

#include "veq/tse.h"

namespace veq::tse {

Tse_Screen *tse_screen = nullptr;

namespace {

int16_t text_rows() { return static_cast<int16_t>(E->rows - E->header_rows); }

int32_t window_row(int16_t line) {
  return E->header_rows + E->lines[line].row - E->lines[E->top_line].row;
}

void note_row(int32_t row, int32_t line, int32_t first) {
  if (row < 0) return;
  if (E->screen_lines.size() <= static_cast<size_t>(row))
    E->screen_lines.resize(static_cast<size_t>(row) + 1, {-1, -1});
  E->screen_lines[static_cast<size_t>(row)] = {line, first};
}

void blank_rows(int32_t r0, int32_t r1) {
  if (r1 < r0) return;
  if (tse_screen != nullptr) tse_screen->blank(r0, 0, r1, E->width > 0 ? E->width - 1 : 0);
  for (int32_t r = r0; r <= r1; ++r) note_row(r, -1, -1);
}

// Lines that only moved since they were drawn are moved on the screen as
// blocks (one per run of lines that moved alike) instead of being drawn
// again; a line whose old row lies outside the text rows is drawn again.
void move_rows(int16_t n) {
  struct Move {
    int dir, count, r0, r1;
  };
  std::vector<Move> moves;
  const int32_t end_row = E->header_rows + n;  // first row below the text rows
  int16_t l = E->top_line;
  while (l < E->nlines) {
    const int32_t row = window_row(l);
    if (row >= end_row) break;
    Line_Entry &le = E->lines[l];
    const int32_t s = le.shift;
    le.shift = 0;
    if ((le.flags & 0x800) == 0 || s == 0) {
      ++l;
      continue;
    }
    if (row - s < E->header_rows || row - s >= end_row) {
      // Its old row is not on the screen: the line is drawn again.
      le.flags &= ~0x800;
      ++l;
      continue;
    }
    // A run of drawn lines that moved alike and whose old rows are shown.
    int16_t last = l;
    while (last + 1 < E->nlines) {
      const Line_Entry &nx = E->lines[last + 1];
      const int32_t nrow = window_row(static_cast<int16_t>(last + 1));
      if ((nx.flags & 0x800) == 0 || nx.shift != s || nrow >= end_row || nrow - s >= end_row) break;
      ++last;
      E->lines[last].shift = 0;
    }
    const int32_t last_old = window_row(last) - s;
    if (s < 0)
      moves.push_back({0, -s, row, last_old});
    else
      moves.push_back({1, s, row - s, window_row(last)});
    l = static_cast<int16_t>(last + 1);
  }
  for (int16_t k = l; k < E->nlines; ++k) E->lines[k].flags &= ~0x800;
  bool failed = false;
  auto apply = [&failed](const Move &m) {
    if (m.r1 - m.r0 + 1 <= m.count || failed) return;  // nothing survives the move
    if (tse_screen != nullptr && !tse_screen->scroll(m.dir, m.count, m.r0, 0, m.r1, E->width - 1)) {
      failed = true;
      return;
    }
    // The records of the rows move with them; the rows uncovered are blank.
    auto &sl = E->screen_lines;
    if (sl.size() <= static_cast<size_t>(m.r1)) sl.resize(static_cast<size_t>(m.r1) + 1, {-1, -1});
    if (m.dir == 1) {
      for (int32_t r = m.r1; r >= m.r0 + m.count; --r) sl[static_cast<size_t>(r)] = sl[static_cast<size_t>(r - m.count)];
      for (int32_t r = m.r0; r < m.r0 + m.count; ++r) sl[static_cast<size_t>(r)] = {-1, -1};
    } else {
      for (int32_t r = m.r0; r <= m.r1 - m.count; ++r) sl[static_cast<size_t>(r)] = sl[static_cast<size_t>(r + m.count)];
      for (int32_t r = m.r1 - m.count + 1; r <= m.r1; ++r) sl[static_cast<size_t>(r)] = {-1, -1};
    }
  };
  if (!moves.empty() && moves.front().dir == 1)
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) apply(*it);
  else
    for (const Move &m : moves) apply(m);
  if (failed)
    for (int16_t k = E->top_line; k < E->nlines; ++k) E->lines[k].flags &= ~0x800;
  E->redisplay = 0;
}

}  // namespace

int32_t disp_line(int16_t row, int16_t col, int16_t width, int32_t first, int32_t end) {
  std::vector<Tse_Cell> cells;
  const int32_t drawn = tse_disp_cells(first, end, width, cells);
  if (tse_screen != nullptr) {
    tse_screen->put(row, col, cells);
    // The rest of the row up to the column's width is blanked.
    const int32_t used = static_cast<int32_t>(cells.size());
    if (used < width) tse_screen->blank(row, col + used, row, col + width - 1);
  }
  int16_t l = 0, c = 0;
  ret_line(first, &l, &c);
  note_row(row, l, first);
  return drawn;
}

void disp_adjust(int16_t n) {
  if (n < 1) n = 1;
  const int16_t h = E->cur_line < E->top_line ? 0 : static_cast<int16_t>(n - 1);
  int32_t top = E->cur_line - h;
  if (top > E->lin_size - n - 1) top = E->lin_size - n - 1;
  if (top < 0) top = 0;
  const int32_t old = E->top_line;
  E->top_line = static_cast<int16_t>(top);
  const int32_t move = old - top;
  for (int32_t l = top; l < top + n && l < E->nlines; ++l) {
    if (move != 0 && (move < n && move > -n)) {
      E->lines[l].shift += move;
    } else {
      E->lines[l].flags &= ~0x800;
      E->lines[l].shift = 0;
    }
  }
  if (move != 0 && move < n && move > -n) E->redisplay = 1;
}

void disp_cursor(uint32_t flags) {
  if ((flags & 4) != 0 && E->glyph_ch != 0) {
    if (tse_screen != nullptr) tse_screen->put(E->glyph_row, E->glyph_col, {tse_glyph(E->glyph_ch, E->glyph_att)});
    E->glyph_ch = 0;
  }
  if ((flags & 1) != 0 && E->edit_line >= 0 && E->edit_line < E->nlines) {
    // A single inserted code: its line is drawn again.
    if (E->edit_line < E->clean_first) E->dirty_before = 1;
    else if (E->edit_line > E->clean_last) E->dirty_after = 1;
    const int16_t l = E->edit_line;
    const int32_t row = window_row(l);
    if (row >= E->header_rows && row < E->rows) {
      // The cells behind the new code move one column right and only the
      // code is drawn; without that the line is drawn again.
      const int16_t lm = tse_lmargin(l), w = tse_colwidth(l);
      const int32_t pos = E->lines[l].start + E->edit_col;
      const bool moved = pos < E->text_len && E->edit_col < w &&
                         (tse_screen == nullptr || tse_screen->scroll(3, 1, row, lm + E->edit_col, row, lm + w));
      if (moved) {
        const uint32_t att = getatt(pos);
        if (tse_screen != nullptr) {
          tse_screen->put(row, lm + E->edit_col, {tse_glyph(tse_code(pos), att)});
          if ((att & 0x10000) != 0) {
            Tse_Cell bar;
            bar.glyph = '|';
            tse_screen->put(row, lm + w, {bar});
          }
        }
      } else {
        disp_line(static_cast<int16_t>(row), lm, w, E->lines[l].start, E->lines[l + 1].start - 1);
      }
      E->lines[l].flags |= 0x800;
    }
    E->edit_line = -1;
  }
  if ((flags & 0x80) != 0) upd_curatt();
  const int16_t lm = E->cur_line < E->nlines ? tse_lmargin(E->cur_line) : 0;
  const int32_t row = E->cur_line + E->header_rows - E->top_line;
  if ((flags & 2) != 0 && E->cur_line < E->nlines && E->cur_scol <= lm + E->cur_col) {
    const int32_t pos = tse_pos(E->cur_line, E->cur_col);
    if (pos < E->text_len) {
      uint32_t att = getatt(pos);
      const uint8_t code = tse_code(pos);
      uint8_t over = 0;
      if ((att & 0x20000) != 0 &&
          ((E->lines[E->cur_line].flags & 0x10) == 0 || pos + 1 >= E->text_len ||
           tse_code(pos + 1) != TSE_SOFT_LE))
        over = '-';
      if ((att & 0x01) != 0) {
        over = D != nullptr ? D->slash : '/';
        att &= ~0x01u;
      }
      if ((att & 0x80000) != 0) over = '%';
      if (over != 0) {
        E->glyph_ch = code;
        E->glyph_att = att;
        E->glyph_row = static_cast<int16_t>(row);
        E->glyph_col = E->cur_scol;
        Tse_Cell c;
        c.glyph = over;
        c.att = (att & 0xF4) | (E->block_shown != 0 ? 0x10 : 0);
        if (tse_screen != nullptr) tse_screen->put(row, E->cur_scol, {c});
      }
    }
  }
  if ((flags & 8) != 0 && tse_screen != nullptr) tse_screen->cursor(row, E->cur_scol);
}

void disp_screen(uint32_t flags) {
  if (E->edit_line >= 0) {
    disp_cursor(0xDF);
    return;
  }
  if (E->glyph_ch != 0) disp_cursor(4);
  const int16_t n = text_rows();
  if (E->screen_lines.size() < static_cast<size_t>(std::max<int16_t>(E->rows, 0)))
    E->screen_lines.resize(static_cast<size_t>(E->rows), {-1, -1});
  if (E->edit_line == -2) {
    for (int l = E->top_line; l < E->nlines && E->lines[l].start < E->text_len - 1; ++l)
      E->lines[l].flags &= ~0x800;
    std::fill(E->screen_lines.begin(), E->screen_lines.end(), std::make_pair(-1, -1));
    if (tse_screen != nullptr && n > 0) tse_screen->blank(E->header_rows, 0, E->rows - 1, E->width - 1);
    E->edit_line = -1;
  }
  if (E->cur_line >= E->nlines - 1 && E->nlines > 1) E->cur_line = static_cast<int16_t>(E->nlines - 2);
  if (n > 0 && (E->cur_line < E->top_line || E->cur_line >= E->top_line + n)) disp_adjust(n);
  if (E->redisplay != 0) {
    move_rows(n);
  } else {
    for (int l = E->top_line; l < E->nlines; ++l) E->lines[l].shift = 0;  // nothing moved on the screen
  }
  int32_t last_row = E->header_rows - 1;
  for (int16_t l = E->top_line; l < E->nlines; ++l) {
    const int32_t row = window_row(l);
    if (row >= E->rows) break;
    last_row = std::max(last_row, row);
    Line_Entry &le = E->lines[l];
    if ((le.flags & 0x800) != 0) {
      if ((le.flags & 0x100) == 0) note_row(row, l, le.start);
      continue;
    }
    if ((le.flags & 0x100) != 0) {
      blank_rows(row, row);
    } else if ((le.flags & 0x400) == 0) {
      disp_line(static_cast<int16_t>(row), tse_lmargin(l), tse_colwidth(l), le.start, E->lines[l + 1].start - 1);
      if (row > E->rows0) E->rows0 = static_cast<int16_t>(row);
    }
    le.flags |= 0x800;
    le.shift = 0;
    if ((le.flags & (0x100 | 0x400)) == 0) note_row(row, l, le.start);  // (records follow moved lines)
  }
  // Rows below the text that still show something are blanked.
  for (int32_t r = last_row + 1; r < E->rows && static_cast<size_t>(r) < E->screen_lines.size(); ++r)
    if (E->screen_lines[static_cast<size_t>(r)].first != -1) blank_rows(r, r);
  if ((flags & 0xDA) != 0) disp_cursor(0xDA);
}

}  // namespace veq::tse
