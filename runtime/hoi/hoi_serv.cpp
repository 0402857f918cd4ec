// Service routine: puts and gets of the data items behind a parameter block.
#include "veq/hoi_serv.h"

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/hoi_dd.h"
#include "veq/bind_tbid.h"
#include "veq/tlv.h"
#include "veq/tlv_levl.h"

namespace {

constexpr uint16_t kNumber = 0xC407;
constexpr uint16_t kLines = 0xC715;

uint32_t subFun(const KOZ_PB *pb) { return hoi_pbu32(pb, HOI_SUB_FUN); }
void setSubFun(KOZ_PB *pb, uint32_t v) { hoi_pbput32(pb, HOI_SUB_FUN, v); }

// The level of the block's data area, or null without a descriptor.
TLV_ADM *level(KOZ_PB *pb) {
  HOI_PBD *d = hoi_fpbd(pb);
  return d ? d->level : nullptr;
}

// Put flags shared by hoi_bfput and hoi_txput: 0x80 clears the data area
// first; without it and without 0x1/0x2 the flags become 0x1.
void putFlags(KOZ_PB *pb) {
  uint32_t f = subFun(pb);
  if (f & HOI_SR_CLEARFIRST) {
    hoi_pbclr(pb, 0x10);
  } else if ((f & 0x3) == 0) {
    setSubFun(pb, 0x1);
  }
}

// Data length of the item ref points at.
int32_t dataLength(const TLV_ITEMREF *ref) {
  const uint8_t *item = reinterpret_cast<const uint8_t *>(ref->item);
  return static_cast<int32_t>(tlv_length(ref->item)) - static_cast<int32_t>(ref->value - item);
}

// The number held in the first length (1 to 4) bytes of data, read in the
// machine's byte order; a 3-byte value is the low three bytes.
uint32_t numberOf(const void *data, int length) {
  const auto *b = static_cast<const uint8_t *>(data);
  switch (length) {
    case 1: return b[0];
    case 2: {
      uint16_t v;
      std::memcpy(&v, b, 2);
      return v;
    }
    case 4: {
      uint32_t v;
      std::memcpy(&v, b, 4);
      return v;
    }
    default: {
      uint8_t full[4] = {};
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(full, b, 3);
      } else {
        std::memcpy(full + 1, b, 3);
      }
      uint32_t v;
      std::memcpy(&v, full, 4);
      return v;
    }
  }
}

constexpr uint16_t kNames = 0xC402;
constexpr uint16_t kServFields = 0xD401;
constexpr uint16_t kMessages = 0xD410;
constexpr uint16_t kRecord = 0xD400;
constexpr const char *kMsgNames[] = {"il", "al", "mn", "gu", "st"};

// The names of a NUL-separated list ended by an empty name.
std::vector<const char *> namesOf(const char *list) {
  std::vector<const char *> names;
  if (list == nullptr) return names;
  for (const char *p = list; *p != '\0'; p += std::strlen(p) + 1) names.push_back(p);
  return names;
}

// The text of the named item in h, or null (missing, or no NUL inside it).
const char *fieldText(TLV_ADM *h, const char *name, int32_t *length) {
  TLV_ITEMREF *ref = tlv_hsitem(h, TLV_BYTES, name, 0);
  if (ref == nullptr) return nullptr;
  const int32_t n = dataLength(ref);
  if (n <= 0) return nullptr;
  const char *t = reinterpret_cast<const char *>(ref->value);
  const void *nul = std::memchr(t, 0, static_cast<size_t>(n));
  if (nul == nullptr) return nullptr;
  if (length) *length = static_cast<int32_t>(static_cast<const char *>(nul) - t) + 1;
  return t;
}

// Deletes the first unnamed item of type in lv; false when that fails.
bool dropItem(TLV_ADM *lv, uint16_t type) {
  return tlv_sitem(lv, type, nullptr) == nullptr || tlv_dcur(lv) == 0;
}

struct FieldIn {
  const void *value;
  int kind;  // 1 32-bit integer, 2 text, 3 32-bit float
};
struct FieldOut {
  void *dest;
  int kind;
  int room;
};

