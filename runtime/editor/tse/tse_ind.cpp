// Text section editor: the indent run primitives used by the reader and the
// position updates (making a run, the runs of an empty text, merging runs
// by their kinds).
#include "veq/tse.h"

namespace veq::tse {

Element *ind_malloc(int32_t start, int32_t end, uint8_t kind, uint8_t para_end, int16_t level) {
  Element *e = el_malloc(FR_IND);
  if (e == nullptr) return nullptr;
  e->start = start;
  e->end = end;
  e->ind_kind = kind;
  e->para_end = para_end;
  e->level = level;
  return e;
}

int initindent(Run_List &list) {
  if (list.sent.next != &list.sent) el_free(FR_IND, list.sent.next, list.sent.prev);
  list.sent.prev = list.sent.next = &list.sent;
  list.sent.start = list.sent.end = -1;
  list.sent.ind_kind = 0;
  list.sent.para_end = 1;
  Element *e = ind_malloc(0, 1, 0, 0, 0);
  if (e == nullptr) return -1;
  el_link(&list.sent, e, e);
  list.cur = e;
  return 0;
}

void join_indents(Run_List &list, Element *run, int count) {
  Element *r = run;
  if (r == &list.sent) r = r->next;
  for (int step = 0; (count < 0 || step < count) && r != &list.sent && r->next != &list.sent; ++step) {
    Element *s = r->next;
    bool merge = false;
    uint8_t kind = r->ind_kind;
    if (r->para_end == 0) {
      const bool loading = (E->mode_flags & 0x0E) != 0;
      switch (s->ind_kind) {
        // The stretch in front of a mark joins the run of the mark of the
        // paragraph in front, as a stored text reads it.
        case 2: merge = r->ind_kind == 2 || r->ind_kind == 1; break;
        case 0: merge = true; kind = r->ind_kind == 1 ? 1 : 0; break;
        case 3:
          if (r->ind_kind == 1) merge = true;
          else if (r->ind_kind == 2) r->ind_kind = 0;
          break;
        case 1: merge = r->ind_kind == 1 && loading; break;
        default: break;
      }
    }
    if (!merge) {
      if (count < 0 && step > 0) break;  // until a step does not merge
      r = s;
      continue;
    }
    r->end = s->end;
    r->para_end = s->para_end;
    r->ind_kind = kind;
    if (list.cur == s) list.cur = r;
    el_free(FR_IND, s, s);
  }
}

}  // namespace veq::tse
