// Named-buffer registry: registering handles by name, finding them by name
// with scope, dialogue number and alias rules, listing and closing them all.
//
// The registry of a context is TLV_REGSIZE circular list heads in context
// memory (TLV_BIDROOT::registry). A named handle hangs at the front of list
// tlv_csgn(name, 0, TLV_REGSIZE). An alias hangs in its target's alias list
// (TLV_ADM::aliases head, TLV_ADM::aliasLink node); closing the target clears
// the alias's target, the alias itself stays registered.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tlv_int.h"
#include "veq/osd.h"
#include "veq/tlv_bid.h"

namespace {

inline TLV_ADM *asAdm(COM_LINK *l) { return reinterpret_cast<TLV_ADM *>(l); }
// The alias whose aliasLink is l.
inline TLV_ADM *aliasOf(COM_LINK *l) {
  return reinterpret_cast<TLV_ADM *>(reinterpret_cast<char *>(l) - offsetof(TLV_ADM, aliasLink));
}

// Stores name (n characters) in h: inline up to 19 characters, else in context
// memory. false when memory fails.
bool storeName(TLV_ADM *h, const char *name, size_t n) {
  char *store = n < sizeof h->nameStore ? h->nameStore : static_cast<char *>(commem(h->ctx, n + 1));
  if (!store) return false;
  std::memmove(store, name, n);
  store[n] = 0;
  h->name = store;
  return true;
}

// A scoped buffer matches only the dialogue whose number it carries; both are
// compared as signed 16-bit values, and a negative number never matches.
inline bool numberMatches(int32_t bufNum, uint16_t key) {
  auto n = static_cast<int16_t>(bufNum);
  return n == 0 || (n > 0 && n == static_cast<int16_t>(key));
}

// The registry lookup shared by every tlvgbid form; wantScope 0 takes any.
TLV_ADM *lookup(COM_DLL *ctx, const char *name, int sep, int wantScope, int asIs) {
  TLV_BIDROOT *r = tlv_root(ctx);
  if (!r || !r->registry || !name) return nullptr;
  size_t n;
  if (sep) {
    const char *cut = std::strchr(name, sep);
    if (!cut) return nullptr;
    n = static_cast<size_t>(cut - name);
  } else {
    n = std::strlen(name);
  }
  const std::string_view want(name, n);
  const uint16_t key = want == "dial" ? r->dialNum : r->otherNum;

  COM_LINK *head = &r->registry[tlv_csgn(name, sep, TLV_REGSIZE)];
  TLV_ADM *best = nullptr;
  for (COM_LINK *l = head->next; l != head; l = l->next) {
    TLV_ADM *h = asAdm(l);
    if (!h->name || want != h->name || !numberMatches(h->bufNum, key)) continue;
    if (wantScope) {
      if (h->scope == wantScope) {
        best = h;
        break;
      }
    } else if (!best || h->scope > best->scope) {
      best = h;  // strictly higher only: among equals the front one stays
    }
  }
  if (best && best->aliasMark && !asIs && !(best->flags & TLV_F_ALIASSELF)) best = best->aliasTarget;
  return best;
}

// Takes h off whatever list its link is on and releases its name storage.
void unregister(TLV_ADM *h) {
  if (h->name && h->name != h->nameStore) comfree(h->ctx, h->name);
  h->name = nullptr;
  com_unlink(&h->link);
  com_ilink(&h->link);
}

// The lookup statistics of indexed buffers, written when the registry ends.
void writeStatistics(const TLV_BIDROOT *r) {
  char path[1024];
  if (!osd_path_map("\\veqhstat.tmp", path, sizeof path)) return;
  FILE *f = std::fopen(path, "w");
  if (!f) return;
  std::fprintf(f, "# search = %ld\n", r->searches);
  std::fprintf(f, "# hits = %ld\n", r->searches - r->misses);
  std::fclose(f);
}

}  // namespace

void tlv_bidDrop(TLV_ADM *h) {
  while (h->aliases.next != &h->aliases) {  // its aliases now stand for nothing
    TLV_ADM *a = aliasOf(h->aliases.next);
    com_unlink(&a->aliasLink);
    com_ilink(&a->aliasLink);
    a->aliasTarget = nullptr;
  }
  com_unlink(&h->aliasLink);
  com_ilink(&h->aliasLink);
  h->aliasTarget = nullptr;
  unregister(h);
}

