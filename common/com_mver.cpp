// Verifying mode of the memory manager: every block framed and the whole
// chain checked on every call; any fault ends the process with its report.
//
// A verified block is a block of the allocator laid out as
//   32-byte header: link (next, prev in the context's chain, newest first),
//                   data pointer, data size (rounded up to even)
//   the caller's data
//   guard: the two bytes 0x93 0x00 right behind the data
// A new block is filled with 0xAA before the header is written; a released
// one with 0xCC before it goes back. The com state counts the bytes in
// verified blocks now and at most.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "com_pkg.h"
#include "veq/tlv.h"

namespace {

struct VHdr {
  COM_LINK link;
  unsigned char *data;
  size_t size;
};
static_assert(sizeof(VHdr) == 32);
constexpr size_t kGuard = 2;

inline VHdr *vhdr(COM_LINK *l) { return reinterpret_cast<VHdr *>(l); }
inline bool guardOk(const VHdr *h) { return h->data[h->size] == 0x93 && h->data[h->size + 1] == 0x00; }

void verifyChain(COM_GSTATE *st, const char *chainErr, const char *guardErr) {
  COM_LINK *head = &st->verified;
  for (COM_LINK *p = head->next; p != head; p = p->next) {
    if (p->next->prev != p) com_perror(chainErr);
    if (!guardOk(vhdr(p))) com_perror(guardErr);
  }
}

VHdr *findBlock(COM_GSTATE *st, void *ptr) {
  COM_LINK *head = &st->verified;
  for (COM_LINK *p = head->next; p != head; p = p->next)
    if (vhdr(p)->data == ptr) return vhdr(p);
  return nullptr;
}

}  // namespace

extern "C" {

void *comxmem(COM_DLL *ctx, size_t size) {
  COM_GSTATE *st = comGstate(ctx);
  if (!st) return nullptr;
  if (size == 0) com_perror("com_mem: Illegal buffer size");
  std::lock_guard lock(st->mutex);
  verifyChain(st, "com_mem: Buffer chain error (entry)", "com_mem: Buffer end overwritten error (entry)");
  size = (size + 1) & ~size_t{1};
  size_t total = sizeof(VHdr) + size + kGuard;
  auto *raw = static_cast<unsigned char *>(total > COM_MEM_MAX ? nullptr : com_mget(st, (total + 3) & ~size_t{3}));
  if (!raw) com_perror("com_mem: Memory allocation error");
  std::memset(raw, 0xAA, total);
  st->ver_cur += static_cast<int32_t>(size);
  if (st->ver_cur > st->ver_peak) st->ver_peak = st->ver_cur;
  auto *h = reinterpret_cast<VHdr *>(raw);
  com_link(&st->verified, &h->link);
  h->data = raw + sizeof(VHdr);
  h->size = size;
  h->data[size] = 0x93;
  h->data[size + 1] = 0x00;
  verifyChain(st, "com_mem: Buffer chain error (exit)", "com_mem: Buffer end overwritten error (exit)");
  return h->data;
}

void comxfree(COM_DLL *ctx, void *ptr) {
  COM_GSTATE *st = comGstate(ctx);
  if (!st || !ptr) return;
  std::lock_guard lock(st->mutex);
  verifyChain(st, "com_free: Buffer chain error (com_free 1)",
              "com_free: Buffer end overwritten error (entry com_free)");
  VHdr *h = findBlock(st, ptr);
  if (!h) com_perror("com_free: Free of buffer not in chain");
  st->ver_cur -= static_cast<int32_t>(h->size);
  com_unlink(&h->link);
  std::memset(h, 0xCC, sizeof(VHdr) + h->size + kGuard);
  com_mfree(st, h);
  verifyChain(st, "com_free: Buffer chain error (com_free 2)",
              "com_free: Buffer end overwritten error (exit com_free)");
}

void *comxremem(COM_DLL *ctx, void *ptr, size_t size) {
  COM_GSTATE *st = comGstate(ctx);
  if (!st) return nullptr;
  std::lock_guard lock(st->mutex);
  void *p = commem(ctx, size);
  VHdr *old = ptr ? findBlock(st, ptr) : nullptr;
  if (p && old) std::memcpy(p, ptr, old->size < size ? old->size : size);
  comfree(ctx, ptr);  // also when the new block could not be made
  return p;
}

void commzttlv(COM_DLL *ctx, TLV_ADM *buffer) {
  COM_GSTATE *st = comGstate(ctx);
  if (!st || !buffer) return;
  std::lock_guard lock(st->mutex);
  char text[24];
  std::snprintf(text, sizeof text, "+%ld", static_cast<long>(st->ver_peak));
  tlv_witem(buffer, TLV_NUMBER, "!memmax", static_cast<int32_t>(std::strlen(text) + 1), text);
  std::snprintf(text, sizeof text, "+%ld", static_cast<long>(st->ver_cur));
  tlv_witem(buffer, TLV_NUMBER, "!memcur", static_cast<int32_t>(std::strlen(text) + 1), text);
}

}  // extern "C"
