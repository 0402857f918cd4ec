// Administration fields of named buffers: name, comment, buffer number,
// scope, alias target, lock count and box id of a handle, and the dialogue
// numbers of the context.
#include <cstring>
#include <string>

#include "tlv_int.h"
#include "veq/tlv_bid.h"

namespace {

char *copyString(COM_DLL *ctx, const std::string &s) {
  auto *p = static_cast<char *>(commem(ctx, s.size() + 1));
  if (p) std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

}  // namespace

extern "C" {

char *tlv_admBufName(TLV_ADM *h) { return h ? h->name : nullptr; }

int tlv_admSetBufName(TLV_ADM *h, const char *name) {
  if (!h) return -1;
  // Copied first: name may be the handle's own name storage.
  const bool named = name != nullptr;
  const std::string want = named ? name : "";
  if (h->name && h->name != h->nameStore) comfree(h->ctx, h->name);
  h->name = nullptr;
  com_unlink(&h->link);
  com_ilink(&h->link);
  if (named && tlv_hbid(h, want.c_str(), 0) == 0) return 0;
  com_link(tlv_root(h->ctx)->unnamed.prev, &h->link);
  return named ? -1 : 0;
}

char *tlv_admBufComment(TLV_ADM *h) { return h ? h->comment : nullptr; }

int tlv_admSetBufComment(TLV_ADM *h, const char *text) {
  if (!h) return -1;
  char *copy = text ? copyString(h->ctx, text) : nullptr;  // text may be the old comment
  comfree(h->ctx, h->comment);
  h->comment = copy;
  if (text && !copy) {
    tlv_err(h, TLV_ENOMEM);
    return -1;
  }
  return 0;
}

int32_t tlv_admBufNum(TLV_ADM *h) { return h ? h->bufNum : 0; }

void tlv_admSetBufNum(TLV_ADM *h, int32_t n) {
  if (h) h->bufNum = n;
}

int tlv_admScope(TLV_ADM *h) { return h ? h->scope : 0; }

void tlv_admSetScope(TLV_ADM *h, int scope) {
  if (h) h->scope = static_cast<uint8_t>(scope);
}

int tlv_admIsAlias(TLV_ADM *h) { return h ? h->aliasMark : 0; }

TLV_ADM *tlv_admAlias(TLV_ADM *h) {
  if (!h) return nullptr;
  // Two walkers: slow one step, fast two; when they meet the chain circles.
  TLV_ADM *slow = h, *fast = h;
  for (;;) {
    for (int i = 0; i < 2; ++i) {
      if (!fast->aliasMark) return fast;
      fast = fast->aliasTarget;
      if (!fast || fast == h) return nullptr;
    }
    slow = slow->aliasTarget;
    if (slow == fast) return nullptr;
  }
}

int tlv_admSetAlias(TLV_ADM *alias, TLV_ADM *target) {
  if (!alias || !alias->aliasMark) return 1;
  com_unlink(&alias->aliasLink);
  com_ilink(&alias->aliasLink);
  alias->aliasTarget = target;
  if (target) com_link(&target->aliases, &alias->aliasLink);
  return 0;
}

COM_DLL *tlv_admVeqHandle(TLV_ADM *h) { return h ? h->ctx : nullptr; }

int32_t tlv_adm_lockCount(TLV_ADM *h) { return h ? h->lockCount : 0; }

void tlv_adm_resetLockCount(TLV_ADM *h) {
  if (h) h->lockCount = 0;
}

int32_t tlv_adm_lock(TLV_ADM *h) { return h ? ++h->lockCount : 0; }

int32_t tlv_adm_unlock(TLV_ADM *h) {
  if (!h) return 0;
  // An unlock too many would leave a later lock without effect.
  if (h->lockCount > 0) --h->lockCount;
  return h->lockCount;
}

int32_t tlv_admBoxId(TLV_ADM *h) { return h ? h->boxId : 0; }

void tlv_admSetBoxId(TLV_ADM *h, int32_t id) {
  if (h) h->boxId = id;
}

int tlv_admObjType(TLV_ADM *h) { return h ? h->kind : 0; }

int tlvadmDialNum(COM_DLL *ctx) {
  TLV_BIDROOT *r = tlv_root(ctx);
  return r ? r->dialNum : 0;
}

int tlvadmSetDialNum(COM_DLL *ctx, int n) {
  TLV_BIDROOT *r = tlv_root(ctx);
  if (!r) return 0;
  r->dialNum = static_cast<uint16_t>(n);
  return r->dialNum;
}

int tlvadmOtherNum(COM_DLL *ctx) {
  TLV_BIDROOT *r = tlv_root(ctx);
  return r ? r->otherNum : 0;
}

int tlvadmSetOtherNum(COM_DLL *ctx, int n) {
  TLV_BIDROOT *r = tlv_root(ctx);
  if (!r) return 0;
  r->otherNum = static_cast<uint16_t>(n);
  return r->otherNum;
}

}  // extern "C"