extern "C" {

int tlv_hbid(TLV_ADM *h, const char *name, int sep) {
  if (!h) return -1;
  if (!name) {
    tlv_err(h, TLV_EARG);
    return -1;
  }
  const char *cut = sep ? std::strchr(name, sep) : nullptr;
  if (sep && !cut) {
    tlv_err(h, TLV_EARG);
    return -1;
  }
  TLV_BIDROOT *r = tlv_root(h->ctx);
  if (!r->registry && tlvinit(h->ctx) != 0) {
    tlv_err(h, TLV_ENOMEM);
    return -1;
  }
  if (!storeName(h, name, cut ? static_cast<size_t>(cut - name) : std::strlen(name))) {
    tlv_err(h, TLV_ENOMEM);
    return -1;
  }
  com_link(&r->registry[tlv_csgn(h->name, 0, TLV_REGSIZE)], &h->link);
  return 0;
}

int tlvinit(COM_DLL *ctx) {
  TLV_BIDROOT *r = tlv_root(ctx);
  if (!r) return 51;
  if (!r->registry) {  // a second call keeps the buffers registered so far
    auto *heads = static_cast<COM_LINK *>(commem(ctx, sizeof(COM_LINK) * TLV_REGSIZE));
    if (!heads) return 51;
    for (int i = 0; i < TLV_REGSIZE; ++i) com_ilink(&heads[i]);
    r->registry = heads;
  }
  const char *stat = comgenv(ctx, "VEQ_HSTAT");
  r->statOn = stat && stat[0] == '1';
  return 0;
}

int tlvkill(COM_DLL *ctx) {
  TLV_BIDROOT *r = tlv_root(ctx);
  if (!r) return 0;
  if (r->registry) {
    for (int i = 0; i < TLV_REGSIZE; ++i) {
      COM_LINK *head = &r->registry[i];
      while (head->next != head) {
        TLV_ADM *h = asAdm(head->next);
        h->lockCount = 0;  // the context ends: locks no longer hold
        if (tlv_close(h) != 0) unregister(h);
      }
    }
    comfree(ctx, r->registry);
    r->registry = nullptr;
    if (r->statOn) writeStatistics(r);
  }
  // Handles of unnamed buffers come from the same pool and still belong to
  // their owners, who may close them later: the pools then stay until the
  // package state itself is freed.
  if (r->unnamed.next == &r->unnamed) {
    com_fbex(r->handles);
    com_fbex(r->accPool);
    r->handles = nullptr;
    r->accPool = nullptr;
  }
  return 0;
}

TLV_ADM *tlvopenUsr(COM_DLL *ctx, const char *name, int scope, int32_t size) {
  if (scope < 0 || scope > 3) {
    tlv_err(ctx, TLV_EARG);
    return nullptr;
  }
  TLV_ADM *h = tlvopen(ctx, nullptr, size, 0, name, 0, nullptr);
  if (!h) return nullptr;
  h->scope = static_cast<uint8_t>(scope);
  if (scope >= 2) h->bufNum = tlv_root(ctx)->otherNum;
  return h;
}

TLV_ADM *tlvopenAlias(COM_DLL *ctx, const char *name, TLV_ADM *target) {
  // Room of size 0 on a word nobody writes: the alias has no items of its own
  // and every write into it fails for want of room.
  static uint16_t noRoom;
  TLV_ADM *h = tlvopen(ctx, &noRoom, 0, 0, name, 0, nullptr);
  if (!h) return nullptr;
  h->scope = 3;
  h->bufNum = tlv_root(ctx)->otherNum;
  h->aliasMark = 1;
  h->aliasTarget = target;
  if (target) {
    h->flags |= target->flags & TLV_F_ALIASSELF;
    com_link(&target->aliases, &h->aliasLink);
  }
  return h;
}

TLV_ADM *tlvgbid(COM_DLL *ctx, const char *name, int sep, int32_t) { return lookup(ctx, name, sep, 0, 0); }

TLV_ADM *tlvgbidUsr(COM_DLL *ctx, const char *name, int scope) { return lookup(ctx, name, 0, scope, 0); }

TLV_ADM *tlv_gbidAlias(COM_DLL *ctx, const char *name, int sep, int32_t, int asIs) {
  return lookup(ctx, name, sep, 0, asIs);
}

TLV_ADM *tlv_gbidUsrAlias(COM_DLL *ctx, const char *name, int scope, int asIs) {
  return lookup(ctx, name, 0, scope, asIs);
}

TLV_ITEMREF *tlvbwit(COM_DLL *ctx, const char *bufName, uint16_t type, const char *itemName, int32_t length,
                     const void *value) {
  TLV_ADM *h = tlvgbid(ctx, bufName, 0, 0);
  return h ? tlv_witem(h, type, itemName, length, value) : nullptr;
}

TLV_LBID *tlvlbid(COM_DLL *ctx) {
  TLV_BIDROOT *r = tlv_root(ctx);
  if (!r || !r->registry) return nullptr;
  size_t count = 0;
  for (int i = 0; i < TLV_REGSIZE; ++i)
    for (COM_LINK *l = r->registry[i].next; l != &r->registry[i]; l = l->next) ++count;
  auto *block = static_cast<char *>(commem(ctx, sizeof(TLV_LBID) + count * sizeof(TLV_LBIDNODE)));
  if (!block) return nullptr;
  auto *list = reinterpret_cast<TLV_LBID *>(block);
  com_ilink(&list->list);
  list->zero = 0;
  auto *node = reinterpret_cast<TLV_LBIDNODE *>(block + sizeof(TLV_LBID));
  for (int i = 0; i < TLV_REGSIZE; ++i)
    for (COM_LINK *l = r->registry[i].next; l != &r->registry[i]; l = l->next, ++node) {
      node->h = asAdm(l);
      com_link(list->list.prev, &node->link);  // at the end: registry order
    }
  return list;
}

}  // extern "C"
