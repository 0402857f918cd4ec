// Objects of the converter (asc_rdobj, asc_wrobj): reading through the
// object-file handler with the format checks of dialogue models and
// subroutine sets, and writing with the byte order of key conversion
// tables, protection and the version-control id appended.
//
// Results of the object-file handler and what the converter reports:
//   read   20 not found "no code"; 30/1 "object locked"; 30/6 "request
//          error"; any other "WPH error" (code and detail)
//   write  20/1 "no code"; 30/1 "object locked"; 30/6 and 40 "request
//          error"; any other "WPH error"
// The detail is the handler's status cell of the request. A read or write
// that finds the object locked (30/1) is tried once more after a pause of
// 5 seconds on the object I/O's clock.
//
// Data sections travel in their TLV form: read, the object is turned into
// it (asc_ds2t); written, the form is packed into the object (asc_t2ds) and
// turned to the stored byte order.
#include <chrono>
#include <memory>
#include <new>

#include "asc_int.h"
#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_tbid.h"
#include "veq/kernel/clock.h"
#include "veq/pcconv.h"

namespace {
namespace asc_obj_local {

constexpr std::chrono::milliseconds kLockPause{5000};

// A read or write of the handler, once more after a pause when the object
// was locked.
template <typename Op>
int retried(Op op, int32_t **st) {
  int rc = op();
  if (rc == 30 && *st && (*st)[1] == 1) {
    veq::kernel::sleep_for(kLockPause, *asc_objio().clock);
    rc = op();
  }
  return rc;
}

// The object-file handler, opened for one object and closed again.
class Handler {
 public:
  int open(ASC_CONV *cv) {
    int32_t *st = nullptr;
    const int rc = fih_Open(&st);
    if (rc == 45) return asc_conv_err(cv, 45, "koz_ph communication port error", nullptr, nullptr, st ? st[1] : 0);
    if (rc) return asc_conv_err(cv, rc, "Can't open file", nullptr, nullptr, st ? st[1] : 0);
    open_ = true;
    return 0;
  }
  ~Handler() {
    if (buf) fih_BufFree(&buf);
    if (open_) fih_Close();
  }
  uint8_t *buf = nullptr;

