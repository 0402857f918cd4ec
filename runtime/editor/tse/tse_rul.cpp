// Text section editor: the ruler and the page layout of a text. A new text
// takes a copy of the ruler section's current ruler, or the built-in
// "Default" ruler; it has one page layout (A4 in 1/1200 inch) and one page.
#include "veq/tse.h"

namespace veq::tse {

const Ruler *(*rle_rlinfo)() = nullptr;

int init_ruler() {
  D->ruler_count = 0;
  D->rulers[0].rul_value = D->rulers[1].rul_value = -1;
  const Ruler *cur = rle_rlinfo != nullptr ? rle_rlinfo() : nullptr;
  int result = 0;
  if (cur != nullptr) {
    // A copy: later changes of the ruler section reach the text only
    // through the send operation's ruler change.
    D->rulers[0] = *cur;
    for (int i = 1; i < 10; ++i) D->rulers[0].used[i] = false;
    D->rulers[0].used[0] = true;
    result = -1;
  } else {
    D->rulers[D->ruler_count] = Ruler();
  }
  Element *run = el_malloc(FR_RL);
  if (run == nullptr) return result;
  run->start = 0;
  run->end = E->text_len - 1;
  run->ruler = 0;
  run->rl_kind = 48;
  if (cur == nullptr) ++D->ruler_count;
  el_link(&E->rl.sent, run, run);
  E->rl.cur = run;
  return result;
}

int init_page_ruler() {
  D->layout.use_count = -1;
  D->layout_count = 0;
  D->layout = Page_Layout();
  Element *pair = el_malloc(FR_PR);
  if (pair == nullptr) return 0;
  pair->layout1 = D->layout_count;
  pair->layout2 = -1;
  ++D->layout_count;
  el_link(&E->pr.sent, pair, pair);
  E->pb.sent.layouts = pair;
  if (E->pb.sent.next != &E->pb.sent) E->pb.sent.next->layouts = pair;
  return 0;
}

Element *pb_malloc(int32_t start, int32_t end, int32_t page_no, int32_t page_kind, Element *pair) {
  Element *e = el_malloc(FR_PB);
  if (e == nullptr) return nullptr;
  e->start = start;
  e->end = end;
  e->page_no = page_no;
  e->page_kind = page_kind;
  e->layouts = pair;
  return e;
}

Element *pr_malloc(int32_t layout1, int32_t layout2) {
  Element *e = el_malloc(FR_PR);
  if (e == nullptr) return nullptr;
  e->layout1 = layout1;
  e->layout2 = layout2;
  return e;
}

namespace {

Page_Layout *layout_at(int32_t i) { return i == 0 && D->layout_count > 0 ? &D->layout : nullptr; }

}  // namespace

void chg_pgrl(Element *p, Element *q) {
  if (Element *old = p->layouts; old != nullptr) {
    bool in_use = false;
    for (int32_t idx : {old->layout1, old->layout2}) {
      if (idx == -1) continue;
      if (Page_Layout *l = layout_at(idx)) {
        --l->use_count;
        if (l->use_count > 0) in_use = true;
      }
    }
    // A pair that the sentinel or another page run still names stays.
    bool named = E->pb.sent.layouts == old;
    for (const Element *r = E->pb.sent.next; !named && r != &E->pb.sent; r = r->next) named = r != p && r->layouts == old;
    if (!in_use && old != q && !named) el_free(FR_PR, old, old);
  }
  p->layouts = q;
  if (q == nullptr) return;
  for (int32_t idx : {q->layout1, q->layout2})
    if (Page_Layout *l = idx == -1 ? nullptr : layout_at(idx)) ++l->use_count;
}

}  // namespace veq::tse
