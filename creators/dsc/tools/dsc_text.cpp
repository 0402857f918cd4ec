// The text form of a data section: the writer (object to text) and the
// reader (text to the object to be filed). Format in dsc_text.h.
#include "dsc_text.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "dsc_text_item.h"
#include "pm_cptab.h"

namespace dsc {

using text::Bytes;
using text::Word;

namespace {

constexpr char kShort[] = "0123456789abcdef";
constexpr char kLong[] = "ghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!$%&()*+,-/:;<=>?@^_`{}~";
constexpr size_t kMaxLine = 140000;  // the longest line: a code item of 64,512 bytes in hex

// Header flag bits named in the text; the rest go into "flags".
constexpr uint32_t kNamedFlags = 0x1B | 0xFC00;   // ae dp ea written, version and protected
constexpr uint32_t kNamedDisplay = 0xF000F003u;   // mode and the default decorations
// Field flag bits that the make step keeps from the entry; the others follow
// the picture.
constexpr uint32_t kKeptFlags = 0xF7EC;

struct Attr {
  const char *key;
  uint32_t max;
};
const Attr kHeadAttrs[] = {{"version", 31}, {"protected", 1}, {"written", 1}, {"pl", 255}, {"ae", 1},
                           {"dp", 1},       {"ea", 1},        {"ml", 200},    {"mc", 255}, {"mode", 3},
                           {"ddsri", 1},    {"ddsul", 1},     {"ddsto", 1},   {"ddsbl", 1}, {"dddri", 1},
                           {"dddul", 1},    {"dddto", 1},     {"dddbl", 1},   {"date", 0xFFFF}, {"update", 255}};
const Attr kFieldAttrs[] = {{"must_enter", 1}, {"min_in_len", 255}, {"scope", 2},       {"post_basic_exec", 1},
                            {"hidden", 1},     {"auto_eoi", 1},     {"decimal_enter", 3}, {"lr_adjust", 1},
                            {"auto_sdb", 3},   {"protection", 1}};
// Display word bits of the default decorations, in kHeadAttrs order.
const uint32_t kDecoBits[] = {1u << 14, 1u << 13, 1u << 12, 1u << 15, 1u << 30, 1u << 29, 1u << 28, 1u << 31};

using Values = std::map<std::string, uint32_t>;

Values headValues(const uint8_t *o) {
  Values v;
  uint32_t flags = rd16(o, H_FLAGS), display = rd32(o, H_DISPLAY);
  v["version"] = flags >> 11;
  v["protected"] = flags >> 10 & 1;
  v["written"] = flags >> 4 & 1;
  v["ae"] = flags & 1;
  v["dp"] = flags >> 1 & 1;
  v["ea"] = flags >> 3 & 1;
  v["pl"] = o[H_PL];
  v["update"] = o[H_UPDATE];
  v["ml"] = o[H_ROWS];
  v["mc"] = o[H_COLS];
  v["mode"] = display & 3;
  v["date"] = rd16(o, H_DATE);
  for (int k = 0; k < 8; ++k) v[kHeadAttrs[10 + k].key] = display & kDecoBits[k] ? 1 : 0;
  return v;
}

void applyHead(const Values &v, uint8_t *o) {
  uint32_t flags = rd16(o, H_FLAGS) & ~kNamedFlags, display = rd32(o, H_DISPLAY) & ~kNamedDisplay;
  flags |= v.at("version") << 11 | v.at("protected") << 10 | v.at("written") << 4 | v.at("ae") | v.at("dp") << 1 |
           v.at("ea") << 3;
  display |= v.at("mode");
  for (int k = 0; k < 8; ++k)
    if (v.at(kHeadAttrs[10 + k].key)) display |= kDecoBits[k];
  wr16(o, H_FLAGS, flags);
  wr32(o, H_DISPLAY, display);
  o[H_PL] = uint8_t(v.at("pl"));
  o[H_UPDATE] = uint8_t(v.at("update"));
  o[H_ROWS] = uint8_t(v.at("ml"));
  o[H_COLS] = uint8_t(v.at("mc"));
  wr16(o, H_DATE, v.at("date"));
}

Values fieldValues(uint32_t f, uint32_t minIn, bool alpha) {
  Values v;
  v["must_enter"] = f & FL_MUSTENTER ? 1 : 0;
  v["min_in_len"] = !alpha && minIn ? minIn - 1 : minIn;
  v["scope"] = f & FL_SCOPE ? (f & FL_SCOPE2 ? 2 : 1) : 0;
  v["post_basic_exec"] = f & FL_POSTEXEC ? 1 : 0;
  v["hidden"] = f & FL_SHOWN ? 0 : 1;
  v["auto_eoi"] = f & FL_AUTOEOI ? 1 : 0;
  v["decimal_enter"] = (f >> 20 & 3) >= 2 ? 3 : 1;
  v["lr_adjust"] = f & FL_LRADJ ? 1 : 0;
  v["auto_sdb"] = f & FL_SDB1 ? 1 : f & FL_SDB2 ? 2 : f & FL_SDB3 ? 3 : 0;
  v["protection"] = f & FL_PROTECT ? 1 : 0;
  return v;
}

// The kept flags and the decimal entry mode of the values over base.
uint32_t applyField(const Values &v, uint32_t base) {
  uint32_t f = base & ~(kKeptFlags & ~0x8u) & ~(3u << 20);
  if (v.at("scope") >= 1) f |= FL_SCOPE;
  if (v.at("scope") == 2) f |= FL_SCOPE2;
  if (v.at("protection")) f |= FL_PROTECT;
  if (v.at("auto_eoi")) f |= FL_AUTOEOI;
  if (v.at("post_basic_exec")) f |= FL_POSTEXEC;
  if (v.at("must_enter")) f |= FL_MUSTENTER;
  if (v.at("lr_adjust")) f |= FL_LRADJ;
  const uint32_t sdb[] = {0, FL_SDB1, FL_SDB2, FL_SDB3};
  f |= sdb[v.at("auto_sdb")];
  if (!v.at("hidden")) f |= FL_SHOWN;
  if (v.at("decimal_enter") == 3) f |= 3u << 20;
  return f;
}

bool isLineDrawing(uint32_t deco) { return deco && (deco & 0x1F) == kLineDrawing; }

// The glyph of a cell's character: code page 850, a line-drawing character
// as the box glyph of code page 437, control bytes as their pictures.
uint32_t glyph(uint8_t ch, bool lineDrawing) {
  if (lineDrawing && ch >= '3' && ch <= 'Z') return veq::pm::cp_pc_unicode(437, uint8_t(ch + 0x80));
  if (ch < 0x20) return 0x2400 + ch;
  if (ch == 0x7F) return 0x2302;
  return veq::pm::cp_pc_unicode(850, ch);
}

// The byte of a glyph in a cell; -1 when none.
int glyphByte(uint32_t u, bool lineDrawing) {
  if (lineDrawing) {
    int b = veq::pm::cp_pc_byte(437, u);
    if (b >= 0xB3 && b <= 0xDA) return b - 0x80;
  }
  if (u >= 0x2400 && u < 0x2420) return int(u - 0x2400);
  if (u == 0x2302) return 0x7F;
  return veq::pm::cp_pc_byte(850, u);
}

void rtrim(std::string &s, char c) {
  while (!s.empty() && s.back() == c) s.pop_back();
}

std::string num(uint32_t v) { return std::to_string(v); }
std::string hex32(uint32_t v, int width) {
  char buf[16];
  snprintf(buf, sizeof buf, "0x%0*x", width, v);
  return buf;
}

// Items of a checked option list, each with its length.
std::vector<std::pair<uint32_t, uint32_t>> listItems(const uint8_t *o, uint32_t list) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  if (!list) return out;
  uint32_t end = list + rd16(o, list);
  for (uint32_t at = list + 2; at + 4 <= end; at += (rd16(o, at) + 1) & ~1u) out.emplace_back(at, rd16(o, at));
  return out;
}

// An alphanumeric picture: only 'X' cells or only '*' cells.
bool alphaPicture(const std::string &pic) {
  return !pic.empty() &&
         (pic.find_first_not_of('X') == std::string::npos || pic.find_first_not_of('*') == std::string::npos);
}

// Appends an option list (its length word, then every item raised to an even
// length) to o; false when the object would pass its largest size.
bool appendList(Object &o, const std::vector<Bytes> &items) {
  const uint32_t list = uint32_t(o.size());
  o.resize(o.size() + 2);
  for (const Bytes &it : items) {
    if (o.size() + it.size() + 1 > kMaxObject) return false;
    o.insert(o.end(), it.begin(), it.end());
    if (o.size() & 1) o.push_back(0);
  }
  wr16(o.data(), list, uint32_t(o.size()) - list);
  return true;
}

uint32_t maskOf(const std::vector<Bytes> &items) {
  uint32_t mask = 0;
  for (const Bytes &it : items)
    if (it[2] >= 1 && it[2] <= 32) mask |= 1u << (it[2] - 1);
  return mask;
}

}  // namespace

