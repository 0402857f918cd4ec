// Data section editor: the field model (veq/dse.h): section records, object
// checks, option lookups and the attribute table.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "veq/dse.h"
#include "veq/dse_bhook.h"
#include "veq/vth.h"

namespace {

constexpr uint32_t kModelHead = 42, kModelEntry = 24;
constexpr uint8_t kVersionMin = 136, kVersionMax = 199;

uint32_t modelRd16(const uint8_t *o, uint32_t off) { return o[off] | uint32_t(o[off + 1]) << 8; }
uint32_t modelRd32(const uint8_t *o, uint32_t off) { return modelRd16(o, off) | modelRd16(o, off + 2) << 16; }
void modelWr16(uint8_t *o, uint32_t off, uint32_t v) {
  o[off] = uint8_t(v);
  o[off + 1] = uint8_t(v >> 8);
}
void wr32(uint8_t *o, uint32_t off, uint32_t v) {
  modelWr16(o, off, v & 0xFFFF);
  modelWr16(o, off + 2, v >> 16);
}

// A chain at off: its 16-bit total length, then options of at least 4
// bytes each, inside the chain and the object.
bool chainOk(const uint8_t *obj, uint32_t len, uint32_t off) {
  if (off == 0) return true;
  if (off + 2 > len) return false;
  const uint32_t total = modelRd16(obj, off);
  if (total < 2 || off + total > len) return false;
  const uint32_t end = off + total;
  for (uint32_t p = off + 2; p < end;) {
    if (p + 4 > end) return false;
    const uint32_t n = modelRd16(obj, p);
    if (n < 4 || p + n > end) return false;
    // Option 5 (origin) carries a text from byte 6: it must end inside.
    if (obj[p + 2] == 5 && n > 6 && std::memchr(obj + p + 6, 0, n - 6) == nullptr) return false;
    p += n + (n & 1);
  }
  return true;
}

// The option numbered n in the chain at off (its start), or none.
const uint8_t *chainFind(const uint8_t *obj, uint32_t off, int n) {
  if (off == 0) return nullptr;
  const uint32_t end = off + modelRd16(obj, off);
  for (uint32_t p = off + 2; p + 4 <= end;) {
    const uint32_t len = modelRd16(obj, p);
    if (len < 4) return nullptr;
    if (obj[p + 2] == n) return obj + p;
    p += len + (len & 1);
  }
  return nullptr;
}

const uint8_t *optLookup(const uint8_t *obj, uint32_t chain, uint32_t mask, int n) {
  const bool presence = (n & 0x80) != 0;
  n &= 0x7F;
  if (n < 1 || n > 32) return nullptr;
  if ((mask >> (n - 1) & 1) == 0) return nullptr;
  if (presence) return reinterpret_cast<const uint8_t *>(1);
  return chainFind(obj, chain, n);
}

DSE_SR *modelRecord(SSM_SD *sd) { return sd != nullptr ? static_cast<DSE_SR *>(sd->editor_data) : nullptr; }

// Field records come from blocks of 20; returned ones are reused. The
// blocks live as long as the process (never destroyed, so a section still
// attached at exit keeps a valid record).
std::vector<DSE_SR *> &g_free = *new std::vector<DSE_SR *>;
std::vector<DSE_SR *> &g_blocks = *new std::vector<DSE_SR *>;

}  // namespace

extern "C" {

uint32_t dse_fattr(SSM_SD *sd, uint32_t e) {
  const DSE_SR *sr = static_cast<const DSE_SR *>(sd->editor_data);
  uint32_t attr = vth_xtat(static_cast<uint8_t>(sr->obj[e + 18] & 0x0F));
  if (const uint8_t *o8 = dse_dfo_g(sd, e, 8); o8 != nullptr && modelRd16(o8, 0) >= 8) attr |= modelRd32(o8, 4);
  return attr;
}

int dse_internal(const char *name) {
  return name != nullptr && name[0] == '#' && static_cast<uint8_t>(name[1]) < 32 ? 1 : 0;
}

int dse_ochk(const uint8_t *obj, uint32_t len) {
  if (obj == nullptr || len < kModelHead) return 27;
  const uint32_t total = modelRd16(obj, 6);
  if (total < kModelHead || total > len) return 27;
  if (obj[11] < kVersionMin || obj[11] > kVersionMax) return 27;
  const uint32_t rows = obj[14], cols = obj[15];
  const uint32_t n = modelRd16(obj, 30);
  if (n > 255 || kModelHead + n * kModelEntry > total) return 27;
  const uint32_t image = modelRd16(obj, 18), masks = modelRd16(obj, 20);
  if (image != 0 && image >= total) return 27;
  uint32_t maskEnd = 0;
  if (masks != 0) {
    if (masks >= total) return 27;
    const void *nul = std::memchr(obj + masks, 0, total - masks);
    if (nul == nullptr) return 27;
    maskEnd = static_cast<uint32_t>(static_cast<const uint8_t *>(nul) - obj);
  }
  if (!chainOk(obj, total, modelRd16(obj, 22))) return 27;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t e = kModelHead + i * kModelEntry;
    const uint32_t name = modelRd16(obj, e);
    if (name < kModelHead || name >= total || std::memchr(obj + name, 0, total - name) == nullptr) return 27;
    if (!chainOk(obj, total, modelRd16(obj, e + 2))) return 27;
    if (modelRd16(obj, e + 20) >= rows || modelRd16(obj, e + 22) >= cols) return 27;
    if ((obj[e + 8] & 3) == 0) {  // numeric: its mask lies in the mask area
      const uint32_t off = modelRd16(obj, e + 10) >> 6, width = modelRd16(obj, e + 14);
      if (width != 0 && (masks == 0 || masks + off + width > maskEnd)) return 27;
    }
  }
  return 0;
}

