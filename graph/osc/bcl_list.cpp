// bclList and bclLCursor: the ring of nodes with a current position.
//
// Invariants: an empty list has tail, current node, count and position 0.
// Otherwise the nodes form a ring in both directions, the tail node is the
// last and its next node the first; the position is 1..count for the node
// that is current, or 0 with the tail node current ("before the first").
// Each operation keeps count and position itself; nothing recounts.
#include "veq/bcl.h"
#include "veq/bind.h"

bclList::bclList(short owns) : owns_(owns ? 1 : 0) {}

bclList::bclList(void *item, short owns) : owns_(owns ? 1 : 0) {
  if (linkin(item) != 0) err_ = BCL_NOMEMORY;
}

bclList::~bclList() { cleanup(); }

int bclList::linkin(void *item) {
  Node *n = new Node;
  if (!n) return BCL_NOMEMORY;
  n->item = item;
  if (!tail_) {
    n->next = n->prev = n;
    tail_ = cur_ = n;
    count_ = pos_ = 1;
    return 0;
  }
  // Behind the current node; at position 0 that is in front of the first
  // node, which keeps the tail.
  Node *at = cur_;
  n->prev = at;
  n->next = at->next;
  at->next->prev = n;
  at->next = n;
  if (at == tail_ && pos_ != 0) tail_ = n;
  cur_ = n;
  ++pos_;
  ++count_;
  return 0;
}

void *bclList::linkout() {
  if (!tail_) {
    err_ = BCL_EMPTY;
    return nullptr;
  }
  Node *n = cur_;
  void *item = n->item;
  if (count_ == 1) {
    tail_ = cur_ = nullptr;
    count_ = pos_ = 0;
  } else {
    n->prev->next = n->next;
    n->next->prev = n->prev;
    if (n != tail_) {
      cur_ = n->next;  // same position
    } else {
      tail_ = cur_ = n->prev;
      if (pos_ != 0) --pos_;  // before the first node it stays there
    }
    --count_;
  }
  delete n;
  return item;
}

void bclList::cleanup() {
  if (tail_) {
    Node *n = tail_;
    for (int32_t i = 0; i < count_; ++i) {
      Node *next = n->next;
      if (owns_ && n->item) com_free(n->item);
      delete n;
      n = next;
    }
  }
  tail_ = cur_ = nullptr;
  count_ = pos_ = 0;
}

void *bclList::get() {
  if (!tail_) {
    err_ = BCL_EMPTY;
    return nullptr;
  }
  return cur_->item;
}

void *bclList::update(void *item) {
  if (!tail_) {
    err_ = BCL_EMPTY;
    return nullptr;
  }
  void *old = cur_->item;
  cur_->item = item;
  return old;
}

int bclList::fwd() {
  if (pos_ >= count_) return BCL_NOFURTHER;
  cur_ = cur_->next;
  ++pos_;
  return 0;
}

int bclList::bkwd() {
  if (pos_ < 2) return BCL_NOFURTHER;
  cur_ = cur_->prev;
  --pos_;
  return 0;
}

int bclList::start() {
  if (!tail_) return BCL_EMPTY;
  cur_ = tail_->next;
  pos_ = 1;
  return 0;
}

int bclList::end() {
  if (!tail_) return BCL_EMPTY;
  cur_ = tail_;
  pos_ = count_;
  return 0;
}

int bclList::position(long n) {
  if (n < 0 || n > count_) return BCL_RANGE;
  cur_ = tail_;
  pos_ = 0;
  for (long i = 0; i < n; ++i) fwd();
  return 0;
}

int bclList::position(void *item) {
  cur_ = tail_;
  pos_ = 0;
  while (fwd() == 0)
    if (cur_->item == item) return 0;
  return BCL_RANGE;
}

bclLCursor::bclLCursor(bclList &list, int fromCurrent) : list_(list) {
  if (fromCurrent) {
    node_ = list.cur_;
    pos_ = list.pos_;
  } else if (list.tail_) {
    node_ = list.tail_->next;
    pos_ = 1;
  }
}

int bclLCursor::fwd() {
  if (!node_ || pos_ >= list_.count_) return BCL_NOFURTHER;
  node_ = node_->next;
  ++pos_;
  return 0;
}

int bclLCursor::bkwd() {
  if (!node_ || pos_ < 2) return BCL_NOFURTHER;
  node_ = node_->prev;
  --pos_;
  return 0;
}

int bclLCursor::start() {
  if (!list_.tail_) return BCL_EMPTY;
  node_ = list_.tail_->next;
  pos_ = 1;
  return 0;
}

int bclLCursor::end() {
  if (!list_.tail_) return BCL_EMPTY;
  node_ = list_.tail_;
  pos_ = list_.count_;
  return 0;
}

void *bclLCursor::get() {
  if (!list_.tail_ || !node_) {
    list_.err_ = BCL_EMPTY;
    return nullptr;
  }
  return node_->item;
}

void *bclLCursor::update(void *item) {
  if (!list_.tail_ || !node_) {
    list_.err_ = BCL_EMPTY;
    return nullptr;
  }
  void *old = node_->item;
  node_->item = item;
  return old;
}
