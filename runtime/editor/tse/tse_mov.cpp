// Text section editor: cursor and object movement. The cursor keys move
// within the geometry of the lines' ruler columns (a free cursor may stand
// right of a line's text up to the column's width), the object keys move by
// word, sentence and paragraph; neither changes the text.
#include <algorithm>

#include "veq/ssm_rec.h"
#include "veq/tse.h"

namespace veq::tse {

namespace {

int16_t margin(int16_t l) { return tse_lmargin(l); }
int16_t width(int16_t l) { return tse_colwidth(l); }
int32_t last_of(int16_t l) { return E->lines[l + 1].start - E->lines[l].start - 1; }
bool text_bound() { return E->block_shown != 0; }

// The cursor onto line l, keeping its column where the line allows.
void onto_line(int16_t l) {
  E->cur_line = l;
  const int16_t m = margin(l), w = width(l);
  const int32_t last = last_of(l);
  if (E->cur_scol < m) {
    E->cur_col = 0;
    E->cur_scol = m;
  } else {
    if (E->cur_scol > m + w) E->cur_scol = static_cast<int16_t>(m + w);
    E->cur_col = static_cast<int16_t>(std::min<int32_t>(E->cur_scol - m, last));
  }
}

bool line_down() {
  const int16_t l = skip_pb(1, E->cur_line);
  if (l < 0 || l == E->cur_line) return false;
  onto_line(l);
  return true;
}

bool line_up() {
  if (E->cur_line == 0) return false;
  const int16_t l = skip_pb(-1, E->cur_line);
  if (l < 0 || l == E->cur_line) return false;
  onto_line(l);
  return true;
}

bool right() {
  const int16_t l = E->cur_line, m = margin(l), w = width(l);
  const int32_t p = tse_pos(l, E->cur_col);
  const bool at_end = p >= E->text_len - 2;
  if (at_end && E->cur_scol >= m + w) return false;
  auto next_line = [&]() {
    const int16_t n = skip_pb(1, l);
    if (n < 0 || n == l) return false;
    E->cur_line = n;
    E->cur_col = 0;
    E->cur_scol = margin(n);
    return true;
  };
  const uint8_t c = tse_code(p);
  if (text_bound()) {
    if (c == TSE_SOFT_LE || c == TSE_HARD_LE || c == TSE_PARA_END) return at_end ? false : next_line();
    if (at_end) return false;
    ++E->cur_col;
    ++E->cur_scol;
    return true;
  }
  if (E->cur_scol >= m + w) return next_line();
  if (E->cur_scol > m + E->cur_col || is_line_end(c)) {
    ++E->cur_scol;
    return true;
  }
  ++E->cur_col;
  ++E->cur_scol;
  return true;
}

bool left() {
  const int16_t l = E->cur_line, m = margin(l);
  if (E->lines[l].row == 0 && E->cur_scol == m) return false;
  auto prev_line = [&](bool to_end) {
    if (l == 0) return false;
    const int16_t n = skip_pb(-1, l);
    if (n < 0 || n == l) return false;
    E->cur_line = n;
    E->cur_col = static_cast<int16_t>(last_of(n));
    E->cur_scol = static_cast<int16_t>(to_end ? margin(n) + E->cur_col : margin(n) + width(n));
    return true;
  };
  if (text_bound()) {
    E->cur_scol = static_cast<int16_t>(m + E->cur_col);
    bool to_prev = E->cur_col == 0;
    if (!to_prev && E->block_shown == 2 && (E->lines[l].flags & 0x40) != 0) {
      const Element *r = get_element(E->ind, tse_pos(l, E->cur_col));
      to_prev = r != &E->ind.sent && E->cur_col == r->level;
    }
    if (to_prev) return prev_line(true);
    --E->cur_col;
    --E->cur_scol;
    return true;
  }
  if (E->cur_scol <= m) return prev_line(false);
  if (E->cur_scol > m + E->cur_col) {
    --E->cur_scol;
    return true;
  }
  --E->cur_col;
  --E->cur_scol;
  return true;
}

void back_tab() {
  int16_t l = E->cur_line;
  const int16_t m = margin(l);
  const int32_t d = E->cur_scol - m;
  const Column *col = &tse_column(l);
  int ntabs = std::clamp<int32_t>(col->ntabs, 0, 30);
  int i = 0;
  while (i < ntabs && col->tabs[i] < d) ++i;
  if (i == 0) {
    if (E->lines[l].row == 0) return;
    const int16_t n = skip_pb(-1, l);
    if (n < 0 || n == l) return;
    l = n;
    E->cur_line = l;
    col = &tse_column(l);
    ntabs = std::clamp<int32_t>(col->ntabs, 0, 30);
    while (i < ntabs && col->tabs[i] < col->col_width) ++i;
  }
  const int32_t t = i > 0 ? col->tabs[i - 1] : col->col_width;
  const int32_t last = last_of(l);
  E->cur_scol = static_cast<int16_t>(t + margin(l));
  E->cur_col = static_cast<int16_t>(E->cur_scol <= last ? t : last);
}

// The end and home keys by their presses.
void end_key(int press) {
  if (press == 2) {
    int16_t l = E->cur_line;
    while (l < E->top_line + E->rows - E->header_rows - 1 && E->lines[l + 1].start < E->text_len - 1) ++l;
    while (l > 0 && (E->lines[l].flags & (0x100 | 0x400)) != 0) --l;
    E->cur_line = l;
  } else if (press == 3) {
    int16_t l = E->cur_line;
    while (E->lines[l + 1].start < E->text_len - 1) ++l;
    E->cur_line = l;
  }
  E->cur_col = static_cast<int16_t>(last_of(E->cur_line));
  E->cur_scol = static_cast<int16_t>(margin(E->cur_line) + E->cur_col);
}

void home_key(int press) {
  if (press == 2) {
    int16_t l = E->top_line;
    if ((E->lines[l].flags & (0x100 | 0x400)) != 0) {
      l = skip_pb(1, l);
      if (l < 0) return;
    }
    E->cur_line = l;
  } else if (press == 3) {
    E->cur_line = 0;
  }
  E->cur_col = 0;
  E->cur_scol = margin(E->cur_line);
}

void click() {
  SSM_SD *sd = D->section;
  int row = 0, col = 0;
  SSM_SD *at = nullptr;
  const int rc = sd != nullptr ? ssm_gpos(sd, &at, &row, &col) : 1;
  if (rc == 1) {
    // Outside the section: the input ends with the button that left it.
    D->cmd_class = 2010;
    D->cmd_code = 462;
    D->key_val = D->key_val == 27 ? 50 : 52;
    D->key_type = 3;
    return;
  }
  if (rc != 0) return;
  const int target_line = row - E->header_rows + E->top_line;
  while (E->cur_line < target_line && line_down()) {}
  while (E->cur_line > target_line && line_up()) {}
  for (int guard = 0; E->cur_scol < col && guard < 10000 && right(); ++guard) {}
  for (int guard = 0; E->cur_scol > col && guard < 10000 && left(); ++guard) {}
}

// ---- Scanners ---------------------------------------------------------------

bool para_end(uint8_t c) { return c == TSE_HARD_LE || c == TSE_PARA_END; }
bool candidate(uint8_t c) { return para_end(c) || c == '!' || c == '.' || c == '?'; }

// While class(code at p) == want: stop with failure at limit, else step on.
template <typename Class>
bool skip(int32_t &p, Class cls, bool want, int32_t limit, int step) {
  while (cls(tse_code(p)) == want) {
    if (p == limit) return false;
    p += step;
  }
  return true;
}

bool white(uint8_t c) { return is_white(c); }

// Seeks a sentence end from p in direction step; false at the limit.
bool seek_sentence(int32_t &p, int step, int32_t limit) {
  for (;;) {
    if (!skip(p, candidate, false, limit, step)) return false;
    const uint8_t c = tse_code(p);
    if (para_end(c)) return true;
    const bool before_ok = p > 0 && !is_white(tse_code(p - 1));
    const bool after_ok = p + 1 < E->text_len && is_white(tse_code(p + 1));
    if (before_ok && after_ok) return true;
    if (p == limit) return false;
    p += step;
  }
}

}  // namespace

int fword(int32_t *pos) {
  int32_t p = *pos;
  const int32_t limit = E->text_len - 2;
  bool ok = true;
  if (!text_bound()) ok = skip(p, white, false, limit, 1) && skip(p, white, true, limit, 1);
  else ok = skip(p, white, true, limit, 1) && skip(p, white, false, limit, 1);
  *pos = p;
  return ok ? 1 : 0;
}

int bword(int32_t *pos) {
  int32_t p = *pos;
  if (p <= 0) return 0;
  if (is_white(tse_code(p - 1)) && !is_white(tse_code(p))) --p;
  if (is_white(tse_code(p)) && !skip(p, white, true, 0, -1)) {
    *pos = p;
    return 1;
  }
  if (!skip(p, white, false, 0, -1)) {
    *pos = 0;
    return 1;
  }
  if (!text_bound()) {
    if (is_white(tse_code(p))) ++p;
  } else {
    if (!skip(p, white, true, 0, -1)) {
      *pos = p;
      return 1;
    }
    if (!is_white(tse_code(p))) ++p;
  }
  *pos = p;
  return 1;
}

int fsent(int32_t *pos) {
  int32_t p = *pos;
  if (candidate(tse_code(p))) {
    fword(&p);
    if (!text_bound()) {
      *pos = p;
      return 1;
    }
  }
  if (!seek_sentence(p, 1, E->text_len - 2)) {
    *pos = p;
    return 0;
  }
  if (!para_end(tse_code(p))) ++p;
  if (!text_bound()) fword(&p);
  *pos = p;
  return 1;
}

int bsent(int32_t *pos) {
  int32_t p = *pos;
  if (p <= 0) return 0;
  const uint8_t keep = E->block_shown;
  E->block_shown = 0;
  bword(&p);
  E->block_shown = keep;
  if (p <= 0) {
    *pos = 0;
    return 1;
  }
  const bool found = seek_sentence(p, -1, 0);
  if (found && candidate(tse_code(p)) && !para_end(tse_code(p))) ++p;
  if (!text_bound() && is_white(tse_code(p))) fword(&p);
  *pos = p;
  return 1;
}

int fpara(int32_t *pos) {
  int32_t p = *pos;
  if (para_end(tse_code(p))) {
    fword(&p);
    if (!text_bound()) {
      *pos = p;
      return 1;
    }
  }
  if (!skip(p, para_end, false, E->text_len - 2, 1)) {
    *pos = p;
    return 0;
  }
  if (!text_bound()) fword(&p);
  *pos = p;
  return 1;
}

int bpara(int32_t *pos) {
  int32_t p = *pos;
  const uint8_t keep = E->block_shown;
  E->block_shown = 0;
  bword(&p);
  E->block_shown = keep;
  if (p <= 0) {
    *pos = 0;
    return 1;
  }
  skip(p, para_end, false, 0, -1);
  if (!text_bound()) {
    const uint8_t c = tse_code(p);
    if (is_white(c) || para_end(c)) fword(&p);
  }
  *pos = p;
  return 1;
}

void movement() {
  switch (D->cmd_code) {
    case 267: right(); break;
    case 262: left(); break;
    case 258: line_down(); break;
    case 268: line_up(); break;
    case 272: while (line_down()) {} break;
    case 271: while (line_up()) {} break;
    case 256: back_tab(); break;
    case 273: click(); break;
    case 372: end_key(1); break;
    case 375: end_key(2); break;
    case 371: end_key(3); break;
    case 322: home_key(1); break;
    case 326: home_key(2); break;
    case 321: home_key(3); break;
    default: break;
  }
}

void mov_object() {
  int32_t p = tse_pos(E->cur_line, E->cur_col);
  switch (D->cmd_code) {
    case 1000: fword(&p); break;
    case 1001: fsent(&p); break;
    case 1002: fpara(&p); break;
    case 1006: bword(&p); break;
    case 1007: bsent(&p); break;
    case 1008: bpara(&p); break;
    default: break;  // 1003, 1009: no scanner
  }
  if (p > E->text_len - 2) p = E->text_len - 2;
  if (p < 0) p = 0;
  ret_pos(p, &E->cur_line, &E->cur_col, &E->cur_scol);
}

}  // namespace veq::tse
