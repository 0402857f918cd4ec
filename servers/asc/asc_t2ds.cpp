// The TLV form of a data section packed into a data section object
// (asc_t2ds), with the field table for the compiler (asc_count_dyn_field).
// Object layout and TLV form: asc_ds2t.cpp.
//
// The object is built in this order: header, field table, per field its
// name and its object list, the static text, the picture text (one
// NUL-terminated string, then an even offset), the section object list.
// Field code comes as the text reader stored it: source lines (0xC900,
// compiled as a routine) or ASCII-SDP text (0xC901, read into a packet),
// both with the section's fields known to the compiler.
//
// The object grows as it is written, so compiled code longer than its
// source cannot pass its end; offsets and the total length must fit 16
// bits. Every failure is reported and gives no object.
#include <algorithm>
#include <memory>
#include <new>

#include "asc_int.h"
#include "veq/bind.h"
#include "veq/pcconv.h"

namespace {
namespace asc_t2ds_local {

constexpr const char *kConversion = "conversion error";
constexpr size_t kNameChars = 6;     // the name field of the header
constexpr uint32_t kPictureMax = 1023;  // an offset in bits 15-6
constexpr uint32_t kPacketStart = 16384;

struct SdpCloser {
  void operator()(SDP_ADM *h) const { sdp_close(h); }
};
struct BpaCloser {
  void operator()(BPA_CTX *c) const { bpa_close(c); }
};

bool nameIs(const AscItem &it, const char *name) { return it.named && std::strcmp(it.name, name) == 0; }

// The items directly inside the constructor c (checked by asc_tlvSound).
std::vector<AscItem> children(const AscItem &c) {
  std::vector<AscItem> out;
  if (!c.constr) return out;
  for (const uint8_t *p = c.value, *e = c.value + c.vlen; p < e;) {
    AscItem it;
    if (!asc_tlvItem(p, size_t(e - p), &it)) break;
    p += it.step();
    if (!it.deleted()) out.push_back(it);
  }
  return out;
}

const AscItem *child(const std::vector<AscItem> &items, const char *name) {
  for (const AscItem &it : items)
    if (nameIs(it, name)) return &it;
  return nullptr;
}

// The value of a text item up to its NUL.
std::string text(const AscItem &it) {
  const char *v = reinterpret_cast<const char *>(it.value);
  return std::string(v, strnlen(v, it.vlen));
}

// A number of a text item: decimal, or with base 16 hexadecimal (with or
// without "0x"); digits that do not parse give 0.
uint32_t number(const AscItem &it, int base = 10) {
  const std::string s = text(it);
  return uint32_t(std::strtoul(s.c_str(), nullptr, base));
}

// The kind of an object list item named "o" and digits; -1 for any other
// name.
int kindOf(const AscItem &it) {
  if (!it.named || it.name[0] != 'o' || !it.name[1]) return -1;
  for (const char *p = it.name + 1; *p; ++p)
    if (*p < '0' || *p > '9') return -1;
  const long k = std::strtol(it.name + 1, nullptr, 10);
  return k <= 255 ? int(k) : -1;
}

uint32_t kindBit(int kind) { return kind >= 1 && kind <= 32 ? 1u << (kind - 1) : 0; }

class Packer {
 public:
  Packer(int protect, ASC_CONV *cv) : protect_(protect), cv_(cv) {}

  int run(const AscItem &form, std::vector<uint8_t> &obj) {
    const std::vector<AscItem> top = children(form);
    obj.assign(ASC_DS_HEAD, 0);
    int rc;
    if ((rc = header(child(top, "oh"), obj))) return rc;
    if (const AscItem *df = child(top, "df"))
      if ((rc = fields(*df, obj))) return rc;
    if (const AscItem *sf = child(top, "sf")) {
      if ((rc = offset(obj, 18, obj.size()))) return rc;
      if ((rc = asc_pkstat(sf->value, sf->vlen, fields_, obj, cv_))) return rc;
    }
    if ((rc = offset(obj, 20, obj.size()))) return rc;
    obj.insert(obj.end(), pictures_.begin(), pictures_.end());
    obj.push_back(0);
    if (obj.size() & 1) obj.push_back(0);
    if (const AscItem *so = child(top, "so")) {
      uint32_t kinds = 0;
      if ((rc = offset(obj, 22, obj.size())) || (rc = list(*so, false, obj, &kinds))) return rc;
      asc_putle32(obj.data() + 24, kinds);
    }
    if (obj.size() > 0xFFFF) return asc_conv_err(cv_, 90, kConversion);
    asc_putle16(obj.data() + 6, uint32_t(obj.size()));
    return 0;
  }

