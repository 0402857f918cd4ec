// Data section objects into their TLV form (asc_ds2t), with the field code
// of older objects packed anew (asc_updsbas) and the field-name table.
//
// Data section object, in memory order (little-endian; the object-file
// handler turns it from and to its stored order):
//   0   6 bytes  name characters (at most 6, up to a zero)
//   6   u16      total length
//   8   u16      date: year bits 15-9, month bits 8-5, day bits 4-0
//   10  u8       flags: bit 4 "to", 3 "ea", 2 "er", 1 "dp", 0 "ae"
//   11  u8       version in bits 7-3 (17 to 24)
//   12  u8 "pl", 13 u8 "sv", 14 u8 "dr" (rows), 15 u8 "dc" (columns)
//   16  u8       rows of static text in use, 17 u8 columns in use
//   18  u16      offset of the static text, 0 none
//   20  u16      offset of the picture text (one NUL-terminated string)
//   22  u16      offset of the section object list, 0 none
//   24  u32      kinds of the section object list: bit k-1 for kind k
//   28  u16      offset of the remark area, 0 none
//   30  u16      number of fields
//   32  u8 bits 1-0, 33 u8 bits 7-4, 35 u8 bits 7-4: "sa"
//   42  24 bytes per field:
//       0 u16 offset of the name (NUL-terminated); 2 u16 offset of the
//       field's object list, 0 none; 4 u32 its kinds; 8 u8, 9 u8 and bits
//       5-0 of the u16 at 10: "fa" bits 7-0, 15-8, 21-16; bits 15-6 of the
//       u16 at 10: offset of the field's picture in the picture text;
//       12 "dl", 14 "el" (picture length, width), 16 "il", 18 "sd", 20 "pr",
//       22 "pc", each u16.
// Object list: u16 total length (this word included), then entries on even
// offsets: u16 entry length (its 3-byte header included), kind byte, data.
// Field object kinds 1 and 2: code from entry offset 4; 3 and 6: compiled
// value programs from offset 4; 8 and 18: a u32 at offset 4.
// Remark area, to the total length: records of kind byte (0 counts as 1),
// length byte (the next record at the next even offset), u16 line
// number, field number, token position, NUL-terminated text (wcu_brem).
//
// TLV form: one constructor 0xD464 holding "oh" (the header as texts), "sf"
// (the static text unpacked, asc_upstat), "so" (the section objects "o<k>")
// and "df" (one constructor per field, named by the field, with "fa", "pi",
// "dl", "el", "il", "sd", "pr", "pc" and "fo": "q" and "p" code items for
// kinds 1 and 2, "o<k>" the data of the other entries from offset 3).
//
// An object whose lengths, offsets or lists do not fit inside it is refused
// with 27 "object format error", as one of a version the converter does not
// know; nothing outside the object is read.
#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "asc_int.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/pcconv.h"
#include "veq/wcu_blin.h"