Error dsc_text_write(std::span<const uint8_t> obj, std::string &out) {
  Ses ses;
  if (Error e = dsr_13_make_sect_edit_struct(obj, ses)) return e;
  const uint8_t *o = obj.data();
  std::string t = "dsc-text 1\n";
  t += "name " + text::quote(o, strnlen(reinterpret_cast<const char *>(o), 6)) + "\n";
  Values hv = headValues(o);
  for (const Attr &a : kHeadAttrs) t += std::string(a.key) + " " + num(hv[a.key]) + "\n";
  if (rd16(o, H_FLAGS) & ~kNamedFlags) t += "flags " + hex32(rd16(o, H_FLAGS), 4) + "\n";
  if (rd32(o, H_DISPLAY) & ~kNamedDisplay) t += "display " + hex32(rd32(o, H_DISPLAY), 8) + "\n";
  bool reserved = false;
  for (uint32_t k = 36; k < kHeadLen; ++k) reserved = reserved || o[k];
  if (reserved) t += "reserved " + text::hex(o + 36, 6) + "\n";

  std::vector<Bytes> sect;
  for (auto [at, len] : listItems(o, rd16(o, H_SECTOPTS))) {
    t += text::lineOfItem(o + at, len, true) + "\n";
    sect.emplace_back(o + at, o + at + len);
  }
  if (rd32(o, H_SECTMASK) != maskOf(sect)) t += "section_mask " + hex32(rd32(o, H_SECTMASK), 8) + "\n";
  if (uint32_t area = rd16(o, H_CODEAREA)) t += "code_area " + text::hex(o + area, rd16(o, H_LENGTH) - area) + "\n";

  // The three layers.
  std::map<uint32_t, char> legend;
  std::vector<uint32_t> legendOrder;
  std::vector<std::string> form, fields, decos;
  int lastRow = -1;
  for (int r = 0; r < ses.rows; ++r) {
    std::string f = "|", l = "|", d = "|";
    for (int c = 0; c < ses.cols; ++c) {
      const Cell &cell = ses.at(r, c);
      bool ld = isLineDrawing(cell.deco);
      if (cell.empty()) {
        f += ' ';
      } else {
        uint32_t u = glyph(cell.ch, ld);
        if (ld && !(cell.ch >= '3' && cell.ch <= 'Z') && glyphByte(u, true) != cell.ch)
          return Error{DSC_EBAD, uint32_t(r) << 8 | uint32_t(c), "line-drawing cell holding a box character of its own"};
        text::utf8(f, u);
      }
      l += cell.empty() ? ' ' : cell.field == 0 ? '.' : (c > 0 && ses.at(r, c - 1).field == cell.field) ? '=' : '[';
      if (!dsc_is_long(cell.deco) && dsc_short_to_word(dsc_word_to_short(cell.deco)) == cell.deco) {
        d += kShort[dsc_word_to_short(cell.deco)];
      } else {
        auto it = legend.find(cell.deco);
        if (it == legend.end()) {
          if (legend.size() + 1 >= sizeof kLong) return Error{DSC_EBAD, 0, "too many long decorations for the text"};
          it = legend.emplace(cell.deco, kLong[legend.size()]).first;
          legendOrder.push_back(cell.deco);
        }
        d += it->second;
      }
    }
    rtrim(f, ' ');
    rtrim(l, ' ');
    rtrim(d, '0');
    if (f.size() > 1 || l.size() > 1 || d.size() > 1) lastRow = r;
    form.push_back(f), fields.push_back(l), decos.push_back(d);
  }
  for (auto [name, rows] : {std::pair{"form", &form}, std::pair{"fields", &fields}, std::pair{"decorations", &decos}}) {
    t += std::string(name) + "\n";
    for (int r = 0; r <= lastRow; ++r) t += (*rows)[size_t(r)] + "\n";
    t += "end\n";
  }
  for (uint32_t w : legendOrder) t += std::string("decoration ") + legend[w] + " " + hex32(w, 8) + "\n";

  // The fields: the runs of their cells, then their entries and items.
  uint32_t count = rd16(o, H_FIELDS);
  std::vector<std::string> at(count + 1);
  std::vector<std::string> pics(count + 1);
  for (int r = 0; r < ses.rows; ++r)
    for (int c = 0; c < ses.cols; ++c) {
      const Cell &cell = ses.at(r, c);
      if (cell.field == 0 || cell.empty()) continue;
      if (c == 0 || ses.at(r, c - 1).field != cell.field) at[cell.field] += " " + num(uint32_t(r)) + "," + num(uint32_t(c));
      if (pics[cell.field].size() < 256) pics[cell.field] += char(cell.ch);
    }
  for (uint32_t k = 1; k <= count; ++k) {
    uint32_t e = kHeadLen + kEntryLen * (k - 1);
    t += "field " + num(k) + " at" + at[k] + "\n";
    const char *name = reinterpret_cast<const char *>(o) + rd16(o, e + F_NAME);
    t += "  name " + text::quote(reinterpret_cast<const uint8_t *>(name), strlen(name)) + "\n";
    const bool alpha = alphaPicture(pics[k]);
    uint32_t f = rd32(o, e + F_FLAGS);
    Values fv = fieldValues(f, rd16(o, e + F_MININ), alpha);
    for (const Attr &a : kFieldAttrs) t += std::string("  ") + a.key + " " + num(fv[a.key]) + "\n";
    if ((applyField(fv, f) & kKeptFlags) != (f & kKeptFlags) || (f & kKeptFlags & 0x8))
      t += "  flags " + hex32(f, 8) + "\n";
    std::vector<Bytes> items;
    bool longDeco = rd16(o, e + F_DECO) == 128;
    for (auto [it, len] : listItems(o, rd16(o, e + F_OPTS))) {
      items.emplace_back(o + it, o + it + len);
      if (o[it + 2] == 8 && longDeco) continue;  // the decorations layer shows it
      t += "  " + text::lineOfItem(o + it, len, false) + "\n";
    }
    if (rd32(o, e + F_MASK) != maskOf(items)) t += "  mask " + hex32(rd32(o, e + F_MASK), 8) + "\n";
    t += "end\n";
  }
  out = std::move(t);
  return {};
}

