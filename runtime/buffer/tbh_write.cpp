// Text buffer handler: writing the items of a block's data level into a
// named buffer (tbh_write). Item layout: veq/bh.h.
#include <new>

#include "bh_int.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"

namespace {

constexpr uint16_t kWriteDataLevel = 0xD401;

// Writes the items of one constructor into buffer, replacing items of the
// same type and name: 0, 51 when a write fails, 90 when the constructor
// holds a malformed item (then nothing of it is written).
int writeConstructor(TLV_ADM *buffer, TLV_ITEM *constructor) {
  bh::Item c;
  if (!bh::parseItem(constructor, &c)) return 90;
  if (c.length < 4) return 0;  // empty constructor
  TLV_ADM *items = tlv_iopen(nullptr, constructor, nullptr, 0, nullptr);
  if (items == nullptr) return tlv_gerrno() == TLV_ENOMEM ? 51 : 90;
  int rc = 0;
  try {
    bool bad = false;
    const std::vector<TLV_ITEM *> list = bh::itemsOf(items, 0, &bad);
    std::vector<bh::Item> parsed(list.size());
    for (size_t i = 0; i < list.size() && !bad; ++i) bad = !bh::parseItem(list[i], &parsed[i]);
    if (bad) rc = 90;
    for (size_t i = 0; i < parsed.size() && rc == 0; ++i) {
      const bh::Item &it = parsed[i];
      const int32_t length = bh::dataLength(it);
      if (tlv_witem(buffer, it.type, it.name, length, length > 0 ? it.value : nullptr) == nullptr) rc = 51;
    }
  } catch (const std::bad_alloc &) {
    rc = 51;
  }
  tlv_close(items);
  return rc;
}

}  // namespace

extern "C" {

int tbh_write(uint32_t flags, TLV_ADM *level, const char *bufName, int scope) {
  if (level == nullptr || bufName == nullptr || bufName[0] == '\0') return 90;
  if ((flags & (BH_ALL | BH_NAMED)) == 0) return 90;
  TLV_ADM *buffer = tlv_gbidUsr(bufName, scope);
  if (buffer == nullptr) buffer = tlv_openUsr(bufName, scope, TLV_DEFSIZE);
  if (buffer == nullptr) return 51;
  if ((flags & BH_ALL) != 0) tlv_dall(buffer);
  try {
    bool bad = false;
    const std::vector<TLV_ITEM *> constructors = bh::itemsOf(level, kWriteDataLevel, &bad);
    if (bad) return 90;
    if (constructors.empty()) return 11;
    for (TLV_ITEM *c : constructors) {
      if (const int rc = writeConstructor(buffer, c); rc != 0) return rc;
    }
  } catch (const std::bad_alloc &) {
    return 51;
  }
  return 0;
}

}  // extern "C"