namespace {
namespace asc_ds2t_local {

constexpr const char *kFormat = "object format error";

// The object whose fields the unparser names (asc_dfname), and the table
// of names of the last object converted to text.
thread_local const AscDs *currentDs = nullptr;
thread_local std::array<std::array<char, ASC_DS_NAMELEN + 1>, ASC_DS_FIELDS> fieldNames{};
thread_local int fieldNameCount = 0;

// Field n's name from the object being converted (the unparser's
// field-name callback).
const char *asc_dfname(int n) { return currentDs && n > 0 ? currentDs->name(uint32_t(n)) : nullptr; }

struct CurrentDs {
  explicit CurrentDs(const AscDs *ds) { currentDs = ds; }
  ~CurrentDs() { currentDs = nullptr; }
};

uint32_t even(uint32_t n) { return n + (n & 1); }

// One entry of an object list.
struct Entry {
  uint32_t off, len;
  uint8_t kind;
};

// The entries of the object list at off; false when the list or an entry
// does not lie inside the object.
bool readList(const AscDs &ds, uint32_t off, std::vector<Entry> *out) {
  if (!ds.inside(off, 2)) return false;
  const uint32_t total = asc_le16(ds.p + off);
  if (total < 2 || !ds.inside(off, total)) return false;
  const uint32_t end = off + total;
  for (uint32_t pos = off + 2; pos + 3 <= end;) {
    const uint32_t len = asc_le16(ds.p + pos);
    if (len < 3 || pos + len > end) return false;
    out->push_back(Entry{pos, len, ds.p[pos + 2]});
    pos += even(len);
  }
  return true;
}

// A remark record of the remark area.
struct Remark {
  const uint8_t *p;
  uint8_t kind, field;
};

bool readRemarks(const AscDs &ds, uint32_t off, std::vector<Remark> *out) {
  for (uint32_t pos = off; pos < ds.len;) {
    if (!ds.inside(pos, 7)) return false;
    const uint32_t len = ds.p[pos + 1];
    if (len < 7 || !ds.inside(pos, len) || !std::memchr(ds.p + pos + 6, 0, len - 6)) return false;
    uint8_t kind = ds.p[pos];
    if (kind == 0) kind = 1;
    out->push_back(Remark{ds.p + pos, kind, ds.p[pos + 4]});
    pos += even(len);
  }
  return true;
}

struct SdpCloser {
  void operator()(SDP_ADM *h) const { sdp_close(h); }
};
struct BunCloser {
  void operator()(BUN_CTX *c) const { bun_close(c); }
};
struct BpaCloser {
  void operator()(BPA_CTX *c) const { bpa_close(c); }
};

// The line chain of one field's code, freed at the end.
struct LineChain {
  WCU_BLNODE *anchor = nullptr;
  LineChain() { wcu_blin(WCU_BL_ATTACH, &anchor); }
  ~LineChain() {
    wcu_blin(WCU_BL_ATTACH, &anchor);
    wcu_blin(WCU_BL_FREE);
  }
};

// A TLV buffer written level by level; every failure is 51 without a
// message, and levels left open are closed with the buffer.
class Form {
 public:
  explicit Form(ASC_CONV *cv) : cv_(cv), root_(tlv_open(nullptr, 0, 0, nullptr, 0, nullptr)) {}
  ~Form() {
    while (!levels_.empty()) {
      tlv_close(levels_.back());
      levels_.pop_back();
    }
    if (root_) tlv_close(root_);
  }
  int open(uint16_t type, const char *name) {
    TLV_ADM *l = tlv_loa(top(), type, name, nullptr);
    if (!l) return fail();
    levels_.push_back(l);
    return 0;
  }
  int close() {
    TLV_ADM *l = levels_.back();
    levels_.pop_back();
    if (tlv_lcl(l) < 0) {
      tlv_close(l);
      return fail();
    }
    return 0;
  }
  int bytes(uint16_t type, const char *name, const void *data, size_t n) {
    if (n > TLV_MAXBUF || !tlv_wapp(top(), type, name, int32_t(n), n ? data : nullptr)) return fail();
    return 0;
  }
  int text(const char *name, const std::string &value) {
    if (!tlv_wapp(top(), TLV_TEXT, name, 0, value.c_str())) return fail();
    return 0;
  }
  // The form's bytes (free()).
  int take(uint8_t **out, uint32_t *len) {
    const int32_t used = tlv_opt(root_);
    if (used <= 0) return fail();
    void *copy = std::malloc(size_t(used));
    if (!copy) return fail();
    std::memcpy(copy, tlv_admBufStart(root_), size_t(used));
    *out = static_cast<uint8_t *>(copy);
    *len = uint32_t(used);
    return 0;
  }
  bool ok() const { return root_ != nullptr; }

 private:
  TLV_ADM *top() const { return levels_.empty() ? root_ : levels_.back(); }
  int fail() { return asc_conv_err(cv_, 51, nullptr); }
  ASC_CONV *cv_;
  TLV_ADM *root_;
  std::vector<TLV_ADM *> levels_;
};

std::string num(unsigned v) { return std::to_string(v); }
std::string hex(uint32_t v, int digits) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%0*x", digits, unsigned(v));
  return b;
}

class Converter {
 public:
  Converter(const AscDs &ds, Form &f, ASC_CONV *cv) : ds_(ds), f_(f), cv_(cv) {}

  int run() {
    int rc;
    if ((rc = f_.open(ASC_DS_FORM, nullptr)) || (rc = header()) || (rc = staticText()) || (rc = sectionObjects()) ||
        (rc = fields()))
      return rc;
    return f_.close();
  }