namespace {

struct FieldText {
  uint32_t line = 0;
  std::vector<std::pair<int, int>> at;
  std::string name;
  bool named = false;
  Values values;
  std::optional<uint32_t> flags, mask;
  std::vector<Bytes> items;  // items 3 and up, in text order
  Bytes pre, post;
  bool hasPre = false, hasPost = false;
};

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Error run(Object &out) {
    if (Error e = parse()) return e;
    if (codeArea_) return bad(codeAreaLine_, "a field code area: its remarks cannot be merged into the Basic code yet");
    Ses ses;
    if (Error e = grid(ses)) return e;
    Object old;
    if (Error e = object(ses, old)) return e;
    if (Error e = dsc_check(old)) return Error{e.code, 0, std::string("object of the text: ") + e.what};
    Xrf xrf;
    dsc_xrf_from_object(old.data(), xrf);
    for (size_t k = 0; k < fields_.size(); ++k) {
      xrf.entries[k].pre = fields_[k].pre;
      xrf.entries[k].post = fields_[k].post;
    }
    Prototypes proto;
    if (Error e = dsm_c0_make_obj(old, ses, xrf, proto)) return e;
    Object filed;
    if (Error e = rez_02_merge_basic(old, xrf, filed)) return e;
    if (Error e = dsc_check(filed)) return Error{e.code, 0, std::string("built object: ") + e.what};
    out = std::move(filed);
    return {};
  }

