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

// Whether the line from pos on holds a code that needs a paragraph of its
// own (indent mark, centre mark, closing code 22, line-drawing cell).
bool special_ahead(int32_t pos) {
  for (int32_t p = pos; p < E->text_len; ++p) {
    const uint8_t c = tse_code(p);
    if (c == TSE_SOFT_LE || c == TSE_HARD_LE || c == TSE_PARA_END || c == TSE_CLOSE) return false;
    if (c == TSE_INDC || c == TSE_CENTRE || c == TSE_CLOSE2 || (c >= 128 && c <= 159)) return true;
  }
  return false;
}

}  // namespace

void chg_offs(int mask, int32_t p, int32_t n) {
  if ((mask & 0x02) != 0) grow_runs(E->ind, p, n);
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

void del_offs(int mask, int32_t a, int32_t b) {
  const int32_t n = b - a + 1;
  // The deleted codes still lie in the gap, in front of its end.
  bool para_deleted = false;
  if (E->gap_end - n >= E->gap_start)
    for (int32_t k = 0; k < n; ++k)
      if (E->buf[E->gap_end - n + k] == TSE_PARA_END) para_deleted = true;
  // The paragraph end is put back (below) when its removal would join a
  // line that needs a paragraph of its own.
  const bool repair = para_deleted && a > 0 && (special_ahead(a) || ldr_before(a));
  if ((mask & 0x04) != 0) {
    for (Offs &o : E->offs) {
      for (int32_t &x : o.pos) {
        if (x < 0) continue;
        if (x > b) x = x - n < 0 ? 0 : x - n;
        else if (x >= a) x = a;
        if (x > E->text_len - 2) x = E->text_len - 2;
      }
    }
  }
  if ((mask & 0x01) != 0) {
    cut_runs(E->att, FR_ATT, a, b, nullptr);
    // Equal neighbours at the join merge, unless a text variable begins
    // right behind the deletion.
    if (a > 0) {
      Element *l = get_element(E->att, a - 1);
      Element *r = l->next;
      const Element *ref = get_element(E->ref, a);
      if (r != &E->att.sent && r->start == a && l->att == r->att && (l->att & 0x100000) == 0 &&
          !(ref->start == a && ref->ref_flags != 0)) {
        l->end = r->end;
        if (E->att.cur == r) E->att.cur = l;
        el_free(FR_ATT, r, r);
      }
    }
  }
  if ((mask & 0x02) != 0) {
    // Runs whose indent mark was deleted lose their indent; the runs around
    // the deletion are merged by their kinds.
    for (Element *r = get_element(E->ind, a); r != &E->ind.sent && r->start <= b; r = r->next) {
      if (r->ind_kind != 1) continue;
      const int32_t from = std::max(a, r->start), to = std::min(b, r->end);
      for (int32_t k = from; k <= to && E->gap_end - n + (k - a) < E->buf_size; ++k)
        if (E->buf[E->gap_end - n + (k - a)] == TSE_INDC) {
          r->ind_kind = 0;
          r->level = 0;
          break;
        }
    }
    // A run whose paragraph end was deleted no longer ends a paragraph.
    for (Element *r = get_element(E->ind, a); r != &E->ind.sent && r->start <= b; r = r->next)
      if (r->end >= a && r->end <= b) r->para_end = 0;
    cut_runs(E->ind, FR_IND, a, b, nullptr);
    if (a > 0 && !repair) join_indents(E->ind, get_element(E->ind, a - 1), 2);
  }
  if ((mask & 0x08) != 0) cut_runs(E->pb, FR_PB, a, b, nullptr);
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
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
      if ((*it)->dcl->refs > 0) --(*it)->dcl->refs;
      el_free(FR_REF, *it, *it);
    }
  }
  // A paragraph end whose removal would join a line that needs a paragraph
  // of its own (centred, indented, line drawing) is put back at the join.
  if (repair) {
    const int32_t j = a - 1;
    const uint8_t c = tse_code(j);
    if (c == TSE_PARA_END || c == TSE_CLOSE2 || c == TSE_CLOSE) return;
    if (c == TSE_SOFT_LE || c == TSE_HARD_LE) {
      int16_t l = 0, col = 0;
      ret_line(a, &l, &col);
      prev_LE(l, TSE_PARA_END, TSE_PARA_END);
      return;
    }
    const uint8_t pe = TSE_PARA_END;
    const uint32_t att = getatt(j) & ~(0x80000u | 0x100000u | 0x40000u);
    tse_insert(a, &pe, &att, 1);
  }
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