int fsput(KOZ_PB *pb, const char *list, const std::vector<FieldIn> &values) {
  TLV_ADM *lv = level(pb);
  if (lv == nullptr) return 90;
  if (!dropItem(lv, kServFields)) return 51;
  TLV_ADM *fs = tlv_loa(lv, kServFields, nullptr, nullptr);
  if (fs == nullptr) return 51;
  const std::vector<const char *> names = namesOf(list);
  int rc = 0;
  for (size_t i = 0; i < names.size() && i < values.size() && rc == 0; ++i) {
    const FieldIn &f = values[i];
    TLV_ITEMREF *w = nullptr;
    if (f.kind == 2) {
      const char *t = static_cast<const char *>(f.value);
      w = tlv_witem(fs, TLV_TEXT, names[i], static_cast<int32_t>(std::strlen(t) + 1), t);
    } else {
      char num[64];
      if (f.kind == 1) {
        int32_t v;
        std::memcpy(&v, f.value, sizeof v);
        std::snprintf(num, sizeof num, v >= 0 ? "+%ld" : "%ld", static_cast<long>(v));
      } else {
        float v;
        std::memcpy(&v, f.value, sizeof v);
        std::snprintf(num, sizeof num, v >= 0 ? "+%f" : "%f", static_cast<double>(v));
      }
      w = tlv_witem(fs, TLV_NUMBER, names[i], static_cast<int32_t>(std::strlen(num) + 1), num);
    }
    if (w == nullptr) rc = 51;
  }
  if (tlv_lcl(fs) < 0 && rc == 0) rc = 51;
  return rc;
}

int fsget(KOZ_PB *pb, const char *list, const std::vector<FieldOut> &outs) {
  TLV_ADM *lv = level(pb);
  if (lv == nullptr) return 90;
  setSubFun(pb, 0);
  TLV_ADM *fs = tlv_lor(lv, kServFields, nullptr, nullptr);
  if (fs == nullptr) return 95;
  const std::vector<const char *> names = namesOf(list);
  int found = 0, missing = 0;
  bool tooLong = false;
  for (size_t i = 0; i < names.size() && i < outs.size(); ++i) {
    int32_t len = 0;
    const char *t = fieldText(fs, names[i], &len);
    if (t == nullptr) {
      ++missing;
      continue;
    }
    ++found;
    const FieldOut &o = outs[i];
    if (o.kind == 2) {
      if (len > o.room) {
        tooLong = true;
      } else {
        std::memcpy(o.dest, t, static_cast<size_t>(len));
      }
    } else if (o.kind == 1) {
      const int32_t v = static_cast<int32_t>(std::strtol(t, nullptr, 10));
      std::memcpy(o.dest, &v, sizeof v);
    } else {
      const float v = std::strtof(t, nullptr);
      std::memcpy(o.dest, &v, sizeof v);
    }
  }
  tlv_close(fs);
  if (tooLong) return 93;
  if (missing > 0) return found == 0 ? 11 : 12;
  return 0;
}

int fssrch(KOZ_PB *pb, const char **value, const char *name, int *length) {
  TLV_ADM *lv = level(pb);
  if (lv == nullptr || name == nullptr) return 90;
  setSubFun(pb, 0);
  TLV_ADM *fs = tlv_lor(lv, kServFields, nullptr, nullptr);
  if (fs == nullptr) return 95;
  int32_t len = 0;
  const char *t = fieldText(fs, name, &len);
  tlv_close(fs);
  if (t == nullptr) return 95;
  if (value) *value = t;
  if (length) *length = len;
  return 0;
}

}  // namespace

