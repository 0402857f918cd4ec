// Object protection: wrapping an object into a scrambled envelope before it
// is written (fihprobj) and taking it out again on every read (fihuprobj).
//
// Envelopes, as stored (see also veq/fih.h):
//   I, K, V  TLV  0  BC 55 <len> <key word> 00 00      envelope, value at 14
//                14  DC 00 <len> 'o' 'b' 00 00         inner, value at 22
//                22  the object's top-level item (and its pad byte)
//            bytes 4 to the envelope's length - 1 are scrambled.
//   X        packet item F3 BC 55 FF <4-byte total>  (Constr, Expand 1,
//            class 3, type 3), its data scrambled:
//              77 00 01 <len> <key word> 00          key, type 7, Nid 1
//              74 00 02 <len...> <the whole packet>  object, type 4, Nid 2
//   S        word at 10: 0x8000 asks for protection, 0x0400 protected;
//            bytes 30 to the object length - 1 are scrambled.
// The bit flips of a data section are made on the stored word itself: its
// byte order is fixed (big-endian), so no conversion is needed around them.
//
// Everything read is untrusted: each length is checked against the buffer
// before it is used, and a damaged envelope gives 20, never a read or write
// outside the buffer.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "fih_int.h"
#include "veq/sdp.h"
#include "veq/tlv_levl.h"

