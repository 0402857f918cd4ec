// Buffer registry of the work-file handler: object buffers with their
// records and requests (wfhamem), and the lookup of a buffer's record.
//
// The registry is a circular list of WFH_BD records whose head is the root
// record of the state; buffers, records and requests are context memory.
#include <algorithm>

#include "wfh_int.h"

namespace {

constexpr uint32_t kMinBuf = 256;
constexpr uint32_t kMaxBuf = 65535;  // a request counts its buffer in 16 bits

WFH_BD *find(WFH_STATE *st, const void *buf) {
  COM_LINK *head = &wfhRegistry(st)->link;
  for (COM_LINK *l = head->next; l != head; l = l->next) {
    auto *bd = reinterpret_cast<WFH_BD *>(l);
    if (bd->buf == buf) return bd;
  }
  return nullptr;
}

}  // namespace

WFH_BD *wfhRegistry(WFH_STATE *st) {
  if (!st->reg_ready) {
    com_ilink(&st->root.link);
    st->reg_ready = 1;
  }
  return &st->root;
}

extern "C" {

int wfhamem(COM_DLL *ctx, int type, uint32_t size, void **cell) {
  WFH_STATE *st = wfhState(ctx);
  if (!st || !cell) return 90;
  uint32_t want = std::max(size, kMinBuf);
  if (type == 1) {
    if (want > kMaxBuf) return 51;
    auto *bd = static_cast<WFH_BD *>(comimem(ctx, sizeof(WFH_BD), 0));
    auto *req = static_cast<WFH_REQ *>(commem(ctx, sizeof(WFH_REQ)));
    void *buf = commem(ctx, want);
    if (!bd || !req || !buf) {
      comfree(ctx, buf);
      comfree(ctx, req);
      comfree(ctx, bd);
      return 51;
    }
    wfh_reqinit(req);
    bd->buf = buf;
    bd->size = want;
    bd->req = req;
    com_link(&wfhRegistry(st)->link, &bd->link);
    *cell = buf;
    return 0;
  }
  if (type < 2 || type > 4) return 0;
  WFH_BD *bd = *cell ? find(st, *cell) : nullptr;
  if (!bd) return 90;
  switch (type) {
    case 2: {
      if (want > kMaxBuf) return 51;
      void *buf = comremem(ctx, bd->buf, want);
      if (!buf) return 51;
      bd->buf = buf;
      bd->size = want;
      *cell = buf;
      return 0;
    }
    case 3:
      com_unlink(&bd->link);
      comfree(ctx, bd->buf);
      comfree(ctx, bd->req);
      comfree(ctx, bd);
      *cell = nullptr;
      return 0;
    default:
      return static_cast<int>(bd->size);
  }
}

WFH_BD *wfhfbd(COM_DLL *ctx, const void *buf) {
  WFH_STATE *st = wfhState(ctx);
  if (!st) return nullptr;
  return buf ? find(st, buf) : wfhRegistry(st);
}

WFH_BD *wfhbdroot(COM_DLL *ctx) {
  WFH_STATE *st = wfhState(ctx);
  return st ? wfhRegistry(st) : nullptr;
}

}  // extern "C"