extern "C" {

int hoi_bfput(KOZ_PB *pb, const void *data, int type, int length) {
  TLV_ADM *lv = level(pb);
  if (lv == nullptr || (data == nullptr && length != 0)) return 90;
  const bool wholeItem = (subFun(pb) & HOI_SR_WHOLEITEM) != 0;  // before the flags change
  putFlags(pb);
  uint16_t t = static_cast<uint16_t>(type);
  uint8_t be[4];
  if (wholeItem) {
    TLV_ITEM *item = const_cast<TLV_ITEM *>(static_cast<const TLV_ITEM *>(data));
    if (item == nullptr) return 90;
    t = tlv_typeGet(item);
    const uint8_t *start = static_cast<const uint8_t *>(data);
    const uint8_t *value = tlv_dataValue(item);
    length = static_cast<int>(tlv_length(item)) - static_cast<int>(value - start);
    if (length < 0) return 90;
    data = value;
  } else if (t == kNumber && length >= 1) {
    const uint32_t v = numberOf(data, length > 4 ? 4 : length);
    be[0] = static_cast<uint8_t>(v >> 24);
    be[1] = static_cast<uint8_t>(v >> 16);
    be[2] = static_cast<uint8_t>(v >> 8);
    be[3] = static_cast<uint8_t>(v);
    data = be;
    length = 4;
  } else if (length == 0) {
    if (((t >> 8) & 0x7) == 4 || data == nullptr) return 90;
    length = static_cast<int>(std::strlen(static_cast<const char *>(data))) + 1;
  }
  return tlv_wnid(lv, t, length, data) ? 0 : 51;
}

int hoi_bfsrch(KOZ_PB *pb, void **data, int type, int *length) {
  TLV_ADM *lv = level(pb);
  if (lv == nullptr) return 90;
  TLV_ITEMREF *ref = tlv_sitem(lv, static_cast<uint16_t>(type), nullptr);
  if (ref == nullptr) return 95;
  if (data) *data = ref->value;
  if (length) *length = dataLength(ref);
  return 0;
}

int hoi_bfget(KOZ_PB *pb, void *dest, int type, int room) {
  void *data = nullptr;
  int length = 0;
  const int rc = hoi_bfsrch(pb, &data, type, &length);
  if (rc != 0) return rc;
  if (dest == nullptr || length > room) return 92;
  std::memcpy(dest, data, static_cast<size_t>(length));
  return 0;
}

int hoi_txput(KOZ_PB *pb, const char *text, int length) {
  TLV_ADM *lv = level(pb);
  if (lv == nullptr || text == nullptr || length < 0) return 90;
  putFlags(pb);
  const uint32_t f = subFun(pb);
  std::string lines;
  TLV_ITEMREF *ref = tlv_sitem(lv, kLines, nullptr);
  if (ref != nullptr) {
    if (!(f & HOI_SR_REPLACE)) {
      const char *old = reinterpret_cast<const char *>(ref->value);
      lines.assign(old, strnlen(old, static_cast<size_t>(dataLength(ref))));
    }
    if (tlv_dcur(lv) != 0) return 51;
  }
  // A given length need not end at a NUL; a text stops at its first NUL.
  lines.append(text, length == 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(length)));
  if (!(f & HOI_SR_NOLINEEND)) lines.push_back('\n');
  return tlv_wnid(lv, kLines, static_cast<int32_t>(lines.size() + 1), lines.c_str()) ? 0 : 51;
}

int hoi_txget(KOZ_PB *pb, char *dest, int room) {
  HOI_PBD *d = hoi_fpbd(pb);
  if (d == nullptr) return 90;
  if (subFun(pb) != HOI_SR_NEXT) {
    setSubFun(pb, HOI_SR_RESTART);
    d->pos2 = -1;
  }
  if (d->pos2 < INT16_MAX) ++d->pos2;
  TLV_ITEMREF *ref = tlv_sitem(d->level, kLines, nullptr);
  if (ref == nullptr) return 95;
  const char *p = reinterpret_cast<const char *>(ref->value);
  const char *end = p + strnlen(p, static_cast<size_t>(dataLength(ref)));
  for (int i = 0; i < d->pos2; ++i) {
    const char *nl = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (nl == nullptr) return 95;
    p = nl + 1;
  }
  if (p >= end) return 95;
  const char *nl = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
  const size_t n = static_cast<size_t>((nl ? nl : end) - p);
  if (dest == nullptr || room < 0 || n + 1 > static_cast<size_t>(room)) return 92;
  std::memcpy(dest, p, n);
  dest[n] = '\0';
  return 0;
}


int hoi_fdput(KOZ_PB *pb, const char *list) {
  TLV_ADM *lv = level(pb);
  if (lv == nullptr || list == nullptr) return 90;
  std::string bytes;
  if (TLV_ITEMREF *ref = tlv_sitem(lv, kNames, nullptr)) {
    bytes.assign(reinterpret_cast<const char *>(ref->value), static_cast<size_t>(dataLength(ref)));
  }
  for (const char *name : namesOf(list)) bytes.append(name, std::strlen(name) + 1);
  if (!dropItem(lv, kNames)) return 51;
  return tlv_wnid(lv, kNames, static_cast<int32_t>(bytes.size()), bytes.data()) ? 0 : 51;
}

