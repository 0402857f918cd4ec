// Quoted texts, hex, line tokens and the named option items of the text form.
#include "dsc_text_item.h"

#include <cstdio>
#include <cstring>

#include "pm_cptab.h"
#include "veq/dscobj.h"

namespace dsc::text {

namespace {

constexpr size_t kMaxText = 255;     // a quoted text's bytes
constexpr size_t kMaxItem = 0xFC00;  // an item's bytes

Bytes item(uint8_t n, uint8_t form, const Bytes &data) {
  Bytes it(4, 0);
  wr16(it.data(), 0, uint32_t(4 + data.size()));
  it[2] = n;
  it[3] = form;
  it.insert(it.end(), data.begin(), data.end());
  return it;
}

Bytes textItem(uint8_t n, uint8_t form, const std::string &s) {
  Bytes d(s.begin(), s.end());
  d.push_back(0);
  return item(n, form, d);
}

struct Named {
  const char *key;
  uint8_t n;
};
// Text items of form "'".
const Named kFieldTexts[] = {{"guid_mess", 4}, {"menu_ref", 9}, {"prompt", 17}, {"comment", 19},
                             {"class", 20},    {"template", 22}, {"updated", 23}};

}  // namespace

void utf8(std::string &out, uint32_t u) {
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | u >> 6);
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xE0 | u >> 12);
    out += char(0x80 | (u >> 6 & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}

int32_t nextUtf8(std::string_view s, size_t &pos) {
  uint8_t b = uint8_t(s[pos]);
  int more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : -1;
  if (more < 0 || pos + size_t(more) >= s.size()) return -1;
  uint32_t u = more == 0 ? b : more == 1 ? b & 0x1F : b & 0x0F;
  for (int k = 1; k <= more; ++k) {
    uint8_t c = uint8_t(s[pos + size_t(k)]);
    if ((c & 0xC0) != 0x80) return -1;
    u = u << 6 | (c & 0x3F);
  }
  pos += size_t(more) + 1;
  return int32_t(u);
}

std::string quote(const uint8_t *p, size_t n) {
  std::string out = "\"";
  static const char digits[] = "0123456789abcdef";
  for (size_t k = 0; k < n; ++k) {
    uint8_t b = p[k];
    if (b == '"' || b == '\\') {
      out += '\\';
      out += char(b);
    } else if (b < 0x20 || b == 0x7F) {
      out += "\\x";
      out += digits[b >> 4];
      out += digits[b & 15];
    } else {
      utf8(out, veq::pm::cp_pc_unicode(850, b));
    }
  }
  return out + "\"";
}

std::string hex(const uint8_t *p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t k = 0; k < n; ++k) {
    out += digits[p[k] >> 4];
    out += digits[p[k] & 15];
  }
  return out.empty() ? "-" : out;  // "-": no bytes
}

