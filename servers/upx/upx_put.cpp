// Parameters of the pending request: upx_pstr, upx_pfld and the general
// writer behind them, upi_papar. The parameters form the constructor 0xD401
// of the request record's message level (layout in veq/upx.h).
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "upx_int.h"
#include "veq/bind.h"
#include "veq/tlv.h"
#include "veq/tlv_levl.h"
#include "veq/upi.h"

namespace {

constexpr uint16_t kParams = 0xD401;    // parameter constructor
constexpr uint16_t kTlvImage = 0xB456;  // first item of a TLV buffer parameter

// Ends a level opened for writing; true when it closed cleanly.
bool endLevel(TLV_ADM *level) { return tlv_lcl(level) >= 0; }

// The named item "pN" of the parameter constructor, or null.
TLV_ITEM *findParam(TLV_ADM *params, const char *name) {
  TLV_ITEMREF *ref = tlv_sitem(params, TLV_BYTES, name);
  return ref ? ref->item : nullptr;
}

bool isConstructor(const TLV_ITEM *item) { return (item[0] & 0x10) != 0; }

// Whether the items inside a TLV image tile its value exactly, so that
// copying them never reads past the image.
bool soundImage(const TLV_ITEM *image) {
  const uint32_t len = tlv_length(image);
  if (len < 4) return false;
  const TLV_ITEM *p = image + 4;
  const TLV_ITEM *end = image + len;
  while (p < end) {
    if (end - p < 4) return false;
    const uint32_t l = tlv_length(p);
    if (l < 4 || l > static_cast<uint32_t>(end - p)) return false;
    p += l + (l & 1);
  }
  return true;
}

// Buffer form: the items of the TLV image become the constructor "pN". 0,
// 51 or 90.
int writeBuffer(TLV_ADM *params, const char *name, const void *value) {
  auto *image = static_cast<TLV_ITEM *>(const_cast<void *>(value));
  if (tlv_typeGet(image) != kTlvImage || !soundImage(image)) return 90;
  TLV_ADM *src = nullptr;
  if (tlv_length(image) > 4 && !(src = tlviopen(params->ctx, nullptr, image, nullptr, 0, nullptr))) return 90;
  tlv_ditem(params, TLV_BYTES, name);  // whatever "pN" was before
  int rc = 0;
  if (TLV_ADM *level = tlvloa(params->ctx, params, TLV_NAMEDCONS, name, nullptr)) {
    if (src)
      for (TLV_ITEMREF *ref = tlv_sstart(src); ref && rc == 0; ref = tlv_snext(src))
        if (!tlv_cpacur(src, level)) rc = 51;
    if (!endLevel(level)) rc = 51;
  } else {
    rc = 51;
  }
  if (src) tlv_close(src);
  return rc;
}

// A set of name hashes, each kept as 32 bits (two names that share them
// only send a put the plain way): open addressing, at most a quarter full,
// so that most probes end at their first slot (0 marks a free slot; a value
// of 0 is kept as 1).
class HashSet {
 public:
  bool contains(size_t hash) const {
    if (slots_.empty()) return false;
    const uint32_t h = fold(hash);
    for (size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == h) return true;
      if (slots_[i] == 0) return false;
    }
  }
  void insert(size_t hash) { add(hash); }
  // Inserts the hash; false when it was there already.
  bool add(size_t hash) { return put(fold(hash)); }
  // Empties the set; its room stays.
  void clear() {
    std::fill(slots_.begin(), slots_.end(), 0);
    count_ = 0;
  }
  size_t room() const { return slots_.size(); }

 private:
  static uint32_t fold(size_t hash) {
    const auto h = static_cast<uint32_t>(static_cast<uint64_t>(hash) ^ (static_cast<uint64_t>(hash) >> 32));
    return h ? h : 1;
  }
  bool put(uint32_t h) {
    if (4 * (count_ + 1) > slots_.size()) grow();
    size_t i = h & (slots_.size() - 1);
    for (; slots_[i] != 0; i = (i + 1) & (slots_.size() - 1))
      if (slots_[i] == h) return false;
    slots_[i] = h;
    ++count_;
    return true;
  }
  void grow() {
    std::vector<uint32_t> old(std::max<size_t>(64, 2 * slots_.size()), 0);
    old.swap(slots_);
    count_ = 0;
    for (uint32_t h : old)
      if (h) put(h);
  }
  std::vector<uint32_t> slots_;
  size_t count_ = 0;
};