int hoi_fdget(KOZ_PB *pb, char *dest, int room) {
  void *data = nullptr;
  int length = 0;
  const int rc = hoi_bfsrch(pb, &data, kNames, &length);
  if (rc != 0) return rc;
  if (dest == nullptr || length + 1 > room) return 92;
  std::memcpy(dest, data, static_cast<size_t>(length));
  dest[length] = '\0';  // the closing empty name
  return 0;
}

int hoi_miput(KOZ_PB *pb, const char *const texts[5], int choice) {
  TLV_ADM *lv = level(pb);
  if (lv == nullptr) return 90;
  TLV_ADM *msgs = tlv_low(lv, kMessages, nullptr, nullptr);
  if (msgs == nullptr) return 51;
  int rc = 0;
  TLV_ADM *rec = tlv_loa(msgs, kRecord, nullptr, nullptr);
  if (rec == nullptr) {
    rc = 51;
  } else {
    for (int i = 0; i < 5 && rc == 0; ++i) {
      const char *t = texts ? texts[i] : nullptr;
      if (t != nullptr && !tlv_witem(rec, TLV_TEXT, kMsgNames[i], static_cast<int32_t>(std::strlen(t) + 1), t)) {
        rc = 51;
      }
    }
    const char re[2] = {static_cast<char>(choice == 1 || choice == 2 || choice == 4 ? '0' + choice : '2'), '\0'};
    if (rc == 0 && !tlv_witem(rec, TLV_TEXT, "re", 2, re)) rc = 51;
    if (tlv_lcl(rec) < 0) rc = 51;
  }
  if (tlv_lcl(msgs) < 0) rc = 51;
  return rc;
}

int hoi_miget(KOZ_PB *pb, int choice, char *dest, int room) {
  HOI_PBD *d = hoi_fpbd(pb);
  if (d == nullptr) return 90;
  if (subFun(pb) == HOI_SR_RESTART) d->pos1 = -1;
  TLV_ADM *msgs = tlv_lor(d->level, kMessages, nullptr, nullptr);
  if (msgs == nullptr) return 95;
  if (d->pos1 < INT16_MAX) ++d->pos1;
  TLV_ITEM *item = nullptr;
  int index = 0;
  for (TLV_ITEMREF *ref = tlv_sstart(msgs); ref != nullptr; ref = tlv_snext(msgs)) {
    if (tlv_typeGet(ref->item) != kRecord) continue;
    if (index++ == d->pos1) {
      item = ref->item;
      break;
    }
  }
  int rc = 95;
  if (item != nullptr) {
    TLV_ADM *rec = tlv_iopen(nullptr, item, nullptr, 0, nullptr);
    if (rec == nullptr) {
      rc = 51;
    } else {
      if (choice != 1 && choice != 2 && choice != 4) {
        const char *re = fieldText(rec, "re", nullptr);
        choice = re ? std::atoi(re) : 0;
      }
      const char *name = choice == 1 ? "al" : choice == 2 ? "mn" : choice == 4 ? "st" : nullptr;
      if (name == nullptr) {
        rc = 90;
      } else {
        int32_t len = 0;
        const char *t = fieldText(rec, name, &len);
        if (t == nullptr) {
          rc = 95;
        } else if (dest == nullptr || len > room) {
          rc = 92;
        } else {
          std::memcpy(dest, t, static_cast<size_t>(len));
          rc = 0;
        }
      }
      tlv_close(rec);
    }
  }
  tlv_close(msgs);
  return rc;
}

int hoi_cprepl(TLV_ADM *source, TLV_ADM *target) {
  if (source == nullptr || target == nullptr) return -1;
  // Collected first: writing to the target must not disturb the walk.
  struct Entry {
    uint16_t type;
    std::string name;
    bool named;
    std::string value;
  };
  std::vector<Entry> items;
  for (TLV_ITEMREF *ref = tlv_sstart(source); ref != nullptr; ref = tlv_snext(source)) {
    const uint16_t type = tlv_typeGet(ref->item);
    if (type == 0xC400 || tlv_typeData(ref->item) == 5) continue;  // the block's own item; deleted items
    const bool named = tlv_typeFid(ref->item) != 0;
    items.push_back({type, named ? std::string(tlv_dataFid(ref->item)) : std::string(), named,
                     std::string(reinterpret_cast<const char *>(ref->value), static_cast<size_t>(dataLength(ref)))});
  }
  for (const Entry &e : items) {
    const char *name = e.named ? e.name.c_str() : nullptr;
    if (tlv_sitem(target, e.type, name) != nullptr) continue;
    if (tlv_wapp(target, e.type, name, static_cast<int32_t>(e.value.size()), e.value.data()) == nullptr) return -1;
  }
  return 0;
}