bool unhex(std::string_view s, Bytes &out) {
  out.clear();
  if (s == "-") return true;
  if (s.size() % 2 || s.size() / 2 > kMaxItem) return false;
  auto val = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
  for (size_t k = 0; k < s.size(); k += 2) {
    int hi = val(s[k]), lo = val(s[k + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(uint8_t(hi << 4 | lo));
  }
  return true;
}

bool number(const Word &t, uint32_t lo, uint32_t hi, uint32_t &v) {
  if (t.quoted || t.s.empty() || t.s.size() > 10) return false;
  bool hexa = t.s.size() > 2 && t.s[0] == '0' && (t.s[1] == 'x' || t.s[1] == 'X');
  const char *digits = hexa ? "0123456789abcdefABCDEF" : "0123456789";
  std::string body = hexa ? t.s.substr(2) : t.s;
  if (body.empty() || body.find_first_not_of(digits) != std::string::npos) return false;
  unsigned long long x = std::stoull(body, nullptr, hexa ? 16 : 10);
  if (x < lo || x > hi) return false;
  v = uint32_t(x);
  return true;
}

bool tokenize(std::string_view line, std::vector<Word> &out, std::string &why) {
  out.clear();
  size_t pos = 0;
  while (pos < line.size()) {
    if (line[pos] == ' ' || line[pos] == '\t') {
      ++pos;
      continue;
    }
    Word t;
    if (line[pos] != '"') {
      while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') t.s += line[pos++];
      out.push_back(std::move(t));
      continue;
    }
    t.quoted = true;
    ++pos;
    for (;;) {
      if (pos >= line.size()) return why = "text without its closing quote", false;
      if (line[pos] == '"') {
        ++pos;
        break;
      }
      if (line[pos] == '\\') {
        if (pos + 1 >= line.size()) return why = "escape at the end of the line", false;
        char e = line[pos + 1];
        if (e == '\\' || e == '"') {
          t.s += e;
          pos += 2;
        } else if (e == 'x' && pos + 3 < line.size()) {
          Bytes b;
          if (!unhex(line.substr(pos + 2, 2), b) || b.size() != 1) return why = "bad \\x escape", false;
          t.s += char(b[0]);
          pos += 4;
        } else {
          return why = "unknown escape", false;
        }
      } else {
        int32_t u = nextUtf8(line, pos);
        int b = u < 0 ? -1 : veq::pm::cp_pc_byte(850, uint32_t(u));
        if (b < 0x20 || b == 0x7F) return why = "character outside code page 850 in a text", false;
        t.s += char(b);
      }
      if (t.s.size() > kMaxText) return why = "text longer than 255 bytes", false;
    }
    if (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') return why = "text runs into a word", false;
    out.push_back(std::move(t));
  }
  return true;
}

Bytes itemFromLine(const std::vector<Word> &t, bool section, std::string &why) {
  const std::string &key = t[0].s;
  auto arity = [&](size_t n) {
    if (t.size() != n) why = "wrong number of values for " + key;
    return t.size() == n;
  };
  auto quoted = [&](size_t k) {
    if (!t[k].quoted) why = key + " needs a quoted text";
    return t[k].quoted;
  };
  uint32_t a = 0, b = 0;
  Bytes data;
  if (key == (section ? "section_item" : "item")) {
    if (!arity(4)) return {};
    if (!number(t[1], 1, 255, a) || !number(Word{"0x" + t[2].s}, 0, 255, b) || !unhex(t[3].s, data))
      return why = "bad " + key, Bytes{};
    return item(uint8_t(a), uint8_t(b), data);
  }
  if (section) {
    if (key == "secskref") return arity(2) && quoted(1) ? textItem(9, '\'', t[1].s) : Bytes{};
    if (key == "sechm") {
      if (!arity(4) || t[2].s != "sechtext" || !quoted(3) || !number(t[1], 0, 255, a))
        return why = "sechm N sechtext \"...\" expected", Bytes{};
      return textItem(15, uint8_t(a), t[3].s);
    }
    return {};
  }
  for (const Named &nm : kFieldTexts)
    if (key == nm.key) return arity(2) && quoted(1) ? textItem(nm.n, '\'', t[1].s) : Bytes{};
  if (key == "pre_code" || key == "post_code") {
    if (!arity(2) || !unhex(t[1].s, data)) return why = "bad " + key, Bytes{};
    return item(key == "pre_code" ? 2 : 1, 0, data);
  }
  if (key == "def_value" || key == "dup_value") {
    ValueProgram vp;
    const std::string &tok = t.size() > 1 ? t[1].s : key;
    if (t.size() == 2 && tok == "!pre") {
      vp.token = T_PREV;
    } else if (t.size() == 3 && tok == "#" && number(t[2], 0, 255, a)) {
      vp.token = T_FIELD;
      vp.field = uint8_t(a);
    } else if (t.size() == 3 && (tok == "'" || tok == "%" || tok == "3") && t[2].quoted &&
               t[2].s.find('\0') == std::string::npos) {
      vp.token = uint8_t(tok[0]);
      vp.text = t[2].s;
    } else {
      return why = "bad value program for " + key, Bytes{};
    }
    return dsc_value_item(key == "def_value" ? 6 : 3, vp);
  }
  if (key == "origin") {
    if ((t.size() != 2 && t.size() != 3) || !number(t[1], 0, 255, a)) return why = "bad origin", Bytes{};
    data.push_back(uint8_t(a));
    if (t.size() == 3) {
      if (!quoted(2)) return {};
      if (a == 3) {
        data.push_back('\'');
        data.insert(data.end(), t[2].s.begin(), t[2].s.end());
        data.push_back(0);
      } else if (a >= 4 && a <= 7) {
        data.push_back('%');
        for (char c : t[2].s) data.push_back(c == ',' ? 0 : uint8_t(c));
        data.insert(data.end(), {0, 0});
      } else {
        return why = "a text belongs to origins 3 to 7", Bytes{};
      }
    }
    return item(5, '2', data);
  }
  if (key == "print_row") {
    if (!arity(4) || t[2].s != "print_column" || !number(t[1], 0, 255, a) || !number(t[3], 0, 255, b))
      return why = "print_row N print_column N expected", Bytes{};
    return item(7, '2', {uint8_t(a), uint8_t(b)});
  }
  if (key == "help_type") {
    if (!arity(4) || t[2].s != "help_value" || !quoted(3) || !number(t[1], 0, 255, a))
      return why = "help_type N help_value \"...\" expected", Bytes{};
    return textItem(15, uint8_t(a), t[3].s);
  }
  if (key == "pro_deco") {
    if (!arity(2) || !number(t[1], 0, 0xFFFFFFFF, a)) return why = "bad pro_deco", Bytes{};
    data.assign(4, 0);
    wr32(data.data(), 0, a);
    return item(18, '2', data);
  }
  return {};
}

namespace {

// The named line of an item, or "" when it has no name.
std::string namedLine(const uint8_t *it, uint32_t len, bool section) {
  uint8_t n = it[2], form = it[3];
  const uint8_t *d = it + 4;
  uint32_t dl = len - 4;
  bool text = dl >= 1 && d[dl - 1] == 0 && dl - 1 <= kMaxText;
  std::string q = text ? quote(d, dl - 1) : "";
  char buf[64];
  if (section) {
    if (n == 9 && form == '\'' && text) return "secskref " + q;
    if (n == 15 && text) return snprintf(buf, sizeof buf, "sechm %u sechtext ", unsigned(form)), buf + q;
    return "";
  }
  for (const Named &nm : kFieldTexts)
    if (n == nm.n && form == '\'' && text) return std::string(nm.key) + " " + q;
  switch (n) {
    case 1: case 2:
      return std::string(n == 2 ? "pre_code " : "post_code ") + hex(d, dl);
    case 3: case 6: {
      ValueProgram vp;
      Bytes whole(it, it + len);
      if (!dsc_read_value(whole.data(), 0, vp)) return "";
      std::string line = n == 6 ? "def_value " : "dup_value ";
      if (vp.token == T_PREV) return line + "!pre";
      if (vp.token == T_FIELD) return line + "# " + std::to_string(vp.field);
      return line + char(vp.token) + " " + quote(reinterpret_cast<const uint8_t *>(vp.text.data()), vp.text.size());
    }
    case 5: {
      if (form != '2' || dl < 1) return "";
      std::string line = "origin " + std::to_string(d[0]);
      if (dl == 1) return line;
      if (d[0] == 3 && text && dl >= 3) return line + " " + quote(d + 2, dl - 3);
      if (d[0] >= 4 && d[0] <= 7 && dl >= 4 && d[dl - 2] == 0 && d[dl - 1] == 0) {
        Bytes names(d + 2, d + dl - 2);
        for (uint8_t &c : names) c = c ? c : ',';
        return line + " " + quote(names.data(), names.size());
      }
      return "";
    }
    case 7:
      if (form != '2' || dl != 2) return "";
      return snprintf(buf, sizeof buf, "print_row %u print_column %u", unsigned(d[0]), unsigned(d[1])), buf;
    case 15:
      if (!text) return "";
      return snprintf(buf, sizeof buf, "help_type %u help_value ", unsigned(form)), buf + q;
    case 18:
      if (form != '2' || dl != 4) return "";
      return snprintf(buf, sizeof buf, "pro_deco 0x%08x", unsigned(rd32(d, 0))), buf;
    default:
      return "";
  }
}

}  // namespace

std::string lineOfItem(const uint8_t *it, uint32_t len, bool section) {
  std::string line = namedLine(it, len, section);
  if (!line.empty()) {
    std::vector<Word> t;
    std::string why;
    if (tokenize(line, t, why) && !t.empty()) {
      Bytes back = itemFromLine(t, section, why);
      if (back.size() == len && memcmp(back.data(), it, len) == 0) return line;
    }
  }
  char buf[32];
  snprintf(buf, sizeof buf, "%s %u %02x ", section ? "section_item" : "item", unsigned(it[2]), unsigned(it[3]));
  return buf + hex(it + 4, len - 4);
}

}  // namespace dsc::text
