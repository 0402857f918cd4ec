// Data Section Creator: the field-attribute dialogue. A field's attributes
// are unpacked from its fix table entry and option list into the attribute
// record, shown and read back through the forms DSCFA0 and DSCFA1, checked
// by the creator's field exits 6 to 14 and packed into the object again.
// Texts of the record are read into their own sizes, never past them.
#include <algorithm>
#include <tuple>
#include <cstdlib>
#include <cstring>

#include "veq/rez.h"
#include "veq/wcu.h"

namespace rez {

namespace {

// Sizes of the record's texts (with their NUL), as the forms exchange them.
constexpr size_t kUpstr = 61, kFidlist = 63, kDvtext = 79, kMenuRef = 81, kText80 = 80, kText79 = 79;

struct Work {
  bool decimalKnown = false;
  int decimalKind = 0;
  struct Ppos {
    int row = 0, col = 0, len = 0;
  };
  std::vector<Ppos> ppos;  // by field number - 1
  dsc::Fattr clip;
  bool clipValid = false;
};
Work &work() {
  static Work w;
  return w;
}

uint32_t fieldCount() {
  const State &s = st();
  return s.sss.size() >= dsc::kHeadLen ? dsc::rd16(s.sss.data(), dsc::H_FIELDS) : 0;
}
uint32_t entryOf(uint32_t k) { return dsc::kHeadLen + dsc::kEntryLen * (k - 1); }
uint32_t flagsOf(uint32_t k) { return dsc::rd32(st().sss.data(), entryOf(k) + dsc::F_FLAGS); }
bool numericField(uint32_t k) { return (flagsOf(k) & 3) == 0; }
const char *nameOf(uint32_t k) {
  const uint8_t *o = st().sss.data();
  return reinterpret_cast<const char *>(o) + dsc::rd16(o, entryOf(k) + dsc::F_NAME);
}

// An item's text: its data up to a NUL or its end, cut to room - 1.
std::string itemText(const uint8_t *o, uint32_t item, size_t room, size_t skip = 0) {
  const uint32_t len = dsc::rd16(o, item);
  if (len <= 4 + skip) return {};
  const char *p = reinterpret_cast<const char *>(o + item + 4 + skip);
  std::string t(p, strnlen(p, len - 4 - skip));
  if (t.size() > room - 1) t.resize(room - 1);
  return t;
}

std::string cut(std::string t, size_t room) {
  if (t.size() > room - 1) t.resize(room - 1);
  return t;
}

// The picture of numeric field k (its characters in the pool).
std::string pictureOf(uint32_t k) {
  const State &s = st();
  const uint8_t *o = s.sss.data();
  const uint32_t pool = dsc::rd16(o, dsc::H_PICTURES), total = dsc::rd16(o, dsc::H_LENGTH);
  if (pool == 0) return {};
  const uint32_t at = pool + (flagsOf(k) >> 22);
  const uint32_t len = dsc::rd16(o, entryOf(k) + dsc::F_PICLEN);
  if (at >= total) return {};
  const char *p = reinterpret_cast<const char *>(o + at);
  return std::string(p, strnlen(p, std::min<size_t>(len, total - at)));
}

char separator() { return (st().sss[dsc::H_FLAGS] & 2) != 0 ? '.' : ','; }

const char *warn(KOZ_PB *pb, const char *key) {
  if (pb != nullptr) koz_put32(pb, HOI_EXT_RC, 8);
  return rez_exit_fill(key, {});
}

// The value program of a kind and text for item n (3 or 6) of field k.
std::vector<uint8_t> valueItem(int n, int kind, const std::string &text, uint32_t k) {
  dsc::ValueProgram vp;
  if (kind == 1) {
    vp.token = dsc::T_LITERAL;
    vp.text = text;
    if (numericField(k) && (text.empty() || (text[0] != '+' && text[0] != '-'))) vp.text = "+" + text;
  } else if (text == "!pre") {
    vp.token = dsc::T_PREV;
  } else if (text.find('.') != std::string::npos) {
    vp.token = dsc::T_BUFFER;
    vp.text = text;
  } else {
    const int f = dsc::dsr_15_find_field_index(st().sss.data(), text.c_str());
    if (f >= 1 && f != 255) {
      vp.token = dsc::T_FIELD;
      vp.field = uint8_t(f);
    } else {
      vp.token = dsc::T_NAME;
      vp.text = text;
    }
  }
  return dsc::dsc_value_item(n, vp);
}

void addItem(std::vector<uint8_t> &list, int n, uint8_t form, const void *data, size_t size) {
  const size_t at = list.size();
  list.resize(at + 4);
  dsc::wr16(list.data(), uint32_t(at), uint32_t(4 + size));
  list[at + 2] = uint8_t(n);
  list[at + 3] = form;
  const auto *d = static_cast<const uint8_t *>(data);
  list.insert(list.end(), d, d + size);
  if (list.size() & 1) list.push_back(0);
}
void addText(std::vector<uint8_t> &list, int n, uint8_t form, const std::string &text) {
  addItem(list, n, form, text.c_str(), text.size() + 1);
}

// Replaces field k's option list (items without the length word; empty:
// no list), moving what follows.
void replaceList(uint32_t k, const std::vector<uint8_t> &items) {
  State &s = st();
  const uint8_t *o = s.sss.data();
  const uint32_t n = fieldCount(), total = dsc::rd16(o, dsc::H_LENGTH);
  uint32_t tail = total;
  for (uint32_t off : {dsc::H_STREAM, dsc::H_PICTURES, dsc::H_SECTOPTS, dsc::H_CODEAREA}) {
    if (const uint32_t v = dsc::rd16(o, off); v != 0 && v < tail) tail = v;
  }
  dsc::Object a(o, o + dsc::kHeadLen + dsc::kEntryLen * n);
  for (uint32_t f = 1; f <= n; ++f) {
    const uint32_t e = entryOf(f);
    const char *name = reinterpret_cast<const char *>(o) + dsc::rd16(o, e + dsc::F_NAME);
    dsc::wr16(a.data(), e + dsc::F_NAME, uint32_t(a.size()));
    a.insert(a.end(), name, name + std::strlen(name) + 1);
    if (a.size() & 1) a.push_back(0);
    const uint32_t list = dsc::rd16(o, e + dsc::F_OPTS);
    dsc::wr16(a.data(), e + dsc::F_OPTS, 0);
    if (f == k) {
      if (items.empty()) continue;
      dsc::wr16(a.data(), e + dsc::F_OPTS, uint32_t(a.size()));
      const size_t at = a.size();
      a.resize(at + 2);
      dsc::wr16(a.data(), uint32_t(at), uint32_t(items.size() + 2));
      a.insert(a.end(), items.begin(), items.end());
    } else if (list != 0) {
      dsc::wr16(a.data(), e + dsc::F_OPTS, uint32_t(a.size()));
      a.insert(a.end(), o + list, o + list + dsc::rd16(o, list));
      if (a.size() & 1) a.push_back(0);
    }
  }
  if (!rez_put_rebuilt(a, o, tail, total)) return;
}

void raiseVersion(int version) {
  State &s = st();
  if (s.section.version < version) s.section.version = version;
  if ((s.sss[dsc::H_VERSION] >> 3) < version) s.sss[dsc::H_VERSION] = uint8_t((s.sss[dsc::H_VERSION] & 7) | version << 3);
}

}  // namespace

int dsa_decimal_kind() { return work().decimalKind; }

void dsa_04_unpack(int k) {
  State &s = st();
  dsc::Fattr &a = s.fattr;
  a = dsc::Fattr{};
  if (k < 1 || uint32_t(k) > fieldCount()) return;
  const uint8_t *o = s.sss.data();
  const uint32_t e = entryOf(uint32_t(k)), f = flagsOf(uint32_t(k));
  a.must_enter = (f & dsc::FL_MUSTENTER) != 0;
  a.post_basic_exec = (f & dsc::FL_POSTEXEC) != 0;
  a.hidden = (f & dsc::FL_SHOWN) == 0;
  a.auto_eoi = (f & dsc::FL_AUTOEOI) != 0;
  a.lr_adjust = (f & dsc::FL_LRADJ) != 0;
  a.protection = (f & dsc::FL_PROTECT) != 0;
  a.scope = (f & dsc::FL_SCOPE) == 0 ? 0 : (f & dsc::FL_SCOPE2) != 0 ? 2 : 1;
  a.auto_sdb = (f & dsc::FL_SDB1) != 0 ? 1 : (f & dsc::FL_SDB2) != 0 ? 2 : (f & dsc::FL_SDB3) != 0 ? 3 : 0;
  a.decimal_enter = ((f >> 20) & 3) <= 1 ? 1 : 3;
  const bool numeric = (f & 3) == 0;
  a.min_in_len = int(dsc::rd16(o, e + dsc::F_MININ));
  if (numeric && a.min_in_len > 0) --a.min_in_len;
  a.origin = 1;
  if (const uint32_t it = dsc::dsr_16_find_field_opts(o, k, 5); it != 0 && dsc::rd16(o, it) > 4) {
    a.origin = o[it + 4];
    const uint32_t len = dsc::rd16(o, it);
    if (a.origin == 3) {
      a.ev_dial_str = itemText(o, it, kUpstr, 2);
    } else if (a.origin >= 4 && a.origin <= 7) {
      std::string names;
      for (uint32_t p = it + 6; p < it + len && o[p] != 0;) {
        const char *q = reinterpret_cast<const char *>(o + p);
        const size_t n = strnlen(q, it + len - p);
        if (!names.empty()) names += ',';
        names.append(q, n);
        p += uint32_t(n) + 1;
      }
      a.bcr_fids = cut(names, kFidlist);
    }
  }
  for (auto [n, type, text] : {std::tuple{6, &a.def_type, &a.def_value}, std::tuple{3, &a.dup_type, &a.dup_value}}) {
    *type = 0;
    text->clear();
    const uint32_t it = dsc::dsr_16_find_field_opts(o, k, n);
    dsc::ValueProgram vp;
    if (it == 0 || !dsc::dsc_read_value(o, it, vp)) continue;
    switch (vp.token) {
      case dsc::T_FIELD:
        *type = 2;
        *text = vp.field >= 1 && vp.field <= s.xrf.entries.size() ? s.xrf.at(vp.field).name : "";
        break;
      case dsc::T_NAME:
      case dsc::T_BUFFER: *type = 2; *text = vp.text; break;
      case dsc::T_LITERAL: *type = 1; *text = cut(vp.text, kDvtext); break;
      case dsc::T_PREV: *type = 2; *text = "!pre"; break;
      default: break;
    }
    *text = cut(*text, n == 6 ? kDvtext : kText80);
  }
  if (const uint32_t it = dsc::dsr_16_find_field_opts(o, k, 9)) a.menu_ref = itemText(o, it, kMenuRef);
  if (const uint32_t it = dsc::dsr_16_find_field_opts(o, k, 4)) a.guid_mess = itemText(o, it, kText80);
  if (const uint32_t it = dsc::dsr_16_find_field_opts(o, k, 15)) {
    a.help_type = o[it + 3];
    std::string h = itemText(o, it, 256);
    const uint32_t len = dsc::rd16(o, it);
    if (4 + h.size() + 1 < len) {
      const std::string second = itemText(o, it, 256, h.size() + 1);
      if (!second.empty()) h += "," + second;
    }
    a.help_value = cut(h, kText79);
  }
  if (const uint32_t it = dsc::dsr_16_find_field_opts(o, k, 7); it != 0 && dsc::rd16(o, it) >= 6) {
    a.print_row = o[it + 4];
    a.print_column = o[it + 5];
  }
  if (const uint32_t it = dsc::dsr_20_find_dd_opts(o, k, 17)) a.prompt = itemText(o, it, kText80);
  if (const uint32_t it = dsc::dsr_20_find_dd_opts(o, k, 18); it != 0 && dsc::rd16(o, it) >= 8) a.pro_deco = dsc::rd32(o, it + 4);
  if (const uint32_t it = dsc::dsr_20_find_dd_opts(o, k, 19)) a.comment = itemText(o, it, kText79);
  if (const uint32_t it = dsc::dsr_20_find_dd_opts(o, k, 20)) a.klass = itemText(o, it, kText79);
  if (const uint32_t it = dsc::dsr_20_find_dd_opts(o, k, 22)) a.templ = itemText(o, it, kText79);
  if (const uint32_t it = dsc::dsr_20_find_dd_opts(o, k, 23)) a.updated = itemText(o, it, kText79);
  a.pre = uint32_t(k) <= s.xrf.entries.size() && !s.xrf.at(uint32_t(k)).pre.empty();
  a.post = uint32_t(k) <= s.xrf.entries.size() && !s.xrf.at(uint32_t(k)).post.empty();
  // The decimal kind.
  Work &w = work();
  w.decimalKind = 0;
  if (numeric) {
    if (((f >> 16) & 0xF) != 0) w.decimalKind = 1;
    else if (pictureOf(uint32_t(k)).find(separator()) != std::string::npos) w.decimalKind = 2;
  }
}

void dsa_a0_make_sect_obj(int k) {
  State &s = st();
  if (k < 1 || uint32_t(k) > fieldCount()) return;
  dsc::Fattr &a = s.fattr;
  const uint32_t e = entryOf(uint32_t(k));
  a.pre = uint32_t(k) <= s.xrf.entries.size() && !s.xrf.at(uint32_t(k)).pre.empty();
  a.post = uint32_t(k) <= s.xrf.entries.size() && !s.xrf.at(uint32_t(k)).post.empty();
  dsc::Fattr packed = a;
  dsc::dsr_05_make_fix_table_element(s.sss.data() + e, packed);
  uint32_t f = dsc::rd32(s.sss.data(), e + dsc::F_FLAGS);
  const int mode = work().decimalKind == 1 ? a.decimal_enter : work().decimalKind;
  f = (f & ~(3u << 20)) | uint32_t(mode & 3) << 20;
  dsc::wr32(s.sss.data(), e + dsc::F_FLAGS, f);
  const uint32_t mask = dsc::rd32(s.sss.data(), e + dsc::F_MASK);
  const auto has = [mask](int n) { return (mask & (1u << (n - 1))) != 0; };
  std::vector<uint8_t> list;
  const uint8_t *o = s.sss.data();
  if (has(3) && a.dup_type != 0) {
    const std::vector<uint8_t> item = valueItem(3, a.dup_type, a.dup_value, uint32_t(k));
    list.insert(list.end(), item.begin(), item.end());
  }
  if (has(4)) addText(list, 4, '\'', a.guid_mess);
  if (has(5)) {
    std::vector<uint8_t> d = {uint8_t(a.origin)};
    if (a.origin == 3) {
      d.push_back('\'');
      d.insert(d.end(), a.ev_dial_str.begin(), a.ev_dial_str.end());
      d.push_back(0);
    } else if (a.origin >= 4 && a.origin <= 7) {
      d.push_back('%');
      for (char c : a.bcr_fids) d.push_back(c == ',' ? 0 : uint8_t(c));
      d.push_back(0);
      d.push_back(0);
    }
    addItem(list, 5, '2', d.data(), d.size());
  }
  if (has(6) && a.def_type != 0) {
    const std::vector<uint8_t> item = valueItem(6, a.def_type, a.def_value, uint32_t(k));
    list.insert(list.end(), item.begin(), item.end());
  }
  if (has(7)) {
    const uint8_t pos[2] = {uint8_t(a.print_row), uint8_t(a.print_column)};
    addItem(list, 7, '2', pos, 2);
  }
  if (has(8)) {
    if (const uint32_t it = dsc::dsr_16_find_field_opts(o, k, 8)) {
      const uint32_t len = dsc::rd16(o, it);
      list.insert(list.end(), o + it, o + it + len);
      if (list.size() & 1) list.push_back(0);
    }
  }
  if (has(9)) {
    addText(list, 9, '\'', a.menu_ref);
    raiseVersion(22);
  }
  if (has(15)) {
    std::string h = a.help_value;
    if (a.help_type == '1') h = h.substr(0, h.find(','));
    addText(list, 15, uint8_t(a.help_type), h);
  }
  if (!a.prompt.empty()) addText(list, 17, '\'', a.prompt);
  if (a.pro_deco != 0) {
    uint8_t d[4];
    dsc::wr32(d, 0, a.pro_deco);
    addItem(list, 18, '2', d, 4);
  }
  if (!a.comment.empty()) addText(list, 19, '\'', a.comment);
  if (!a.klass.empty()) addText(list, 20, '\'', a.klass);
  if (!a.templ.empty()) addText(list, 22, '\'', a.templ);
  if (!a.updated.empty()) addText(list, 23, '\'', a.updated);
  // Items 1 and 2 live in the cross-reference table while editing.
  if ((mask & ~3u) == 0) list.clear();
  replaceList(uint32_t(k), list);
}

namespace {

void dsa_01_work();

// Reads items of a named buffer into the attribute record's sizes.
struct Import {
  std::vector<std::vector<char>> texts;
  std::vector<int32_t> numbers;
  std::vector<AWI_ITEM> items;
  void text(const char *name, size_t room) {
    texts.emplace_back(room, '\0');
    items.push_back({name, 1, texts.back().data(), int(room)});
  }
  void number(const char *name) {
    numbers.push_back(0);
    items.push_back({name, 2, nullptr, 4});
  }
  // The runtime read; false when it fails.
  bool read(const char *buf) {
    size_t t = 0, n = 0;
    for (AWI_ITEM &it : items) it.value = it.type == 2 ? static_cast<void *>(&numbers[n++]) : texts[t++].data();
    items.push_back({nullptr, 0, nullptr, 0});
    int r = 0;
    return awi(&r, 21, buf, items.data()) == 0;
  }
  std::string textOf(size_t i) const { return texts[i].data(); }
};

bool startImport() {
  State &s = st();
  if (fieldCount() == 0) return false;
  if (s.curField < 1 || uint32_t(s.curField) > fieldCount()) s.curField = 1;
  dsa_01_work();
  dsa_04_unpack(s.curField);
  return true;
}

void endImport() {
  State &s = st();
  dsa_a0_make_sect_obj(s.curField);
  dsc::dsr_22_adjust_cross_ref(s.sss.data(), s.xrf);
  work().ppos.clear();
}

}  // namespace

int dsa_d3_fattr(const char *buf) {
  if (!startImport()) return 1;
  dsc::Fattr &a = st().fattr;
  Import im;
  im.number("origin");
  im.number("must_enter");
  im.number("min_in_len");
  im.number("def_type");
  im.number("scope");
  im.number("post_basic_exec");
  im.number("hidden");
  im.number("auto_eoi");
  im.number("decimal_enter");
  im.number("lr_adjust");
  im.number("help_type");
  im.number("dup_type");
  im.number("auto_sdb");
  im.number("protection");
  im.number("print_row");
  im.number("print_column");
  im.text("def_value", kDvtext);
  im.text("menu_ref", kMenuRef);
  im.text("guid_mess", kText80);
  im.text("help_value", kText79);
  im.text("dup_value", kText80);
  im.text("ev_dial_str", kUpstr);
  im.text("bcr_fids", kFidlist);
  if (im.read(buf)) {
    const std::vector<int32_t> &v = im.numbers;
    a.origin = v[0] != 0 ? v[0] : 1;
    a.must_enter = v[1] != 0;
    a.min_in_len = v[2];
    a.def_type = v[3];
    a.scope = v[4];
    a.post_basic_exec = v[5] != 0;
    a.hidden = v[6] != 0;
    a.auto_eoi = v[7] != 0;
    a.decimal_enter = v[8] != 0 ? v[8] : 1;
    a.lr_adjust = v[9] != 0;
    a.help_type = v[10];
    a.dup_type = v[11];
    a.auto_sdb = v[12];
    a.protection = v[13] != 0;
    a.print_row = std::clamp(v[14], 0, 255);
    a.print_column = std::clamp(v[15], 0, 255);
    a.def_value = im.textOf(0);
    a.menu_ref = im.textOf(1);
    a.guid_mess = im.textOf(2);
    a.help_value = im.textOf(3);
    a.dup_value = im.textOf(4);
    a.ev_dial_str = im.textOf(5);
    a.bcr_fids = im.textOf(6);
  }
  endImport();
  return 0;
}

int dsa_d6_opts(const char *buf) {
  if (!startImport()) return 1;
  dsc::Fattr &a = st().fattr;
  const auto sel = [](const char *name) { return std::atoi(rez_db_text(name).c_str()) != 0; };
  Import im;
  im.text("prompt", kText80);
  im.text("pro_deco", 256);
  im.text("class", kText79);
  im.text("comment", kText79);
  im.text("template", kText79);
  if (im.read(buf)) {
    if (sel("selproupd")) a.prompt = im.textOf(0);
    if (sel("selprodec")) a.pro_deco = dsm_d2_dec(im.textOf(1));
    if (sel("selclass")) a.klass = im.textOf(2);
    if (sel("selcomment")) a.comment = im.textOf(3);
    a.templ = im.textOf(4);
  }
  endImport();
  return 0;
}

int dsa_d1_cut_fattr(const char *buf, int command) {
  State &s = st();
  const Picture p = dsm_f4_get_picture();
  std::vector<std::pair<std::string, std::string>> out = {
      {"sec_type", std::to_string(s.sss.size() > dsc::H_PL ? s.sss[dsc::H_PL] : 0)},
      {"picture", p.picture},
      {"pic_deco", dsm_d1_dec(p.deco)},
      {"fieldtype", p.type},
      {"fieldrow", std::to_string(p.row)},
      {"fieldcol", std::to_string(p.col)},
      {"cur_row", std::to_string(p.curRow)},
      {"cur_col", std::to_string(p.curCol)},
      {"keyvalue", std::to_string(command)}};
  if (p.field > 0) {
    s.curField = p.field;
    dsa_04_unpack(p.field);
    const dsc::Fattr &a = s.fattr;
    const auto n = [](int v) { return std::to_string(v); };
    std::string pre, post;
    bool hasPre = false, hasPost = false;
    if (dsb_r01_export_basic(p.field, pre, post, hasPre, hasPost) == 51) dsr_01_close_down(1);
    out.insert(out.end(), {{"fid", p.name},
                           {"bas_fld_pre", pre},
                           {"bas_fld_post", post},
                           {"origin", n(a.origin)},
                           {"ev_dial_str", a.ev_dial_str},
                           {"bcr_fids", a.bcr_fids},
                           {"must_enter", n(a.must_enter)},
                           {"min_in_len", n(a.min_in_len)},
                           {"def_type", n(a.def_type)},
                           {"def_value", a.def_value},
                           {"menu_ref", a.menu_ref},
                           {"scope", n(a.scope)},
                           {"post_basic_exec", n(a.post_basic_exec)},
                           {"hidden", n(a.hidden)},
                           {"auto_eoi", n(a.auto_eoi)},
                           {"decimal_enter", n(a.decimal_enter)},
                           {"lr_adjust", n(a.lr_adjust)},
                           {"guid_mess", a.guid_mess},
                           {"help_type", n(a.help_type)},
                           {"help_value", a.help_value},
                           {"dup_type", n(a.dup_type)},
                           {"dup_value", a.dup_value},
                           {"auto_sdb", n(a.auto_sdb)},
                           {"protection", n(a.protection)},
                           {"print_row", n(a.print_row)},
                           {"print_column", n(a.print_column)},
                           {"prompt", a.prompt},
                           {"pro_deco", dsm_d1_dec(a.pro_deco)},
                           {"class", a.klass},
                           {"comment", a.comment},
                           {"template", a.templ},
                           {"updated", a.updated}});
  }
  std::vector<AWI_ITEM> items;
  for (auto &[name, value] : out) items.push_back({name.c_str(), 1, value.data(), 0});
  items.push_back({nullptr, 0, nullptr, 0});
  int r = 0;
  return awi(&r, 22, buf, items.data());
}

// ---- Check routines (field exits 6 to 14) ------------------------------------

namespace {

// formField names the form field of the value's kind; kindField the
// creator's own forms' name of it.
const char *valueCheck(const char *text, KOZ_PB *pb, const char *formField, const char *kindField) {
  State &s = st();
  const int k = s.curField;
  if (k < 1 || uint32_t(k) > fieldCount()) return nullptr;
  const std::string t = text != nullptr ? text : "";
  const std::string data = rez_db_text("DATA");
  std::string choice = rez_exit_answer(pb, formField);
  if (choice.empty()) choice = rez_exit_answer(pb, kindField);
  if (pb != nullptr && !choice.empty() && choice != data) {
    return t == s.curFieldName || t == nameOf(uint32_t(k)) ? rez_exit_fill("ERR17NOCUR", {}) : nullptr;
  }
  long minLen = s.fattr.min_in_len;
  if (const std::string m = rez_exit_answer(pb, "miinp"); !m.empty()) minLen = std::atol(m.c_str());
  const bool numeric = numericField(uint32_t(k));
  const long maxIn = long(dsc::rd16(s.sss.data(), entryOf(uint32_t(k)) + dsc::F_MAXIN));
  const bool signedText = numeric && !t.empty() && (t[0] == '+' || t[0] == '-');
  const long n = long(t.size()) - (signedText ? 1 : 0);
  if (numeric && n > 77) return warn(pb, "WRN08VAL2LONG");
  if (n < minLen) return warn(pb, "WRN09VAL2SHRT");
  if (n > maxIn) return warn(pb, "WRN08VAL2LONG");
  if (!numeric) return nullptr;
  const char sep = separator();
  int seps = 0;
  long before = 0, after = 0;
  for (size_t i = signedText ? 1 : 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == sep) {
      ++seps;
    } else if (c >= '0' && c <= '9') {
      (seps == 0 ? before : after) += 1;
    } else {
      return rez_exit_fill("ERR16ERRVAL", {});
    }
  }
  if (seps > 1) return rez_exit_fill("ERR16ERRVAL", {});
  if (n < seps + minLen) return warn(pb, "WRN09VAL2SHRT");
  if (n > maxIn - 1) return warn(pb, "WRN08VAL2LONG");
  const long places = long((flagsOf(uint32_t(k)) >> 16) & 0xF);
  switch (work().decimalKind) {
    case 0:
      if (seps != 0) return rez_exit_fill("ERR16ERRVAL", {});
      break;
    case 1:
      if (after > places || before > maxIn - places - 2) return rez_exit_fill("ERR16ERRVAL", {});
      break;
    default:
      if (n > maxIn - 1) return warn(pb, "WRN08VAL2LONG");
      break;
  }
  return nullptr;
}

void dsa_01_work() {
  State &s = st();
  Work &w = work();
  w.ppos.assign(fieldCount(), {});
  for (uint32_t k = 1; k <= fieldCount(); ++k) {
    if (const uint32_t it = dsc::dsr_16_find_field_opts(s.sss.data(), int(k), 7); it != 0 && dsc::rd16(s.sss.data(), it) >= 6) {
      w.ppos[k - 1] = {s.sss[it + 4], s.sss[it + 5], int(dsc::rd16(s.sss.data(), entryOf(k) + dsc::F_PICLEN))};
    }
  }
}

// Print position: the row and column of the current field (one of them
// typed); a field on the same row whose columns overlap is named.
const char *printCheck(const char *text, KOZ_PB *pb, bool row) {
  State &s = st();
  const long v = std::atol(text != nullptr ? text : "0");
  if (v == 0) {
    const char *names[] = {"ppl", "ppc", nullptr};
    int r = 0;
    awi(&r, 11, names);
    return nullptr;
  }
  if (v > 255 || v < 0) return rez_exit_fill("ERR08RANGE", {1L, 255L});
  const std::string other = rez_exit_answer(pb, row ? "ppc" : "ppl");
  long col = row ? (other.empty() ? s.fattr.print_column : std::atol(other.c_str())) : v;
  long line = row ? v : (other.empty() ? s.fattr.print_row : std::atol(other.c_str()));
  if (row && col == 0) return nullptr;
  const int k = s.curField;
  Work &w = work();
  if (w.ppos.size() != fieldCount()) dsa_01_work();  // a check outside the dialogue
  if (k < 1 || size_t(k) > w.ppos.size()) return nullptr;
  const int len = line < 0 || col < 0 ? 0 : int(dsc::rd16(s.sss.data(), entryOf(uint32_t(k)) + dsc::F_PICLEN));
  w.ppos[size_t(k) - 1] = {int(line), int(col), len};
  for (int f = int(w.ppos.size()); f >= 1; --f) {
    if (f == k) continue;
    const Work::Ppos &p = w.ppos[size_t(f) - 1];
    if (p.row != line || p.len <= 0 || len <= 0) continue;
    if (p.col <= col + len - 1 && col <= p.col + p.len - 1) return rez_exit_fill("ERR23PRPOS", {std::string(nameOf(uint32_t(f)))});
  }
  return nullptr;
}

}  // namespace

