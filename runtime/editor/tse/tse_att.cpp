// Text section editor: attribute runs. Each run gives one 32-bit value to a
// stretch of positions; the runs cover the text in order, equal neighbours
// merge, except runs of a text variable (0x100000), which keep their own.
#include "veq/tse.h"

namespace veq::tse {

namespace {

Element *at_malloc(int32_t start, int32_t end, uint32_t v) {
  Element *e = el_malloc(FR_ATT);
  if (e == nullptr) return nullptr;
  e->start = start;
  e->end = end;
  e->att = v;
  return e;
}

void move_from(Element *e, int32_t n) {
  for (; e != &E->att.sent; e = e->next) {
    e->start += n;
    e->end += n;
  }
}

}  // namespace

bool is_control(uint8_t c) {
  return c == 1 || c == 4 || c == 16 || c == 17 || c == 21 || c == 22 || c == 26 || c == 28 ||
         c == 31;
}

uint32_t getatt(int32_t pos) { return get_element(E->att, pos)->att; }

void insatt(int32_t p, int32_t n, uint32_t v) {
  Element *r = get_element(E->att, p);
  if (r == &E->att.sent) return;
  const bool var = (v & 0x100000) != 0;
  if (r->att == v && !var) {
    r->end += n;
    move_from(r->next, n);
    return;
  }
  if (p == r->start) {
    if (r->prev != &E->att.sent && r->prev->att == v && !var) {
      r->prev->end += n;
    } else {
      Element *e = at_malloc(p, p + n - 1, v);
      if (e == nullptr) return;  // refused: the run before keeps the codes
      el_link(r->prev, e, e);
    }
    move_from(r, n);
    return;
  }
  // p inside R: R, the new run, R's tail.
  Element *tail = at_malloc(p, r->end, r->att);
  Element *mid = tail != nullptr ? at_malloc(p, p + n - 1, v) : nullptr;
  if (mid == nullptr) {
    if (tail != nullptr) el_free(FR_ATT, tail, tail);
    r->end += n;
    move_from(r->next, n);
    return;
  }
  el_link(r, tail, tail);
  el_link(r, mid, mid);
  r->end = p - 1;
  move_from(tail, n);
}

void rplatt(int32_t first, int32_t n, uint32_t v) {
  if (n > 0) tse_set_att(first, n, v);
}

void join_atts(Element *q, int n) {
  if (q == &E->att.sent) q = q->next;
  if (q == &E->att.sent || (q->att & 0x100000) != 0) return;
  for (int k = 0; (n < 0 || k < n) && q->next != &E->att.sent; ++k) {
    Element *nx = q->next;
    if (nx->att == q->att && (nx->att & 0x100000) == 0) {
      q->end = nx->end;
      E->att.cur = q;
      el_free(FR_ATT, nx, nx);
    } else {
      q = nx;
      if ((q->att & 0x100000) != 0) return;
    }
  }
}

void chg_atts(uint8_t mode, int32_t first, int32_t last, uint32_t bits) {
  int32_t p = first;
  while (p <= last) {
    Element *r = get_element(E->att, p);
    const int32_t e = r->end < last ? r->end : last;
    const uint32_t nv = mode == 1 ? (r->att | bits) : (r->att & ~bits);
    if (nv != r->att) rplatt(p, e - p + 1, nv);
    p = e + 1;
  }
  E->modified = 1;
}

void adj_attr(int32_t first, int32_t last) {
  const uint32_t toggles = D != nullptr ? D->att_toggles : 0;
  const uint32_t mark = (E->type_att & 0x10000) != 0 ? 0x10000 : 0;
  int32_t p = first;
  while (p <= last) {
    if (is_control(tse_code(p))) {
      ++p;
      continue;
    }
    const Element *r = get_element(E->att, p);
    int32_t e = p;
    while (e + 1 <= last && e + 1 <= r->end && !is_control(tse_code(e + 1))) ++e;
    const uint32_t nv = (r->att & ~0xF4u) | toggles | mark;
    if (nv != r->att) rplatt(p, e - p + 1, nv);
    p = e + 1;
  }
  int16_t l1 = 0, c1 = 0, l2 = 0, c2 = 0;
  ret_line(first, &l1, &c1);
  ret_line(last, &l2, &c2);
  for (int l = l1; l <= l2 && l < E->nlines; ++l) E->lines[l].flags &= ~0x0804;
  E->dirty_after = E->dirty_before = E->modified = 1;
}

void doatt(int32_t cmd) {
  if (D == nullptr) return;
  uint32_t &t = D->att_toggles;
  switch (cmd) {
    case 497: t ^= 0x20; break;
    case 325: t ^= 0x04; break;
    case 476:
      t ^= 0x80;
      if ((t & 0x80) != 0) t &= ~0x40u;
      break;
    case 477:
      t ^= 0x40;
      if ((t & 0x40) != 0) t &= ~0x80u;
      break;
    default: break;
  }
  if (E != nullptr) E->modified = 1;
}

}  // namespace veq::tse
