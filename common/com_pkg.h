// Internals of veqcomp2 shared by its modules: the com package state, the
// slot accessors of the context, the package Alloc/Free functions that
// comOpenAll and comCloseAll call, and the allocator proper.
//
// Not installed: nothing outside common/ (and its tests) includes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "veq/com.h"
#include "veq/mem.h"

extern "C" {

// Package states made by comOpenAll in this order and freed in reverse.
// Each returns 0 on success; each Free copes with an empty slot.
int comgAlloc(COM_DLL *ctx);
void comgFree(COM_DLL *ctx);
int ftsAlloc(COM_DLL *ctx);
void ftsFree(COM_DLL *ctx);
int tlvAlloc(COM_DLL *ctx);
void tlvFree(COM_DLL *ctx);
int wfhAlloc(COM_DLL *ctx);
void wfhFree(COM_DLL *ctx);
int fihAlloc(COM_DLL *ctx);
void fihFree(COM_DLL *ctx);

}  // extern "C"

// One entry of the chunk table. Block headers inside a chunk hold offsets
// from base (see com_mget.cpp); free_head is the end-marker offset when the
// chunk has no free block.
struct COM_CHUNK {
  char *base;
  uint32_t free_head;
  uint32_t size;  // bytes of the chunk; the end marker is its last 8 bytes
};

// The com state: one per context, from the general heap. The memory-manager
// fields and the verified-block statistics are guarded by mutex.
struct COM_GSTATE {
  COM_HOOK hook[6] = {};      // 0 data-reference resolver, 1 and 5 named-buffer
                              // resolvers, 2..4 object-pool notices
  COM_LINK verified;          // verified-block chain, newest first
  int32_t ver_cur = 0;        // bytes in verified blocks now
  int32_t ver_peak = 0;       // and at most so far
  int32_t verifying = 0;      // verifying mode; no operation sets it
  COM_LINK pools;             // control blocks of object pools
  COM_LINK fbpools;           // fixed-block pools
  int32_t chunk_pending = 1;  // chunk table made on the first allocation
  COM_CHUNK *chunks = nullptr;
  int32_t chunks_used = 0;
  int32_t chunk_cap = 0;
  int32_t fault_mode = -1;    // -1 undecided, 0 silent, 1 stdout, 2 stderr
  std::string opt;            // cached VEQ_OPT
  int32_t opt_set = 0;        // VEQ_OPT was present when read
  int32_t opt_read = 0;
  char **argenv = nullptr;    // name=value arguments cached by comgenv
  char empty_name[4] = {};    // object-pool entries point here until named
  unsigned char last_status[8] = {};  // last object-file read status
  int32_t line_draw = 0;      // text-unit conversion state
  int32_t stamp = 0;          // comtstamp
  int32_t last_attr = 0;      // text-unit conversion state
  int32_t env_not_copied = 1; // environment still the caller's vector
  std::recursive_mutex mutex;
  // Sanitizer builds: blocks handed out straight from malloc, with their
  // sizes, so that comfree and comremem keep their rules and closing the
  // context releases what is left.
  std::unordered_map<void *, size_t> direct;

  COM_GSTATE() {
    com_ilink(&verified);
    com_ilink(&pools);
    com_ilink(&fbpools);
  }
  COM_GSTATE(const COM_GSTATE &) = delete;
  COM_GSTATE &operator=(const COM_GSTATE &) = delete;
};

// The fts state: the saved position of dllstrtoken.
struct COM_FTS {
  char *pos = nullptr;
};

// Slot accessors: the address of each package's slot.
inline void **comDllSlot(COM_DLL *ctx, int slot) { return &ctx->slot[slot]; }
inline void **comDllCom(COM_DLL *c) { return comDllSlot(c, COM_SLOT_COM); }
inline void **comDllCfh(COM_DLL *c) { return comDllSlot(c, COM_SLOT_CFH); }
inline void **comDllDdd(COM_DLL *c) { return comDllSlot(c, COM_SLOT_DDD); }
inline void **comDllDih(COM_DLL *c) { return comDllSlot(c, COM_SLOT_DIH); }
inline void **comDllDis(COM_DLL *c) { return comDllSlot(c, COM_SLOT_DIS); }
inline void **comDllDnb(COM_DLL *c) { return comDllSlot(c, COM_SLOT_DNB); }
inline void **comDllDnp(COM_DLL *c) { return comDllSlot(c, COM_SLOT_DNP); }
inline void **comDllFih(COM_DLL *c) { return comDllSlot(c, COM_SLOT_FIH); }
inline void **comDllFts(COM_DLL *c) { return comDllSlot(c, COM_SLOT_FTS); }
inline void **comDllLst(COM_DLL *c) { return comDllSlot(c, COM_SLOT_LST); }
inline void **comDllQue(COM_DLL *c) { return comDllSlot(c, COM_SLOT_QUE); }
inline void **comDllSdp(COM_DLL *c) { return comDllSlot(c, COM_SLOT_SDP); }
inline void **comDllSgm(COM_DLL *c) { return comDllSlot(c, COM_SLOT_SGM); }
inline void **comDllStk(COM_DLL *c) { return comDllSlot(c, COM_SLOT_STK); }
inline void **comDllTlv(COM_DLL *c) { return comDllSlot(c, COM_SLOT_TLV); }
inline void **comDllTns(COM_DLL *c) { return comDllSlot(c, COM_SLOT_TNS); }
inline void **comDllWfh(COM_DLL *c) { return comDllSlot(c, COM_SLOT_WFH); }

// The com state of a context (null before comOpenAll).
inline COM_GSTATE *comGstate(COM_DLL *ctx) {
  return ctx ? static_cast<COM_GSTATE *>(*comDllCom(ctx)) : nullptr;
}
inline COM_FTS *comFts(COM_DLL *ctx) {
  return ctx ? static_cast<COM_FTS *>(*comDllFts(ctx)) : nullptr;
}

// The library's own context, opened on first need (com_ctx.cpp).
COM_DLL *comLibCtx();

// The allocator proper (com_mget.cpp); the caller holds the mutex.
// need: the request rounded up to a multiple of 4.
void *com_mget(COM_GSTATE *st, size_t need);
// 1 when ptr was a block in use of this state and is now released, else 0.
int com_mfree(COM_GSTATE *st, void *ptr);
// Usable size of a block in use, 0 when ptr is none of this state's blocks.
size_t com_msize(COM_GSTATE *st, void *ptr);
// Releases every chunk and the chunk table.
void com_mfall(COM_GSTATE *st);

// Fatal report: "<text>\n" on standard error, then the process ends.
[[noreturn]] void com_perror(const char *text);

// Depth of a stack (its list's count).
int stk_depth(STK *stack);
