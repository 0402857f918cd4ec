// Data Section Creator: the fields' Basic code while a section is edited.
// The code of every dynamic field lives in the cross-reference table as a
// graph program per kind (pre and post); the object holds none of it until
// it is merged back for filing. Older objects' byte-code lines (with their
// remarks in the field code area) are printed and compiled anew on the way
// in. Also the field-name check and the Basic function of the main loop
// with its exchange with the Basic editor.
#include <cstring>
#include <memory>
#include <tuple>

#include "veq/bpa.h"
#include "veq/bun.h"
#include "veq/rez.h"
#include "veq/sdp.h"
#include "veq/wcu.h"
#include "veq/wcu_bed.h"
#include "veq/wcu_blin.h"

namespace rez {

namespace {

// Words of VEQ-Basic that no field may be named.
const char *const kReserved[] = {
    "!fid", "!inp",   "!pre",   "!emp",    "!retc",   "!guard",  "and",     "or",      "not",     "xor",
    "let",  "goto",   "go to",  "go",      "to",      "if",      "then",    "on",      "gosub",   "sect",
    "attr", "mode",   "stop",   "exit",    "return",  "err",     "warn",    "rem",     "call",    "buf_op",
    "key_op", "ups_op", "abs",  "int",     "sgn",     "tim",     "day",     "sys",     "len",     "num",
    "str",  "dat",    "cdv",    "cdc",     "pos",     "veqdir",  "veqfile", "isalpha", "isupper", "islower",
    "isnum", "isalnum", "toupper", "tolower", "toname", "ustr",  "buf_ref", "expand",  "hex",     "set",
    "res",  "tog",    "def",
};

bool dsbIsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192; }
bool dsbIsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

struct BunCloser {
  void operator()(BUN_CTX *c) const { bun_close(c); }
};
struct BpaCloser {
  void operator()(BPA_CTX *c) const { bpa_close(c); }
};
struct SdpCloser {
  void operator()(SDP_ADM *h) const { sdp_close(h); }
};

// The line chain of one field's code, freed at the end.
struct LineChain {
  WCU_BLNODE *anchor = nullptr;
  LineChain() { wcu_blin(WCU_BL_ATTACH, &anchor); }
  ~LineChain() {
    wcu_blin(WCU_BL_ATTACH, &anchor);
    wcu_blin(WCU_BL_FREE);
  }
  LineChain(const LineChain &) = delete;
  LineChain &operator=(const LineChain &) = delete;
};

uint32_t dsbFieldCount(const dsc::Object &o) { return o.size() >= dsc::kHeadLen ? dsc::rd16(o.data(), dsc::H_FIELDS) : 0; }
uint32_t dsbEntryOf(uint32_t k) { return dsc::kHeadLen + dsc::kEntryLen * (k - 1); }
int kindOf(const uint8_t *o, uint32_t k) { return (dsc::rd32(o, dsbEntryOf(k) + dsc::F_FLAGS) & 3) != 0 ? 1 : 0; }
const char *dsbNameOf(const uint8_t *o, uint32_t k) {
  return reinterpret_cast<const char *>(o) + dsc::rd16(o, dsbEntryOf(k) + dsc::F_NAME);
}

// The format number of an object version: 19 to 25 give 2 to 8, others 1.
int formatOf(int version) { return version >= 19 && version <= 25 ? version - 17 : 1; }

// The fields for the compiler, names pointing into the object.
std::vector<BPA_FIELD> compilerFields(const uint8_t *o) {
  std::vector<BPA_FIELD> t;
  const uint32_t n = dsc::rd16(o, dsc::H_FIELDS);
  for (uint32_t k = 1; k <= n; ++k) t.push_back(BPA_FIELD{dsbNameOf(o, k), kindOf(o, k)});
  t.push_back(BPA_FIELD{nullptr, 0});
  return t;
}

// A record of the field code area: kind (0 counts as 1), length, line
// number, field, statement position, remark text.
struct Remark {
  const uint8_t *p;
  int kind, field;
};

// The records of the field code area; those past a malformed one are
// not read.
std::vector<Remark> remarksOf(const uint8_t *o) {
  std::vector<Remark> out;
  const uint32_t total = dsc::rd16(o, dsc::H_LENGTH);
  const uint32_t area = dsc::rd16(o, dsc::H_CODEAREA);
  if (area < dsc::kHeadLen) return out;
  for (uint32_t pos = area; pos + 7 <= total;) {
    const uint32_t len = o[pos + 1];
    if (len < 7 || pos + len > total || std::memchr(o + pos + 6, 0, len - 6) == nullptr) break;
    out.push_back(Remark{o + pos, o[pos] == 0 ? 1 : o[pos], o[pos + 4]});
    pos += len + (len & 1);
  }
  return out;
}

bool wanted(const Remark &r, int item) { return item == 2 ? (r.kind == 2 || r.kind == 3) : r.kind == 1; }

void dsbRaiseVersion(int version) {
  State &s = st();
  if (s.section.version < version) s.section.version = version;
  if (s.sss.size() > dsc::H_VERSION && (s.sss[dsc::H_VERSION] >> 3) < version) {
    s.sss[dsc::H_VERSION] = uint8_t((s.sss[dsc::H_VERSION] & 7) | version << 3);
  }
}

void setVersion(int version) {
  State &s = st();
  s.section.version = version;
  if (s.sss.size() > dsc::H_VERSION) s.sss[dsc::H_VERSION] = uint8_t((s.sss[dsc::H_VERSION] & 7) | version << 3);
}

// The field table text of the Basic editor: "name,kind;" for each field.
std::string editorFields(const uint8_t *o) {
  std::string t;
  const uint32_t n = dsc::rd16(o, dsc::H_FIELDS);
  for (uint32_t k = 1; k <= n; ++k) {
    t += dsbNameOf(o, k);
    t += ',';
    t += std::to_string(kindOf(o, k));
    t += ';';
  }
  return t;
}

}  // namespace