 private:
  bool open_ = false;
};

uint32_t be16(const uint8_t *p) { return uint32_t(p[0] << 8 | p[1]); }

// The object's length as it says (the handler has checked it against the
// bytes read).
uint32_t objectLength(int type, const uint8_t *obj) {
  if (type == 'X') return sdp_length(obj);
  return be16(obj + 2);
}

// The format release of a dialogue model (I) or subroutine set (V): the
// item "fr" of the object's header item 0xD4FF, or, in older objects, of
// the item "d" of its first item. 27 when the release is newer than the
// converter knows, or when the object is not such an object at all.
int checkRelease(int type, uint8_t *obj, ASC_CONV *cv) {
  const uint16_t objType = type == 'I' ? 0xB45E : 0xB455;
  const int highest = type == 'I' ? 9 : 8;
  AscItem top;
  if (!asc_tlvItem(obj, be16(obj + 2), &top) || (top.type & 0x7FFF) != (objType & 0x7FFF) || !top.constr)
    return asc_conv_err(cv, 27, "object format error");
  if (top.vlen < 4) return 0;
  TLV_ADM *h = tlv_iopen(nullptr, obj, nullptr, 0, nullptr);
  if (!h) return 0;
  int rc = 0;
  TLV_ADM *inner = nullptr, *d = nullptr;
  TLV_ITEMREF *first = tlv_sstart(h);
  if (first && tlv_typeConstructor(first->item)) {
    inner = tlv_iopen(nullptr, first->item, nullptr, 0, nullptr);
    TLV_ADM *holder = inner;
    if (inner && (tlv_typeGet(first->item) & 0x7FFF) != 0x54FF) {
      TLV_ITEMREF *dref = tlv_sitem(inner, TLV_BYTES, "d");
      holder = dref && tlv_typeConstructor(dref->item) ? (d = tlv_iopen(nullptr, dref->item, nullptr, 0, nullptr))
                                                      : nullptr;
    }
    if (holder) {
      if (TLV_ITEMREF *fr = tlv_sitem(holder, TLV_BYTES, "fr")) {
        AscItem f;
        if (asc_tlvItem(fr->item, size_t(tlv_length(fr->item)), &f)) {
          const std::string v(reinterpret_cast<const char *>(f.value), strnlen(reinterpret_cast<const char *>(f.value), f.vlen));
          char *end = nullptr;
          const long n = std::strtol(v.c_str(), &end, 10);
          if (end != v.c_str() && n > highest) rc = asc_conv_err(cv, 27, "object format error");
        }
      }
    }
  }
  if (d) tlv_close(d);
  if (inner) tlv_close(inner);
  tlv_close(h);
  return rc;
}

// Reports a failed read or write of the handler.
int handlerError(int rc, int32_t detail, bool writing, ASC_CONV *cv) {
  if (rc == 20 && detail == (writing ? 1 : 0))
    return asc_conv_err(cv, 20, "no code", nullptr, nullptr, detail);
  if (rc == 30 && detail == 1) return asc_conv_err(cv, 30, "object locked", nullptr, nullptr, detail);
  if ((rc == 30 && detail == 6) || (writing && rc == 40))
    return asc_conv_err(cv, rc, "request error", nullptr, nullptr, detail);
  return asc_conv_err(cv, rc, "WPH error", nullptr, nullptr, detail);
}

// Appends the input version-control id behind the object: a text item
// "vcid", or for a packet an item of Nid 0x6964 (class 3, type 7, not
// expanded) holding its characters.
int appendVcid(int type, const char *name, const char *dir, ASC_CONV *cv) {
  const std::string &id = cv->inVcid;
  std::vector<uint8_t> item;
  if (type == 'X') {
    SDP_ADM *h = sdp_open(nullptr, uint32_t(id.size() + 16));
    if (!h || !sdp_append(h, 0, 0, 3, 7, 0x6964, uint32_t(id.size()), id.data())) {
      if (h) sdp_close(h);
      return asc_conv_err(cv, 51, "mem error");
    }
    item.assign(sdp_buffer(h), sdp_buffer(h) + sdp_bufused(h));
    sdp_close(h);
  } else {
    const uint32_t len = uint32_t(4 + 5 + id.size() + 1);
    item = {0xCF, 0x00, uint8_t(len >> 8), uint8_t(len), 'v', 'c', 'i', 'd', 0};
    item.insert(item.end(), id.begin(), id.end());
    item.push_back(0);
  }
  Handler fh;
  if (int rc = fh.open(cv)) return rc;
  if (fih_BufAlloc(uint16_t(item.size()), &fh.buf)) return asc_conv_err(cv, 51, "wph alloc error");
  std::memcpy(fh.buf, item.data(), item.size());
  int32_t *st = nullptr;
  if (int rc = fih_WriteAppend(&st, type, name, dir, &fh.buf))
    return asc_conv_err(cv, rc, "WPH error", nullptr, nullptr, st ? st[1] : 0);
  return 0;
}

}  // namespace asc_obj_local
}  // namespace

AscObjIo &asc_objio() {
  static AscObjIo io;
  return io;
}

int asc_objtype(const char *typeText) {
  if (!typeText) return 0;
  char t[3] = {0, 0, 0};
  const size_t n = std::strlen(typeText);
  if (n < 1 || n > 2) return 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(typeText[i]);
    t[i] = char((c >= 'a' && c <= 'z') ? c & ~0x20 : c);
  }
  if (n == 2) return fih_cftyp(t);
  char ft[3];
  return fih_cwtyp(t[0], ft)[0] ? t[0] : 0;
}