int hoi_sr(int function, int flags, KOZ_PB **pbp, ...) {
  if (pbp == nullptr) return 90;
  va_list ap;
  va_start(ap, pbp);
  int rc = 90;
  if (function == 1) {
    const int size = va_arg(ap, int);
    va_end(ap);
    if (flags == HOI_SR_RESTART) {
      HOI_ROOT *root = hoi_cddr();
      if (root == nullptr || root->mainPb == nullptr) return 90;
      *pbp = root->mainPb;
      return 0;
    }
    return hoi_pball(pbp, size);
  }
  KOZ_PB *pb = *pbp;
  if (pb == nullptr || hoi_fpbd(pb) == nullptr) {
    va_end(ap);
    return 90;
  }
  if (function == 2) {
    va_end(ap);
    return hoi_pbfree(pbp);
  }
  hoi_pbput16(pb, HOI_MAIN_FUN, static_cast<uint16_t>(function));
  setSubFun(pb, static_cast<uint32_t>(flags));
  switch (function) {
    case 3: {
      const void *data = va_arg(ap, const void *);
      const int type = va_arg(ap, int);
      const int length = va_arg(ap, int);
      rc = hoi_bfput(pb, data, type, length);
      break;
    }
    case 4: {
      void *dest = va_arg(ap, void *);
      const int type = va_arg(ap, int);
      const int room = va_arg(ap, int);
      rc = hoi_bfget(pb, dest, type, room);
      break;
    }
    case 9: rc = hoi_pbclr(pb, flags); break;
    case 5: rc = hoi_fdput(pb, va_arg(ap, const char *)); break;
    case 6: {
      char *dest = va_arg(ap, char *);
      const int room = va_arg(ap, int);
      rc = hoi_fdget(pb, dest, room);
      break;
    }
    case 7: {
      const char *list = va_arg(ap, const char *);
      (void)va_arg(ap, void *);
      std::vector<FieldIn> values;
      for (const void *v = va_arg(ap, const void *); v != nullptr; v = va_arg(ap, const void *)) {
        values.push_back({v, va_arg(ap, int)});
      }
      rc = fsput(pb, list, values);
      break;
    }
    case 8: {
      const char *list = va_arg(ap, const char *);
      (void)va_arg(ap, void *);
      std::vector<FieldOut> outs;
      for (void *dest = va_arg(ap, void *); dest != nullptr; dest = va_arg(ap, void *)) {
        const int kind = va_arg(ap, int);
        outs.push_back({dest, kind, va_arg(ap, int)});
      }
      rc = fsget(pb, list, outs);
      break;
    }
    case 16: {
      const char *texts[5];
      for (const char *&t : texts) t = va_arg(ap, const char *);
      rc = hoi_miput(pb, texts, va_arg(ap, int));
      break;
    }
    case 17: {
      const int choice = va_arg(ap, int);
      char *dest = va_arg(ap, char *);
      rc = hoi_miget(pb, choice, dest, va_arg(ap, int));
      break;
    }
    case 21: {
      const char **value = va_arg(ap, const char **);
      const char *name = va_arg(ap, const char *);
      rc = fssrch(pb, value, name, va_arg(ap, int *));
      break;
    }
    case 18: {
      const char *text = va_arg(ap, const char *);
      const int length = va_arg(ap, int);
      rc = hoi_txput(pb, text, length);
      break;
    }
    case 19: {
      char *dest = va_arg(ap, char *);
      const int room = va_arg(ap, int);
      rc = hoi_txget(pb, dest, room);
      break;
    }
    case 20: {
      void **data = va_arg(ap, void **);
      const int type = va_arg(ap, int);
      int *length = va_arg(ap, int *);
      rc = hoi_bfsrch(pb, data, type, length);
      break;
    }
    default: break;
  }
  va_end(ap);
  hoi_pbput16(pb, HOI_RC, static_cast<uint16_t>(rc));
  return rc;
}

}  // extern "C"