bool rez_is_keyword(const std::string &name) {
  for (const char *w : kReserved) {
    if (name == w) return true;
  }
  return false;
}

const char *dsr_03_check_fid_name(const std::string &name) {
  const size_t dot = name.find('.');
  if ((dot == std::string::npos ? name.size() : name.size() - dot - 1) > 30 ||
      (dot != std::string::npos && dot + 1 >= 32)) {
    return "ERR18FID2LONG";
  }
  if (dot == std::string::npos) {
    for (const char *w : kReserved) {
      if (name == w) return "ERR15KEYWORD";
    }
  }
  const auto at = [&name](size_t i) { return i < name.size() ? static_cast<unsigned char>(name[i]) : 0; };
  size_t i = 0;
  if (dsbIsLetter(at(0))) {
    i = 1;
  } else if (at(0) == '%' && (dsbIsLetter(at(1)) || ((at(1) == '$' || at(1) == '!') && dsbIsLetter(at(2))))) {
    i = dsbIsLetter(at(1)) ? 2 : 3;
  } else if ((at(0) == '$' || at(0) == '!') && dsbIsLetter(at(1))) {
    i = 2;
  } else {
    return "ERR33ALPHETC";
  }
  bool dotSeen = dot != std::string::npos && dot < i;
  for (; i < name.size(); ++i) {
    const unsigned char c = at(i);
    if (dsbIsLetter(c) || dsbIsDigit(c) || c == '_') continue;
    if (c == '.' && !dotSeen && i == dot) {
      dotSeen = true;
      continue;
    }
    if (c == '[') {
      // An index of digits, at the very end only.
      size_t j = i + 1;
      while (dsbIsDigit(at(j))) ++j;
      if (j > i + 1 && at(j) == ']' && j + 1 == name.size()) return nullptr;
    }
    return "ERR13LETDIG";
  }
  return nullptr;
}

