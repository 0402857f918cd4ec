// User buffer handler: row 5 of the handler table, which exchanges data
// with the clipboard (veq/vth_clip.h), and the pending block that callers
// fill piece by piece and then put on the clipboard. Interface and item
// layout: veq/bh.h.
//
// State of the process: the read buffer (zeroed 4,096 bytes at the first
// read, grown to what the clipboard needs plus 1,024 bytes) and the pending
// block (1,024 bytes at the first append, grown to the used length plus the
// new bytes plus 1,024), both released by ubh_kill.
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "bh_int.h"
#include "veq/bind_misc.h"
#include "veq/vth_clip.h"

namespace {

constexpr uint16_t kData = 0xC422;    // clipboard bytes
constexpr uint16_t kFormat = 0xC724;  // format name
constexpr size_t kFirstRead = 4096;
constexpr size_t kSlack = 1024;
constexpr size_t kNoSlackFrom = 64512;  // grow to the need alone from here on

struct UserBuffers {
  std::vector<uint8_t> read;     // data of the last clipboard read
  std::vector<uint8_t> pending;  // pending block: size() is the used length
};

UserBuffers g_ubh;

int eui() { return ubh_eui(); }

const UBH_OTAB kUbhTable{
    {{ubh_init, ubh_kill, ubh_open, ubh_close, ubh_receiv, ubh_send}},
    6,
    eui,
    ubh_block,
    ubh_flush,
    ubh_erase,
};

const char *formatName(int format) {
  switch (format) {
    case UBH_TSE: return "tse";
    case UBH_TLV: return "tlv";
    default: return "text";
  }
}

int formatOf(std::string_view name) {
  if (name == "tse") return UBH_TSE;
  if (name == "tlv") return UBH_TLV;
  return UBH_TEXT;
}

// Step 1 of receive and send: the answer of the user-interface query.
void answerQuery(KOZ_PB *pb) {
  if ((hoi_pbu32(pb, HOI_SUB_FUN) & UBH_QUERY) != 0)
    hoi_pbput16(pb, HOI_SEC_SEQ_NO, static_cast<uint16_t>(ubh_eui()));
}

bool ubhUsable(const HOI_DD *dd) { return dd != nullptr && dd->pb != nullptr && dd->level != nullptr; }

}  // namespace

extern "C" {

const UBH_OTAB *ubh_otab(void) { return &kUbhTable; }

int ubh_init(HOI_DD *) {
  g_ubh.pending.clear();
  return 0;
}

int ubh_kill(HOI_DD *) {
  g_ubh = UserBuffers{};
  return 0;
}

int ubh_open(HOI_DD *) { return 0; }
int ubh_close(HOI_DD *) { return 0; }
int ubh_erase(void) { return 0; }
int ubh_eui(void) { return 1; }
int ubh_aeui(void) { return 1; }

int ubh_block(const void *bytes, uint16_t count) {
  if (count == 0) return 0;
  if (bytes == nullptr) return 90;
  std::vector<uint8_t> &p = g_ubh.pending;
  try {
    if (p.capacity() == 0) p.reserve(kSlack);
    if (p.size() + count > p.capacity()) p.reserve(p.size() + count + kSlack);
    const auto *b = static_cast<const uint8_t *>(bytes);
    p.insert(p.end(), b, b + count);
  } catch (const std::bad_alloc &) {
    return 51;
  }
  return 0;
}

int ubh_flush(int format) {
  if (g_ubh.pending.empty()) return 0;
  const int rc = ubh_write(g_ubh.pending.data(), static_cast<int32_t>(g_ubh.pending.size()), format);
  g_ubh.pending = {};
  return rc;
}

const uint8_t *ubh_read(int32_t *length, int *format) {
  std::vector<uint8_t> &buf = g_ubh.read;
  int fmt = format != nullptr ? *format : UBH_TEXT;
  int32_t needed = 0;
  try {
    if (buf.empty()) buf.assign(kFirstRead, 0);
    if (vth_cbget(&fmt, buf.data(), static_cast<int32_t>(buf.size()), &needed) != 1) {
      if (needed <= static_cast<int32_t>(buf.size())) return nullptr;  // empty clipboard
      const auto need = static_cast<size_t>(needed);
      buf.assign(need < kNoSlackFrom ? need + kSlack : need, 0);
      if (vth_cbget(&fmt, buf.data(), static_cast<int32_t>(buf.size()), &needed) != 1) return nullptr;
    }
  } catch (const std::bad_alloc &) {
    buf = {};  // a failed growth leaves no buffer
    return nullptr;
  }
  if (length != nullptr) *length = needed;
  if (format != nullptr) *format = fmt;
  return buf.data();
}

int ubh_write(const void *bytes, int32_t length, int format) {
  return vth_cbput(format, bytes, length, nullptr) == 1 ? 0 : 51;
}

int ubh_receiv(HOI_DD *dd) {
  if (!ubhUsable(dd)) return 90;
  answerQuery(dd->pb);
  if ((hoi_pbu32(dd->pb, HOI_SUB_FUN) & UBH_TRANSFER) == 0) return 0;
  tlv_dall(dd->level);
  // The richest format first: a TLV buffer, else a text section, which
  // the clipboard gives as plain text when it holds only that.
  int format = UBH_TLV;
  int32_t length = 0;
  const uint8_t *data = ubh_read(&length, &format);
  if (data == nullptr) {
    format = UBH_TSE;
    data = ubh_read(&length, &format);
  }
  if (data == nullptr) return 95;
  if (tlv_wnid(dd->level, kData, length, data) == nullptr) return 51;
  const char *name = formatName(format);
  if (tlv_wnid(dd->level, kFormat, static_cast<int32_t>(std::strlen(name)) + 1, name) == nullptr) return 51;
  return 0;
}

int ubh_send(HOI_DD *dd) {
  if (!ubhUsable(dd)) return 90;
  answerQuery(dd->pb);
  if ((hoi_pbu32(dd->pb, HOI_SUB_FUN) & UBH_TRANSFER) == 0) return 0;
  std::vector<TLV_ITEM *> data;
  std::vector<TLV_ITEM *> names;
  try {
    data = bh::itemsOf(dd->level, kData);
    names = bh::itemsOf(dd->level, kFormat);
  } catch (const std::bad_alloc &) {
    return 51;
  }
  bh::Item it;
  if (data.empty() || !bh::parseItem(data.front(), &it)) return 90;
  int format = UBH_TEXT;
  bh::Item f;
  if (!names.empty() && bh::parseItem(names.front(), &f) && f.length > 0) {
    const auto *text = reinterpret_cast<const char *>(f.value);
    format = formatOf(std::string_view(text, strnlen(text, static_cast<size_t>(f.length))));
  }
  return ubh_write(it.value, it.length, format);
}

}  // extern "C"