const char *dsa_x1_def_val(const char *text, KOZ_PB *pb, void *) { return valueCheck(text, pb, "dvinp", "dv"); }
const char *dsa_x2_dupl_val(const char *text, KOZ_PB *pb, void *) { return valueCheck(text, pb, "duinp", "du"); }

const char *dsa_x3_help_test(const char *text, KOZ_PB *, void *) { return rez_exit_help(text, "fldhtext", true); }

const char *dsa_x4_print_pos_line(const char *text, KOZ_PB *pb, void *) { return printCheck(text, pb, true); }
const char *dsa_x5_print_pos_col(const char *text, KOZ_PB *pb, void *) { return printCheck(text, pb, false); }

const char *dsa_x6_min_len(const char *text, KOZ_PB *pb, void *) {
  State &s = st();
  const int k = s.curField;
  if (k < 1 || uint32_t(k) > fieldCount()) return nullptr;
  const long v = std::atol(text != nullptr ? text : "0");
  long most = long(dsc::rd16(s.sss.data(), entryOf(uint32_t(k)) + dsc::F_MAXIN));
  if (numericField(uint32_t(k))) {
    most -= 1;
    if (work().decimalKind == 1) most -= 1;
    most = std::min(most, 254L);
  }
  if (v > most) return rez_exit_fill("ERR21MIN2LONG", {});
  if (pb != nullptr && work().decimalKind != 1) koz_puts(pb, HOI_CF_ID, HOI_CF_ID_SIZE, "deinp");
  return nullptr;
}

