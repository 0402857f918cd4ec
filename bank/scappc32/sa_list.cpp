// Lists of handles: links added at the front, one walk at a time under the
// list's own mutex.
#include <new>

#include "sa_int.h"
#include "veq/trace32.h"

using namespace scappc;

SA_API uint32_t LIST_new(void) {
  const uint32_t h = HANDLE_new(sizeof(list_obj), SA_LIST);
  auto *l = SA_OBJ(list_obj, h, SA_LIST);
  l->m = new std::recursive_mutex;
  SA_TRACE(3, "NEW %s", describe(h).c_str());
  return h;
}

SA_API void LIST_add(uint32_t list, uint32_t object) {
  auto *l = SA_OBJ(list_obj, list, SA_LIST);
  SA_TRACE(3, "LIST_add (%s)", describe(object).c_str());
  const uint32_t k = HANDLE_new(sizeof(link_obj), SA_LINK);
  auto *link = SA_OBJ(link_obj, k, SA_LINK);
  std::lock_guard<std::recursive_mutex> g(*l->m);
  link->object = object;
  link->next = l->first;
  l->first = link;
  l->cursor = l->first;
  ++l->count;
}

SA_API void LIST_remove(uint32_t list, uint32_t object) {
  auto *l = SA_OBJ(list_obj, list, SA_LIST);
  link_obj *found = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(*l->m);
    for (link_obj **p = &l->first; *p; p = &(*p)->next)
      if ((*p)->object == object) {
        found = *p;
        if (l->cursor == found) l->cursor = found->next;
        *p = found->next;
        --l->count;
        break;
      }
  }
  if (!found) {
    SA_TRACE(3, "LIST_remove: %s not in list", describe(object).c_str());
    return;
  }
  HANDLE_delete(found->h.handle);
}

SA_API uint32_t LIST_getFirst(uint32_t list) {
  auto *l = SA_OBJ(list_obj, list, SA_LIST);
  l->m->lock();
  l->cursor = l->first;
  return LIST_getNext(list);
}

SA_API uint32_t LIST_getNext(uint32_t list) {
  auto *l = SA_OBJ(list_obj, list, SA_LIST);
  std::lock_guard<std::recursive_mutex> g(*l->m);
  if (!l->cursor) {
    SA_TRACE(4, "LIST_getNext (%s) -> NIL", describe(list).c_str());
    return 0;
  }
  const uint32_t o = l->cursor->object;
  l->cursor = l->cursor->next;
  return o;
}

SA_API void LIST_release(uint32_t list) { SA_OBJ(list_obj, list, SA_LIST)->m->unlock(); }

SA_API int32_t LIST_count(uint32_t list) {
  auto *l = SA_OBJ(list_obj, list, SA_LIST);
  std::lock_guard<std::recursive_mutex> g(*l->m);
  return l->count;
}