 private:
  const uint8_t *p() const { return ds_.p; }
  int format() { return asc_conv_err(cv_, 27, kFormat); }

  int header() {
    int rc;
    if ((rc = f_.open(TLV_NAMEDCONS, "oh"))) return rc;
    const std::string name(reinterpret_cast<const char *>(p()), strnlen(reinterpret_cast<const char *>(p()), 6));
    const unsigned date = asc_le16(p() + 8);
    char da[16];
    std::snprintf(da, sizeof da, "%02u%02u%02u", date >> 9, (date >> 5) & 15, date & 31);
    const uint8_t flags = p()[10];
    const uint32_t sa = uint32_t(p()[35] & 0xF0) << 24 | uint32_t(p()[33] & 0xF0) << 8 | (p()[32] & 3u);
    const std::pair<const char *, std::string> items[] = {
        {"na", name},
        {"da", da},
        {"ov", num(p()[11] >> 3)},
        {"to", num(flags >> 4 & 1)},
        {"ea", num(flags >> 3 & 1)},
        {"er", num(flags >> 2 & 1)},
        {"dp", num(flags >> 1 & 1)},
        {"ae", num(flags & 1)},
        {"pl", num(p()[12])},
        {"sv", num(p()[13])},
        {"dr", num(p()[14])},
        {"dc", num(p()[15])},
        {"sa", hex(sa, 8)},
    };
    for (const auto &it : items)
      if ((rc = f_.text(it.first, it.second))) return rc;
    return f_.close();
  }

  int staticText() {
    const uint32_t off = asc_le16(p() + 18);
    if (!off) return 0;
    if (off < ASC_DS_HEAD || off >= ds_.len) return format();
    std::string text;
    if (int rc = asc_upstat(p() + off, p() + ds_.len, ds_, &text, cv_)) return rc;
    return f_.bytes(TLV_BYTES, "sf", text.data(), text.size());
  }

  int sectionObjects() {
    const uint32_t off = asc_le16(p() + 22);
    if (!off) return 0;
    std::vector<Entry> list;
    if (off < ASC_DS_HEAD || !readList(ds_, off, &list)) return format();
    int rc;
    if ((rc = f_.open(TLV_NAMEDCONS, "so"))) return rc;
    for (const Entry &e : list)
      if ((rc = f_.bytes(TLV_BYTES, ("o" + num(e.kind)).c_str(), p() + e.off + 3, e.len - 3))) return rc;
    return f_.close();
  }

  int fields() {
    if (!ds_.count) return 0;
    int rc;
    if ((rc = f_.open(TLV_NAMEDCONS, "df"))) return rc;
    const uint32_t pool = asc_le16(p() + 20);
    for (uint32_t n = 1; n <= ds_.count; ++n) {
      const uint8_t *e = ds_.entry(n);
      if ((rc = f_.open(TLV_NAMEDCONS, ds_.name(n)))) return rc;
      const uint32_t word = asc_le32(e + 8);
      const uint32_t fa = word & 0x3FFFFF, picture = word >> 22;
      if ((rc = f_.text("fa", hex(fa, 8)))) return rc;
      const uint16_t el = asc_le16(e + 14);
      if (pool && (fa & 3) == 0) {
        // "el" characters of the picture text, or fewer where it ends.
        const uint64_t at = uint64_t(pool) + picture;
        if (at > ds_.len) return format();
        size_t n = std::min<size_t>(el, size_t(ds_.len - at));
        if (const void *nul = std::memchr(p() + at, 0, n))
          n = size_t(static_cast<const uint8_t *>(nul) - (p() + at));
        else if (n < el)
          return format();
        if ((rc = f_.text("pi", std::string(reinterpret_cast<const char *>(p() + at), n)))) return rc;
      }
      const std::pair<const char *, std::string> items[] = {
          {"dl", num(asc_le16(e + 12))}, {"el", num(el)},
          {"il", num(asc_le16(e + 16))}, {"sd", hex(asc_le16(e + 18), 4)},
          {"pr", num(asc_le16(e + 20))}, {"pc", num(asc_le16(e + 22))},
      };
      for (const auto &it : items)
        if ((rc = f_.text(it.first, it.second))) return rc;
      if (const uint32_t fo = asc_le16(e + 2))
        if ((rc = fieldObjects(n, fo))) return rc;
      if ((rc = f_.close())) return rc;
    }
    return f_.close();
  }