 private:
  // Stores the offset off at 'at'; 90 when it does not fit 16 bits.
  int offset(std::vector<uint8_t> &obj, size_t at, size_t off) {
    if (off > 0xFFFF) return asc_conv_err(cv_, 90, kConversion);
    asc_putle16(obj.data() + at, uint32_t(off));
    return 0;
  }

  int header(const AscItem *oh, std::vector<uint8_t> &obj) {
    if (!oh || !oh->constr) return asc_conv_err(cv_, 90, kConversion);
    const std::vector<AscItem> items = children(*oh);
    const AscItem *na = child(items, "na"), *da = child(items, "da");
    if (!na || !da) return asc_conv_err(cv_, 90, kConversion);
    uint8_t *h = obj.data();
    // The name field holds 6 characters; the length and the date follow it.
    const std::string name = text(*na);
    std::memcpy(h, name.data(), std::min(name.size(), kNameChars));
    // "yymmdd": the day and month are the last four digits.
    const std::string d = text(*da);
    if (d.size() >= 4) {
      const unsigned day = unsigned(std::atoi(d.substr(d.size() - 2).c_str()));
      const unsigned month = unsigned(std::atoi(d.substr(d.size() - 4, 2).c_str()));
      const unsigned year = unsigned(std::atoi(d.substr(0, d.size() - 4).c_str()));
      asc_putle16(h + 8, (year & 0x7F) << 9 | (month & 15) << 5 | (day & 31));
    }
    static const struct {
      const char *name;
      int bit;
    } kFlags[] = {{"to", 4}, {"ea", 3}, {"er", 2}, {"dp", 1}, {"ae", 0}};
    for (const auto &f : kFlags)
      if (const AscItem *it = child(items, f.name); it && number(*it)) h[10] |= uint8_t(1 << f.bit);
    if (const AscItem *it = child(items, "ov")) h[11] = uint8_t((h[11] & 7) | (number(*it) & 31) << 3);
    static const struct {
      const char *name;
      int at;
    } kBytes[] = {{"pl", 12}, {"sv", 13}, {"dr", 14}, {"dc", 15}};
    for (const auto &b : kBytes)
      if (const AscItem *it = child(items, b.name)) h[b.at] = uint8_t(number(*it));
    if (const AscItem *it = child(items, "sa")) {
      const uint32_t sa = number(*it, 16);
      h[32] = uint8_t((h[32] & ~3u) | (sa & 3));
      h[33] = uint8_t((h[33] & 0x0F) | ((sa >> 8) & 0xF0));
      h[35] = uint8_t((h[35] & 0x0F) | ((sa >> 24) & 0xF0));
    }
    return 0;
  }

  int fields(const AscItem &df, std::vector<uint8_t> &obj) {
    std::vector<AscItem> items;
    int rc;
    if ((rc = asc_count_dyn_field(df, &items, &table_, cv_))) return rc;
    asc_putle16(obj.data() + 30, uint32_t(items.size()));
    obj.resize(ASC_DS_HEAD + ASC_DS_ENTRY * items.size(), 0);
    for (size_t i = 0; i < items.size(); ++i) {
      fields_.push_back(AscDsField{items[i].name, 0});
      if ((rc = field(items[i], ASC_DS_HEAD + ASC_DS_ENTRY * i, table_.names[i].type, obj))) return rc;
      fields_.back().el = asc_le16(obj.data() + ASC_DS_HEAD + ASC_DS_ENTRY * i + 14);
    }
    return 0;
  }