const char *dsa_x7_dec_enter(const char *, KOZ_PB *, void *) {
  const int kind = work().decimalKind;
  if (kind == 1) return nullptr;
  std::string yesNo = rez_db_text(kind == 2 ? "YES" : "NO");
  AWI_ITEM items[] = {{"deinp", 1, yesNo.data(), 0}, {nullptr, 0, nullptr, 0}};
  int r = 0;
  awi(&r, 7, items);
  return nullptr;
}

// The input origin: an event-dialogue origin opens the sub-form "UPSTR" for
// its string, a card-reader origin (4 to 7) the sub-form "FIDS" for its
// field list; what is typed there goes into the attribute record. The receive
// block of the form around it is kept and restored.
const char *dsa_x8_input_device(const char *text, KOZ_PB *pb, void *) {
  State &s = st();
  const std::string typed = text != nullptr ? text : "";
  const bool event = typed == rez_db_text("EVENTDIAL");
  // The keyboard (and any origin that is no card-reader origin) has nothing
  // more to ask.
  const long origin = std::atol(typed.c_str());
  if (!event && (origin < 4 || origin > 7)) return nullptr;
  const char *form = event ? "UPSTR" : "FIDS";
  const char *item = event ? "upstr" : "fidlist";
  KOZ_PB saved{};
  if (pb != nullptr) koz_pbcopy(pb, &saved);
  int r = 0;
  if (awi(&r, 2, 2, 0, 0, s.wh.open ? 7 : 15, 10, static_cast<const char *>(nullptr)) == 0) {
    if (awi(&r, 3, form, 1, static_cast<const char *>(nullptr)) == 0) {
      awi(&r, 19, 2);
      int mode = 1;
      for (int rounds = 0; rounds < 100000; ++rounds) {
        int kt = 0, kv = 0;
        if (!rez_form_key(mode, kt, kv)) break;
        if (kt == 3 && kv == 24) break;
        if (kt == 8 && kv == 9) {
          awi(&r, 19, 1);
          continue;
        }
        char value[kFidlist] = {};
        const size_t room = event ? kUpstr : kFidlist;
        AWI_ITEM items[] = {{item, 1, value, int(room)}, {nullptr, 0, nullptr, 0}};
        if (awi(&r, 6, items) == 0) {
          (event ? s.fattr.ev_dial_str : s.fattr.bcr_fids) = value;
          // The form around reads the record back from the dialogue buffer.
          awi(&r, 9, items);
        }
        if (kt == 8 && kv == 5) break;
      }
      awi(&r, 4, form);
    }
    awi(&r, 15, 2, static_cast<const char *>(nullptr));
  }
  // The sub-form's receives ran on the receive block (which they may have
  // moved): its data are those of the form around again.
  if (pb != nullptr && awi_rec_pb() != nullptr) koz_pbcopy(&saved, awi_rec_pb());
  return nullptr;
}

