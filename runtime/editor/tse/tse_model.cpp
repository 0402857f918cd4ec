// Text section editor: the document model. One text buffer and one line
// table are shared by all text sections; the attached section's text lies in
// the buffer as a gap buffer, its lines in the table. Runs of attributes,
// indents and references lie over the text as circular lists whose elements
// come from pools refilled in chunks.
#include "veq/slh.h"
#include "veq/ssm_rec.h"
#include "veq/tse.h"

#include <cstring>
#include <memory>
#include <new>

namespace veq::tse {

Doc_Descr *D = nullptr;
Edit_Env *E = nullptr;
bool (*tse_alloc_fails)() = nullptr;
std::vector<std::string> tse_messages;

namespace {

std::unique_ptr<uint8_t[]> Edit_Buffer;
int32_t Edit_Bufsize = 0;
std::unique_ptr<Line_Entry[]> Edit_Line_Table;
int16_t Edit_Linsize = 0;

El_Pool Pools[TSE_NPOOLS] = {
    {nullptr, 5, 0, 15}, {nullptr, 10, 0, 15}, {nullptr, 2, 0, 5}, {nullptr, 5, 0, 15},
    {nullptr, 2, 0, 5},  {nullptr, 2, 0, 10},  {nullptr, 2, 0, 5}, {nullptr, 2, 0, 5}};

bool alloc_fails() { return tse_alloc_fails != nullptr && tse_alloc_fails(); }

template <class T>
T *new_array(size_t n) {
  if (alloc_fails()) return nullptr;
  return new (std::nothrow) T[n];
}

Element *new_element() {
  if (alloc_fails()) return nullptr;
  return new (std::nothrow) Element();
}

}  // namespace

int32_t tse_bufsize() { return Edit_Bufsize; }
uint8_t *tse_shared_buf() { return Edit_Buffer.get(); }
Line_Entry *tse_shared_lines() { return Edit_Line_Table.get(); }

bool tse_shared_make(int32_t bufsize, int16_t linsize) {
  if (!Edit_Buffer || Edit_Bufsize < bufsize) {
    std::unique_ptr<uint8_t[]> b(new_array<uint8_t>(static_cast<size_t>(bufsize)));
    if (!b) return false;
    Edit_Buffer = std::move(b);
    Edit_Bufsize = bufsize;
  }
  if (!Edit_Line_Table || Edit_Linsize < linsize) {
    std::unique_ptr<Line_Entry[]> t(new_array<Line_Entry>(static_cast<size_t>(linsize)));
    if (!t) return false;
    Edit_Line_Table = std::move(t);
    Edit_Linsize = linsize;
  }
  return true;
}

void tse_shared_yield(std::unique_ptr<uint8_t[]> &buf, std::unique_ptr<Line_Entry[]> &lines) {
  buf = std::move(Edit_Buffer);
  lines = std::move(Edit_Line_Table);
  Edit_Bufsize = 0;
  Edit_Linsize = 0;
}

void tse_shared_adopt(std::unique_ptr<uint8_t[]> &buf, int32_t bufsize, std::unique_ptr<Line_Entry[]> &lines,
                      int16_t linsize) {
  Edit_Buffer = std::move(buf);
  Edit_Bufsize = bufsize;
  Edit_Line_Table = std::move(lines);
  Edit_Linsize = linsize;
}
int16_t tse_linsize() { return Edit_Linsize; }
El_Pool &tse_pool(Tse_Pool pool) { return Pools[pool]; }

int el_init(El_Pool &pool) {
  for (int32_t i = 0; i < pool.chunk; ++i) {
    Element *e = new_element();
    if (e == nullptr) return -1;
    e->next = pool.first;
    pool.first = e;
    ++pool.avail;
  }
  return 0;
}

int i_free() {
  for (auto &p : Pools) {
    if (p.avail == 0 && el_init(p) != 0) {
      d_err("ts100");
      return -1;
    }
  }
  return 0;
}

void free_list(El_Pool &pool) {
  while (pool.first != nullptr) {
    Element *e = pool.first;
    pool.first = e->next;
    delete e;
  }
  pool.avail = 0;
}

Element *el_malloc(Tse_Pool which) {
  El_Pool &pool = Pools[which];
  if (pool.avail <= pool.low && (E == nullptr || (E->inp_mode & 2) == 0)) {
    while (pool.avail < pool.chunk) {
      Element *e = new_element();
      if (e == nullptr) {
        d_err("ts116");
        if (E != nullptr) E->inp_mode |= 2;
        break;
      }
      e->next = pool.first;
      pool.first = e;
      ++pool.avail;
    }
  }
  if (pool.first == nullptr) {
    for (auto &p : Pools) free_list(p);
    Element *e = new_element();
    if (e == nullptr) {
      d_err("ts117");
      return nullptr;  // callers refuse their command
    }
    e->next = pool.first;
    pool.first = e;
    pool.avail = 1;
  }
  Element *e = pool.first;
  pool.first = e->next;
  --pool.avail;
  *e = Element();
  return e;
}

void el_free(Tse_Pool which, Element *first, Element *last) {
  if (first == nullptr) return;
  if (first->prev != nullptr && last->next != nullptr) {
    first->prev->next = last->next;
    last->next->prev = first->prev;
  }
  El_Pool &pool = Pools[which];
  for (Element *e = first;;) {
    Element *nx = (e == last) ? nullptr : e->next;
    e->prev = nullptr;
    e->name.clear();
    e->next = pool.first;
    pool.first = e;
    ++pool.avail;
    if (nx == nullptr) break;
    e = nx;
  }
}

void el_link(Element *behind, Element *first, Element *last) {
  last->next = behind->next;
  behind->next->prev = last;
  behind->next = first;
  first->prev = behind;
}

Element *get_element(Run_List &list, int32_t pos) {
  Element *const s = &list.sent;
  Element *c = list.cur == s ? s->next : list.cur;
  if (c == s) return s->next;
  Element *from = c;
  while (pos < c->start) {
    c = c->prev;
    if (c == from || c == s) return c->next;
  }
  while (c->end < pos) {
    c = c->next;
    if (c == from || c == s) return c->prev;
  }
  if (c->start <= pos && pos <= c->end) {
    list.cur = c;
    return c;
  }
  return s->next;
}

void tse_release() {
  for (auto &p : Pools) free_list(p);
  Edit_Buffer.reset();
  Edit_Bufsize = 0;
  Edit_Line_Table.reset();
  Edit_Linsize = 0;
}

Edit_Env *i_e_environment(int32_t bufsize, int16_t linsize, int16_t rows) {
  std::unique_ptr<Edit_Env> env(alloc_fails() ? nullptr : new (std::nothrow) Edit_Env());
  if (!env) return nullptr;
  if (!Edit_Buffer) {
    Edit_Buffer.reset(new_array<uint8_t>(static_cast<size_t>(bufsize)));
    if (!Edit_Buffer) return nullptr;
    Edit_Bufsize = bufsize;
  }
  if (!Edit_Line_Table) {
    Edit_Line_Table.reset(new_array<Line_Entry>(static_cast<size_t>(linsize)));
    if (!Edit_Line_Table) return nullptr;
    Edit_Linsize = linsize;
  }
  env->buf = Edit_Buffer.get();
  env->buf_size = Edit_Bufsize;
  env->buf_limit = Edit_Bufsize - TSE_RESERVE;
  env->lines = Edit_Line_Table.get();
  env->lin_size = Edit_Linsize;
  env->lin_limit = static_cast<int16_t>(Edit_Linsize - 10);
  env->rows = env->rows0 = rows;
  i_text(env.get());
  return env.release();
}

void i_text(Edit_Env *env) {
  for (int i = 0; i < env->lin_size; ++i) env->lines[i] = Line_Entry();
  env->buf[0] = TSE_SOFT_LE;
  env->buf[1] = TSE_CLOSE;
  env->text_len = env->gap_start = 2;
  env->gap_end = env->buf_size - 1;
  env->nlines = 2;
  env->lines[0].start = 0;
  env->lines[0].kind = 2;
  env->lines[1].start = 1;
  env->lines[1].kind = 4;
  env->lines[1].flags = 0x100;
  env->lines[1].row = 1;
  env->lines[2].start = 2;
}

namespace {

// One run covering the whole text.
bool init_run(Run_List &list, Tse_Pool pool) {
  Element *e = el_malloc(pool);
  if (e == nullptr) return false;
  e->start = 0;
  e->end = E->text_len - 1;
  el_link(&list.sent, e, e);
  list.cur = e;
  return true;
}

void free_runs(Run_List &list, Tse_Pool pool) {
  if (list.sent.next != &list.sent) el_free(pool, list.sent.next, list.sent.prev);
  list.cur = &list.sent;
}

}  // namespace

int i_lists() {
  if (!init_run(E->att, FR_ATT) || initindent(E->ind) != 0 || !init_run(E->ref, FR_REF))
    return -1;
  // Ruler list empty; one page run (page 1) over the text.
  E->rl.sent.ruler = 0;
  E->rl.sent.rl_kind = 48;
  E->pb.sent.page_kind = 3;
  if (!init_run(E->pb, FR_PB)) return -1;
  E->pb.sent.next->page_no = 1;
  E->pb.sent.next->page_kind = 4;
  return 0;
}

void tse_free_env(Edit_Env *env) {
  free_runs(env->att, FR_ATT);
  free_runs(env->ind, FR_IND);
  free_runs(env->ref, FR_REF);
  free_runs(env->rl, FR_RL);
  free_runs(env->pb, FR_PB);
  free_runs(env->pr, FR_PR);
}

uint8_t tse_code(int32_t pos) {
  return E->buf[pos < E->gap_start ? pos : pos + E->gap_end - E->gap_start];
}

Edit_Env *setgap_pos(int32_t pos) {
  // The line is found by position and the column kept in 32 bits: a line
  // may hold more codes than a 16-bit column counts (a long stored line
  // before its rewrap).
  int16_t line = 0, col = 0;
  ret_line(pos, &line, &col);
  return setgap(line, pos - E->lines[line].start);
}

Edit_Env *setgap(int16_t line, int32_t col) {
  int32_t t = E->lines[line].start + col;
  if (t > E->text_len - 1) t = E->text_len - 1;
  if (t < E->gap_start) {
    int32_t n = E->gap_start - t;
    std::memmove(E->buf + E->gap_end - n, E->buf + t, static_cast<size_t>(n));
    E->gap_start -= n;
    E->gap_end -= n;
  } else if (t > E->gap_start) {
    int32_t n = t - E->gap_start;
    std::memmove(E->buf + E->gap_start, E->buf + E->gap_end, static_cast<size_t>(n));
    E->gap_start += n;
    E->gap_end += n;
  }
  return E;
}

int remem_edbuf() {
  if (Edit_Bufsize >= TSE_BUF_MAX) return 1;
  int32_t nsize = std::min(Edit_Bufsize + TSE_BUF_STEP, TSE_BUF_MAX);
  std::unique_ptr<uint8_t[]> nb(new_array<uint8_t>(static_cast<size_t>(nsize)));
  if (!nb) return 1;
  int32_t gain = nsize - Edit_Bufsize;
  int32_t behind = Edit_Bufsize - E->gap_end;
  std::memcpy(nb.get(), Edit_Buffer.get(), static_cast<size_t>(E->gap_start));
  std::memcpy(nb.get() + E->gap_end + gain, Edit_Buffer.get() + E->gap_end,
              static_cast<size_t>(behind));
  E->gap_end += gain;
  Edit_Buffer = std::move(nb);
  Edit_Bufsize = nsize;
  E->buf = Edit_Buffer.get();
  E->buf_size = nsize;
  E->buf_limit = nsize - TSE_RESERVE;
  return 0;
}

int remem_lintab() {
  if (Edit_Linsize >= TSE_LIN_MAX) return 1;
  int16_t nsize = static_cast<int16_t>(Edit_Linsize + TSE_LIN_STEP);
  std::unique_ptr<Line_Entry[]> nt(new_array<Line_Entry>(static_cast<size_t>(nsize)));
  if (!nt) return 1;
  for (int i = 0; i < Edit_Linsize; ++i) nt[i] = Edit_Line_Table[i];
  Edit_Line_Table = std::move(nt);
  Edit_Linsize = nsize;
  E->lines = Edit_Line_Table.get();
  E->lin_size = nsize;
  E->lin_limit = static_cast<int16_t>(nsize - 10);
  return 0;
}

int enough_space() {
  if (E->nlines > E->lin_limit && remem_lintab() != 0) return 0;
  if (E->text_len > E->buf_limit && remem_edbuf() != 0) return 0;
  return 1;
}

void ins_line(int16_t a, int32_t start, int32_t next) {
  ++E->nlines;
  if (E->top_line <= a && a < E->top_line + E->rows - E->header_rows - 1) E->redisplay = 1;
  Line_Entry fresh;
  if (a < E->clean_first) E->dirty_before = 1;
  if (E->clean_last >= a)
    ++E->clean_last;
  else
    E->dirty_after = 1;
  // The entries from a to the sentinel move one place down (the table keeps
  // 10 spare entries, so there is room).
  for (int i = E->nlines; i > a; --i) E->lines[i] = E->lines[i - 1];
  const Line_Entry &after = E->lines[a + 1];
  fresh.start = start;
  fresh.col = after.col;
  fresh.row = after.row;
  fresh.kind = after.kind;
  E->lines[a] = fresh;
  if (next != -2) E->lines[a + 1].start = next;
  for (int i = a + 1; i < E->nlines; ++i) {
    ++E->lines[i].row;
    if (i >= E->top_line) ++E->lines[i].shift;
  }
  if (E->overflow == 0 && enough_space() == 0) {
    E->overflow = 1;
    slh_switch(SLH_ON, 3);
    d_err("ts103");
    E->inp_mode |= 2;
  }
  // The section grows with its text as far as it may (while stored text is
  // loaded, once at its end: the same rows, without moving the window's
  // rows at every line).
  if ((E->mode_flags & 8) == 0) tse_grow_section();
  E->lines_changed = 1;
}

void tse_grow_section() {
  SSM_SD *sd = D != nullptr ? D->section : nullptr;
  if (sd == nullptr || E->section_full != 0) return;
  int d = E->nlines - 1 - E->rows;
  if (d <= 0) return;
  if (sd->exp == 1 && E->rows < sd->max_rows) {
    const bool all = E->rows + d <= sd->max_rows;
    if (!all) d = sd->max_rows - E->rows;  // as far as it may, a line at a time
    ssm_szh(sd, static_cast<int16_t>(d), -1);
    E->rows = static_cast<int16_t>(E->rows + d);
    if (enough_space() == 0) {
      E->section_full = 1;
      slh_switch(SLH_ON, 3);
      return;
    }
    if (all) return;
  }
  if (E->nlines - 2 >= sd->max_rows) {
    E->section_full = 1;
    slh_switch(SLH_ON, 3);
  }
}

void del_line(int16_t a, int16_t n) {
  if (n < 1) return;
  E->nlines = static_cast<int16_t>(E->nlines - n);
  if (E->top_line <= a && a < E->top_line + E->rows - E->header_rows - 1) E->redisplay = 1;
  for (int i = a; i <= E->nlines; ++i) E->lines[i] = E->lines[i + n];
  for (int i = E->nlines + 1; i <= E->nlines + n; ++i) E->lines[i] = Line_Entry();
  for (int i = a; i < E->nlines; ++i) {
    E->lines[i].row -= n;
    if (i >= E->top_line) E->lines[i].shift -= n;
  }
  SSM_SD *sd = D != nullptr ? D->section : nullptr;
  if (E->overflow != 0 && E->nlines <= E->lin_limit && E->text_len <= E->buf_limit) {
    E->overflow = 0;
    slh_switch(SLH_OFF, 3);
    E->inp_mode &= static_cast<uint8_t>(~2);
  } else if (E->section_full != 0 && (sd == nullptr || E->nlines - 2 < sd->max_rows)) {
    E->section_full = 0;
    slh_switch(SLH_OFF, 3);
    E->inp_mode &= static_cast<uint8_t>(~2);
  } else if (sd != nullptr && sd->exp == 1 && E->rows - n >= 1 && E->nlines - 1 <= E->rows - n) {
    ssm_szh(sd, static_cast<int16_t>(-n), -1);
    E->rows = static_cast<int16_t>(E->rows - n);
  }
  E->lines_changed = 1;
}

void ret_line(int32_t pos, int16_t *line, int16_t *col) {
  if (pos < 0) {
    *line = 0;
    *col = 0;
    return;
  }
  if (pos >= E->text_len) {
    *line = E->cur_line;
    *col = E->cur_col;
    return;
  }
  int l = E->cur_line;
  if (l > E->nlines - 1) l = E->nlines - 1;
  if (l < 0) l = 0;
  while (E->lines[l + 1].start <= pos) ++l;
  while (E->lines[l].start > pos) --l;
  *line = static_cast<int16_t>(l);
  *col = static_cast<int16_t>(pos - E->lines[l].start);
}

void chg_lt(int16_t first, int32_t pos, int32_t delta) {
  for (int i = first; i <= E->nlines; ++i)
    if (E->lines[i].start > pos) E->lines[i].start += delta;
}

namespace {

// Gives the positions pos ... pos+n-1 the attribute bits, splitting and
// merging runs so that neighbours never share a value.
template <class V>
bool set_run(Run_List &list, Tse_Pool pool, int32_t pos, int32_t n, V Element::*field, V bits) {
  Element *r = get_element(list, pos);
  if (r == &list.sent) return false;
  if (r->*field == bits && r->end >= pos + n - 1) return true;
  int32_t last = pos + n - 1;
  // Split off the part in front.
  if (r->start < pos) {
    Element *front = el_malloc(pool);
    if (front == nullptr) return false;
    *front = *r;
    front->prev = front->next = nullptr;
    front->end = pos - 1;
    el_link(r->prev, front, front);
    r->start = pos;
  }
  if (r->end > last) {
    Element *back = el_malloc(pool);
    if (back == nullptr) return false;
    *back = *r;
    back->prev = back->next = nullptr;
    back->start = last + 1;
    el_link(r, back, back);
    r->end = last;
  }
  r->*field = bits;
  // Merge with equal neighbours; a text variable's run keeps its own.
  const bool keep = pool == FR_ATT && (r->att & 0x100000) != 0;
  if (!keep && r->prev != &list.sent && r->prev->*field == bits &&
      !(pool == FR_ATT && (r->prev->att & 0x100000) != 0)) {
    Element *p = r->prev;
    p->end = r->end;
    if (list.cur == r) list.cur = p;
    el_free(pool, r, r);
    r = p;
  }
  if (!keep && r->next != &list.sent && r->next->*field == bits) {
    Element *nx = r->next;
    r->end = nx->end;
    if (list.cur == nx) list.cur = r;
    el_free(pool, nx, nx);
  }
  if (r->end < last) return set_run(list, pool, r->end + 1, last - r->end, field, bits);
  return true;
}

}  // namespace

bool tse_set_att(int32_t pos, int32_t n, uint32_t bits) {
  return set_run(E->att, FR_ATT, pos, n, &Element::att, bits);
}

bool tse_set_indent(int32_t pos, int32_t n, uint8_t kind, int16_t level, uint8_t para_end) {
  Run_List &list = E->ind;
  if (n <= 0) return true;
  const int32_t last = pos + n - 1;
  Element *r = get_element(list, pos);
  if (r == &list.sent || r->end < last) return false;
  if (r->start < pos) {
    Element *front = el_malloc(FR_IND);
    if (front == nullptr) return false;
    *front = *r;
    front->prev = front->next = nullptr;
    front->end = pos - 1;
    front->para_end = 0;
    el_link(r->prev, front, front);
    r->start = pos;
  }
  if (r->end > last) {
    Element *back = el_malloc(FR_IND);
    if (back == nullptr) return false;
    *back = *r;
    back->prev = back->next = nullptr;
    back->start = last + 1;
    el_link(r, back, back);
    r->end = last;
  }
  r->ind_kind = kind;
  r->level = level;
  r->para_end = para_end;
  // A run continues the one in front of the same kind and level that no
  // paragraph end closed.
  Element *p = r->prev;
  if (p != &list.sent && p->ind_kind == kind && p->level == level && p->para_end == 0) {
    p->end = r->end;
    p->para_end = r->para_end;
    if (list.cur == r) list.cur = p;
    el_free(FR_IND, r, r);
    r = p;
  }
  Element *nx = r->next;
  if (nx != &list.sent && r->para_end == 0 && nx->ind_kind == kind && nx->level == level) {
    r->end = nx->end;
    r->para_end = nx->para_end;
    if (list.cur == nx) list.cur = r;
    el_free(FR_IND, nx, nx);
  }
  return true;
}

namespace {

}  // namespace

int32_t tse_insert(int32_t pos, const uint8_t *codes, const uint32_t *atts, int32_t n) {
  int16_t line = 0, col = 0;
  if (pos > E->text_len - 1) pos = E->text_len - 1;
  ret_line(pos, &line, &col);
  setgap_pos(pos);
  int32_t done = 0;
  int32_t ends = 0;
  while (done < n) {
    // Room is checked as the codes are written: the gap must keep a byte,
    // and the line table an entry for each line end besides its spares.
    if (E->gap_end - E->gap_start <= 1 && remem_edbuf() != 0) break;
    if (is_line_end(codes[done])) {
      if (E->nlines + ends + 2 >= E->lin_size && remem_lintab() != 0) break;
      ++ends;
    }
    E->buf[E->gap_start++] = codes[done++];
  }
  if (done == 0) return 0;
  E->text_len += done;
  E->lines[line].flags &= ~0x0804;  // the line changed: drawn again
  // Runs and remembered positions: the codes take the run at pos (a text
  // variable's run never takes codes in front of it), then their own
  // attribute bits.
  chg_offs(0x3E, pos, done);
  // Codes put in front of an indent mark do not join the mark's run: they
  // go on the stretch in front of the mark (its own run, kind 2, when the
  // paragraph begins there). While stored text is read, the reader lays
  // out the runs itself.
  if ((E->mode_flags & 8) == 0) {
    Element *r = get_element(E->ind, pos);
    if (r != &E->ind.sent && r->start == pos && r->ind_kind == 1 && r->end >= pos + done &&
        E->buf[E->gap_end] == TSE_INDC) {
      Element *prev = r->prev;
      if (prev != &E->ind.sent && prev->para_end == 0 && prev->end == pos - 1) {
        prev->end += done;
        r->start += done;
      } else if (Element *front = ind_malloc(pos, pos + done - 1, 2, 0, 0)) {
        el_link(prev, front, front);
        r->start += done;
      }
    }
  }
  chg_lt(static_cast<int16_t>(line + 1), pos - 1, done);
  int32_t i = 0;
  while (i < done) {
    int32_t j = i;
    while (j + 1 < done && atts[j + 1] == atts[i]) ++j;
    insatt(pos + i, j - i + 1, atts[i]);
    i = j + 1;
  }
  // Line ends among the codes start lines.
  int16_t l = line;
  for (int32_t k = 0; k < done; ++k) {
    if (is_line_end(codes[k])) {
      ++l;
      ins_line(l, pos + k + 1, -2);
    }
  }
  E->modified = 1;
  return done;
}

void _delchar(int32_t count, int16_t line, int16_t col) {
  if (count <= 0 || line < 0 || line >= E->nlines || col < 0) return;
  const int32_t first = E->lines[line].start + col;
  // The last two codes of the text are never removed this way.
  if (first + count > E->text_len - 2) return;
  setgap(line, col);
  E->gap_end += count;
  E->text_len -= count;
  chg_lt(static_cast<int16_t>(line + 1), first, -count);
  E->lines[line].flags &= ~0x0804;
  del_offs(0x3F, first, first + count - 1);
  E->modified = 1;
}

void del_text(int32_t first, int32_t last) {
  if (first < 0) first = 0;
  if (last > E->text_len - 3) last = E->text_len - 3;  // the closing codes stay
  if (last < first) return;
  int32_t n = last - first + 1;
  int16_t line = 0, col = 0;
  ret_line(first, &line, &col);
  setgap_pos(first);
  E->gap_end += n;
  E->text_len -= n;
  // Lines that start inside the removed range or right behind its last line
  // end join the line of first.
  int16_t gone = 0;
  while (line + 1 + gone < E->nlines && E->lines[line + 1 + gone].start <= last + 1) ++gone;
  del_line(static_cast<int16_t>(line + 1), gone);
  for (int i = line + 1; i <= E->nlines; ++i) E->lines[i].start -= n;
  E->lines[line].flags &= ~0x0804;
  del_offs(0x3F, first, last);
  E->modified = 1;
}

Tse_Text::Tse_Text() : d_(D), e_(E) {
  if (i_free() != 0) return;
  env_ = i_e_environment(TSE_BUF_FIRST, TSE_LIN_FIRST, 20);
  if (env_ == nullptr) return;
  D = &doc_;
  E = env_;
  if (i_lists() != 0) {
    tse_free_env(env_);
    delete env_;
    env_ = nullptr;
    D = d_;
    E = e_;
  }
}

void tse_free_doc(Doc_Descr *doc) {
  if (doc->dcl.sent.next != &doc->dcl.sent) el_free(FR_DCL, doc->dcl.sent.next, doc->dcl.sent.prev);
  doc->dcl.sent.next = doc->dcl.sent.prev = &doc->dcl.sent;
  doc->dcl.cur = &doc->dcl.sent;
}

Tse_Text::~Tse_Text() {
  if (env_ != nullptr) {
    tse_free_env(env_);
    delete env_;
  }
  tse_free_doc(&doc_);
  D = d_;
  E = e_;
  tse_release();
}

std::string tse_check() {
  const Edit_Env &e = *E;
  if (e.gap_start < 0 || e.gap_start > e.text_len) return "gap_start outside the text";
  if (e.gap_end + (e.text_len - e.gap_start) != e.buf_size - 1) return "gap rule broken";
  if (e.nlines < 2 || e.nlines >= e.lin_size) return "nlines outside the table";
  if (e.lines[0].start != 0) return "line 0 does not start at 0";
  if (e.lines[e.nlines].start != e.text_len) return "sentinel start is not text_len";
  for (int i = 0; i < e.nlines; ++i) {
    if (e.lines[i].start >= e.lines[i + 1].start) return "line starts not ascending at " + std::to_string(i);
    int32_t last = e.lines[i + 1].start - 1;
    if (!is_line_end(tse_code(last))) return "line " + std::to_string(i) + " has no line end";
    for (int32_t p = e.lines[i].start; p < last; ++p)
      if (is_line_end(tse_code(p))) return "line end inside line " + std::to_string(i);
  }
  if (tse_code(e.text_len - 1) != TSE_CLOSE) return "text does not end with 21";
  for (const Run_List *rl : {&e.att, &e.ind, &e.ref, &e.rl, &e.pb}) {
    if (rl == &e.rl && rl->sent.next == &rl->sent) continue;  // no ruler set up yet
    int32_t next = 0;
    for (const Element *x = rl->sent.next; x != &rl->sent; x = x->next) {
      if (x->next->prev != x) return "run list links broken";
      if (x->start != next || x->end < x->start) return "run list does not cover the text in order";
      next = x->end + 1;
    }
    if (next != e.text_len) return "run list does not reach the end of the text";
  }
  // An indent run holds one paragraph at most: a run of an indent mark
  // ends at its paragraph end, in front of the next mark of its paragraph,
  // or in front of the text's last line end and closing code.
  for (const Element *x = e.ind.sent.next; x != &e.ind.sent; x = x->next) {
    if (x->ind_kind != 1) continue;
    for (int32_t p = x->start; p < x->end; ++p)
      if (tse_code(p) == TSE_PARA_END) return "indent run over a paragraph end at " + std::to_string(p);
    if (tse_code(x->start) != TSE_INDC && (x->prev == &e.ind.sent || x->prev->para_end != 0))
      return "indent run without its mark at " + std::to_string(x->start);
    if (tse_code(x->end) == TSE_PARA_END || x->next == &e.ind.sent) continue;
    if (x->next->start == e.text_len - 2) continue;
    if (tse_code(x->next->start) == TSE_INDC) continue;
    return "indent run ends inside its paragraph at " + std::to_string(x->end);
  }
  return "";
}

}  // namespace veq::tse