  int fieldObjects(uint32_t field, uint32_t off) {
    std::vector<Entry> list;
    if (off < ASC_DS_HEAD || !readList(ds_, off, &list)) return format();
    int rc;
    if ((rc = f_.open(TLV_NAMEDCONS, "fo"))) return rc;
    for (const Entry &e : list) {
      if (e.kind == 1 || e.kind == 2) {
        if ((rc = asc_updsbas(e, field))) return rc;
        continue;
      }
      std::vector<uint8_t> data(p() + e.off + 3, p() + e.off + e.len);
      if (e.kind == 3 || e.kind == 6) {
        if (e.len < 4) return format();
        if (com_pcbas(data.data() + 1, e.len - 4)) return format();
      } else if (e.kind == 8 || e.kind == 18) {
        if (e.len < 8) return format();
        std::reverse(data.begin() + 1, data.begin() + 5);
      }
      if ((rc = f_.bytes(TLV_BYTES, ("o" + num(e.kind)).c_str(), data.data(), data.size()))) return rc;
    }
    return f_.close();
  }

  // The code of a kind-1 or kind-2 entry as a code item "q" or "p": code in
  // the newer form as it is; a chain of packed lines with the field's
  // remarks merged in, each line printed and compiled anew, wrapped into the
  // newer form.
  int asc_updsbas(const Entry &e, uint32_t field) {
    const char *name = e.kind == 1 ? "q" : "p";
    if (e.len < 4) return format();
    const uint8_t *code = p() + e.off + 4;
    const uint32_t n = e.len - 4;
    if (n >= 4 && sdp_gbasic(code)) return f_.bytes(ASC_DS_CODE, name, code, n);

    std::unique_ptr<BUN_CTX, BunCloser> unparser(bun_open(nullptr, asc_dfname));
    uint16_t status = 0;
    // The field names the unparser writes compile back to the same fields.
    const int32_t alpha = (asc_le32(ds_.entry(field) + 8) & 3) ? 1 : 0;
    std::unique_ptr<BPA_CTX, BpaCloser> compiler(asc_bpa_open(BPA_KIND_SUBR, &status, table().data(), alpha));
    if (!unparser || !compiler) return asc_conv_err(cv_, 51, "memory allocation error");
    LineChain chain;
    // Lines from the entry's start to a line of no statements.
    for (uint32_t pos = 0; pos + 4 <= n;) {
      const uint32_t len = code[pos];
      if (len <= 4) break;
      if (pos + len > n) return format();
      if (int rc = wcu_blin(WCU_BL_PUT, code + pos)) return asc_conv_err(cv_, rc, nullptr);
      pos += even(len);
    }
    if (const uint32_t area = asc_le16(p() + 28)) {
      std::vector<Remark> remarks;
      if (area < ASC_DS_HEAD || !readRemarks(ds_, area, &remarks)) return format();
      uint8_t line[256];
      for (const Remark &r : remarks) {
        if (r.field != field || r.kind != e.kind) continue;
        // A remark its line cannot take is refused rather than lost.
        if (const int rc = wcu_brem(r.p, 1, line)) return rc == 51 ? asc_conv_err(cv_, 51, nullptr) : format();
      }
    }
    std::vector<uint8_t> lines;
    wcu_blin(WCU_BL_SEEK, 0);
    for (int more = 0; more == 0; more = wcu_blin(WCU_BL_NEXT)) {
      uint8_t *l = nullptr;
      wcu_blin(WCU_BL_GET, &l);
      if (!l) break;
      char text[301] = {};
      if (bun_line(l, text, 300, unparser.get()) > 3) continue;
      uint8_t out[300] = {};
      const char *cursor = text;
      const int rc = asc_bpa_line(&cursor, out, compiler.get());
      if (rc == 3) continue;
      if (rc > 3) return asc_conv_err(cv_, 51, std::string("basic syntax error : ") + text);
      lines.insert(lines.end(), out, out + out[0]);
      if (lines.size() & 1) lines.push_back(0);
    }
    std::unique_ptr<SDP_ADM, SdpCloser> h(sdp_open(nullptr, uint32_t(lines.size() + 64)));
    if (!h || com_bconv(lines.data(), uint32_t(lines.size()), h.get()))
      return asc_conv_err(cv_, 51, "sdp_open error");
    return f_.bytes(ASC_DS_CODE, name, sdp_buffer(h.get()), sdp_bufused(h.get()));
  }