 private:
  static Error bad(uint32_t line, std::string what) { return Error{DSC_EBAD, line, std::move(what)}; }

  bool nextLine(std::string_view &line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end + 1;
    ++line_;
    return true;
  }

  // The words of the next line that holds any (comment lines, starting with
  // '#', hold none); false at the end of the text, e set for a bad line.
  bool nextWords(std::vector<Word> &w, Error &e) {
    std::string_view line;
    while (nextLine(line)) {
      std::string why;
      if (line.size() > kMaxLine) why = "line too long";
      else if (!text::tokenize(line, w, why)) why = why.empty() ? "bad line" : why;
      if (!why.empty()) return e = bad(line_, why), true;
      if (!w.empty() && (w[0].quoted || w[0].s[0] != '#')) return true;
    }
    return false;
  }

  Error parse() {
    bool magic = false;
    for (const Attr &a : kHeadAttrs) head_[a.key] = 0;
    head_["version"] = 18;
    std::vector<Word> t;
    for (Error e; nextWords(t, e);) {
      if (e) return e;
      const std::string &key = t[0].s;
      if (!magic) {
        if (key != "dsc-text" || t.size() != 2 || t[1].s != "1") return bad(line_, "not a data section text (dsc-text 1)");
        magic = true;
        continue;
      }
      if (Error e = headLine(t)) return e;
    }
    if (!magic) return bad(line_, "empty text");
    if (!seen_.count("ml") || !seen_.count("mc")) return bad(line_, "ml and mc are needed");
    return {};
  }