// What upx_pfld knows of the request it builds: the names of the fields
// in each field constructor "pN", kept while the request is as the last
// put left it (the same record, buffer, length and change stamp). A put closes "pN"
// compacted, and a new text field appended behind compact items leaves it
// compact: a field whose name is not known yet is appended without looking
// through "pN" for it and without compacting "pN" again, which gives the
// very bytes the plain write gives. A name already there takes the plain
// write. Names are kept as hashes; a hash already known (another name's
// too) only sends the put the plain way. After an append in place, where
// the parameter constructor and "pN" lie is kept too, so that the next
// append to "pN" neither looks the constructor up nor looks through it;
// any other put forgets it.
class FieldNames {
 public:
  // Whether the request is still as the last put left it.
  bool current(const UPI_PB *pb) const {
    return pb == pb_ && pb->msg == msg_ && msg_->start == start_ && msg_->end == end_ && msg_->stamp == stamp_;
  }
  // The names of "pN", or null when they are not known.
  HashSet *of(int index) {
    if (last_ && index == lastIndex_) return last_;  // puts run to one parameter
    auto it = names_.find(index);
    if (it == names_.end()) return nullptr;
    lastIndex_ = index;
    return last_ = &it->second;
  }
  // "pN" holds the names put from now on.
  HashSet &start(int index) {
    HashSet &set = names_[index];
    if (set.room() < spare_.room()) std::swap(set, spare_);
    set.clear();
    return set;
  }
  void drop(int index) {
    names_.erase(index);
    last_ = nullptr;
  }
  // The request as this put leaves it.
  void leave(const UPI_PB *pb) {
    pb_ = pb;
    msg_ = pb->msg;
    start_ = msg_->start;
    end_ = msg_->end;
    stamp_ = msg_->stamp;
    atIndex_ = 0;
  }
  // After leave: the parameter constructor and "pN" of an append in place.
  void appended(int index, const uint8_t *params, const uint8_t *field) {
    atIndex_ = index;
    paramsAt_ = params - start_;
    fieldAt_ = field - start_;
  }
  // Where the last append in place to "pN" left the parameter constructor
  // and "pN", while the request is still as it left it; false else.
  bool at(int index, uint8_t **params, uint8_t **field) const {
    if (index != atIndex_) return false;
    *params = msg_->start + paramsAt_;
    *field = msg_->start + fieldAt_;
    return true;
  }
  // Nothing is known of the request (one set keeps its room for the next).
  void forget() {
    pb_ = nullptr;
    atIndex_ = 0;
    if (!names_.empty()) spare_ = std::move(names_.begin()->second);
    names_.clear();
    last_ = nullptr;
  }
  // The hash of a name; n its length. A rotation and an exclusive or per
  // byte (no multiplication in the chain from byte to byte), then one
  // multiplying mix for the low bits a slot is chosen by.
  static size_t hash(const char *name, size_t n) {
    uint64_t h = 0xcbf29ce484222325u;
    for (size_t i = 0; i < n; ++i) h = step(h, static_cast<uint8_t>(name[i]));
    return static_cast<size_t>(mix(h));
  }
  // The name "pN" of parameter index (kept for the index of the last call).
  const char *paramName(int index) {
    if (index != nameIndex_) {
      nameIndex_ = index;
      *std::to_chars(name_ + 1, name_ + sizeof name_ - 1, index).ptr = '\0';
    }
    return name_;
  }
  static size_t hash(const char *name) {
    uint64_t h = 0xcbf29ce484222325u;
    for (; *name; ++name) h = step(h, static_cast<uint8_t>(*name));
    return static_cast<size_t>(mix(h));
  }

 private:
  const UPI_PB *pb_ = nullptr;
  const TLV_ADM *msg_ = nullptr;
  const uint8_t *start_ = nullptr, *end_ = nullptr;
  uint64_t stamp_ = 0;  // changes with every item added, moved or deleted
  std::unordered_map<int, HashSet> names_;
  HashSet spare_;
  static uint64_t step(uint64_t h, uint8_t c) { return ((h << 5) | (h >> 59)) ^ c; }
  static uint64_t mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdu;
    return h ^ (h >> 33);
  }
  int lastIndex_ = 0;
  HashSet *last_ = nullptr;  // the names of lastIndex_ (map nodes stay put)
  int nameIndex_ = 0;        // the index name_ names; 0 none
  char name_[16] = "p";
  int atIndex_ = 0;          // "pN" of paramsAt_ and fieldAt_; 0 none
  ptrdiff_t paramsAt_ = 0, fieldAt_ = 0;
};

FieldNames &fieldNames() {
  static FieldNames f;
  return f;
}

// Whether upx_init has nothing left to set up: the context open with its
// environment, the request record and the views made (upx_init would
// return 0 at once).
bool ready(const upx::State &s) {
  const COM_DLL *ctx = comGetDllHandle();
  return ctx && ctx->environ && s.pb && s.view && s.subView && s.result;
}

// The names of the live named items of a level (the items a lookup by
// name finds); false, with names incomplete, when an item does not lie
// inside the level.
bool collectNames(const TLV_ADM *level, HashSet &names) {
  constexpr uint8_t kDeleted = (TLV_DELETED >> 8) & 7;  // data type of a deleted item
  for (const uint8_t *p = level->start; p < level->end;) {
    if (level->end - p < 4) return false;
    const uint32_t len = tlv_length(p);
    if (len < 4 || len > static_cast<uint32_t>(level->end - p)) return false;
    if ((p[0] & 7) != kDeleted && (p[0] & 0x08)) {
      const char *name = reinterpret_cast<const char *>(p + 4);
      names.insert(FieldNames::hash(name, strnlen(name, len - 4)));
    }
    p += len + (len & 1);
  }
  return true;
}

