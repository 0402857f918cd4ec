// Text section editor: position updates. Everything laid over the text
// (runs of attributes, indents, pages, rulers and references, the
// remembered positions) moves when codes are inserted or deleted; a
// deletion also swallows runs, joins them, and may put back the paragraph
// end that kept a differently formatted line apart. adj_txt_block adjusts
// a block so that no text variable is cut.
#include <algorithm>

#include "veq/tse.h"

namespace veq::tse {

namespace {

void grow_runs(Run_List &list, int32_t p, int32_t n) {
  for (Element *e = list.sent.next; e != &list.sent; e = e->next) {
    if (e->start > p) e->start += n;
    if (e->end >= p) e->end += n;
  }
}

// Cuts and moves the runs of a list after the codes a ... b were deleted;
// runs inside the range go back to the pool (reference runs through
// removed, to be counted by the caller).
void cut_runs(Run_List &list, Tse_Pool pool, int32_t a, int32_t b, std::vector<Element *> *removed) {
  const int32_t n = b - a + 1;
  for (Element *e = list.sent.next; e != &list.sent;) {
    Element *nx = e->next;
    const int32_t s = e->start, en = e->end;
    const int32_t ns = s > b ? s - n : (s >= a ? a : s);
    const int32_t ne = en > b ? en - n : (en >= a ? a - 1 : en);
    if (ne < ns) {
      if (list.cur == e) list.cur = &list.sent;
      if (removed != nullptr && e->dcl != nullptr) {
        e->prev->next = e->next;
        e->next->prev = e->prev;
        e->prev = e->next = nullptr;
        removed->push_back(e);
      } else {
        el_free(pool, e, e);
      }
    } else {
      e->start = ns;
      e->end = ne;
    }
    e = nx;
  }
}

bool protected_att(uint32_t a) { return (a & (0x80000 | 0x100000)) != 0; }

// The first position of the text variable whose codes hold pos.
int32_t var_start(int32_t pos) {
  Element *r = get_element(E->att, pos);
  while ((r->att & 0x100000) == 0 && (r->att & 0x80000) != 0 && r->prev != &E->att.sent) r = r->prev;
  return r->start;
}

// The last position of the text variable whose codes hold pos.
int32_t var_end(int32_t pos) {
  Element *r = get_element(E->att, pos);
  while (r->next != &E->att.sent && (r->next->att & 0x80000) != 0 && (r->next->att & 0x100000) == 0)
    r = r->next;
  return r->end;
}

bool page_end_code(int32_t pos) {
  if (pos < 0 || pos >= E->text_len) return false;
  const uint8_t c = tse_code(pos);
  if (c == TSE_CLOSE2) return true;
  if (c != TSE_CLOSE) return false;
  const Element *pb = get_element(E->pb, pos);
  return pb != &E->pb.sent && pb->page_kind == 3;
}

}  // namespace

void chg_offs(int mask, int32_t p, int32_t n) {
  if ((mask & 0x02) != 0) {
    grow_runs(E->ind, p, n);
    // Codes put in front of the text's last line end belong to the indented
    // paragraph they end, not to the plain run of that line end and the
    // closing code.
    // (The line end and the closing code may lie in runs of their own, as
    // when a line-drawing line made that line end a paragraph end.)
    Element *tail = p + n == E->text_len - 2 ? get_element(E->ind, p) : &E->ind.sent;
    Element *before = tail != &E->ind.sent ? tail->prev : &E->ind.sent;
    if (tail != &E->ind.sent && before != &E->ind.sent && tail->start == p && tail->end >= p + n &&
        before->ind_kind == 1 && before->para_end == 0 && before->end == p - 1) {
      before->end += n;
      tail->start += n;
    }
  }
  if ((mask & 0x08) != 0) grow_runs(E->pb, p, n);
  if ((mask & 0x10) != 0) grow_runs(E->rl, p, n);
  if ((mask & 0x04) != 0) {
    for (Offs &o : E->offs)
      for (int32_t &x : o.pos)
        if (x >= p) x += n;
  }
  if ((mask & 0x20) != 0) {
    Element *r = get_element(E->ref, p);
    if (r != &E->ref.sent && r->start == p && r->ref_flags != 0) {
      // The new codes go in front of the variable, never into it.
      Element *prev = r->prev;
      if (prev == &E->ref.sent || prev->ref_flags != 0) {
        if (Element *plain = el_malloc(FR_REF)) {
          plain->start = p;
          plain->end = p + n - 1;
          el_link(prev, plain, plain);
        } else {
          r->start -= n;  // no element: the variable takes them
        }
      } else {
        prev->end += n;
      }
      for (Element *e = r; e != &E->ref.sent; e = e->next) {
        e->start += n;
        e->end += n;
      }
    } else {
      grow_runs(E->ref, p, n);
    }
  }
}

bool ldr_before(int32_t pos) {
  for (int32_t p = pos - 1; p >= 0; --p) {
    const uint8_t c = tse_code(p);
    if (is_line_end(c)) return false;
    if (c >= 128 && c <= 159) return true;
  }
  return false;
}

namespace {

// The deletion del_offs repairs after: its range, its count, and where the
// deleted codes still lie (in front of the gap's end).
struct Deletion {
  int32_t a, b, n;
};

uint8_t deleted_code(const Deletion &d, int32_t k) {
  const int32_t at = E->gap_end - d.n + (k - d.a);
  return at >= E->gap_start && at < E->buf_size ? E->buf[at] : 0;
}

bool hard_soft_para(uint8_t c) { return c == TSE_SOFT_LE || c == TSE_HARD_LE || c == TSE_PARA_END; }

// Whether an indent mark was among the deleted codes from p on, before the
// next hard or soft line end or paragraph end and at most up to e.
bool ind_ahead(const Deletion &d, int32_t p, int32_t e) {
  if (p < d.a || p > d.b) return false;
  if (hard_soft_para(deleted_code(d, p))) return false;
  for (int32_t k = p; k <= e && k <= d.b; ++k) {
    const uint8_t c = deleted_code(d, k);
    if (hard_soft_para(c)) return false;
    if (c == TSE_INDC) return true;
  }
  return false;
}

bool page_kind3_at(int32_t pos) {
  const Element *pb = get_element(E->pb, pos);
  return pb != &E->pb.sent && pb->page_kind == 3;
}

// Whether the line that begins at x (a position of the text before the
// deletion) keeps an indent or format of its own, so that the paragraph end
// in front of it must stay.
bool del_keeps_ind(const Deletion &d, int32_t x) {
  const int32_t xn = x - d.n;  // where x lies now
  if (xn < 0 || xn >= E->text_len) return false;
  if (xn > 0) {
    const uint8_t before = tse_code(xn - 1);
    if (before == TSE_PARA_END) return false;
    if ((before == TSE_CLOSE || before == TSE_CLOSE2) && xn > 1 && tse_code(xn - 2) == TSE_PARA_END) return false;
  }
  const uint8_t c = tse_code(xn);
  if (c == TSE_CLOSE && page_kind3_at(x)) return true;
  if (!hard_soft_para(c)) {
    for (int32_t p = xn; p < E->text_len; ++p) {
      const uint8_t k = tse_code(p);
      if (hard_soft_para(k)) break;
      if (k == TSE_INDC || k == TSE_CENTRE || k == TSE_CLOSE2 || (k >= 128 && k <= 159)) return true;
    }
  }
  return ldr_before(d.a);
}

// The code of the text before the deletion at position k.
uint8_t old_code(const Deletion &d, int32_t k) {
  if (k < d.a) return tse_code(k);
  if (k <= d.b) return deleted_code(d, k);
  return tse_code(k - d.n);
}

// Plain paragraphs share one indent run; the rules below look at the runs
// paragraph by paragraph. The plain runs over the deletion are split at
// the paragraph ends there (the one in front of it, those deleted, the
// first behind it) and joined again afterwards (join_plain).
void split_plain(const Deletion &d) {
  std::vector<int32_t> ends;
  const int32_t old_len = E->text_len + d.n;
  for (int32_t k = d.a - 1; k >= 0; --k)
    if (old_code(d, k) == TSE_PARA_END) {
      ends.push_back(k);
      break;
    }
  for (int32_t k = d.a; k <= d.b; ++k)
    if (deleted_code(d, k) == TSE_PARA_END) ends.push_back(k);
  for (int32_t k = d.b + 1; k < old_len; ++k)
    if (old_code(d, k) == TSE_PARA_END) {
      ends.push_back(k);
      break;
    }
  for (int32_t p : ends) {
    Element *r = get_element(E->ind, p);
    if (r == &E->ind.sent || r->ind_kind != 0 || p > r->end || p < r->start) continue;
    if (p == r->end) {
      r->para_end = 1;
      continue;
    }
    Element *piece = el_malloc(FR_IND);
    if (piece == nullptr) return;
    *piece = *r;
    piece->prev = piece->next = nullptr;
    piece->start = p + 1;
    r->end = p;
    r->para_end = 1;
    el_link(r, piece, piece);
  }
}

void join_plain() {
  Run_List &list = E->ind;
  // The last line end and the closing code keep a plain run of their own,
  // as the stored text reads them.
  Element *last = list.sent.prev;
  if (last != &list.sent && last->ind_kind != 0 && last->start < E->text_len - 2 && last->end == E->text_len - 1) {
    if (Element *tail = ind_malloc(E->text_len - 2, E->text_len - 1, 0, 0, 0)) {
      last->end = E->text_len - 3;
      last->para_end = 0;
      el_link(last, tail, tail);
    }
  }
  for (Element *r = list.sent.next; r != &list.sent && r->next != &list.sent;) {
    Element *nx = r->next;
    if (r->ind_kind == 0 && nx->ind_kind == 0 && r->level == nx->level) {
      r->end = nx->end;
      r->para_end = nx->para_end;
      if (list.cur == nx) list.cur = r;
      el_free(FR_IND, nx, nx);
    } else {
      r = nx;
    }
  }
}

void clear_indent(Element *r) {
  r->ind_kind = 0;
  r->level = 0;
}

// The indent runs over a deletion: runs whose indent mark went lose their
// indent, runs whose paragraph end went end none. Answers whether the
// paragraph end at the join must be put back.
bool del_indents(const Deletion &d) {
  Element *const s = &E->ind.sent;
  Element *f = get_element(E->ind, d.a), *l = get_element(E->ind, d.b);
  if (f == s || l == s) return false;
  bool repair = false;
  if (!(l->ind_kind == 2 && l->start < d.a)) {
    if (l->end == d.b && l->para_end == 1 && l->next != s && del_keeps_ind(d, l->next->start))
      repair = true;
    else if (f->end <= d.b && f->para_end == 1 && del_keeps_ind(d, d.b + 1))
      repair = true;
  }
  if (f == l) {
    if (f->ind_kind == 1 && ind_ahead(d, d.a, std::min(d.b, f->end))) clear_indent(f);
    if (d.b == f->end) f->para_end = 0;
  } else {
    const bool l_mark = ind_ahead(d, l->start, std::min(d.b, l->end));
    if (f->para_end == 1 && (l->ind_kind == 2 || ldr_before(d.a) || (l->ind_kind == 1 && !l_mark))) repair = true;
    if (f->ind_kind == 1 && ind_ahead(d, d.a, std::min(d.b, f->end))) clear_indent(f);
    f->para_end = 0;
    if (l->ind_kind == 1 && l_mark) clear_indent(l);
  }
  return repair;
}

// The page runs over a deletion: pages that went are counted off the
// following runs' numbers, their layouts' use counts lowered, and the
// layouts in force in front of them handed on.
void del_pages(const Deletion &d) {
  Element *const s = &E->pb.sent;
  Element *g = get_element(E->pb, d.a), *h = get_element(E->pb, d.b);
  if (g == s || h == s || (g == h && d.b != h->end)) return;
  const int32_t count = h->page_no - g->page_no + (d.b == h->end ? 1 : 0);
  Element *hand = nullptr, *first_gone = nullptr, *behind = h->next;
  if (d.b == h->end) {
    if (behind != s) behind->start = g->start;
    hand = g->prev->layouts;
    first_gone = g;
  } else {
    g->end = h->end;  // moved back by the count with the others below
    g->page_kind = h->page_kind;
    hand = h->page_kind == 3 ? h->layouts : g->prev->layouts;
    chg_pgrl(g, hand);
    first_gone = g->next;
  }
  if (first_gone != behind) {
    std::vector<Element *> gone;
    for (Element *r = first_gone;; r = r->next) {
      gone.push_back(r);
      if (r == h) break;
    }
    for (Element *r : gone) {
      if (E->pb.cur == r) E->pb.cur = s;
      r->prev->next = r->next;
      r->next->prev = r->prev;
      r->prev = r->next = nullptr;
    }
    for (Element *r : gone) {
      chg_pgrl(r, nullptr);  // lowers the use counts, frees a pair no more in use
      el_free(FR_PB, r, r);
    }
  }
  if (behind != s) {
    Element *const old = behind->layouts;
    if (old != hand)
      for (Element *r = behind; r != s && r->page_kind != 3 && r->layouts == old; r = r->next) chg_pgrl(r, hand);
    for (Element *r = behind; r != s; r = r->next) r->page_no -= count;
  }
}

// Puts back a paragraph end at the join j + 1 of a deletion.
void repair_para_end(int32_t j) {
  if (j >= 0) {
    const uint8_t c = tse_code(j);
    if (c == TSE_PARA_END || c == TSE_CLOSE2 || (c == TSE_CLOSE && page_kind3_at(j))) return;
    int16_t l = 0, col = 0;
    ret_line(j, &l, &col);
    if (c == TSE_SOFT_LE || c == TSE_HARD_LE) {
      prev_LE(static_cast<int16_t>(l + 1), TSE_PARA_END, TSE_PARA_END);
      return;
    }
    // A line end behind j; it belongs to the indent and ruler runs of j's
    // line, then becomes the paragraph end.
    const uint8_t le = TSE_SOFT_LE;
    const uint32_t att = getatt(j) & ~(0x80000u | 0x100000u | 0x40000u);
    if (tse_insert(j + 1, &le, &att, 1) != 1) return;
    Element *r = get_element(E->ind, j);
    if (r != &E->ind.sent && r->end == j && r->next != &E->ind.sent && r->next->end > r->next->start) {
      ++r->end;
      ++r->next->start;
    }
    Element *q = get_element(E->rl, j + 1);
    if (q != &E->rl.sent && q->start == j + 1 && q->prev != &E->rl.sent && q->end > q->start) {
      ++q->prev->end;
      ++q->start;
    }
    ret_line(j, &l, &col);
    prev_LE(static_cast<int16_t>(l + 1), TSE_PARA_END, TSE_PARA_END);
    return;
  }
  // The deletion began at the text's start and left a closing code first:
  // an empty paragraph in front of it.
  const uint8_t c0 = tse_code(0);
  if ((c0 != TSE_CLOSE && c0 != TSE_CLOSE2) || E->text_len < 3) return;
  const uint8_t le = TSE_SOFT_LE;
  const uint32_t att = 0;
  if (tse_insert(0, &le, &att, 1) != 1) return;
  prev_LE(1, TSE_PARA_END, TSE_PARA_END);
}

// A reference put back at a join a replaces codes of the text in front of
// it: when the paragraph in front goes on there, its n codes belong to the
// indent run in front, not to the run that began at the join.
void keep_in_front(int32_t a, int32_t n) {
  if (a <= 0 || n <= 0) return;
  Element *f = get_element(E->ind, a - 1);
  Element *s = f->next;
  if (f == &E->ind.sent || f->end != a - 1 || f->para_end != 0 || s == &E->ind.sent || s->start != a) return;
  f->end += n;
  s->start += n;
  if (s->start > s->end) {
    f->end = s->end;
    f->para_end = s->para_end;
    if (E->ind.cur == s) E->ind.cur = f;
    el_free(FR_IND, s, s);
  }
}

}  // namespace

void del_offs(int mask, int32_t a, int32_t b) {
  const Deletion d{a, b, b - a + 1};
  if (d.n <= 0) return;
  // The join position, moved along with the remembered positions and the
  // insertions below (a reference put back goes in front of it).
  E->offs[3].pos[0] = b + 1;
  for (Offs &o : E->offs) {
    for (int32_t &x : o.pos) {
      if (x < 0 || ((mask & 0x04) == 0 && &x != &E->offs[3].pos[0])) continue;
      if (x > b) x = x - d.n < 0 ? 0 : x - d.n;
      else if (x >= a) x = a;
      if (x > E->text_len - 2) x = E->text_len - 2;
    }
  }
  if ((mask & 0x01) != 0) {
    // Equal neighbours at the join merge, unless a text variable begins
    // right behind the deletion.
    const Element *rb = get_element(E->ref, b + 1);
    const bool var_behind = rb != &E->ref.sent && rb->start == b + 1 && rb->ref_flags != 0;
    cut_runs(E->att, FR_ATT, a, b, nullptr);
    if (a > 0 && !var_behind) {
      Element *l = get_element(E->att, a - 1);
      Element *r = l->next;
      if (r != &E->att.sent && r->start == a && l->att == r->att && (r->att & 0x100000) == 0) {
        l->end = r->end;
        if (E->att.cur == r) E->att.cur = l;
        el_free(FR_ATT, r, r);
      }
    }
  }
  bool repair = false;
  if ((mask & 0x02) != 0) {
    split_plain(d);
    repair = del_indents(d);
    cut_runs(E->ind, FR_IND, a, b, nullptr);
    if (!repair) join_indents(E->ind, a > 0 ? get_element(E->ind, a - 1) : E->ind.sent.next, 2);
  }
  if ((mask & 0x08) != 0) {
    del_pages(d);
    cut_runs(E->pb, FR_PB, a, b, nullptr);
  }
  if ((mask & 0x10) != 0) cut_runs(E->rl, FR_RL, a, b, nullptr);
  if ((mask & 0x20) != 0) {
    std::vector<Element *> removed;
    cut_runs(E->ref, FR_REF, a, b, &removed);
    // Two plain runs that now meet merge.
    if (a > 0) {
      Element *l = get_element(E->ref, a - 1);
      Element *r = l->next;
      if (r != &E->ref.sent && l->ref_flags == 0 && r->ref_flags == 0 && l->dcl == nullptr &&
          r->dcl == nullptr) {
        l->end = r->end;
        if (E->ref.cur == r) E->ref.cur = l;
        el_free(FR_REF, r, r);
      }
    }
    // A deleted expanded value turns back into its reference.
    std::vector<Element *> again;
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
      Element *dcl = (*it)->dcl;
      if (dcl->refs > 0) --dcl->refs;
      if (((*it)->ref_flags & 0x01) != 0 && D->ascii_mode == 0) again.push_back(dcl);
      el_free(FR_REF, *it, *it);
    }
    const int32_t join_before = E->offs[3].pos[0];
    for (Element *dcl : again) ins_ref(dcl, a);
    if ((mask & 0x02) != 0) keep_in_front(a, E->offs[3].pos[0] - join_before);
  }
  const int32_t join = E->offs[3].pos[0];
  E->offs[3].pos[0] = -1;
  if (repair) repair_para_end(join - 1);
  if ((mask & 0x02) != 0) join_plain();
}