namespace {

constexpr uint16_t kEnvType = 0xBC55;
constexpr uint16_t kInnerType = 0xDC00;
constexpr uint32_t kTlvHead = 22;     // envelope and inner headers with names
constexpr uint32_t kSdpHead = 8;      // 5-byte length form
constexpr uint16_t kDsAsk = 0x8000;
constexpr uint16_t kDsProt = 0x0400;
constexpr uint32_t kDsScrambled = 30;  // first scrambled byte of a section

bool isTlvLetter(int letter) { return letter == 'I' || letter == 'K' || letter == 'V'; }

// Grows the registered buffer in *cell to at least need bytes.
int growTo(COM_DLL *ctx, uint8_t **cell, WFH_BD *bd, uint32_t need) {
  if (bd->size >= need) return 0;
  if (need > 65535) return 51;
  void *p = *cell;
  int rc = wfhamem(ctx, 2, need, &p);
  if (rc) return rc == 90 ? 90 : 51;
  *cell = static_cast<uint8_t *>(p);
  return 0;
}

// Whether the object in the first size bytes of obj is protected.
bool isProtected(int letter, const uint8_t *obj, uint32_t size) {
  if (isTlvLetter(letter)) return size >= 4 && fih_get16(obj) == kEnvType;
  if (letter == 'X')
    return size >= 4 && (obj[0] & 0x8F) == 0x83 && fih_get16(obj + 1) == kEnvType;
  if (letter == 'S') return size >= 12 && (fih_get16(obj + 10) & (kDsAsk | kDsProt)) == (kDsAsk | kDsProt);
  return false;
}

struct SdpCloser {
  void operator()(SDP_ADM *h) const { sdp_close(h); }
};

int protectTlv(COM_DLL *ctx, uint8_t **cell, WFH_BD *bd, const uint8_t *key) {
  uint8_t *obj = *cell;
  int64_t len = fih_objlen('I', obj, bd->size);
  if (len < 0) return 20;
  if (isProtected('I', obj, bd->size)) return 0;  // never wrapped twice
  auto l = static_cast<uint32_t>(len);
  uint32_t inner = 8 + l + (l & 1);
  uint32_t total = 14 + inner;
  if (total > 65535 - 10) return 51;  // the envelope's length is 16 bits
  std::vector<uint8_t> env(total, 0);
  fih_put16(&env[0], kEnvType);
  fih_put16(&env[2], static_cast<uint16_t>(total));
  std::memcpy(&env[4], key, FIH_KEYLEN);  // NUL and pad byte stay 0
  fih_put16(&env[14], kInnerType);
  fih_put16(&env[16], static_cast<uint16_t>(inner));
  env[18] = 'o';
  env[19] = 'b';
  std::memcpy(&env[kTlvHead], obj, l);
  if (int rc = growTo(ctx, cell, bd, total + 10)) return rc;
  std::memcpy(*cell, env.data(), total);
  fih_scramb(1, key, *cell + 4, static_cast<int32_t>(total - 4));
  return 0;
}

int protectSdp(COM_DLL *ctx, uint8_t **cell, WFH_BD *bd, const uint8_t *key) {
  int64_t len = fih_objlen('X', *cell, bd->size);
  if (len < 0) return 20;
  if (isProtected('X', *cell, bd->size)) return 0;
  auto p = static_cast<uint32_t>(len);
  uint8_t keyText[FIH_KEYLEN + 1] = {};
  std::memcpy(keyText, key, FIH_KEYLEN);
  std::unique_ptr<SDP_ADM, SdpCloser> h(sdp_open(nullptr, p + 400));
  if (!h || !sdp_naplev(h.get(), 1, 3, 3, kEnvType) ||
      !sdp_append(h.get(), 1, 0, 3, 7, 1, sizeof keyText, keyText) ||
      !sdp_append(h.get(), 1, 0, 3, 4, 2, p, *cell) || !sdp_eaplev(h.get()))
    return 51;
  uint32_t total = sdp_bufused(h.get());
  if (total > 65535 - 10) return 51;
  if (int rc = growTo(ctx, cell, bd, total + 10)) return rc;
  std::memcpy(*cell, sdp_buffer(h.get()), total);
  fih_scramb(1, key, *cell + kSdpHead, static_cast<int32_t>(total - kSdpHead));
  return 0;
}

int protectDs(uint8_t *obj, uint32_t size, const uint8_t *key) {
  int64_t len = fih_objlen('S', obj, size);
  if (len < 0) return 20;
  uint16_t w = fih_get16(obj + 10);
  if (!(w & kDsAsk) || (w & kDsProt)) return 0;  // not asked, or done already
  fih_put16(obj + 10, static_cast<uint16_t>(w | kDsProt));
  fih_scramb(1, key, obj + kDsScrambled, static_cast<int32_t>(len - kDsScrambled));
  return 0;
}

int unprotectTlv(COM_DLL *ctx, uint8_t *obj, uint32_t size, const uint8_t *key) {
  int64_t len = fih_objlen('I', obj, size);
  if (len < 0) return 20;
  fih_scramb(2, key, obj + 4, static_cast<int32_t>(len - 4));
  TLV_ADM *h = tlviopen(ctx, nullptr, obj, nullptr, 0, nullptr);
  if (!h) return tlvgerrno(ctx) == TLV_ENOMEM ? 51 : 20;
  int rc = 20;
  TLV_ITEMREF *ob = tlv_sitem(h, kInnerType, "ob");
  if (ob) {
    uint8_t *obEnd = ob->item + tlv_length(ob->item);
    uint8_t *val = ob->value;
    // The envelope's name: at most 8 characters are compared; a name that
    // does not run to its 8th character is not the key word either. Under
    // another name the object comes back filled with 'P' from its start,
    // as much of it as the "ob" item holds (the filled value has no length
    // of its own to go by).
    bool keyOk = len >= 12 && std::memcmp(obj + 4, key, FIH_KEYLEN) == 0;
    if (!keyOk) {
      std::fill(val, obEnd, static_cast<uint8_t>('P'));
      std::memmove(obj, val, static_cast<size_t>(obEnd - val));
    } else if (val + 4 <= obEnd) {
      uint32_t ilen = fih_get16(val + 2);
      if (ilen >= 4 && ilen <= static_cast<uint32_t>(obEnd - val)) {
        std::memmove(obj, val, ilen);
        rc = 0;
      }
    }
  }
  tlv_close(h);
  return rc;
}

int unprotectSdp(uint8_t *obj, uint32_t size, const uint8_t *key) {
  uint32_t total = 0, off = 0;
  if (!fih_sdphdr(obj, size, &total, &off)) return 20;
  uint8_t *data = obj + off, *end = obj + total;
  fih_scramb(2, key, data, static_cast<int32_t>(end - data));
  const uint8_t *keyItem = nullptr, *objData = nullptr;
  uint32_t keyLen = 0, objLen = 0;
  for (uint8_t *p = data; p < end;) {
    uint32_t t = 0, o = 0;
    if (!fih_sdphdr(p, static_cast<uint32_t>(end - p), &t, &o)) return 20;
    uint16_t nid = static_cast<uint16_t>(p[1] << 8 | p[2]);
    uint32_t dlen = t - o - ((p[0] & 0x0F) == 2 ? 1 : 0);  // type 2 has a filler
    if (nid == 1 && !keyItem) keyItem = p + o, keyLen = dlen;
    if (nid == 2 && !objData) objData = p + o, objLen = dlen;
    p += t;
  }
  if (!keyItem) return 20;
  if (keyLen < FIH_KEYLEN || std::memcmp(keyItem, key, FIH_KEYLEN) != 0) {
    std::fill(data, end, static_cast<uint8_t>('P'));
    std::memmove(obj, data, static_cast<size_t>(end - data));  // as for a TLV envelope
    return 20;
  }
  if (!objData) return 20;
  std::memmove(obj, objData, objLen);
  return 0;
}

int unprotectDs(uint8_t *obj, uint32_t size, const uint8_t *key) {
  int64_t len = fih_objlen('S', obj, size);
  if (len < 0) return 20;
  fih_scramb(2, key, obj + kDsScrambled, static_cast<int32_t>(len - kDsScrambled));
  fih_put16(obj + 10, static_cast<uint16_t>(fih_get16(obj + 10) & ~kDsProt));
  return 0;
}

}  // namespace