const char *dsa_x9_fid_list(const char *text, KOZ_PB *, void *) {
  const std::string t = text != nullptr ? text : "";
  size_t at = 0;
  for (int names = 0; names < 100 && at <= t.size(); ++names) {
    size_t end = t.find(',', at);
    if (end == std::string::npos) end = t.size();
    if (const char *key = dsr_03_check_fid_name(t.substr(at, end - at))) return rez_exit_fill(key, {});
    at = end + 1;
  }
  return nullptr;
}

// ---- The dialogue -------------------------------------------------------------

namespace {

// The record's values as the form's items.
struct FormValues {
  int32_t id, me, miinp, dv, ct, ma, hi, ai, de, lr, fldhm, du, au, prot, ppl, ppc;
  char dvtext[kDvtext], fldskref[kMenuRef], pre[15], post[17], gu[kText80], fldhtext[kText80], dutext[kText80],
      templ[kText79], upstr[kUpstr], fidlist[kFidlist];
};

void toValues(const dsc::Fattr &a, FormValues &v) {
  v = FormValues{};
  v.id = a.origin;
  v.me = a.must_enter;
  v.miinp = a.min_in_len;
  v.dv = a.def_type;
  v.ct = a.scope;
  v.ma = a.post_basic_exec;
  v.hi = a.hidden;
  v.ai = a.auto_eoi;
  v.de = a.decimal_enter;
  v.lr = a.lr_adjust;
  v.fldhm = a.help_type;
  v.du = a.dup_type;
  v.au = a.auto_sdb;
  v.prot = a.protection;
  v.ppl = a.print_row;
  v.ppc = a.print_column;
  std::snprintf(v.dvtext, sizeof v.dvtext, "%s", a.def_value.c_str());
  std::snprintf(v.fldskref, sizeof v.fldskref, "%s", a.menu_ref.c_str());
  std::snprintf(v.pre, sizeof v.pre, "%s", rez_db_text(a.pre ? "CODE" : "NOCODE").c_str());
  std::snprintf(v.post, sizeof v.post, "%s", rez_db_text(a.post ? "CODE" : "NOCODE").c_str());
  std::snprintf(v.gu, sizeof v.gu, "%s", a.guid_mess.c_str());
  std::snprintf(v.fldhtext, sizeof v.fldhtext, "%s", a.help_value.c_str());
  std::snprintf(v.dutext, sizeof v.dutext, "%s", a.dup_value.c_str());
  std::snprintf(v.templ, sizeof v.templ, "%s", a.templ.c_str());
  std::snprintf(v.upstr, sizeof v.upstr, "%s", a.ev_dial_str.c_str());
  std::snprintf(v.fidlist, sizeof v.fidlist, "%s", a.bcr_fids.c_str());
}

void fromValues(const FormValues &v, dsc::Fattr &a) {
  a.origin = v.id;
  a.must_enter = v.me != 0;
  a.min_in_len = v.miinp;
  a.def_type = v.dv;
  a.scope = v.ct;
  a.post_basic_exec = v.ma != 0;
  a.hidden = v.hi != 0;
  a.auto_eoi = v.ai != 0;
  a.decimal_enter = v.de;
  a.lr_adjust = v.lr != 0;
  a.help_type = v.fldhm;
  a.dup_type = v.du;
  a.auto_sdb = v.au;
  a.protection = v.prot != 0;
  a.print_row = v.ppl;
  a.print_column = v.ppc;
  a.def_value = v.dvtext;
  a.menu_ref = v.fldskref;
  a.guid_mess = v.gu;
  a.help_value = v.fldhtext;
  a.dup_value = v.dutext;
  a.ev_dial_str = v.upstr;
  a.bcr_fids = v.fidlist;
}

// The form's items of the values (with the shown-only ones when sending).
std::vector<AWI_ITEM> formItems(FormValues &v, bool sending) {
  std::vector<AWI_ITEM> items;
  const std::pair<const char *, int32_t *> nums[] = {
      {"id", &v.id}, {"me", &v.me}, {"miinp", &v.miinp}, {"dv", &v.dv}, {"ct", &v.ct}, {"ma", &v.ma},
      {"hi", &v.hi}, {"ai", &v.ai}, {"de", &v.de},       {"lr", &v.lr}, {"fldhm", &v.fldhm},
      {"du", &v.du}, {"au", &v.au}, {"prot", &v.prot},   {"ppl", &v.ppl}, {"ppc", &v.ppc}};
  for (const auto &[name, p] : nums) items.push_back({name, 2, p, 4});
  items.push_back({"dvtext", 1, v.dvtext, sizeof v.dvtext});
  items.push_back({"fldskref", 1, v.fldskref, sizeof v.fldskref});
  items.push_back({"gu", 1, v.gu, sizeof v.gu});
  items.push_back({"fldhtext", 1, v.fldhtext, sizeof v.fldhtext});
  items.push_back({"dutext", 1, v.dutext, sizeof v.dutext});
  if (sending) {
    items.push_back({"pre", 1, v.pre, sizeof v.pre});
    items.push_back({"post", 1, v.post, sizeof v.post});
    items.push_back({"template", 1, v.templ, sizeof v.templ});
  }
  items.push_back({nullptr, 0, nullptr, 0});
  return items;
}

void sendStruct(const dsc::Fattr &a) {
  FormValues v;
  toValues(a, v);
  std::vector<AWI_ITEM> items = formItems(v, true);
  int r = 0;
  awi(&r, 7, items.data());
  AWI_ITEM db[] = {{"upstr", 1, v.upstr, sizeof v.upstr}, {"fidlist", 1, v.fidlist, sizeof v.fidlist}, {nullptr, 0, nullptr, 0}};
  awi(&r, 9, db);
}

// Fields of the extended form only: the basic form leaves their values.
bool extendedOnly(const char *name) {
  for (const char *n : {"fldskref", "ma", "hi", "ai", "de", "lr", "gu", "fldhm", "fldhtext", "au", "prot"}) {
    if (std::strcmp(n, name) == 0) return true;
  }
  return false;
}

void fillStruct(dsc::Fattr &a) {
  FormValues v;
  toValues(a, v);
  std::vector<AWI_ITEM> items = formItems(v, false);
  if (!st().wh.open) {
    std::vector<AWI_ITEM> basic;
    for (const AWI_ITEM &it : items) {
      if (it.name == nullptr || !extendedOnly(it.name)) basic.push_back(it);
    }
    items = std::move(basic);
  }
  int r = 0;
  awi(&r, 6, items.data());
  AWI_ITEM db[] = {{"upstr", 1, v.upstr, sizeof v.upstr}, {"fidlist", 1, v.fidlist, sizeof v.fidlist}, {nullptr, 0, nullptr, 0}};
  awi(&r, 8, db);
  fromValues(v, a);
}

const char *formName() { return st().wh.open ? "DSCFA1" : "DSCFA0"; }

void openForm(int k) {
  State &s = st();
  s.curFieldName = nameOf(uint32_t(k));
  const std::string kind = rez_db_text(numericField(uint32_t(k)) ? "NUMERIC" : "ALPHANUM");
  const std::string title = rez_format(rez_db_text("FLDTITLE"), {kind, s.curFieldName});
  int r = 0;
  awi(&r, 2, 3, 0, 0, -2, -2, static_cast<const char *>(nullptr));
  awi(&r, 3, formName(), 1, title.c_str());
}

void closeForm() {
  int r = 0;
  awi(&r, 15, 3, formName());
}

}  // namespace