int adj_txt_block(int32_t *first, int32_t *last, int kind) {
  if (*first < 0) *first = 0;
  if (*last > E->text_len - 3) *last = E->text_len - 3;
  if (*last < *first) return kind == 0 ? 0 : 1;
  switch (kind) {
    case 2:
    case 3:
      if (page_end_code(*last + 1) && !(*first == 0 || tse_code(*first - 1) == TSE_PARA_END)) --*last;
      break;
    case 4:
      if (protected_att(getatt(*first))) {
        *first = var_start(*first);
        const Element *ref = get_element(E->ref, *first);
        if (ref->ref_flags != 0 && ref->start < *first) *first = ref->start;
        d_err("ts113");
        return 2;
      }
      break;
    case 5:
    case 6: {
      const bool fp = protected_att(getatt(*first)), lp = protected_att(getatt(*last));
      const Element *lref = get_element(E->ref, *last);
      if (fp && lp) {
        const Element *behind = *last + 1 < E->text_len ? get_element(E->att, *last + 1) : nullptr;
        const bool cont_behind = behind != nullptr && behind->start == *last + 1 &&
                                 (behind->att & 0x80000) != 0 && (behind->att & 0x100000) == 0;
        const bool ref_cut = lref->end > *last && (lref->ref_flags & 0x02) != 0;
        if (*first != var_start(*first) || *last != var_end(*last) || cont_behind) {
          d_err("ts115");
          return 2;
        }
        if (ref_cut) {
          d_err("ts114");
          return 2;
        }
      } else if (fp) {
        if (*first != get_element(E->att, *first)->start) {
          d_err(kind == 5 ? "ts113" : "ts114");
          return 2;
        }
      } else if (lp) {
        const Element *r = get_element(E->att, *last);
        if (*last != r->end) {
          d_err(kind == 5 ? "ts114" : "ts113");
          return 2;
        }
        if (!(lref->ref_flags == 0 || lref->end == *last)) {
          d_err("ts114");
          return 2;
        }
      }
      break;
    }
    case 7:
      if (protected_att(getatt(*first))) *first = var_start(*first);
      if (protected_att(getatt(*last))) *last = var_end(*last);
      break;
    default:
      break;
  }
  if (*last > E->text_len - 3) *last = E->text_len - 3;
  return *last < *first ? 1 : 0;
}

}  // namespace veq::tse