DSE_SR *dse_adata(void) {
  if (g_free.empty()) {
    auto *block = new (std::nothrow) DSE_SR[20];
    if (block == nullptr) return nullptr;
    try {
      g_blocks.push_back(block);
      g_free.reserve(g_free.size() + 20);
    } catch (...) {
      if (!g_blocks.empty() && g_blocks.back() == block) g_blocks.pop_back();
      delete[] block;
      return nullptr;
    }
    for (int i = 19; i >= 0; --i) g_free.push_back(block + i);
  }
  DSE_SR *sr = g_free.back();
  g_free.pop_back();
  *sr = DSE_SR{};
  return sr;
}

void dse_fdata(DSE_SR *sr) {
  if (sr == nullptr) return;
  std::free(sr->obj);
  std::free(sr->obj_file);
  std::free(sr->saved);
  std::free(sr->prev);
  *sr = DSE_SR{};
  try {
    g_free.push_back(sr);
  } catch (...) {
    // The record stays in its block; it is only not reused.
  }
}

int dse_setobj(DSE_SR *sr, const uint8_t *obj, uint32_t len) {
  if (sr == nullptr) return 51;
  if (dse_ochk(obj, len) != 0) return 27;
  const uint32_t total = modelRd16(obj, 6);
  auto *copy = static_cast<uint8_t *>(std::malloc(total));
  if (copy == nullptr) return 51;
  std::memcpy(copy, obj, total);
  std::free(sr->obj);
  sr->obj = copy;
  sr->obj_len = static_cast<uint16_t>(total);
  sr->obj_stamp = static_cast<uint16_t>(total);
  sr->obj_gen = obj[13];
  const bool dot = (obj[10] & 2) != 0;
  sr->decsep = dot ? '.' : ',';
  sr->flags = static_cast<uint8_t>((sr->flags & ~DSE_SRF_DOT) | (dot ? DSE_SRF_DOT : 0));
  return 0;
}

const uint8_t *dse_dfo_g(SSM_SD *sd, uint32_t fd, int n) {
  const DSE_SR *sr = modelRecord(sd);
  if (sr == nullptr || sr->obj == nullptr || fd < kModelHead || fd + kModelEntry > sr->obj_len) return nullptr;
  return optLookup(sr->obj, modelRd16(sr->obj, fd + 2), modelRd32(sr->obj, fd + 4), n);
}

const uint8_t *dse_sho_g(SSM_SD *sd, int n) {
  const DSE_SR *sr = modelRecord(sd);
  if (sr == nullptr || sr->obj == nullptr) return nullptr;
  return optLookup(sr->obj, modelRd16(sr->obj, 22), modelRd32(sr->obj, 24), n);
}

int dse_dfm_g(SSM_SD *sd, uint32_t fd, const char **out) {
  const uint8_t *opt = dse_dfo_g(sd, fd, 5);
  if (opt == nullptr) {
    if (out != nullptr) *out = nullptr;
    return DSE_O_KB;
  }
  const uint32_t len = modelRd16(opt, 0);
  const int code = len > 4 ? int{opt[4]} : int{DSE_O_KB};
  if (code >= 8 || out == nullptr) return code;
  const bool text = len > 6 && (code == DSE_O_EVENT || (code >= DSE_O_BCR2 && opt[5] == '%'));
  *out = text ? reinterpret_cast<const char *>(opt + 6) : nullptr;
  return code;
}

void dse_dfflags(SSM_SD *sd, uint32_t e, uint8_t *flagsOut, uint8_t *protOut) {
  const DSE_SR *sr = modelRecord(sd);
  uint8_t flags = 0, prot = 0;
  if (sr != nullptr && sr->obj != nullptr) {
    const uint8_t *obj = sr->obj;
    const uint8_t kind = obj[e + 8], input = obj[e + 9];
    const uint32_t word = modelRd16(obj, e + 10);
    if (input & 0x02) flags |= DSE_FAF_MAND;
    if (input & 0x80) flags |= DSE_FAF_COMMON;
    if (kind & 0x04) flags |= DSE_FAF_LOCAL;
    if (kind & 0x20) flags |= DSE_FAF_VISIBLE;
    if (input & 0x04) flags |= DSE_FAF_POSTALWAYS;
    if (input & 0x10) flags |= DSE_FAF_AUTOEOI;
    flags = static_cast<uint8_t>(flags | ((word >> 4 & 3) << 6));
    prot = (input & 0x40) ? 1 : 0;
  }
  if (flagsOut != nullptr) *flagsOut = flags;
  if (protOut != nullptr) *protOut = prot;
}

