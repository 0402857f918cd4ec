// The object-file handler row of the runtime's handler table: receive reads
// an object into the data area of a dialogue's parameter block, send writes
// the data area's object (fih_receiv, fih_send).
//
// Data area after a receive: a data section (kind 'S') as one item 0xA461
// holding the whole object; any other object as one item of the object's
// own type holding what follows the object's four-byte header.
#include <cstring>
#include <string>

#include "veq/bind_fih.h"
#include "veq/bind_pool.h"
#include "veq/bind_rtb.h"

namespace {

constexpr uint16_t kDataSection = 0xA461;  // item of a data section object
constexpr uint16_t kDirItem = 0xC704;      // object directory of a request
constexpr int kDirMax = 82;
constexpr uint16_t kReadBuffer = 2048;
constexpr uint32_t kFlushPool = 0x1;  // sub_fun: flush the object pool
constexpr int kPoolStale = 9;         // pool command: mark every entry stale

// The object kind (type letter) of a section type; 0 when refused.
int kindOf(uint16_t secType) {
  switch (secType) {
    case 0:
    case kDataSection: return 'S';
    case 0xB455: return 'V';
    case 0xB456: return 'F';
    case 0xB45E: return 'I';
    case 0xB462: return 'K';
    case 0xB463: return 'M';
    case 0xD409: return 'U';
    case 0xD40B: return 'C';
    default: return 0;
  }
}

bool bridgeThere(const COM_RTBRIDGE *b) {
  return b && b->ddDataLevel && b->ddDirPath && b->pbSec && b->pbSecType && b->pbSubFun && b->pbSetExtRc;
}

// Bytes of an item before its value (header, and name with its pad).
int32_t headerOf(TLV_ITEM *item) { return static_cast<int32_t>(tlv_dataValue(item) - item); }

// The request's object directory into dir: 0, 90 or 47.
int objectDir(const COM_RTBRIDGE *b, void *dd, TLV_ADM *level, std::string &dir) {
  if (TLV_ITEMREF *r = tlv_sitem(level, kDirItem, nullptr)) {
    const int32_t len = tlv_length(r->item) - headerOf(r->item);
    if (len > kDirMax) return 90;
    const char *v = reinterpret_cast<const char *>(r->value);
    dir.assign(v, strnlen(v, static_cast<size_t>(len)));
    return 0;
  }
  const char *path = b->ddDirPath(dd);
  if (!path) return 47;
  dir = path;
  return 0;
}

// A failed command of the object-file handler: 20 and 30 also hand on its
// status.
int failed(const COM_RTBRIDGE *b, void *dd, int rc, const int32_t *st) {
  if ((rc == 20 || rc == 30) && st) b->pbSetExtRc(dd, st[1]);
  return rc;
}

// Puts the object read into the emptied data area: 0, or 51 when it does
// not fit or is malformed.
int storeObject(TLV_ADM *level, int letter, uint8_t *obj, int32_t size) {
  if (letter == 'S') {
    uint16_t len;  // processor order after the read
    std::memcpy(&len, obj + 6, sizeof len);
    if (len < 8 || len > size) return 51;
    tlv_dall(level);
    return tlv_wapp(level, kDataSection, nullptr, len, obj) ? 0 : 51;
  }
  const int32_t len = tlv_length(obj);
  if (len < 4 || len > size) return 51;
  const int32_t head = headerOf(obj);
  if (head > len) return 51;
  const uint16_t type = tlv_typeGet(obj);
  const char *name = (type & TLV_T_FID) ? tlv_dataFid(obj) : nullptr;
  tlv_dall(level);
  return tlv_wapp(level, type, name, len - head, obj + head) ? 0 : 51;
}

}  // namespace

extern "C" {

int fih_receiv(void *dd) {
  const COM_RTBRIDGE *b = comGetRtBridge();
  if (!dd || !bridgeThere(b)) return 90;
  TLV_ADM *level = b->ddDataLevel(dd);
  if (!level) return 90;
  std::string dir;
  if (int rc = objectDir(b, dd, level, dir)) return rc;
  const char *sec = b->pbSec(dd);
  const std::string name = sec ? sec : "";
  const int letter = kindOf(b->pbSecType(dd));
  if (!letter) return 90;

  uint8_t *obj = nullptr;
  if (int rc = fih_BufAlloc(kReadBuffer, &obj)) return rc;
  int32_t *st = nullptr;
  fih_sperm(0);
  int rc = fih_Read(&st, letter, name.c_str(), dir.c_str(), &obj);
  fih_sperm(3);
  if (rc == 0) {
    int16_t size = 0;
    rc = fih_BufSize(&obj, &size);
    if (rc == 0) rc = storeObject(level, letter, obj, static_cast<uint16_t>(size));
  } else {
    rc = failed(b, dd, rc, st);
  }
  fih_BufFree(&obj);
  return rc;
}

int fih_send(void *dd) {
  const COM_RTBRIDGE *b = comGetRtBridge();
  if (!dd || !bridgeThere(b)) return 90;
  if (b->pbSubFun(dd) & kFlushPool) {
    com_pool(kPoolStale, nullptr);
    return 0;
  }
  TLV_ADM *level = b->ddDataLevel(dd);
  if (!level) return 90;
  std::string dir;
  if (int rc = objectDir(b, dd, level, dir)) return rc;
  const char *sec = b->pbSec(dd);
  const std::string name = sec ? sec : "";
  uint16_t secType = b->pbSecType(dd);
  if (secType == 0) secType = kDataSection;
  const int letter = kindOf(secType);
  if (!letter) return 90;

  TLV_ITEMREF *r = tlv_sitem(level, secType, nullptr);
  if (!r) return 95;
  // A data section is the item's value; any other object the whole item.
  const int32_t head = letter == 'S' ? headerOf(r->item) : 0;
  const int32_t len = tlv_length(r->item) - head;
  if (len <= 0 || len > 0xFFFF) return 51;
  uint8_t *obj = nullptr;
  if (fih_BufAlloc(static_cast<uint16_t>(len), &obj) != 0) return 51;
  std::memcpy(obj, r->item + head, static_cast<size_t>(len));

  int32_t *st = nullptr;
  int rc = fih_Write(&st, letter, name.c_str(), dir.c_str(), &obj);
  // The data area is emptied only once the object is safely written, so a
  // failed write loses nothing.
  if (rc == 0)
    tlv_dall(level);
  else
    rc = failed(b, dd, rc, st);
  fih_BufFree(&obj);
  return rc;
}

}  // extern "C"