int dsa_00_main() {
  State &s = st();
  KOZ_PB *pb = awi_pb();
  rez_file_menu(false);
  const int n = int(fieldCount());
  if (n == 0) {
    dsr_02_message("ERR11NOFIELD");
    return 2;
  }
  dsa_01_work();
  Work &w = work();
  int r = 0;
  awi(&r, 2, 2, 0, 0, -2, -2, static_cast<const char *>(nullptr));
  if (s.curField < 1 || s.curField > n) s.curField = 1;
  dsa_04_unpack(s.curField);
  openForm(s.curField);
  sendStruct(s.fattr);
  bool formOpen = true, modified = false, switched = false;
  int mode = 1;
  for (int rounds = 0; rounds < 100000; ++rounds) {
    dsr_06_set_field_decorations(s.curField);
    int kt = 0, kv = 0;
    if (!rez_form_key(mode, kt, kv)) break;
    if (kt == 3 && kv == 24) {
      if (formOpen) closeForm();
      dsr_07_reset_field_decorations(s.curField);
      break;
    }
    if (kt == 8 && kv == 9) {
      awi(&r, 19, 1);
      sendStruct(s.fattr);
      continue;
    }
    if (kt == 29 && kv == 39) {
      rez_lookup("fldskref");
      mode = 2;
      continue;
    }
    if (kt == 8 && kv == 29) {
      mode = 2;
      continue;
    }
    if (kt == 30 && kv == 34) {
      w.clip = s.fattr;
      fillStruct(w.clip);
      w.clipValid = true;
      continue;
    }
    if (kt == 30 && kv == 35) {
      if (w.clipValid) sendStruct(w.clip);
      continue;
    }
    // Any other key: the field is stored and its form level closed.
    fillStruct(s.fattr);
    dsa_a0_make_sect_obj(s.curField);
    if (formOpen) closeForm();
    formOpen = false;
    dsr_07_reset_field_decorations(s.curField);
    if (!modified) {
      modified = true;
      s.section.changed = true;
      if (int rc = wcu_p_nb("veqabout", "object_modified", "yes", 2, &pb)) dsr_01_close_down(rc);
    }
    if (kt == 8 && kv == 5) break;
    int next = s.curField;
    if (kt == 30 && kv == 32 && s.curField < n) next = s.curField + 1;
    if (kt == 30 && kv == 33 && s.curField > 1) next = s.curField - 1;
    if (kt == 30 && kv == 38 && !st().wh.open && !switched) {
      switched = true;
      awi(&r, 15, 2, static_cast<const char *>(nullptr));
      awi(&r, 2, 2, 0, 0, -2, -1, static_cast<const char *>(nullptr));
      st().wh.open = true;
      dsa_04_unpack(s.curField);
      openForm(s.curField);
      awi(&r, 19, 2);
      sendStruct(s.fattr);
      formOpen = true;
      continue;
    }
    if (next != s.curField || (kt == 30 && (kv == 32 || kv == 33))) {
      s.curField = next;
      dsa_04_unpack(s.curField);
      openForm(s.curField);
      sendStruct(s.fattr);
      formOpen = true;
    }
  }
  awi(&r, 15, 2, static_cast<const char *>(nullptr));
  dsc::dsr_22_adjust_cross_ref(s.sss.data(), s.xrf);
  w.ppos.clear();
  return 2;
}

}  // namespace rez