  Error headLine(const std::vector<Word> &t) {
    const std::string &key = t[0].s;
    for (const Attr &a : kHeadAttrs)
      if (key == a.key) {
        if (t.size() != 2 || !text::number(t[1], 0, a.max, head_[key])) return bad(line_, "bad value of " + key);
        seen_[key] = 1;
        return {};
      }
    uint32_t v = 0;
    if (key == "name") {
      if (t.size() != 2 || !t[1].quoted || t[1].s.size() > 6 || t[1].s.find('\0') != std::string::npos)
        return bad(line_, "name needs a quoted text of up to 6 characters");
      name_ = t[1].s;
    } else if (key == "flags") {
      if (t.size() != 2 || !text::number(t[1], 0, 0xFFFF, v)) return bad(line_, "bad flags");
      flags_ = v;
    } else if (key == "display") {
      if (t.size() != 2 || !text::number(t[1], 0, 0xFFFFFFFF, v)) return bad(line_, "bad display");
      display_ = v;
    } else if (key == "reserved") {
      if (t.size() != 2 || !text::unhex(t[1].s, reserved_) || reserved_.size() != 6) return bad(line_, "bad reserved");
    } else if (key == "section_mask") {
      if (t.size() != 2 || !text::number(t[1], 0, 0xFFFFFFFF, v)) return bad(line_, "bad section_mask");
      sectMask_ = v;
    } else if (key == "code_area") {
      codeArea_ = true;
      codeAreaLine_ = line_;
    } else if (key == "form" || key == "fields" || key == "decorations") {
      return layer(t);
    } else if (key == "decoration") {
      if (t.size() != 3 || t[1].s.size() != 1 || !strchr(kLong, t[1].s[0]) || !text::number(t[2], 0, 0xFFFFFFFF, v))
        return bad(line_, "decoration C 0xWORD expected (C not a short decoration digit)");
      legend_[t[1].s[0]] = v;
    } else if (key == "field") {
      return field(t);
    } else {
      std::string why;
      Bytes it = text::itemFromLine(t, true, why);
      if (!why.empty()) return bad(line_, why);
      if (it.empty()) return bad(line_, "unknown key " + key);
      sect_.push_back(std::move(it));
    }
    return {};
  }

