// Object scrambler: the block chaining that hides the contents of protected
// objects, and the key word it uses.
//
// Scrambling takes the data in blocks of 8 bytes (the last block may be
// shorter); byte i of a block becomes in ^ key[i] ^ chain[i], where the chain
// is the previous plain block (8 zero bytes for the first). Unscrambling with
// the same key restores the data. Scrambling 8 zero bytes therefore yields
// the key itself, 16 zero bytes the key twice.
//
// This is obfuscation, not encryption: anyone with the key word (a setting,
// VEQ_SCRAMBLEKEY, with a built-in default) reads protected objects.
#include <cstring>

#include "fih_int.h"

extern "C" {

void fih_scramb(int mode, const uint8_t *key, uint8_t *data, int32_t length) {
  if ((mode != 1 && mode != 2) || !key || !data) return;
  uint8_t chain[FIH_KEYLEN] = {};  // kept per call, so callers need no lock
  for (int32_t at = 0; at < length; at += FIH_KEYLEN) {
    int32_t n = length - at < FIH_KEYLEN ? length - at : FIH_KEYLEN;
    for (int32_t i = 0; i < n; ++i) {
      uint8_t in = data[at + i];
      uint8_t out = static_cast<uint8_t>(in ^ key[i] ^ chain[i]);
      data[at + i] = out;
      chain[i] = mode == 1 ? in : out;  // always the plain byte
    }
  }
}

int fihgkey(COM_DLL *ctx, uint8_t key[FIH_KEYLEN]) {
  const char *set = ctx ? comgenv(ctx, "VEQ_SCRAMBLEKEY") : nullptr;
  if (!set || !*set) set = FIH_DEFAULT_KEY;
  if (std::strlen(set) != FIH_KEYLEN) return 20;
  for (int i = 0; i < FIH_KEYLEN; ++i) {
    auto c = static_cast<unsigned char>(set[i]);
    if (c <= ' ' || c > '~') return 20;  // it also names a TLV item
    key[i] = c;
  }
  return 0;
}

}  // extern "C"
