// CKPtrList and CSelfList (tbi_list.h).
#include "tbi_list.h"

#include <new>

void *CKPtrList::GetHead() const { return head_ ? head_->item : nullptr; }
void *CKPtrList::GetTail() const { return tail_ ? tail_->item : nullptr; }

void *CKPtrList::GetNext(POSITION &pos) const {
  Node *n = node(pos);
  if (!n) return nullptr;
  pos = n->next;
  return n->item;
}

void *CKPtrList::GetAt(POSITION pos) const { return pos ? node(pos)->item : nullptr; }

POSITION CKPtrList::AddHead(void *item) {
  auto *n = new (std::nothrow) Node{item, head_, nullptr};
  if (!n) return nullptr;
  if (head_)
    head_->prev = n;
  else
    tail_ = n;
  head_ = n;
  ++count_;
  return n;
}

POSITION CKPtrList::AddTail(void *item) {
  auto *n = new (std::nothrow) Node{item, nullptr, tail_};
  if (!n) return nullptr;
  if (tail_)
    tail_->next = n;
  else
    head_ = n;
  tail_ = n;
  ++count_;
  return n;
}

POSITION CKPtrList::AddAt(POSITION pos, void *item) {
  Node *at = node(pos);
  if (!at || at == head_) return AddHead(item);
  if (at == tail_) {
    void *old = RemoveTail();
    POSITION p = AddTail(item);
    AddTail(old);
    return p;
  }
  auto *n = new (std::nothrow) Node{item, at, at->prev};
  if (!n) return nullptr;
  at->prev->next = n;
  at->prev = n;
  ++count_;
  return n;
}

void *CKPtrList::RemoveAt(POSITION pos) {
  Node *n = node(pos);
  if (!n) return nullptr;
  if (n->prev)
    n->prev->next = n->next;
  else
    head_ = n->next;
  if (n->next)
    n->next->prev = n->prev;
  else
    tail_ = n->prev;
  void *item = n->item;
  delete n;
  --count_;
  return item;
}

void *CKPtrList::RemoveHead() { return RemoveAt(head_); }
void *CKPtrList::RemoveTail() { return RemoveAt(tail_); }

void CKPtrList::RemoveAll() {
  while (head_) RemoveAt(head_);
}

POSITION CKPtrList::Find(const void *item, int (*same)(const void *, const void *)) const {
  for (Node *n = head_; n; n = n->next)
    if (same(n->item, item) == 0) return n;
  return nullptr;
}

POSITION CKPtrList::FindItem(const void *item) const {
  for (Node *n = head_; n; n = n->next)
    if (n->item == item) return n;
  return nullptr;
}

POSITION CKPtrList::FindIndex(int32_t i) const {
  if (i < 0) return nullptr;
  Node *n = head_;
  for (; n && i > 0; --i) n = n->next;
  return n;
}

int32_t CKPtrList::IndexOf(const void *item) const {
  int32_t i = 0;
  for (Node *n = head_; n; n = n->next, ++i)
    if (n->item == item) return i;
  return -1;
}

CSelfList *CSelfList::first_ = nullptr;
CSelfList *CSelfList::last_ = nullptr;

CSelfList::CSelfList() : prev_(last_) {
  if (last_)
    last_->next_ = this;
  else
    first_ = this;
  last_ = this;
}

CSelfList::~CSelfList() {
  if (prev_)
    prev_->next_ = next_;
  else
    first_ = next_;
  if (next_)
    next_->prev_ = prev_;
  else
    last_ = prev_;
}

CSelfList *CSelfList::Find(CSelfList *instance) {
  for (CSelfList *s = first_; s; s = s->next_)
    if (s == instance) return s;
  return nullptr;
}

void CSelfList::DeleteAll() {
  while (first_) delete first_;
}