int dse_defatr(SSM_SD *sd) {
  DSE_SR *sr = modelRecord(sd);
  if (sr == nullptr || sr->obj == nullptr || dse_cur == nullptr || dse_cur->values == nullptr) return 51;
  const uint8_t *obj = sr->obj;
  const uint32_t n = modelRd16(obj, 30);
  dse_cur->fa_tab = nullptr;
  if (n == 0) return 0;
  uint32_t t = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t e = kModelHead + i * kModelEntry;
    if ((obj[e + 8] & 3) == 0) t += modelRd16(obj, e + 14);
  }
  const uint32_t size = n * kModelEntry + 4 + t;
  std::vector<uint8_t> tab;
  try {
    tab.assign(size, 0);
  } catch (...) {
    return 51;
  }
  tab[0] = 1;
  tab[1] = 0;
  modelWr16(tab.data(), 2, n * kModelEntry + 4);
  const uint32_t masks = modelRd16(obj, 20);
  uint32_t maskAt = n * kModelEntry + 4;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t e = kModelHead + i * kModelEntry;
    uint8_t *fa = tab.data() + 4 + i * kModelEntry;
    const uint8_t kind = obj[e + 8];
    const uint32_t word = modelRd16(obj, e + 10);
    fa[DSE_FA_ORIGIN] = static_cast<uint8_t>(dse_dfm_g(sd, e, nullptr));
    modelWr16(fa, DSE_FA_ROW, modelRd16(obj, e + 20));
    modelWr16(fa, DSE_FA_COL, modelRd16(obj, e + 22));
    modelWr16(fa, DSE_FA_VLEN, modelRd16(obj, e + 12));
    modelWr16(fa, DSE_FA_WIDTH, modelRd16(obj, e + 14));
    modelWr16(fa, DSE_FA_MINLEN, modelRd16(obj, e + 16));
    dse_dfflags(sd, e, &fa[DSE_FA_FLAGS], &fa[DSE_FA_PROT]);
    if ((kind & 3) == 0) {
      const uint32_t width = modelRd16(obj, e + 14);
      if (width != 0) std::memcpy(tab.data() + maskAt, obj + masks + (word >> 6), width);
      modelWr16(fa, DSE_FA_MASK, maskAt - (4 + i * kModelEntry));
      maskAt += width;
    }
    wr32(fa, DSE_FA_ATTR, dse_fattr(sd, e));
  }
  const TLV_ITEMREF *ref = tlv_witem(dse_cur->values, DSE_FATYPE, DSE_FANAME, static_cast<int32_t>(size), tab.data());
  if (ref == nullptr) return 51;
  dse_cur->fa_tab = ref->value;
  return 0;
}

int dse_attbuf(TLV_ADM *page, SSM_SD *sd) {
  const DSE_SR *sr = modelRecord(sd);
  if (page == nullptr || sr == nullptr) return 51;
  const uint8_t gen = sr->obj_gen;
  return tlv_wnid(page, 0xC412, 1, &gen) != nullptr ? 0 : 51;
}

int dse_dfp_g(SSM_SD *sd, int n, uint32_t *fd, TLV_ITEM **value, uint8_t **fa) {
  const DSE_SR *sr = modelRecord(sd);
  if (sr == nullptr || sr->obj == nullptr || n <= 0 || static_cast<uint32_t>(n) > modelRd16(sr->obj, 30)) return -1;
  const uint32_t e = kModelHead + (static_cast<uint32_t>(n) - 1) * kModelEntry;
  if (fd != nullptr) *fd = e;
  const char *name = reinterpret_cast<const char *>(sr->obj + modelRd16(sr->obj, e));
  if (value != nullptr) {
    *value = nullptr;
    if (dse_cur != nullptr && dse_cur->values != nullptr) {
      const uint16_t type = (sr->obj[e + 8] & 3) == 0 ? TLV_NUMBER : TLV_TEXT;
      if (const TLV_ITEMREF *r = tlv_sitem(dse_cur->values, type, name); r != nullptr) *value = r->item;
    }
  }
  if (fa != nullptr) {
    *fa = dse_cur != nullptr && dse_cur->fa_tab != nullptr ? dse_cur->fa_tab + 4 + (n - 1) * kModelEntry : nullptr;
  }
  return 0;
}

int dse_dfi_g(SSM_SD *sd, const char *name) {
  const DSE_SR *sr = modelRecord(sd);
  if (sr == nullptr || sr->obj == nullptr || name == nullptr || dse_internal(name)) return -1;
  const uint32_t n = modelRd16(sr->obj, 30);
  for (uint32_t i = 0; i < n; ++i) {
    const char *fname = reinterpret_cast<const char *>(sr->obj + modelRd16(sr->obj, kModelHead + i * kModelEntry));
    if (std::strcmp(fname, name) == 0) return static_cast<int>(i + 1);
  }
  return -1;
}

}  // extern "C"
