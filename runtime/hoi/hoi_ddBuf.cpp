// Dialogue buffer lists: listing, unlisting, closing and inheriting the
// named buffers of a dialogue. Interface: veq/hoi_ddBuf.h.
#include "veq/hoi_ddBuf.h"

#include <algorithm>
#include <list>
#include <new>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_dd.h"
#include "veq/tlv_bid.h"

struct HOI_DDBUF {
  struct List {
    std::list<TLV_ADM *> items;
    std::list<TLV_ADM *>::iterator cur = items.end();  // current element
  };
  List lists[2];  // [0] dialogue scope, [1] local scope
};

namespace {

HOI_DDBUF::List *listOf(HOI_DDBUF *lists, int scope) {
  if (lists == nullptr || (scope != 2 && scope != 3)) return nullptr;
  return &lists->lists[scope - 2];
}

HOI_DDBUF *currentLists() {
  HOI_DD *dd = hoi_ddge_current();
  return dd != nullptr ? dd->bufList : nullptr;
}

int currentNumber() {
  HOI_DD *dd = hoi_ddge_current();
  return dd != nullptr ? dd->dialNo : 0;
}

// Lists a buffer in front of the current element unless it is listed.
bool listIn(HOI_DDBUF::List *list, TLV_ADM *buffer, int number) {
  if (std::find(list->items.begin(), list->items.end(), buffer) != list->items.end()) return false;
  try {
    list->cur = list->items.insert(list->cur, buffer);
  } catch (const std::bad_alloc &) {
    return false;
  }
  tlv_admSetBufNum(buffer, number);
  return true;
}

}  // namespace

extern "C" {

HOI_DDBUF *hoi_ddBuf_new(void) { return new (std::nothrow) HOI_DDBUF; }

int hoi_ddBuf_insert(TLV_ADM *buffer, int scope) {
  HOI_DDBUF::List *list = listOf(currentLists(), scope);
  if (list == nullptr || buffer == nullptr) return 0;
  return listIn(list, buffer, currentNumber()) ? 1 : 0;
}

void hoi_ddBuf_rm(TLV_ADM *buffer) {
  if (buffer == nullptr) return;
  if (HOI_DDBUF *lists = currentLists()) {
    for (auto &list : lists->lists) {
      auto it = std::find(list.items.begin(), list.items.end(), buffer);
      if (it == list.items.end()) continue;
      if (list.cur == it) ++list.cur;
      list.items.erase(it);
    }
  }
  HOI_ROOT *root = hoi_cddr();
  if (root != nullptr && root->skey == buffer) root->skey = nullptr;
}

void hoi_ddBuf_delete(HOI_DDBUF *lists) {
  if (lists == nullptr) return;
  HOI_ROOT *root = hoi_cddr();
  for (auto &list : lists->lists) {
    for (TLV_ADM *buffer : list.items) {
      if (root != nullptr && root->skey == buffer) root->skey = nullptr;
      tlv_close(buffer);
    }
  }
  delete lists;
}

int hoi_ddBuf_inherit(HOI_DDBUF *source, HOI_DDBUF *target) {
  HOI_DDBUF::List *from = listOf(source, 2);
  HOI_DDBUF::List *to = listOf(target, 2);
  if (from == nullptr || to == nullptr) return 0;
  int number = currentNumber();
  for (TLV_ADM *buffer : from->items) {
    const char *name = tlv_admBufName(buffer);
    if (name == nullptr) return 0;
    int32_t used = tlv_admEffSize(buffer);
    TLV_ADM *copy = tlv_openUsr(name, 2, std::max<int32_t>(used, 2));
    if (copy == nullptr) return 0;
    if (used > 0) tlv_wall(copy, used, tlv_admBufStart(buffer));
    if (!listIn(to, copy, number)) {
      tlv_close(copy);
      return 0;
    }
  }
  return 1;
}

int hoi_ddBuf_size(HOI_DDBUF *lists, int scope) {
  HOI_DDBUF::List *list = listOf(lists, scope);
  return list != nullptr ? static_cast<int>(list->items.size()) : 0;
}

TLV_ADM *hoi_ddBuf_at(HOI_DDBUF *lists, int scope, int n) {
  HOI_DDBUF::List *list = listOf(lists, scope);
  if (list == nullptr || n < 0 || n >= static_cast<int>(list->items.size())) return nullptr;
  return *std::next(list->items.begin(), n);
}

}  // extern "C"