  int field(const AscItem &f, size_t e, int32_t alpha, std::vector<uint8_t> &obj) {
    int rc;
    if ((rc = offset(obj, e, obj.size()))) return rc;
    obj.insert(obj.end(), f.name, f.name + std::strlen(f.name) + 1);
    if (obj.size() & 1) obj.push_back(0);
    const std::vector<AscItem> items = children(f);
    static const struct {
      const char *name;
      int at, base;
    } kWords[] = {{"dl", 12, 10}, {"el", 14, 10}, {"il", 16, 10}, {"sd", 18, 16}, {"pr", 20, 10}, {"pc", 22, 10}};
    for (const auto &w : kWords)
      if (const AscItem *it = child(items, w.name)) asc_putle16(obj.data() + e + w.at, number(*it, w.base));
    if (const AscItem *fa = child(items, "fa")) {
      const uint32_t v = number(*fa, 16);
      obj[e + 8] = uint8_t(v);
      obj[e + 9] = uint8_t(v >> 8);
      obj[e + 10] = uint8_t((obj[e + 10] & 0xC0) | ((v >> 16) & 0x3F));
    }
    if (const AscItem *pi = child(items, "pi")) {
      const std::string picture = text(*pi);
      size_t at = pictures_.find(picture);
      if (at == std::string::npos) {
        at = pictures_.size();
        pictures_ += picture;
      }
      if (at > kPictureMax) return asc_conv_err(cv_, 90, kConversion);
      const uint32_t word = asc_le16(obj.data() + e + 10);
      asc_putle16(obj.data() + e + 10, (word & 0x3F) | uint32_t(at) << 6);
    }
    if (const AscItem *fo = child(items, "fo")) {
      uint32_t kinds = 0;
      if ((rc = offset(obj, e + 2, obj.size()))) return rc;
      if ((rc = list(*fo, true, obj, &kinds, alpha))) return rc;
      asc_putle32(obj.data() + e + 4, kinds);
    }
    return 0;
  }

  // An object list from the items of c: the field objects (code items "p"
  // and "q" compiled) or the section objects (kind 0 refused).
  int list(const AscItem &c, bool fieldObjects, std::vector<uint8_t> &obj, uint32_t *kinds, int32_t alpha = 0) {
    const size_t start = obj.size();
    obj.resize(start + 2, 0);
    for (const AscItem &it : children(c)) {
      if (obj.size() & 1) obj.push_back(0);
      const size_t at = obj.size();
      int kind = -1;
      std::vector<uint8_t> data;  // from entry offset 3
      if (fieldObjects && (nameIs(it, "q") || nameIs(it, "p"))) {
        kind = nameIs(it, "q") ? 1 : 2;
        data.push_back(0);  // filler: the code starts at offset 4
        if (int rc = code(it, alpha, data)) return rc;
      } else {
        kind = kindOf(it);
        if (kind < 0 || (!fieldObjects && kind == 0)) return asc_conv_err(cv_, 90, kConversion);
        data.assign(it.value, it.value + it.vlen);
        if (fieldObjects && (kind == 3 || kind == 6) && data.size() > 1 &&
            com_pcbas(data.data() + 1, uint32_t(data.size() - 1)))
          return asc_conv_err(cv_, 90, kConversion);
        if (fieldObjects && (kind == 8 || kind == 18) && data.size() >= 5) std::reverse(data.begin() + 1, data.begin() + 5);
      }
      const size_t len = data.size() + 3;
      if (len > 0xFFFF) return asc_conv_err(cv_, 90, kConversion);
      obj.resize(at + 3);
      asc_putle16(obj.data() + at, uint32_t(len));
      obj[at + 2] = uint8_t(kind);
      obj.insert(obj.end(), data.begin(), data.end());
      *kinds |= kindBit(kind);
    }
    const size_t total = obj.size() - start;
    if (total > 0xFFFF) return asc_conv_err(cv_, 90, kConversion);
    asc_putle16(obj.data() + start, uint32_t(total));
    if (obj.size() & 1) obj.push_back(0);
    return 0;
  }