std::vector<uint8_t> rez_t2_basic_line_chain(const uint8_t *o, int field, int item) {
  std::vector<uint8_t> chain;
  const uint32_t at = dsc::dsr_20_find_dd_opts(o, field, item);
  const uint8_t *code = at != 0 ? o + at + 4 : nullptr;
  const uint32_t n = at != 0 ? dsc::rd16(o, at) - 4 : 0;
  if (n >= 4 && sdp_gbasic(reinterpret_cast<const SDP_ITEM *>(code)) != 0) return {code, code + n};

  // Byte-code lines: into a chain by line number, the remarks of the field
  // code area into their lines, each line printed and compiled anew.
  LineChain lines;
  for (uint32_t pos = 0; pos + 4 <= n;) {
    const uint32_t len = code[pos];
    if (len <= 4 || pos + len > n) break;
    if (const int rc = wcu_blin(WCU_BL_PUT, code + pos)) dsr_01_close_down(rc == 51 ? 1 : rc);
    pos += len + (len & 1);
  }
  uint8_t line[256];
  for (const Remark &r : remarksOf(o)) {
    if (r.field == field && wanted(r, item)) {
      if (const int rc = wcu_brem(r.p, 1, line)) dsr_01_close_down(rc == 51 ? 1 : rc);
    }
  }
  std::unique_ptr<BUN_CTX, BunCloser> unparser(bun_open(nullptr, rez_get_df_name));
  uint16_t format = uint16_t(formatOf(o[dsc::H_VERSION] >> 3));
  const std::vector<BPA_FIELD> table = compilerFields(o);
  std::unique_ptr<BPA_CTX, BpaCloser> compiler(
      bpa_open(nullptr, BPA_KIND_SUBR, &format, table.data(), kindOf(o, uint32_t(field))));
  if (!unparser || !compiler) dsr_01_close_down(1);
  std::vector<uint8_t> compiled;
  wcu_blin(WCU_BL_SEEK, 0);
  for (int more = 0; more == 0; more = wcu_blin(WCU_BL_NEXT)) {
    uint8_t *l = nullptr;
    wcu_blin(WCU_BL_GET, &l);
    if (l == nullptr) break;
    char text[301] = {};
    if (const int rc = bun_line(l, text, 300, unparser.get()); rc > 3) dsr_01_close_down(rc);
    uint8_t out[300] = {};
    const char *cursor = text;
    const int rc = bpa_line(&cursor, out, compiler.get());
    if (rc == 3) continue;
    if (rc != 0) dsr_01_close_down(rc);
    compiled.insert(compiled.end(), out, out + out[0]);
    if (compiled.size() & 1) compiled.push_back(0);
  }
  if (compiled.empty()) return chain;
  std::unique_ptr<SDP_ADM, SdpCloser> h(sdp_open(nullptr, uint32_t(compiled.size() + 64)));
  if (!h || com_bconv(compiled.data(), uint32_t(compiled.size()), h.get()) != 0) dsr_01_close_down(1);
  const uint32_t used = sdp_bufused(h.get());
  if (used >= 65536) dsr_01_close_down(1);
  const auto *b = reinterpret_cast<const uint8_t *>(sdp_buffer(h.get()));
  return {b, b + used};
}

void rez_t1_make_cross_ref() {
  State &s = st();
  dsc::Xrf x;
  dsc::dsc_xrf_from_object(s.sss.data(), x);
  const uint8_t *o = s.sss.data();
  const std::vector<Remark> remarks = remarksOf(o);
  const uint32_t n = dsbFieldCount(s.sss);
  for (uint32_t k = 1; k <= n && k <= x.entries.size(); ++k) {
    for (int item : {2, 1}) {
      bool any = dsc::dsr_20_find_dd_opts(o, int(k), item) != 0;
      for (const Remark &r : remarks) any = any || (uint32_t(r.field) == k && wanted(r, item));
      if (!any) continue;
      (item == 2 ? x.at(k).pre : x.at(k).post) = rez_t2_basic_line_chain(o, int(k), item);
    }
  }
  s.xrf = std::move(x);
}

