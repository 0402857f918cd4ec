// Parameter blocks: allocation, release, clearing, copying between layouts
// and the byte order of the ZEZ port. Layout: veq/hoi_pb.h.
#include "veq/hoi_pb.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_dd.h"
#include "veq/tlv_levl.h"

namespace {

constexpr uint16_t kLevelType = 0x9401;
constexpr uint16_t kDataType = 0xC400;

// The descriptors of all blocks made by hoi_pball.
std::vector<std::unique_ptr<HOI_PBD>> &pdRoot() {
  static std::vector<std::unique_ptr<HOI_PBD>> root;
  return root;
}

void putBE16(uint8_t *p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

uint16_t getBE16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

void swap16(uint8_t *p) { std::swap(p[0], p[1]); }

void swap32(uint8_t *p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}

// Fields of both layouts, as (current offset, older offset, width); width 0
// marks a text with its two sizes handled apart.
struct FieldMap {
  uint32_t cur;
  uint32_t old;
  uint32_t width;
};

constexpr FieldMap kFields[] = {
    {HOI_MAIN_FUN, 8, 2},    {HOI_SUB_FUN, 12, 4},    {HOI_RC, 16, 2},         {HOI_EXT_RC, 20, 4},
    {HOI_ORG_BSIZE, 24, 2},  {HOI_SEC_TYPE, 26, 2},   {HOI_DIAL_NO, 28, 2},    {HOI_FORM_NO, 30, 2},
    {HOI_SEC_SEQ_NO, 40, 2}, {HOI_SEC_PLACE, 42, 1},  {HOI_SEC_EXP, 43, 1},    {HOI_SEC_LEN, 44, 2},
    {HOI_SEC_WIDTH, 46, 2},  {HOI_SEC_MLEN, 48, 2},   {HOI_INPUT_PROT, 50, 1}, {HOI_CUR_ROW, 72, 2},
    {HOI_CUR_COL, 74, 2},    {HOI_KEY_TYPE, 76, 1},   {HOI_KEY_VAL, 77, 1},    {HOI_EXIT_NO, 78, 2},
    {HOI_CTRL_MODE, 80, 1},  {HOI_CUR_STATE, 81, 1},
};
constexpr uint32_t kOldSec = 32, kOldSecSize = 8, kOldCfId = 51, kOldCfIdSize = 21;

// Copies a NUL-terminated text of at most room - 1 characters.
void copyText(uint8_t *to, size_t room, const uint8_t *from, size_t fromRoom) {
  size_t n = 0;
  while (n < fromRoom && n + 1 < room && from[n]) ++n;
  std::memset(to, 0, room);
  std::memcpy(to, from, n);
}

uint16_t firstWord(const KOZ_PB *pb) { return getBE16(pb->bytes); }

}  // namespace

extern "C" {

uint16_t hoi_pbu16(const KOZ_PB *pb, uint32_t offset) {
  uint16_t v;
  std::memcpy(&v, pb->bytes + offset, sizeof v);
  return v;
}

void hoi_pbput16(KOZ_PB *pb, uint32_t offset, uint16_t value) { std::memcpy(pb->bytes + offset, &value, sizeof value); }

uint32_t hoi_pbu32(const KOZ_PB *pb, uint32_t offset) {
  uint32_t v;
  std::memcpy(&v, pb->bytes + offset, sizeof v);
  return v;
}

void hoi_pbput32(KOZ_PB *pb, uint32_t offset, uint32_t value) { std::memcpy(pb->bytes + offset, &value, sizeof value); }

HOI_PBD *hoi_fpbd(const KOZ_PB *pb) {
  if (!pb) return nullptr;
  for (auto &d : pdRoot())
    if (d->pb == pb) return d.get();
  return nullptr;
}

int hoi_pball(KOZ_PB **out, int size) {
  if (!out) return 90;
  if (size < static_cast<int>(HOI_PB_MINBSIZE)) size = HOI_PB_MINBSIZE;
  if (size > 0xFFFF - static_cast<int>(HOI_PB_SIZE)) return 51;  // org_bsize is 16 bits, the buffer at most 64 KB
  auto d = std::unique_ptr<HOI_PBD>(new (std::nothrow) HOI_PBD{});
  if (!d) return 51;
  try {
    pdRoot().reserve(pdRoot().size() + 1);
  } catch (const std::bad_alloc &) {
    return 51;
  }
  auto *pb = static_cast<KOZ_PB *>(com_mem(sizeof(KOZ_PB)));
  if (!pb) return 51;
  const int32_t bufSize = size + static_cast<int32_t>(HOI_PB_SIZE);
  TLV_ADM *buffer = tlv_open(nullptr, bufSize, 0, nullptr, 0, nullptr);
  TLV_ADM *level = buffer ? tlv_low(buffer, kLevelType, nullptr, nullptr) : nullptr;
  if (!level) {
    if (buffer) tlv_close(buffer);
    com_free(pb);
    return 51;
  }
  std::memset(pb->bytes, 0, HOI_PB_SIZE);
  putBE16(pb->bytes + HOI_TYPE_0, kLevelType);
  putBE16(pb->bytes + HOI_LEN_0, HOI_PB_SIZE);
  putBE16(pb->bytes + HOI_TYPE_1, kDataType);
  putBE16(pb->bytes + HOI_LEN_1, HOI_PB_SIZE - 4);
  hoi_pbput16(pb, HOI_ORG_BSIZE, static_cast<uint16_t>(size));
  *d = HOI_PBD{pb, buffer, level, bufSize, bufSize, -1, -1};
  pdRoot().push_back(std::move(d));
  hoi_pbclr(pb, 0x20);
  hoi_pbput16(pb, HOI_MAIN_FUN, 1);
  hoi_pbput32(pb, HOI_SUB_FUN, 0);
  *out = pb;
  return 0;
}

int hoi_pbfree(KOZ_PB **pb) {
  if (!pb) return 90;
  auto &root = pdRoot();
  auto it = std::find_if(root.begin(), root.end(), [&](const auto &d) { return *pb && d->pb == *pb; });
  if (it == root.end()) return 90;
  HOI_PBD *d = it->get();
  hoi_ddforget(d->pb);  // no dialogue reaches the block through its descriptor afterwards
  if (d->level) tlv_lcl(d->level);
  if (d->buffer) tlv_close(d->buffer);
  com_free(d->pb);
  root.erase(it);
  *pb = nullptr;
  return 0;
}

int hoi_pbclr(KOZ_PB *pb, int flags) {
  HOI_PBD *d = hoi_fpbd(pb);
  if (!d || !(flags & 0x30)) return 90;
  if (flags & 0x20) {
    uint8_t *b = pb->bytes;
    hoi_pbput32(pb, HOI_EXT_RC, 0);
    hoi_pbput16(pb, HOI_SEC_TYPE, 0);
    b[HOI_SEC] = 0;
    b[HOI_CF_ID] = 0;
    std::memset(b + HOI_SEC_SEQ_NO, 0, HOI_CF_ID - HOI_SEC_SEQ_NO);
    std::memset(b + HOI_CUR_ROW, 0, HOI_CASE_NO - HOI_CUR_ROW);
    hoi_pbput16(pb, HOI_FORM_NO, 0xFFFF);
  }
  if (flags & 0x10) {
    tlv_dall(d->level);
    d->pos1 = d->pos2 = -1;
  }
  return 0;
}

void hoi_pbmove(const KOZ_PB *from, KOZ_PB *to) {
  if (!from || !to || from == to) return;
  const uint16_t f = firstWord(from), t = firstWord(to);
  if (f == 0x9401 && t == 0x9401) {
    std::memcpy(to->bytes + HOI_PB_DATA, from->bytes + HOI_PB_DATA, HOI_PB_SIZE - HOI_PB_DATA);
  } else if (f == 0x9400 && t == 0x9401) {
    for (const auto &m : kFields) std::memcpy(to->bytes + m.cur, from->bytes + m.old, m.width);
    copyText(to->bytes + HOI_SEC, HOI_SEC_SIZE, from->bytes + kOldSec, 6);
    copyText(to->bytes + HOI_CF_ID, HOI_CF_ID_SIZE, from->bytes + kOldCfId, 20);
    hoi_pbput16(to, HOI_KB_TIMEOUT, 0);
  } else if (f == 0x9401 && t == 0x9400) {
    for (const auto &m : kFields) std::memcpy(to->bytes + m.old, from->bytes + m.cur, m.width);
    copyText(to->bytes + kOldSec, kOldSecSize, from->bytes + HOI_SEC, 6);
    copyText(to->bytes + kOldCfId, kOldCfIdSize, from->bytes + HOI_CF_ID, 20);
  }
}

TLV_ADM *hoi_bopen(KOZ_PB **pb) {
  HOI_PBD *d = pb ? hoi_fpbd(*pb) : nullptr;
  return d ? d->level : nullptr;
}

void hoi_bclose(TLV_ADM *) {}

int hoi_pbswap(uint8_t *block, size_t length) {
  if (!block || length < 2) return 90;
  const uint16_t first = getBE16(block);
  const bool current = first == 0x9401;
  if (!current && first != 0x9400) return 90;
  if (length < (current ? HOI_PB_SIZE : HOI_PB_OLDSIZE)) return 90;
  if (current && getBE16(block + HOI_TYPE_1) != kDataType) return 90;
  for (const auto &m : kFields) {
    uint8_t *p = block + (current ? m.cur : m.old);
    if (m.width == 2) swap16(p);
    if (m.width == 4) swap32(p);
  }
  if (current) {
    swap16(block + HOI_KB_TIMEOUT);
    swap16(block + HOI_CASE_NO);
    swap32(block + HOI_ZDL_TASK_ID);
  }
  return 0;
}

}  // extern "C"
