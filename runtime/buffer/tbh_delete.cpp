// Text buffer handler: deleting items of a named buffer (tbh_delete).
#include <new>
#include <string>

#include "bh_int.h"
#include "veq/bind_tbid.h"

extern "C" {

int tbh_delete(uint32_t flags, TLV_ADM *level, const char *bufName, int scope) {
  if (level == nullptr || bufName == nullptr || bufName[0] == '\0') return 90;
  TLV_ADM *buffer = tlv_gbidUsr(bufName, scope);
  if (buffer == nullptr) return 90;
  if ((flags & BH_ALL) != 0) {
    tlv_dall(buffer);
    return 0;
  }
  if ((flags & BH_NAMED) == 0) return 90;
  try {
    const std::vector<TLV_ITEM *> lists = bh::itemsOf(level, TLV_NAMELIST);
    bh::Item list;
    if (lists.empty() || !bh::parseItem(lists.front(), &list)) return 95;
    for (std::string_view n : bh::splitNames(reinterpret_cast<const char *>(list.value), list.length)) {
      const std::string name(n);
      tlv_ditem(buffer, TLV_BYTES, name.c_str());  // a missing name is skipped
    }
  } catch (const std::bad_alloc &) {
    return 51;
  }
  return 0;
}

}  // extern "C"