void rez_t3_remove_basic() {
  State &s = st();
  const dsc::Object &obj = s.sss;
  const uint8_t *o = obj.data();
  const uint32_t total = dsc::rd16(o, dsc::H_LENGTH), n = dsbFieldCount(obj);
  const uint32_t area = dsc::rd16(o, dsc::H_CODEAREA);
  // The tail (screen stream, picture pool, section options) moves as a
  // block; the field code area behind it is dropped.
  uint32_t tail = area >= dsc::kHeadLen && area < total ? area : total, end = tail;
  for (uint32_t off : {dsc::H_STREAM, dsc::H_PICTURES, dsc::H_SECTOPTS}) {
    if (const uint32_t v = dsc::rd16(o, off); v != 0 && v < tail) tail = v;
  }
  dsc::Object a(o, o + dsc::kHeadLen + dsc::kEntryLen * n);
  for (uint32_t k = 1; k <= n; ++k) {
    const uint32_t e = dsbEntryOf(k);
    const char *name = dsbNameOf(o, k);
    dsc::wr16(a.data(), e + dsc::F_NAME, uint32_t(a.size()));
    a.insert(a.end(), name, name + std::strlen(name) + 1);
    if (a.size() & 1) a.push_back(0);
    const uint32_t list = dsc::rd16(o, e + dsc::F_OPTS);
    dsc::wr16(a.data(), e + dsc::F_OPTS, 0);
    if (list == 0) continue;
    const size_t at = a.size();
    a.resize(at + 2);
    const uint32_t listEnd = list + dsc::rd16(o, list);
    for (uint32_t p = list + 2; p + 4 <= listEnd;) {
      const uint32_t len = dsc::rd16(o, p);
      if (len < 4 || p + len > listEnd) break;
      if (o[p + 2] != 1 && o[p + 2] != 2) {
        a.insert(a.end(), o + p, o + p + len);
        if (a.size() & 1) a.push_back(0);
      }
      p += len + (len & 1);
    }
    if (a.size() == at + 2) {
      a.resize(at);  // nothing but code: no list
      continue;
    }
    dsc::wr16(a.data(), uint32_t(at), uint32_t(a.size() - at));
    dsc::wr16(a.data(), e + dsc::F_OPTS, uint32_t(at));
  }
  const int32_t growth = int32_t(a.size()) - int32_t(tail);
  a.insert(a.end(), o + tail, o + end);
  for (uint32_t off : {dsc::H_STREAM, dsc::H_PICTURES, dsc::H_SECTOPTS}) {
    if (const uint32_t v = dsc::rd16(o, off)) dsc::wr16(a.data(), off, uint32_t(int32_t(v) + growth));
  }
  dsc::wr16(a.data(), dsc::H_CODEAREA, 0);
  dsc::wr16(a.data(), dsc::H_LENGTH, uint32_t(a.size()));
  a.resize(a.size() + 72);  // room as a read object has
  s.sss = std::move(a);
}

void rez_03_build_tables(bool grid) {
  State &s = st();
  rez_t1_make_cross_ref();
  if (dsbFieldCount(s.sss) > 0) rez_t3_remove_basic();
  if (grid) {
    dsc::Ses ses;
    if (!dsc::dsr_13_make_sect_edit_struct(s.sss, ses)) {
      s.ses = std::move(ses);
      s.rows = s.ses.rows;
      s.cols = s.ses.cols;
    }
    s.section.refresh = true;
  }
}

void dsb_e05_cross_ref(int field) {
  State &s = st();
  if (field < 1 || uint32_t(field) > dsbFieldCount(s.sss) || uint32_t(field) > s.xrf.entries.size()) return;
  dsc::XrfEntry &x = s.xrf.at(uint32_t(field));
  const uint32_t e = dsbEntryOf(uint32_t(field));
  uint32_t mask = dsc::rd32(s.sss.data(), e + dsc::F_MASK);
  if (!x.pre.empty()) {
    mask |= 2;
    dsbRaiseVersion(21);
  } else {
    mask &= ~2u;
  }
  if (!x.post.empty()) mask |= 1;
  else mask &= ~1u;
  dsc::wr32(s.sss.data(), e + dsc::F_MASK, mask);
  if (x.pre.empty() && x.post.empty()) {
    dsc::wr32(s.sss.data(), e + dsc::F_FLAGS, dsc::rd32(s.sss.data(), e + dsc::F_FLAGS) & ~0x8u);
  }
}

