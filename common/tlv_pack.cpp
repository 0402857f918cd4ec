// TLV package state (the tlv slot of a context), its error number and the
// small package entries that only keep values for callers.
#include <cstring>

#include "com_pkg.h"
#include "tlv_int.h"

extern "C" {

int tlvAlloc(COM_DLL *ctx) {
  auto *r = static_cast<TLV_BIDROOT *>(commem(ctx, sizeof(TLV_BIDROOT)));
  ctx->slot[COM_SLOT_TLV] = r;
  if (!r) return 51;
  std::memset(r, 0, sizeof *r);
  com_ilink(&r->unnamed);
  r->firstUse = 1;
  return 0;
}

void tlvFree(COM_DLL *ctx) {
  TLV_BIDROOT *r = tlv_root(ctx);
  if (!r) return;
  tlvkill(ctx);
  // What tlvkill left: pools made after it ran, unless comfbki freed them.
  comfbexLive(ctx, r->handles);
  comfbexLive(ctx, r->accPool);
  comfree(ctx, r);
  ctx->slot[COM_SLOT_TLV] = nullptr;
}

int tlvgerrno(COM_DLL *ctx) {
  TLV_BIDROOT *r = tlv_root(ctx);
  return r ? r->err : 0;
}

void tlvserrno(COM_DLL *ctx, int n) { tlv_err(ctx, n); }

void tlvcerrno(COM_DLL *ctx) { tlv_err(ctx, 0); }

TLV_BIDROOT *tlvbidroot(COM_DLL *ctx) { return tlv_root(ctx); }

// The three values mean nothing to the library; callers keep them here.
intptr_t tlvcfile(COM_DLL *ctx, int op, int32_t a, int32_t b, int c) {
  TLV_BIDROOT *r = tlv_root(ctx);
  if (!r) return 0;
  switch (op) {
    case 0:
      r->fileA = a;
      r->fileB = b;
      r->fileC = static_cast<uint8_t>(c);
      return a;
    case 1: return r->fileA;
    case 2: return r->fileB;
    case 3: return reinterpret_cast<intptr_t>(&r->fileC);
    default: return 0;
  }
}

// Entries kept for callers of former section and template services; they do
// nothing.
int tlvcbproc(COM_DLL *, void *, void *) { return 0; }
void tlv_gcase(TLV_ADM *) {}
int tlv_stoggle(TLV_ADM *) { return 0; }
int tlv_sopen(TLV_ADM *) { return 0; }
int tlv_swsect(TLV_ADM *) { return 0; }
int tlv_ctempl(TLV_ADM *) { return 0; }
int tlv_chbuf(TLV_ADM *) { return 0; }
int tlv_csect(TLV_ADM *) { return 0; }

char *tlv_gcom(TLV_ADM *h) { return h ? h->comment : nullptr; }

}  // extern "C"