  Error layer(const std::vector<Word> &t) {
    if (t.size() != 1) return bad(line_, t[0].s + " stands alone on its line");
    std::vector<std::u32string> &rows = t[0].s == "form" ? form_ : t[0].s == "fields" ? fields_l_ : decos_;
    if (!rows.empty()) return bad(line_, "second " + t[0].s + " block");
    std::string_view line;
    while (nextLine(line)) {
      if (line == "end") return {};
      if (line.empty() || line[0] != '|') return bad(line_, "a row begins with '|'");
      std::u32string row;
      for (size_t p = 1; p < line.size();) {
        int32_t u = text::nextUtf8(line, p);
        if (u < 0) return bad(line_, "bad UTF-8 in a row");
        row += char32_t(u);
      }
      if (rows.size() >= 200 || row.size() > 255) return bad(line_, "row past ml or mc");
      rows.push_back(std::move(row));
      rowLine_[&rows].push_back(line_);
    }
    return bad(line_, t[0].s + " block without its end");
  }

  Error field(const std::vector<Word> &t) {
    uint32_t n = 0;
    if (t.size() < 3 || !text::number(t[1], 1, 127, n) || n != fields_.size() + 1 || t[2].s != "at")
      return bad(line_, "field N at R,C ... expected, fields numbered 1 to n in order");
    FieldText f;
    f.line = line_;
    for (size_t k = 3; k < t.size(); ++k) {
      size_t comma = t[k].s.find(',');
      uint32_t r = 0, c = 0;
      if (t[k].quoted || comma == std::string::npos || !text::number(Word{t[k].s.substr(0, comma)}, 0, 199, r) ||
          !text::number(Word{t[k].s.substr(comma + 1)}, 0, 254, c))
        return bad(line_, "bad field place " + t[k].s);
      f.at.emplace_back(int(r), int(c));
    }
    for (const Attr &a : kFieldAttrs) f.values[a.key] = 0;
    f.values["lr_adjust"] = 1;
    f.values["decimal_enter"] = 1;
    std::vector<Word> w;
    for (Error e; nextWords(w, e);) {
      if (e) return e;
      if (w[0].s == "end") {
        if (!f.named) return bad(f.line, "field without its name");
        fields_.push_back(std::move(f));
        return {};
      }
      if (Error e = fieldLine(f, w)) return e;
    }
    return bad(line_, "field without its end");
  }

  Error fieldLine(FieldText &f, const std::vector<Word> &w) {
    const std::string &key = w[0].s;
    uint32_t v = 0;
    for (const Attr &a : kFieldAttrs)
      if (key == a.key) {
        if (w.size() != 2 || !text::number(w[1], 0, a.max, f.values[key])) return bad(line_, "bad value of " + key);
        return {};
      }
    if (key == "name") {
      if (w.size() != 2 || !w[1].quoted || w[1].s.empty() || w[1].s.size() > 30 || w[1].s.find('\0') != std::string::npos)
        return bad(line_, "name needs a quoted text of 1 to 30 characters");
      f.name = w[1].s;
      f.named = true;
      return {};
    }
    if (key == "flags" || key == "mask") {
      if (w.size() != 2 || !text::number(w[1], 0, 0xFFFFFFFF, v)) return bad(line_, "bad " + key);
      (key == "flags" ? f.flags : f.mask) = v;
      return {};
    }
    std::string why;
    Bytes it = text::itemFromLine(w, false, why);
    if (!why.empty()) return bad(line_, why);
    if (it.empty()) return bad(line_, "unknown key " + key);
    if (it[2] == 2 || it[2] == 1) {
      bool &has = it[2] == 2 ? f.hasPre : f.hasPost;
      if (has) return bad(line_, "second " + key);
      has = true;
      (it[2] == 2 ? f.pre : f.post).assign(it.begin() + 4, it.end());
      if ((it[2] == 2 ? f.pre : f.post).empty()) return bad(line_, key + " without code");
    } else if (it[2] != 8) {  // item 8 follows the decorations layer
      f.items.push_back(std::move(it));
    }
    return {};
  }

