// Text buffer handler: row 9 of the handler table (receive and send of the
// items of the buffer named by the block's cf_id) and the opening and
// closing of user buffers. Interface and item layout: veq/bh.h.
#include <new>
#include <string>
#include <vector>

#include "bh_int.h"
#include "veq/bind_misc.h"
#include "veq/bind_tbid.h"
#include "veq/hoi_ddBuf.h"
#include "veq/tlv_bid.h"

namespace {

int nullf(HOI_DD *) { return com_nullf(); }

const TBH_OTAB kTable{
    {{tbh_init, tbh_kill, nullf, nullf, tbh_receiv, tbh_send}},
    tbh_obuf,
    tbh_cbuf,
};

bool usable(const HOI_DD *dd) { return dd != nullptr && dd->pb != nullptr && dd->level != nullptr; }

}  // namespace

extern "C" {

const TBH_OTAB *tbh_otab(void) { return &kTable; }

int tbh_init(HOI_DD *) { return 0; }
int tbh_kill(HOI_DD *) { return 0; }

int tbh_receiv(HOI_DD *dd) {
  if (!usable(dd)) return 90;
  const uint32_t flags = bh::flagsOf(dd->pb);
  const std::string name = bh::cfId(dd->pb);
  if ((flags & BH_NAMED) == 0) {
    if ((flags & (BH_NAMELIST | BH_ALL)) == 0) return 90;
    return tbh_read(flags, dd->level, nullptr, 0, name.c_str(), 0);
  }
  // The list is taken out of the data level, which the read empties.
  std::vector<char> names;
  try {
    const std::vector<TLV_ITEM *> lists = bh::itemsOf(dd->level, TLV_NAMELIST);
    bh::Item list;
    if (lists.empty() || !bh::parseItem(lists.front(), &list) || list.length == 0) return 90;
    names.assign(list.value, list.value + list.length);
  } catch (const std::bad_alloc &) {
    return 51;
  }
  if (bh::splitNames(names.data(), static_cast<int32_t>(names.size())).empty()) return 90;
  return tbh_read(flags, dd->level, names.data(), static_cast<int32_t>(names.size()), name.c_str(), 0);
}

int tbh_send(HOI_DD *dd) {
  if (!usable(dd)) return 90;
  const uint32_t flags = bh::flagsOf(dd->pb);
  const std::string name = bh::cfId(dd->pb);
  switch (flags) {
    case BH_NAMED:
    case BH_ALL:
      return tbh_write(flags, dd->level, name.c_str(), 0);
    case BH_DELETE | BH_NAMED:
    case BH_DELETE | BH_ALL:
      return tbh_delete(flags, dd->level, name.c_str(), 0);
    default:
      return 90;
  }
}

TLV_ADM *tbh_obuf(const char *name, int scope, int32_t size) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  if (TLV_ADM *found = tlv_gbidUsr(name, scope)) return found;
  TLV_ADM *buffer = tlv_openUsr(name, scope, size);
  if (buffer == nullptr) return nullptr;
  hoi_ddBuf_insert(buffer, scope);
  tlv_admSetBufType(buffer, TBH_TYPE);
  return buffer;
}

int tbh_cbuf(TLV_ADM *buffer) {
  if (buffer == nullptr) return -1;
  if (tlv_adm_lockCount(buffer) > 0) return -1;  // stays open and listed
  hoi_ddBuf_rm(buffer);
  return tlv_close(buffer);
}

}  // extern "C"