int asc_rdobj(int type, const char *name, const char *dir, uint8_t **obj, uint32_t *length, ASC_CONV *cv) {
  *obj = nullptr;
  *length = 0;
  try {
    if (int rc = asc_begin(cv, "Can't alloc memory")) return rc;
    asc_obj_local::Handler fh;
    int rc;
    if ((rc = fh.open(cv))) return rc;
    if (fih_BufAlloc(1024, &fh.buf)) return asc_conv_err(cv, 51, "Can't alloc memory");
    int32_t *st = nullptr;
    AscObjIo &io = asc_objio();
    if ((rc = asc_obj_local::retried([&] { return io.read(&st, type, name, dir, &fh.buf); }, &st)))
      return asc_obj_local::handlerError(rc, st ? st[1] : 0, false, cv);
    // A first byte 0 is no item type; in a data section it is the name's
    // first character, which may be empty.
    if (fh.buf[0] == 0 && type != 'S') return asc_conv_err(cv, 20, "Empty object");
    if (type == 'S') {
      int16_t size = 0;  // the handler's 16-bit size, up to 65,535
      if (fih_BufSize(&fh.buf, &size)) return asc_conv_err(cv, 51, "Can't alloc memory");
      return asc_ds2t(fh.buf, uint16_t(size), obj, length, cv);
    }
    if ((type == 'I' || type == 'V') && (rc = asc_obj_local::checkRelease(type, fh.buf, cv))) return rc;
    const uint32_t len = asc_obj_local::objectLength(type, fh.buf);
    void *copy = std::malloc(len);
    if (!copy) return asc_conv_err(cv, 51, "mem error");
    std::memcpy(copy, fh.buf, len);
    *obj = static_cast<uint8_t *>(copy);
    *length = len;
    return 0;
  } catch (const std::bad_alloc &) {
    return asc_conv_err(cv, 51, "mem error");
  }
}

int asc_wrobj(int type, const char *name, const char *dir, const uint8_t *obj, uint32_t length, int protect,
              ASC_CONV *cv) {
  try {
    if (int rc = asc_begin(cv, "wph alloc error")) return rc;
    asc_obj_local::Handler fh;
    int rc;
    if ((rc = fh.open(cv))) return rc;
    if (type == 'S') {
      uint32_t n = 0;
      std::unique_ptr<uint8_t, decltype(&std::free)> ds(asc_t2ds(obj, length, &n, protect, cv), std::free);
      if (!ds) {
        // The step that failed is kept as the cause.
        const ASC_ERR step = cv->err;
        asc_conv_err(cv, 90, "conversion error");
        cv->err.cause = step.msg;
        return 90;
      }
      if (fih_BufAlloc(uint16_t(n), &fh.buf)) return asc_conv_err(cv, 51, "wph alloc error");
      std::memcpy(fh.buf, ds.get(), n);
      com_pcwr(fh.buf);
    } else {
      if (!obj || length < 4 || length > 0xFFFF || fih_BufAlloc(uint16_t(length), &fh.buf))
        return asc_conv_err(cv, 51, "wph alloc error");
      std::memcpy(fh.buf, obj, length);
      if (type == 'C') com_pcct(fh.buf);
    }
    if (protect && (rc = fih_probj(type, &fh.buf))) return asc_conv_err(cv, rc, "Protect error");
    int32_t *st = nullptr;
    AscObjIo &io = asc_objio();
    if ((rc = asc_obj_local::retried([&] { return io.write(&st, type, name, dir, &fh.buf); }, &st)))
      return asc_obj_local::handlerError(rc, st ? st[1] : 0, true, cv);
    if (fih_BufFree(&fh.buf)) return asc_conv_err(cv, 51, "mem error");
    fh.buf = nullptr;
    if (!cv->inVcid.empty()) return asc_obj_local::appendVcid(type, name, dir, cv);
    return 0;
  } catch (const std::bad_alloc &) {
    return asc_conv_err(cv, 51, "mem error");
  }
}
