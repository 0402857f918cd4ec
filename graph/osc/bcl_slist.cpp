// bclSList and its iterator: a ring of singly linked nodes whose tail's
// next node is the head; the list is empty when it has no tail.
#include "veq/bcl.h"
#include "veq/bind.h"

bclSList::bclSList(int owns) : owns_(owns ? 1 : 0) {}

bclSList::bclSList(void *item, int owns) : owns_(owns ? 1 : 0) {
  if (append(item) != 0) err_ = BCL_SNOMEMORY;
}

bclSList::~bclSList() { cleanup(); }

int bclSList::insert(void *item) {
  Node *n = new Node;
  if (!n) return -1;
  n->item = item;
  if (!tail_) {
    n->next = n;
    tail_ = n;
  } else {
    n->next = tail_->next;
    tail_->next = n;
  }
  return 0;
}

int bclSList::append(void *item) {
  if (insert(item) != 0) return -1;
  tail_ = tail_->next;  // the new head becomes the tail
  return 0;
}

void *bclSList::get() {
  if (!tail_) {
    err_ = BCL_SEMPTY;
    return nullptr;
  }
  Node *head = tail_->next;
  if (head == tail_)
    tail_ = nullptr;
  else
    tail_->next = head->next;
  void *item = head->item;
  delete head;
  return item;
}

void bclSList::cleanup() {
  while (tail_) {
    Node *head = tail_->next;
    if (head == tail_)
      tail_ = nullptr;
    else
      tail_->next = head->next;
    if (owns_ && head->item) com_free(head->item);
    delete head;
  }
}

void *bclSListIterator::operator()() {
  if (!list_.tail_) {
    node_ = nullptr;
    return nullptr;
  }
  if (node_ == list_.tail_) {
    node_ = nullptr;  // past the tail: the end, then the head again
    return nullptr;
  }
  node_ = node_ ? node_->next : list_.tail_->next;
  return node_->item;
}