  // The edit grid from the three layers.
  Error grid(Ses &ses) {
    int rows = int(head_["ml"]), cols = int(head_["mc"]);
    if (rows < 1 || cols < 1) return bad(0, "ml and mc must be at least 1");
    if (dsc_editstr_size(rows, cols) >= 65536) return Error{DSC_EEDITSTR, 0, "ERR34EDITSTR"};
    ses = Ses{};
    ses.mode = uint16_t(head_["mode"]);
    ses.rows = rows;
    ses.cols = cols;
    ses.lines.assign(size_t(rows) + 1, Line{});
    ses.cells.assign(size_t(rows + 1) * size_t(cols + 1), Cell{});
    for (auto *rowsOf : {&form_, &fields_l_, &decos_}) {
      const std::vector<uint32_t> &lines = rowLine_[rowsOf];
      for (size_t r = 0; r < rowsOf->size(); ++r)
        if (int(r) >= rows || int((*rowsOf)[r].size()) > cols) return bad(lines[r], "row past ml or mc");
    }
    std::map<std::pair<int, int>, uint8_t> starts;
    for (size_t k = 0; k < fields_.size(); ++k)
      for (auto rc : fields_[k].at)
        if (!starts.emplace(rc, uint8_t(k + 1)).second) return bad(fields_[k].line, "two fields at one place");
    for (int r = 0; r < rows; ++r) {
      auto cellOf = [r](const std::vector<std::u32string> &l, int c, char32_t dflt) {
        return size_t(r) < l.size() && size_t(c) < l[size_t(r)].size() ? l[size_t(r)][size_t(c)] : dflt;
      };
      uint32_t line = size_t(r) < fields_l_.size() ? rowLine_[&fields_l_][size_t(r)] : 0;
      uint8_t cur = 0;
      for (int c = 0; c < cols; ++c) {
        char32_t g = cellOf(form_, c, U' '), kind = cellOf(fields_l_, c, U' '), d = cellOf(decos_, c, U'0');
        Cell &cell = ses.at(r, c);
        uint32_t dline = size_t(r) < decos_.size() ? rowLine_[&decos_][size_t(r)] : 0;
        if (d < 0x80 && strchr(kShort, int(d)) && d) {
          cell.deco = dsc_short_to_word(uint32_t(strchr(kShort, int(d)) - kShort));
        } else {
          auto it = d < 0x80 ? legend_.find(char(d)) : legend_.end();
          if (it == legend_.end()) return bad(dline, "decoration character without its decoration line");
          cell.deco = it->second;
        }
        if (kind == U' ') {
          if (g != U' ') return bad(line, "a character in an empty cell (mark it '.')");
          if (d != U'0') return bad(dline, "a decoration on an empty cell");
          cell = Cell{};
          continue;
        }
        uint32_t fline = size_t(r) < form_.size() ? rowLine_[&form_][size_t(r)] : 0;
        int b = glyphByte(uint32_t(g), isLineDrawing(cell.deco));
        if (b < 0) return bad(fline, "character outside code page 850 in the form");
        cell.ch = uint8_t(b);
        if (kind == U'.') {
          cell.field = 0;
        } else if (kind == U'[') {
          auto it = starts.find({r, c});
          if (it == starts.end()) return bad(line, "field cell without a field at " + num(uint32_t(r)) + "," + num(uint32_t(c)));
          cur = it->second;
          starts.erase(it);
          cell.field = cur;
        } else if (kind == U'=') {
          const Cell &prev = c > 0 ? ses.at(r, c - 1) : Cell{};
          if (c == 0 || prev.field == 0 || prev.empty()) return bad(line, "'=' without a field before it");
          cell.field = cur;
        } else {
          return bad(line, "unknown mark in the fields layer");
        }
        if (isLineDrawing(cell.deco)) cell.ld = dsr_25_find_linedrawing_map(cell.ch);
      }
    }
    if (!starts.empty()) {
      uint8_t k = starts.begin()->second;
      return bad(fields_[k - 1u].line, "field place without a '[' in the fields layer");
    }
    return {};
  }