// upx_pfld's way for a field whose name "pN" (index, name) does not hold
// yet while the request is as its last put left it: appended in place, as
// the write levels of putParam would write it. false when it was not (the
// name is known all the same: the plain write of putParam takes it then).
bool appendNew(UPI_PB *pb, FieldNames &known, int index, const char *name, const char *field, const char *value) {
  HashSet *names = known.of(index);
  if (!names || !names->add(FieldNames::hash(field))) return false;
  TLV_ADM *msg = pb->msg;
  uint8_t *params = nullptr, *inner = nullptr;
  if (!known.at(index, &params, &inner)) {
    TLV_ITEMREF *ref = tlv_sitem(msg, kParams, nullptr);
    params = ref ? ref->item : nullptr;
  }
  if (!params) return false;
  // Growth may move the buffer; the items keep their offsets.
  const ptrdiff_t paramsAt = params - msg->start;
  if (tlv_wapp2k(msg, params, name, &inner, TLV_TEXT, field, 0, value) != 0) return false;
  known.leave(pb);
  known.appended(index, msg->start + paramsAt, inner);
  return true;
}

// upi_papar; `known` (upx_pfld's text fields only) the names upx_pfld keeps
// for the request, null for the plain way alone.
int putParam(UPI_PB *pb, const char *field, const void *value, uint16_t type, uint16_t length, int index,
             FieldNames *known) {
  if (!pb || !pb->msg || !value || index < 0) return 90;
  if (field && type == TLV_NAMEDCONS) return 90;
  char name[16] = "p";
  *std::to_chars(name + 1, name + sizeof name - 1, index).ptr = '\0';
  // Checked before the parameters are opened, which moves the end back.
  if (known && !known->current(pb)) known->forget();
  TLV_ADM *msg = pb->msg;
  TLV_ADM *params = tlvlow(msg->ctx, msg, kParams, nullptr, nullptr);
  if (!params) return 51;
  int rc = 0;
  if (!field) {
    if (type == TLV_NAMEDCONS) {
      rc = writeBuffer(params, name, value);
    } else {
      if (TLV_ITEM *old = findParam(params, name); old && isConstructor(old)) {
        tlv_sitem(params, TLV_BYTES, name);
        tlv_dcur(params);
      }
      if (!tlv_witem(params, type, name, length, value)) rc = 51;
    }
  } else {
    TLV_ITEM *old = findParam(params, name);
    if (old && !isConstructor(old)) {
      tlv_sitem(params, TLV_BYTES, name);
      tlv_dcur(params);
    }
    HashSet *names = nullptr;
    if (known && !(names = known->of(index)) && !findParam(params, name))
      names = &known->start(index);  // a new "pN" holds no name yet
    const size_t hash = known ? FieldNames::hash(field) : 0;
    if (TLV_ADM *level = tlvlow(msg->ctx, params, TLV_NAMEDCONS, name, nullptr)) {
      if (names && !names->contains(hash) && !(level->flags & TLV_F_INDEXED)) {
        level->flags |= TLV_F_NOCOMPACT;  // compact already: see FieldNames
        if (!tlv_wapp(level, type, field, length, value)) rc = 51;
      } else {
        if (!tlv_witem(level, type, field, length, value)) rc = 51;
        if (known && !names && !collectNames(level, known->start(index))) known->drop(index);
      }
      if (names) names->insert(hash);
      if (!endLevel(level)) rc = 51;
    } else {
      rc = 51;
    }
  }
  if (!endLevel(params)) rc = 51;
  if (known) {
    if (rc == 0)
      known->leave(pb);
    else
      known->forget();
  }
  return rc;
}

}  // namespace

extern "C" {

int upi_papar(UPI_PB *pb, const char *field, const void *value, uint16_t type, uint16_t length, int index) {
  return putParam(pb, field, value, type, length, index, nullptr);
}

int upx_pstr(int index, const char *text) {
  upx::State &s = upx::state();
  upx_open();
  if (index < 1) {
    s.err = 90;
    return -4;
  }
  if (upx_init() != 0) {
    s.err = -4;
    return -4;
  }
  s.err = upi_papar(s.pb, nullptr, text, TLV_TEXT, 0, index);
  return s.err == 0 ? 0 : -4;
}

int upx_pfld(int index, const char *field, const char *value) {
  upx::State &s = upx::state();
  if (index < 1 || !field || !value) {
    upx_open();
    s.err = 90;
    return -4;
  }
  if (!ready(s) && upx_init() != 0) {
    s.err = -4;
    return -4;
  }
  FieldNames &known = fieldNames();
  if (s.pb && s.pb->msg) {
    if (!known.current(s.pb)) known.forget();
    if (appendNew(s.pb, known, index, known.paramName(index), field, value)) return s.err = 0;
  }
  s.err = putParam(s.pb, field, value, TLV_TEXT, 0, index, &known);
  return s.err == 0 ? 0 : -4;
}

}  // extern "C"
