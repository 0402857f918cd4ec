// Counted lists of values with a current node (lst), in the library's own
// context's memory.
//
// The header holds the first, last and current node and the count; a node
// links toward the first and toward the last node. The first node's link
// toward the first is null, and so is the last node's link toward the last.
#include "com_pkg.h"

struct LST_NODE {
  LST_NODE *toFirst, *toLast;
  LST_VALUE value;
};

struct LST {
  LST_NODE *first, *last, *cur;
  int32_t count;
};

namespace {

LST_NODE *newNode(LST_VALUE value) {
  auto *n = static_cast<LST_NODE *>(commem(comLibCtx(), sizeof(LST_NODE)));
  if (n) *n = {nullptr, nullptr, value};
  return n;
}

// The only node of an empty list.
int single(LST *l, LST_NODE *n) {
  l->first = l->last = l->cur = n;
  return l->count = 1;
}

}  // namespace

extern "C" {

LST *lst_new(void) {
  auto *l = static_cast<LST *>(commem(comLibCtx(), sizeof(LST)));
  if (l) *l = {nullptr, nullptr, nullptr, 0};
  return l;
}

void lst_delete(LST *list) {
  if (!list) return;
  // The nodes go with the header: nothing else can reach them.
  COM_DLL *ctx = comLibCtx();
  for (LST_NODE *n = list->first; n;) {
    LST_NODE *next = n->toLast;
    comfree(ctx, n);
    n = next;
  }
  comfree(ctx, list);
}

int lst_follow(LST *list, LST_VALUE value) {
  if (!list) return 0;
  LST_NODE *n = newNode(value);
  if (!n) return 0;
  LST_NODE *cur = list->cur;
  if (!cur) return single(list, n);
  n->toFirst = cur;
  n->toLast = cur->toLast;
  cur->toLast = n;
  if (n->toLast)
    n->toLast->toFirst = n;
  else
    list->last = n;
  list->cur = n;
  return ++list->count;
}

int lst_precede(LST *list, LST_VALUE value) {
  if (!list) return 0;
  LST_NODE *n = newNode(value);
  if (!n) return 0;
  LST_NODE *cur = list->cur;
  if (!cur) return single(list, n);
  n->toLast = cur;
  n->toFirst = cur->toFirst;
  cur->toFirst = n;
  if (n->toFirst)
    n->toFirst->toLast = n;
  else
    list->first = n;
  list->cur = n;
  return ++list->count;
}

LST_VALUE lst_remove(LST *list) {
  if (!list || !list->cur) return 0;
  LST_NODE *n = list->cur;
  LST_VALUE v = n->value;
  if (n->toFirst)
    n->toFirst->toLast = n->toLast;
  else
    list->first = n->toLast;
  if (n->toLast)
    n->toLast->toFirst = n->toFirst;
  else
    list->last = n->toFirst;
  list->cur = n->toLast ? n->toLast : n->toFirst;
  --list->count;
  comfree(comLibCtx(), n);
  return v;
}

LST_VALUE lst_first(LST *list) {
  if (!list || !list->first) return 0;
  list->cur = list->first;
  return list->cur->value;
}

LST_VALUE lst_last(LST *list) {
  if (!list || !list->last) return 0;
  list->cur = list->last;
  return list->cur->value;
}

LST_VALUE lst_offset(LST *list, int offset) {
  if (!list || !list->cur) return 0;
  LST_NODE *n = list->cur;
  for (; n && offset > 0; --offset) n = n->toLast;
  for (; n && offset < 0; ++offset) n = n->toFirst;
  if (!n) return 0;  // ran off the end: the current node stays
  list->cur = n;
  return n->value;
}

int lst_size(LST *list) { return list ? list->count : 0; }

}  // extern "C"