int dsb_d4_basic(const std::string &text, int kind, int field) {
  State &s = st();
  if (field < 1 || uint32_t(field) > dsbFieldCount(s.sss) || uint32_t(field) > s.xrf.entries.size()) return 90;
  std::vector<uint8_t> &chain = kind == 1 ? s.xrf.at(uint32_t(field)).pre : s.xrf.at(uint32_t(field)).post;
  chain.clear();
  uint16_t format = 8;
  const std::vector<BPA_FIELD> table = compilerFields(s.sss.data());
  std::unique_ptr<BPA_CTX, BpaCloser> compiler(
      bpa_open(nullptr, BPA_KIND_SUBR, &format, table.data(), kindOf(s.sss.data(), uint32_t(field))));
  if (!compiler) return 51;
  uint8_t *out = nullptr;
  uint32_t len = 0;
  const int rc = bpa_graph(compiler.get(), text.c_str(), &out, &len, 0, 0);
  if (rc != 0) return rc;
  chain.assign(out, out + len);
  bpa_free(out);
  if (kind == 1) dsbRaiseVersion(21);
  dsb_e05_cross_ref(field);
  dsc::dsr_22_adjust_cross_ref(s.sss.data(), s.xrf);
  return 0;
}

int dsb_r01_export_basic(int field, std::string &pre, std::string &post, bool &hasPre, bool &hasPost) {
  State &s = st();
  pre.clear();
  post.clear();
  hasPre = hasPost = false;
  if (field < 1 || uint32_t(field) > s.xrf.entries.size()) return 0;
  std::unique_ptr<BUN_CTX, BunCloser> unparser(bun_open(nullptr, rez_get_df_name));
  if (!unparser) return 51;
  const dsc::XrfEntry &x = s.xrf.at(uint32_t(field));
  for (auto [code, text, has] : {std::tuple{&x.pre, &pre, &hasPre}, std::tuple{&x.post, &post, &hasPost}}) {
    if (code->empty()) continue;
    std::vector<uint8_t> copy(*code);
    char *result = nullptr;
    const int rc = bun_graph(unparser.get(), copy.data(), &result, 0);
    if (rc == 51) return 51;
    if (rc != 0 || result == nullptr) continue;
    *text = result;
    *has = true;
    bun_free(result);
  }
  return 0;
}

namespace {

// The Basic editor on one field's code (kind 1 pre, else post).
void dsb_e02_loop_edit(int kind) {
  State &s = st();
  const int n = int(dsbFieldCount(s.sss));
  int field = s.curField;
  if (field < 1 || field > n || size_t(field) > s.xrf.entries.size()) field = 1;
  const uint8_t *o = s.sss.data();
  const int fieldKind = kindOf(o, uint32_t(field));
  const std::string titleFormat = rez_db_text(kind == 1 ? "PRETITLE" : "POSTITLE");
  const std::string kindText = rez_db_text(fieldKind != 0 ? "ALPHANUM" : "NUMERIC");
  const std::string title = rez_format(titleFormat, {kindText, std::string(dsbNameOf(o, uint32_t(field)))});
  int format = formatOf(s.section.version);
  dsc::XrfEntry &x = s.xrf.at(uint32_t(field));
  std::vector<uint8_t> &chain = kind == 1 ? x.pre : x.post;
  const int rc = bed_exec(title.c_str(), 1, editorFields(o), fieldKind, &format, chain);
  if (rc == 51) dsr_01_close_down(1);
  if (rc == 4) dsr_01_close_down(7);
  if (rc > 3) dsr_01_close_down(2);
  if (rc == 3) return;
  rez_mark_changed();
  setVersion(format + 17);
  dsb_e05_cross_ref(field);
}

}  // namespace

int dsb_a00_main(int code) {
  State &s = st();
  rez_file_menu(false);
  if (dsbFieldCount(s.sss) == 0) {
    dsr_02_message("ERR11NOFIELD");
    return 2;
  }
  dsb_e02_loop_edit(code == 16 ? 1 : 2);
  dsc::dsr_22_adjust_cross_ref(s.sss.data(), s.xrf);
  return 2;
}

}  // namespace rez