  // The object of the text's header, entries and lists (items 1 and 2 kept
  // aside for the cross-reference table), its form left to the make step.
  Error object(const Ses &ses, Object &o) {
    o.assign(kHeadLen, 0);
    memcpy(o.data(), name_.data(), name_.size());
    if (flags_) wr16(o.data(), H_FLAGS, *flags_);
    if (display_) wr32(o.data(), H_DISPLAY, *display_);
    if (!reserved_.empty()) memcpy(o.data() + 36, reserved_.data(), 6);
    applyHead(head_, o.data());
    wr16(o.data(), H_FIELDS, uint32_t(fields_.size()));
    o.resize(kHeadLen + kEntryLen * fields_.size(), 0);
    auto tooLarge = [] { return Error{DSC_EMAXOBJ, 0, "ERR32MAXOBJ"}; };
    for (size_t k = 0; k < fields_.size(); ++k) {
      const FieldText &f = fields_[k];
      uint32_t e = uint32_t(kHeadLen + kEntryLen * k);
      auto [r0, c0] = f.at.empty() ? std::pair{0, 0} : f.at[0];
      std::string pic;
      for (int c = c0; c < ses.cols && ses.at(r0, c).field == uint8_t(k + 1) && !f.at.empty(); ++c) pic += char(ses.at(r0, c).ch);
      const bool alpha = alphaPicture(pic);
      uint32_t flags = applyField(f.values, f.flags.value_or(0));
      if (f.flags) flags = (flags & ~kKeptFlags) | (*f.flags & kKeptFlags);
      uint32_t minIn = f.values.at("min_in_len");
      wr32(o.data(), e + F_FLAGS, flags | (alpha ? uint32_t(FL_ALPHA) : 0u));
      wr16(o.data(), e + F_MININ, !alpha && minIn ? minIn + 1 : minIn);
      uint32_t mask = maskOf(f.items) | (f.hasPre ? 2u : 0) | (f.hasPost ? 1u : 0);
      wr32(o.data(), e + F_MASK, f.mask.value_or(mask));
      if (o.size() + f.name.size() + 2 > kMaxObject) return tooLarge();
      wr16(o.data(), e + F_NAME, uint32_t(o.size()));
      o.insert(o.end(), f.name.begin(), f.name.end());
      o.push_back(0);
      if (o.size() & 1) o.push_back(0);
      if (f.items.empty()) continue;
      const uint32_t list = uint32_t(o.size());
      if (!appendList(o, f.items)) return tooLarge();
      wr16(o.data(), e + F_OPTS, list);
    }
    // An empty form and pool; the make step writes the real ones.
    wr16(o.data(), H_STREAM, uint32_t(o.size()));
    o.insert(o.end(), {0x9F, 0});
    if (!sect_.empty()) {
      const uint32_t list = uint32_t(o.size());
      if (!appendList(o, sect_)) return tooLarge();
      wr16(o.data(), H_SECTOPTS, list);
      wr32(o.data(), H_SECTMASK, sectMask_.value_or(maskOf(sect_)));
    }
    if (o.size() > kMaxObject) return tooLarge();
    wr16(o.data(), H_LENGTH, uint32_t(o.size()));
    return {};
  }

  std::string_view text_;
  size_t pos_ = 0;
  uint32_t line_ = 0;
  Values head_, seen_;
  std::string name_;
  std::optional<uint32_t> flags_, display_, sectMask_;
  Bytes reserved_;
  bool codeArea_ = false;
  uint32_t codeAreaLine_ = 0;
  std::vector<Bytes> sect_;
  std::vector<std::u32string> form_, fields_l_, decos_;
  std::map<const void *, std::vector<uint32_t>> rowLine_;
  std::map<char, uint32_t> legend_;
  std::vector<FieldText> fields_;
};

}  // namespace

Error dsc_text_make(std::string_view text, Object &out) { return Reader(text).run(out); }

}  // namespace dsc
