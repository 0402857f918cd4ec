// Text buffer handler: reading items of a named buffer into the data level
// of a parameter block (tbh_read). Item layout: veq/bh.h.
#include <new>
#include <string>

#include "bh_int.h"
#include "veq/bind_gdat.h"
#include "veq/bind_tbid.h"
#include "veq/hoi_dd.h"

namespace {

constexpr uint16_t kDataLevel = 0xD401;

// A constructor 0xD401 opened at the end of a data level; ended and closed
// when it goes out of scope (also when a write failed).
class OpenLevel {
 public:
  explicit OpenLevel(TLV_ADM *parent) : h_(tlv_loa(parent, kDataLevel, nullptr, nullptr)) {}
  ~OpenLevel() {
    if (h_ != nullptr) tlv_lcl(h_);
  }
  OpenLevel(const OpenLevel &) = delete;
  OpenLevel &operator=(const OpenLevel &) = delete;
  TLV_ADM *get() const { return h_; }
  bool close() {
    TLV_ADM *h = h_;
    h_ = nullptr;
    return tlv_lcl(h) >= 0;
  }

 private:
  TLV_ADM *h_;
};

// Writes it into level as an item of the same type and name. With resolve,
// a value (of a data type other than bytes) that begins with '%' is a
// reference: the text it leads to is written instead, or an empty value
// when it cannot be resolved or leads to a reference again.
bool copyItem(TLV_ADM *level, TLV_ADM *buffer, const bh::Item &it, bool resolve) {
  int32_t length = bh::dataLength(it);
  const void *value = length > 0 ? it.value : nullptr;
  std::string resolved;
  const int dataType = (it.type & TLV_T_DATA) >> 8;
  if (resolve && dataType != 4 && (it.type & TLV_T_CONSTR) == 0 && length > 0 && it.value[0] == '%') {
    const auto *text = reinterpret_cast<const char *>(it.value);
    const std::string ref(text, strnlen(text, static_cast<size_t>(length)));
    HOI_ROOT *root = hoi_cddr();
    const char *to = com_gfid(ref.c_str(), buffer, buffer, root != nullptr ? root->curr : nullptr);
    if (to != nullptr && to[0] != '%') resolved = to;
    value = resolved.c_str();
    length = static_cast<int32_t>(resolved.size()) + 1;
  }
  return tlv_wapp(level, it.type, it.name, length, value) != nullptr;
}

// Flag 1: the named items, in list order, into a new constructor.
int readNamed(TLV_ADM *level, TLV_ADM *buffer, const char *names, int32_t length, bool resolve) {
  OpenLevel out(level);
  if (out.get() == nullptr) return 51;
  bool missing = false;
  int written = 0;
  for (std::string_view n : bh::splitNames(names, length)) {
    const std::string name(n);
    TLV_ITEMREF *ref = tlv_sitem(buffer, TLV_BYTES, name.c_str());
    bh::Item it;
    if (ref == nullptr || !bh::parseItem(ref->item, &it)) {
      missing = true;
      continue;
    }
    if (!copyItem(out.get(), buffer, it, resolve)) return 51;
    ++written;
  }
  if (!out.close()) return 51;
  if (written == 0) return 11;
  return missing ? 12 : 0;
}

// Flag 2: the names of the buffer's named items as one name list.
int readNameList(TLV_ADM *level, TLV_ADM *buffer) {
  std::string list;
  for (TLV_ITEM *item : bh::itemsOf(buffer, 0)) {
    bh::Item it;
    if (!bh::parseItem(item, &it) || it.name == nullptr) continue;
    list.append(it.name);
    list.push_back('\0');
  }
  if (list.empty()) return 11;
  if (tlv_wapp(level, TLV_NAMELIST, nullptr, static_cast<int32_t>(list.size()), list.data()) == nullptr)
    return 51;
  return 0;
}

// Flag 4: every item of the buffer into a new constructor.
int readAll(TLV_ADM *level, TLV_ADM *buffer, bool resolve) {
  tlv_opt(buffer);
  const std::vector<TLV_ITEM *> items = bh::itemsOf(buffer, 0);
  if (items.empty()) return 11;
  OpenLevel out(level);
  if (out.get() == nullptr) return 51;
  for (TLV_ITEM *item : items) {
    bh::Item it;
    if (!bh::parseItem(item, &it)) continue;
    if (!copyItem(out.get(), buffer, it, resolve)) return 51;
  }
  return out.close() ? 0 : 51;
}

}  // namespace

extern "C" {

int tbh_read(uint32_t flags, TLV_ADM *level, const char *names, int32_t length, const char *bufName,
             int scope) {
  if (level == nullptr) return 90;
  tlv_dall(level);
  TLV_ADM *buffer = bufName != nullptr && bufName[0] != '\0' ? tlv_gbidUsr(bufName, scope) : nullptr;
  if (buffer == nullptr) return 11;
  const bool resolve = (flags & BH_RESOLVE) != 0;
  try {
    if ((flags & BH_NAMED) != 0) return readNamed(level, buffer, names, length, resolve);
    if ((flags & BH_NAMELIST) != 0) return readNameList(level, buffer);
    if ((flags & BH_ALL) != 0) return readAll(level, buffer, resolve);
  } catch (const std::bad_alloc &) {
    return 51;
  }
  return 90;
}

}  // extern "C"
