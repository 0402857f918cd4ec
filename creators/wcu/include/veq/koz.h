// The creator framework (static library veqcre): the entry code every
// creator DLL carries, the callback wrappers through which a creator reaches
// the runtime, the runtime attach-window interface awi and the shared
// services wcu_.
//
// The runtime loads a creator DLL by name, calls koz_loadds_dll with its
// common-library context and koz_dll_main with the arguments behind the DLL
// name and its callback (veq/hoi_creator.h). koz_dll_main keeps both and
// runs creMain, which each creator defines.
//
// Parameter blocks are the runtime's (veq/hoi_pb.h): 152 bytes reached only
// through the field offsets, in the machine's byte order.
#pragma once

#include <cstdint>
#include <cstring>

#include "veq/hoi_creator.h"
#include "veq/hoi_pb.h"
#include "veq/tlv.h"

#define KOZ_EXPORT __attribute__((visibility("default")))

extern "C" {

// Entry code (exported by every creator DLL).
KOZ_EXPORT void koz_loadds_dll(COM_DLL *ctx);
KOZ_EXPORT int koz_dll_main(int argc, char **argv, HOI_PROCINST callback);
KOZ_EXPORT void koz_set_PWhwnd(void);

}  // extern "C"

// The creator's main, defined by each creator; its result goes back to the
// runtime.
int creMain(void);

// The callback and the program arguments kept by koz_dll_main. Tests and
// the headless driver set them through koz_dll_main as the runtime does.
HOI_PROCINST koz_callback(void);
int koz_argc(void);
// Installs a callback without running creMain (tests and the headless
// driver call the creator's parts one by one).
void koz_set_callback(HOI_PROCINST callback);
char **koz_argv(void);

// Callback wrappers (codes 1 to 4; 5 to 9 below).
int koz_func(uint16_t mainFun, uint32_t subFun, KOZ_PB **pb);
int koz_sr(int function, int flags, KOZ_PB **pb, intptr_t a4 = 0, intptr_t a5 = 0, intptr_t a6 = 0,
           intptr_t a7 = 0, intptr_t a8 = 0, intptr_t a9 = 0, intptr_t a10 = 0);
TLV_ADM *koz_bopen(KOZ_PB **pb);
void koz_bclose(TLV_ADM *level);
// 1: the code runs inside the runtime.
int koz_dll(void);
// An environment variable of the runtime (callback code 8); null when unset.
const char *koz_genv(const char *name);

// Block fields in the machine's byte order.
inline uint16_t koz_u16(const KOZ_PB *pb, uint32_t off) {
  uint16_t v;
  std::memcpy(&v, pb->bytes + off, 2);
  return v;
}
inline int16_t koz_s16(const KOZ_PB *pb, uint32_t off) { return static_cast<int16_t>(koz_u16(pb, off)); }
inline void koz_put16(KOZ_PB *pb, uint32_t off, int v) {
  const uint16_t w = static_cast<uint16_t>(v);
  std::memcpy(pb->bytes + off, &w, 2);
}
inline uint32_t koz_u32(const KOZ_PB *pb, uint32_t off) {
  uint32_t v;
  std::memcpy(&v, pb->bytes + off, 4);
  return v;
}
inline void koz_put32(KOZ_PB *pb, uint32_t off, uint32_t v) { std::memcpy(pb->bytes + off, &v, 4); }
// A NUL-terminated text field of room bytes (sec 34, cf_id 31): cut to fit.
inline void koz_puts(KOZ_PB *pb, uint32_t off, uint32_t room, const char *text) {
  std::memset(pb->bytes + off, 0, room);
  if (text != nullptr) std::memcpy(pb->bytes + off, text, strnlen(text, room - 1));
}
inline void koz_gets(const KOZ_PB *pb, uint32_t off, uint32_t room, char *dest) {
  std::memcpy(dest, pb->bytes + off, room - 1);
  dest[room - 1] = '\0';
}
// The parameters of a block (the 144 bytes behind the two headers).
inline void koz_pbcopy(const KOZ_PB *from, KOZ_PB *to) {
  std::memcpy(to->bytes + HOI_PB_DATA, from->bytes + HOI_PB_DATA, HOI_PB_SIZE - HOI_PB_DATA);
}

// Items of the block's data buffer.
enum : uint16_t {
  KOZ_IT_FILE = 0xC704, KOZ_IT_TITLE = 0xC714, KOZ_IT_MSG = 0xC706, KOZ_IT_TEXT = 0xC715,
  KOZ_IT_STREAM = 0xC407, KOZ_IT_FIELDS = 0xD401,
};
