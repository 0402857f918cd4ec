// Named buffers ("bids") of veqcomp2: TLV buffers registered by name in a
// per-context registry, found by name with scope, dialogue number and alias
// rules, and their administration fields.
//
// Registry: 257 circular lists; a named handle hangs at the front of list
// tlv_csgn(name, 0, 257), so the most recently registered comes first.
// Scopes: 0 plain, 1 common, 2 instance, 3 local (aliases are always local).
// Scoped buffers (2, 3) carry the context's other dialogue number of their
// open time as buffer number. A lookup key is the context's other dialogue
// number ("dial": the dialogue number); a buffer matches when its number,
// read as a signed 16-bit value, is 0, or positive and equal to the key.
// Without a wanted scope the highest scope wins, among equals the first in
// list order.
//
// Reference text of an alias that stands for a buffer of another dialogue,
// kept as its comment: "#%d%c%s" = '#', dialogue number, '.', buffer name.
#pragma once

#include <cstdint>

#include "veq/api.h"
#include "veq/com.h"
#include "veq/lst.h"
#include "veq/tlv.h"

extern "C" {

// Named-buffer resolvers, hooks 1 and 5 of the com state (comproc): given a
// buffer name and a dialogue number, the buffer or NULL. Stored as COM_HOOK.
typedef TLV_ADM *(*TLV_BIDRESOLVER)(const char *name, int dialNum);

// One block from tlvlbid: a header followed by one node per registered
// buffer, linked in registry order. The caller frees the block (comfree).
struct TLV_LBID {
  COM_LINK list;  // head of the nodes
  int32_t zero;
};
struct TLV_LBIDNODE {
  COM_LINK link;  // first member
  TLV_ADM *h;
};

// Opening. Results as tlvopen: the handle, or NULL with the error number set
// (1 bad scope or missing separator, 20 no memory).
VEQ_API TLV_ADM *tlvopenUsr(COM_DLL *ctx, const char *name, int scope, int32_t size);
// An alias without memory of its own (writes into it fail with error 21):
// scope 3, flag 0x0008 copied from target, in target's alias list. A NULL
// target gives an alias that resolves to NULL (e.g. one carrying a reference).
VEQ_API TLV_ADM *tlvopenAlias(COM_DLL *ctx, const char *name, TLV_ADM *target);
// Registry made on the first open; reads VEQ_HSTAT. 51 when memory fails.
VEQ_API int tlvinit(COM_DLL *ctx);
// Closes every registered buffer (locked ones too: the context ends), frees
// the handle and access-procedure pools and the registry, and writes the
// lookup statistics of indexed buffers when they are on. Returns 0.
VEQ_API int tlvkill(COM_DLL *ctx);

// Lookup; NULL when nothing is found. sep not 0: the name must contain it and
// only the part before its first occurrence counts. as-is not 0: an alias is
// returned as itself, else it gives its target (NULL once that is closed)
// unless it has flag 0x0008.
VEQ_API TLV_ADM *tlvgbid(COM_DLL *ctx, const char *name, int sep, int32_t ignored);
VEQ_API TLV_ADM *tlvgbidUsr(COM_DLL *ctx, const char *name, int scope);
VEQ_API TLV_ADM *tlv_gbidAlias(COM_DLL *ctx, const char *name, int sep, int32_t ignored, int asIs);
VEQ_API TLV_ADM *tlv_gbidUsrAlias(COM_DLL *ctx, const char *name, int scope, int asIs);
// Lookup that falls back on the resolver hooks 5, then 1. dialNum not 0 sets
// both context numbers for the call. rest (when given) receives the address
// behind the first sep of name, or NULL.
VEQ_API TLV_ADM *comgbid(COM_DLL *ctx, const char *name, int sep, char **rest);
VEQ_API TLV_ADM *comgbidExt(COM_DLL *ctx, const char *name, int sep, int dialNum, char **rest);
VEQ_API TLV_ADM *com_gbidAlias(COM_DLL *ctx, const char *name, int sep, int dialNum, char **rest,
                               int asIs);
// tlv_witem into the buffer named bufName (tlvgbid without separator).
VEQ_API TLV_ITEMREF *tlvbwit(COM_DLL *ctx, const char *bufName, uint16_t type, const char *itemName,
                             int32_t length, const void *value);
// All registered buffers in one block of context memory; NULL when there is
// no registry or no memory.
VEQ_API TLV_LBID *tlvlbid(COM_DLL *ctx);

// Administration. Getters give 0 or NULL for a NULL handle.
VEQ_API char *tlv_admBufName(TLV_ADM *h);
// Re-registers h under name; NULL (or no memory: -1) leaves it unnamed at the
// end of the unnamed list. 0 on success.
VEQ_API int tlv_admSetBufName(TLV_ADM *h, const char *name);
VEQ_API char *tlv_admBufComment(TLV_ADM *h);
// Stores a copy of text (NULL: none); -1 when memory fails (comment NULL).
VEQ_API int tlv_admSetBufComment(TLV_ADM *h, const char *text);
VEQ_API int32_t tlv_admBufNum(TLV_ADM *h);
VEQ_API void tlv_admSetBufNum(TLV_ADM *h, int32_t n);
VEQ_API int tlv_admScope(TLV_ADM *h);
VEQ_API void tlv_admSetScope(TLV_ADM *h, int scope);
VEQ_API int tlv_admIsAlias(TLV_ADM *h);
// The end of h's chain of alias targets; h itself when it is no alias; NULL
// when the chain meets a closed target or runs in a circle.
VEQ_API TLV_ADM *tlv_admAlias(TLV_ADM *h);
// 1 when alias is no alias; else moves it into target's alias list, 0.
VEQ_API int tlv_admSetAlias(TLV_ADM *alias, TLV_ADM *target);
VEQ_API COM_DLL *tlv_admVeqHandle(TLV_ADM *h);
VEQ_API int32_t tlv_adm_lockCount(TLV_ADM *h);
VEQ_API void tlv_adm_resetLockCount(TLV_ADM *h);
// Add or take one lock; the new count (never below 0).
VEQ_API int32_t tlv_adm_lock(TLV_ADM *h);
VEQ_API int32_t tlv_adm_unlock(TLV_ADM *h);
VEQ_API int32_t tlv_admBoxId(TLV_ADM *h);
VEQ_API void tlv_admSetBoxId(TLV_ADM *h, int32_t id);
VEQ_API int tlv_admObjType(TLV_ADM *h);
// The context's dialogue number and other dialogue number (16-bit); the
// setters return the value stored.
VEQ_API int tlvadmDialNum(COM_DLL *ctx);
VEQ_API int tlvadmSetDialNum(COM_DLL *ctx, int n);
VEQ_API int tlvadmOtherNum(COM_DLL *ctx);
VEQ_API int tlvadmSetOtherNum(COM_DLL *ctx, int n);

// References: stores "#<number>.<name>" as h's comment (0, -1 no memory).
VEQ_API int com_gbid_packRef(TLV_ADM *h, int32_t dialNum, const char *name);
// Reads a reference from text (NULL: h's comment): 1 with *number and *name
// (the address behind the first '.'), 0 when it is none. Outputs may be NULL.
VEQ_API int com_gbid_unpackRef(const char *text, TLV_ADM *h, int32_t *number, char **name);

}  // extern "C"
