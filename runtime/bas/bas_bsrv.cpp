// Buffer services of the evaluator for the statements: copying a buffer
// through an item filter, splitting an object reference, and storing a
// value by reference.
#include <cstring>
#include <string>
#include <vector>

#include "bas_int.h"
#include "veq/bas_var.h"
#include "veq/bind_fih.h"
#include "veq/bind_tlv.h"
#include "veq/env.h"
#include "veq/stk_veq.h"
#include "veq/str.h"
#include "veq/tlv_levl.h"

namespace {

constexpr uint16_t kFieldBuffer = 0x0100;
constexpr uint16_t kNamedField = 0x0010;
constexpr uint16_t kLeaveAlone = 0x0200;
constexpr size_t kPart = 100;  // bytes of each part of an object reference
char kCopyMarker[] = "copy";

struct Item {
  TLV_ITEM *item;
  const char *name;
  const uint8_t *data;
  int32_t length;
};

// Calls fn for every live named item of h whose name matches filter (all
// items without a filter); fn may not change h.
template <typename Fn>
void eachItem(TLV_ADM *h, const char *filter, Fn fn) {
  for (TLV_ITEMREF *r = tlv_sstart(h); r != nullptr; r = tlv_snext(h)) {
    if (tlv_typeData(r->item) == TLV_DT_DELETED || tlv_typeFid(r->item) == 0) continue;
    const char *name = tlv_dataFid(r->item);
    if (filter != nullptr && strwcmp(name, filter) != 0) continue;
    const auto length = static_cast<int32_t>(r->item + tlv_length(r->item) - r->value);
    fn(Item{r->item, name, r->value, length < 0 ? 0 : length});
  }
}

void copyFiltered(TLV_ADM *source, TLV_ADM *target, const char *filter) {
  struct Copy {
    uint16_t type;
    std::string name;
    std::string data;
  };
  std::vector<Copy> copies;  // read first: source and target may be one buffer
  eachItem(source, filter, [&](const Item &i) {
    copies.push_back({tlv_typeGet(i.item), i.name, std::string(reinterpret_cast<const char *>(i.data),
                                                               static_cast<size_t>(i.length))});
  });
  for (const Copy &c : copies)
    tlv_witem(target, c.type, c.name.c_str(), static_cast<int32_t>(c.data.size()), c.data.data());
}

void deleteFiltered(TLV_ADM *target, const char *filter) {
  std::vector<std::string> names;
  eachItem(target, filter, [&](const Item &i) { names.emplace_back(i.name); });
  for (const std::string &n : names) tlv_ditem(target, TLV_BYTES, n.c_str());
}

void copyPart(char *out, const char *from, size_t n) {
  if (out == nullptr) return;
  if (n >= kPart) n = kPart - 1;
  std::memcpy(out, from, n);
  out[n] = '\0';
}

}  // namespace

extern "C" {

int bs_cpbuf(BAS_STATE *state, TLV_ADM *source, TLV_ADM *target, const char *index, const char *filter) {
  if (target == nullptr) return 0;
  if (filter != nullptr && filter[0] == '\0') filter = nullptr;
  if (tlv_admBufType(target, kFieldBuffer) != 0) {
    auto hook = state != nullptr ? basx::hookAs<BAS_FIELDWRITE>(state->hook[1]) : nullptr;
    if (hook == nullptr) return 0;
    if (tlv_admBufType(target, kNamedField) == 0) index = nullptr;
    char *marker = source != nullptr ? kCopyMarker : nullptr;
    TLV_ADM *from = source != nullptr ? source : target;
    if (tlv_admBufType(from, kFieldBuffer) != 0) {
      TLV_ADM *temp = tlv_open(nullptr, TLV_DEFSIZE, 0, nullptr, 0, nullptr);
      if (temp == nullptr) return 0;
      copyFiltered(from, temp, filter);
      hook(index, temp, nullptr, marker);
      tlv_close(temp);
    } else if (filter != nullptr) {
      eachItem(from, filter, [&](const Item &i) {
        hook(index, nullptr, i.name, reinterpret_cast<const char *>(i.data));
      });
    } else {
      hook(index, from, nullptr, marker);
    }
    return 0;
  }
  if (tlv_admBufType(target, kLeaveAlone) != 0) return 0;
  if (filter != nullptr) {
    if (source != nullptr)
      copyFiltered(source, target, filter);
    else
      deleteFiltered(target, filter);
  } else if (source != nullptr) {
    tlv_cprepl(source, target);
  } else {
    tlv_dall(target);
    tlv_admResizeToOrg(target);
  }
  return 0;
}

void bs_sobref(BAS_STATE *state, const char *reference, char *dir, char *object, char *suffix) {
  const char *ref = reference != nullptr ? reference : "";
  const char *prog = state != nullptr && state->progName != nullptr ? state->progName : "";
  const char *dot1 = std::strchr(ref, '.');
  const char *dot2 = dot1 != nullptr ? std::strchr(dot1 + 1, '.') : nullptr;
  std::string d;
  if (suffix != nullptr) suffix[0] = '\0';
  if (dot1 == nullptr) {
    d = prog;
    copyPart(object, ref, std::strlen(ref));
  } else if (dot2 != nullptr && suffix != nullptr) {
    d.assign(ref, static_cast<size_t>(dot1 - ref));
    copyPart(object, dot1 + 1, static_cast<size_t>(dot2 - dot1 - 1));
    copyPart(suffix, dot2 + 1, std::strlen(dot2 + 1));
  } else if (suffix != nullptr && dot1[1] >= '0' && dot1[1] <= '9') {
    d = prog;
    copyPart(object, ref, static_cast<size_t>(dot1 - ref));
    copyPart(suffix, dot1 + 1, std::strlen(dot1 + 1));
  } else {
    // Without a suffix wanted, further dots end the object.
    d.assign(ref, static_cast<size_t>(dot1 - ref));
    const char *stop = dot2 != nullptr ? dot2 : dot1 + 1 + std::strlen(dot1 + 1);
    copyPart(object, dot1 + 1, static_cast<size_t>(stop - dot1 - 1));
  }
  if (dir == nullptr) return;
  copyPart(dir, d.c_str(), d.size());
  com_clpath(dir);
  const char *bare = fih_namew(dir);
  if (bare != dir) copyPart(dir, bare, std::strlen(bare));
}

int bs_ua_df(uint16_t itemType, const char *reference, const char *value, TLV_ADM *localId, TLV_ADM *,
             TLV_ADM *dialId, BAS_HOOK fieldHook) {
  return bassputData(reference, localId, stk_veq_currDefaultId(nullptr), dialId, 0, value, itemType, fieldHook) != 0
             ? 0
             : 1;
}

}  // extern "C"