  // The code of a "p" or "q" item, compiled for the section's fields and
  // appended to data: source lines (Nid 0) as a routine, ASCII-SDP text
  // (Nid 1) as a packet.
  int code(const AscItem &it, int32_t alpha, std::vector<uint8_t> &data) {
    uint16_t status = 0;
    std::unique_ptr<BPA_CTX, BpaCloser> compiler(asc_bpa_open(BPA_KIND_FIELD, &status, table_.fields.data(), alpha));
    if (!compiler) return asc_conv_err(cv_, 51, "memory alloc error");
    const std::string src = text(it);
    AscCompileKind k;
    k.kind = BPA_KIND_FIELD;
    k.protect = protect_;
    if (it.nid == 0) {
      AscCode code;
      const int rc = asc_bspack(AscCur{}, src.data(), src.data() + src.size(), k, code, compiler.get(), cv_);
      if (rc > 3) return rc;
      data.insert(data.end(), code.begin(), code.end());
      return 0;
    }
    std::unique_ptr<SDP_ADM, SdpCloser> pk(sdp_open(nullptr, kPacketStart));
    if (!pk) return asc_conv_err(cv_, 51, "sdp_open error");
    AscCur c(src.data(), uint32_t(src.size()));
    c.body = src.data();
    asc_bpa_remrem(protect_, compiler.get());
    const int rc = asc_asconv(c, pk.get(), k, compiler.get(), cv_);
    if (rc > 3) return rc;
    const uint8_t *bytes = sdp_buffer(pk.get());
    data.insert(data.end(), bytes, bytes + sdp_bufused(pk.get()));
    return 0;
  }

  int protect_;
  ASC_CONV *cv_;
  AscDsTable table_;
  std::vector<AscDsField> fields_;
  std::string pictures_;
};

}  // namespace asc_t2ds_local
}  // namespace

int asc_count_dyn_field(const AscItem &df, std::vector<AscItem> *fields, AscDsTable *table, ASC_CONV *cv) {
  fields->clear();
  table->names.clear();
  table->fields.clear();
  for (const AscItem &f : asc_t2ds_local::children(df)) {
    if (!f.named || !f.constr) return asc_conv_err(cv, 90, asc_t2ds_local::kConversion);
    if (fields->size() == size_t(ASC_DS_FIELDS)) return asc_conv_err(cv, 90, ASC_M_FIELDS);
    if (std::strlen(f.name) > ASC_DS_NAMELEN) return asc_conv_err(cv, 90, ASC_M_FIELDNAME);
    fields->push_back(f);
    // A field without a picture takes any text; one with a picture holds
    // a number.
    const std::vector<AscItem> items = asc_t2ds_local::children(f);
    table->names.push_back(AscDsTable::Name{f.name, asc_t2ds_local::child(items, "pi") ? 0 : 1});
  }
  for (const auto &n : table->names) table->fields.push_back(BPA_FIELD{n.name.c_str(), n.type});
  table->fields.push_back(BPA_FIELD{nullptr, 0});
  return 0;
}

uint8_t *asc_t2ds(const uint8_t *form, uint32_t formLen, uint32_t *length, int protect, ASC_CONV *cv) {
  *length = 0;
  try {
    if (asc_begin(cv, "memory alloc error")) return nullptr;
    AscItem top;
    if (!asc_tlvSound(form, formLen) || !asc_tlvItem(form, formLen, &top) || (top.type & 0x7FFF) != (ASC_DS_FORM & 0x7FFF) ||
        !top.constr) {
      asc_conv_err(cv, 90, asc_t2ds_local::kConversion);
      return nullptr;
    }
    std::vector<uint8_t> obj;
    if (asc_t2ds_local::Packer(protect, cv).run(top, obj)) return nullptr;
    auto *out = static_cast<uint8_t *>(std::malloc(obj.size()));
    if (!out) {
      asc_conv_err(cv, 51, "memory alloc error");
      return nullptr;
    }
    std::memcpy(out, obj.data(), obj.size());
    *length = uint32_t(obj.size());
    return out;
  } catch (const std::bad_alloc &) {
    asc_conv_err(cv, 51, "memory alloc error");
    return nullptr;
  }
}