int fih_uprot(COM_DLL *ctx, int letter, uint8_t *obj, uint32_t size, int32_t *isProt) {
  if (isProt) *isProt = 0;
  FIH_STATE *st = fihState(ctx);
  if (!st || !obj) return 90;
  if (!isProtected(letter, obj, size)) return 0;
  if (isProt) *isProt = 1;
  if (!(st->perm & FIH_PERM_HANDLE)) return 20;
  if (!(st->perm & FIH_PERM_UNPROTECT)) return 0;  // stays scrambled
  uint8_t key[FIH_KEYLEN];
  if (fihgkey(ctx, key)) {
    comfault(ctx, "fihuprobj", 20, "VEQ_SCRAMBLEKEY must be 8 printable characters");
    return 20;
  }
  if (letter == 'X') return unprotectSdp(obj, size, key);
  if (letter == 'S') return unprotectDs(obj, size, key);
  return unprotectTlv(ctx, obj, size, key);
}

extern "C" {

int fihprobj(COM_DLL *ctx, int letter, uint8_t **buffer) {
  if (!isTlvLetter(letter) && letter != 'X' && letter != 'S') return 0;
  WFH_BD *bd = buffer && *buffer ? wfhfbd(ctx, *buffer) : nullptr;
  if (!bd) return 90;
  uint8_t key[FIH_KEYLEN];
  if (fihgkey(ctx, key)) {
    comfault(ctx, "fihprobj", 20, "VEQ_SCRAMBLEKEY must be 8 printable characters");
    return 20;
  }
  if (letter == 'X') return protectSdp(ctx, buffer, bd, key);
  if (letter == 'S') return protectDs(*buffer, bd->size, key);
  return protectTlv(ctx, buffer, bd, key);
}

int fihuprobj(COM_DLL *ctx, int letter, uint8_t **buffer, int32_t *isProt) {
  WFH_BD *bd = buffer && *buffer ? wfhfbd(ctx, *buffer) : nullptr;
  if (!bd) {
    if (isProt) *isProt = 0;
    return 90;
  }
  return fih_uprot(ctx, letter, *buffer, bd->size, isProt);
}

}  // extern "C"