  // The section's fields for the compiler: a field without a picture
  // (attribute bits 1-0 set) takes any text.
  const std::vector<BPA_FIELD> &table() {
    if (table_.empty()) {
      for (uint32_t n = 1; n <= ds_.count; ++n)
        table_.push_back(BPA_FIELD{ds_.name(n), (asc_le32(ds_.entry(n) + 8) & 3) ? 1 : 0});
      table_.push_back(BPA_FIELD{nullptr, 0});
    }
    return table_;
  }

  const AscDs &ds_;
  Form &f_;
  ASC_CONV *cv_;
  std::vector<BPA_FIELD> table_;
};

}  // namespace asc_ds2t_local
}  // namespace

bool AscDs::open(const uint8_t *obj, uint32_t size) {
  if (!obj || size < ASC_DS_HEAD) return false;
  p = obj;
  len = asc_le16(obj + 6);
  if (len < ASC_DS_HEAD || len > size) return false;
  count = asc_le16(obj + 30);
  return inside(ASC_DS_HEAD, uint64_t(ASC_DS_ENTRY) * count);
}

const char *AscDs::name(uint32_t n) const {
  if (n < 1 || n > count) return nullptr;
  const uint32_t off = asc_le16(entry(n));
  if (off < ASC_DS_HEAD || off >= len || !std::memchr(p + off, 0, len - off)) return nullptr;
  return reinterpret_cast<const char *>(p + off);
}

void asc_sdftab(const std::vector<std::string> &names) {
  asc_ds2t_local::fieldNameCount = 0;
  for (const std::string &n : names) {
    if (asc_ds2t_local::fieldNameCount == ASC_DS_FIELDS) break;
    auto &slot = asc_ds2t_local::fieldNames[size_t(asc_ds2t_local::fieldNameCount++)];
    const size_t k = std::min(n.size(), ASC_DS_NAMELEN);
    std::memcpy(slot.data(), n.data(), k);
    slot[k] = 0;
  }
}

const char *asc_windfname(int n) {
  return n >= 1 && n <= asc_ds2t_local::fieldNameCount ? asc_ds2t_local::fieldNames[size_t(n - 1)].data() : nullptr;
}

int asc_ds2t(const uint8_t *obj, uint32_t size, uint8_t **form, uint32_t *formLen, ASC_CONV *cv) {
  *form = nullptr;
  *formLen = 0;
  try {
    if (int rc = asc_begin(cv, "memory alloc error")) return rc;
    AscDs ds;
    if (!ds.open(obj, size)) return asc_conv_err(cv, 27, asc_ds2t_local::kFormat);
    const int version = obj[11] >> 3;
    if (version < 17 || version > 24) return asc_conv_err(cv, 27, asc_ds2t_local::kFormat);
    if (ds.count > ASC_DS_FIELDS) return asc_conv_err(cv, 90, ASC_M_FIELDS);
    std::vector<std::string> names;
    for (uint32_t n = 1; n <= ds.count; ++n) {
      const char *name = ds.name(n);
      if (!name) return asc_conv_err(cv, 27, asc_ds2t_local::kFormat);
      if (std::strlen(name) > ASC_DS_NAMELEN) return asc_conv_err(cv, 90, ASC_M_FIELDNAME);
      names.emplace_back(name);
    }
    asc_sdftab(names);
    asc_ds2t_local::CurrentDs current(&ds);
    asc_ds2t_local::Form f(cv);
    if (!f.ok()) return asc_conv_err(cv, 51, nullptr);
    if (int rc = asc_ds2t_local::Converter(ds, f, cv).run()) return rc;
    return f.take(form, formLen);
  } catch (const std::bad_alloc &) {
    return asc_conv_err(cv, 51, "memory alloc error");
  }
}
