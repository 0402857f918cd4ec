// Data section printout: the section's general attributes and options, a
// picture of its static text with the fields drawn as placeholders between
// rulers, and in a full printout every data field with its attributes,
// options and processing code.
//
// The object is checked by the data section codec before it is read; the
// picture is built only inside its grid (a stream that names more fields
// than the table holds, or runs past the most rows or columns, stops there).
// A label whose value is in no table ends its line with an empty value.
#include <cstring>

#include "prt_int.h"
#include "veq/dscobj.h"

namespace {

using prt::fmt;

struct Cell {
  uint8_t ch = ' ';
  uint8_t field = 255;
  uint32_t attr = 0;
};

struct Section {
  const uint8_t *p = nullptr;
  uint32_t len = 0;
  uint32_t count = 0;
  const uint8_t *entry(uint32_t n) const { return p + 42 + 24 * (n - 1); }
  uint32_t u16(uint32_t off) const { return off + 2 <= len ? dsc::rd16(p, off) : 0; }
  std::string textAt(uint32_t off) const {
    if (off == 0 || off >= len) return {};
    const char *t = reinterpret_cast<const char *>(p + off);
    return std::string(t, strnlen(t, len - off));
  }
  std::string name(uint32_t n) const {
    if (n < 1 || n > count) return {};
    return textAt(dsc::rd16(entry(n), 0));
  }
};

struct Entry {
  uint32_t off, len;
  uint8_t kind;
};

bool readList(const Section &s, uint32_t off, std::vector<Entry> &out) {
  if (off < 42 || off + 2 > s.len) return false;
  const uint32_t total = dsc::rd16(s.p, off);
  if (total < 2 || off + total > s.len) return false;
  const uint32_t end = off + total;
  for (uint32_t pos = off + 2; pos + 3 <= end;) {
    const uint32_t len = dsc::rd16(s.p, pos);
    if (len < 3 || pos + len > end) return false;
    out.push_back(Entry{pos, len, s.p[pos + 2]});
    pos += len + (len & 1);
  }
  return true;
}

// Long decorations are kept most significant byte first.
uint32_t be32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

uint32_t shortAttr(uint32_t b) {
  uint32_t a = 0;
  if (b & 8) a |= 0x4000000;
  if (b & 4) a |= 0x20000000;
  if (b & 2) a |= 0x10000000;
  if (b & 1) a |= 0x2000000;
  return a;
}

// The section picture: (rows + 1) x (cols + 1) cells from the static text.
std::vector<std::vector<Cell>> makePicture(const Section &s) {
  const int rows = s.p[14], cols = s.p[15];
  std::vector<std::vector<Cell>> g(size_t(rows + 1), std::vector<Cell>(size_t(cols + 1)));
  uint32_t pos = s.u16(18);
  if (pos == 0 || pos >= s.len) return g;
  int r = 0, c = 0;
  uint32_t attr = 0;
  uint32_t nextField = 1;
  auto put = [&](uint8_t ch, uint8_t field, uint32_t a) {
    if (r > rows || c > cols) return;
    g[size_t(r)][size_t(c)] = Cell{ch, field, a};
    ++c;
  };
  const uint32_t pool = s.u16(20);
  while (pos < s.len && r <= rows) {
    const uint8_t b = s.p[pos++];
    if (b == 0x9F) break;
    if (b <= 0x0F) {
      attr = shortAttr(b);
    } else if (b <= 0x1F) {
      if (pos + 4 > s.len) break;
      attr = be32(s.p + pos);
      pos += 4;
    } else if ((b >= 0x20 && b <= 0x7F) || b >= 0xA0) {
      put(b, 0, attr);
    } else if (b == 0x81) {
      if (pos + 2 > s.len) break;
      const int n = s.p[pos];
      const uint8_t ch = s.p[pos + 1];
      pos += 2;
      for (int k = 0; k < n; ++k) put(ch < 0x20 ? ' ' : ch, ch < 0x20 ? 255 : 0, attr);
    } else if (b >= 0x82 && b <= 0x9B) {
      for (int k = 0; k < b - 128; ++k) put(' ', 0, attr);
    } else if (b == 0x9C) {
      if (pos + 1 > s.len) break;
      ++pos;  // the field's number; fields come in table order
      if (nextField > s.count) break;
      const uint32_t n = nextField++;
      const uint8_t *e = s.entry(n);
      uint32_t fa = shortAttr(e[18] & 0x0F);
      if ((e[18] & 0x80) && dsc::rd16(e, 2)) {
        std::vector<Entry> list;
        if (readList(s, dsc::rd16(e, 2), list))
          for (const Entry &x : list)
            if (x.kind == 8 && x.len >= 8) fa = be32(s.p + x.off + 4);
      }
      const uint32_t el = dsc::rd16(e, 14);
      const bool noPicture = (e[8] & 3) != 0;
      const uint32_t picOff = dsc::rd16(e, 10) >> 6;
      for (uint32_t k = 0; k < el && c <= cols; ++k) {
        uint8_t ch;
        if (noPicture) ch = (e[8] & 0x30) == 0x30 ? '*' : 'X';
        else {
          const uint32_t at = pool + picOff + k;
          ch = pool && at < s.len && s.p[at] ? s.p[at] : ' ';
        }
        put(ch, uint8_t(n), fa);
      }
    } else if (b == 0x9E) {
      while (c <= cols && r <= rows) put(' ', 255, 0);
      ++r;
      c = 0;
    }
  }
  return g;
}

}  // namespace

namespace prt {

void rulers(int w, std::string &tens, std::string &units) {
  units.clear();
  tens.clear();
  for (int n = 1; n <= w; ++n) {
    units += char('0' + n % 10);
    if (n < 100) tens += n % 10 == 0 ? char('0' + n / 10) : ' ';
    else if (n % 10 == 0) tens += n <= 198 ? '1' : '2';
    else if (n % 10 == 1) tens += char('0' + (n - 1) / 10 % 10);
    else tens += ' ';
  }
  if (w >= 100 && w % 10 == 0) tens += char('0' + w / 10 % 10);
}

}  // namespace prt

namespace {

int printPicture(const Section &s) {
  const int w = s.p[17], rows = s.p[16];
  const auto g = makePicture(s);
  std::string units, tens;
  prt::rulers(w, tens, units);
  int rc;
  if ((rc = prt_print(("    " + tens).c_str(), 1)) || (rc = prt_print(("    " + units).c_str(), 1))) return rc;
  for (int r = 1; r <= rows; ++r) {
    std::string line;
    for (int c = 0; c < w; ++c) {
      Cell cell;
      if (size_t(r - 1) < g.size() && size_t(c) < g[size_t(r - 1)].size()) cell = g[size_t(r - 1)][size_t(c)];
      char ch = char(cell.ch);
      if ((cell.attr & 0x1F) == 0x13) ch = ch == '3' ? '|' : ch == ':' ? '"' : ch == 'D' ? '-' : ch == 'M' ? '=' : '+';
      line += ch;
    }
    const std::string num = fmt("%3d", r);
    if ((rc = prt_print(fmt("%s|%s|%s", num.c_str(), line.c_str(), num.c_str()).c_str(), 1))) return rc;
  }
  if ((rc = prt_print(("   |" + std::string(size_t(w), '-') + "|").c_str(), 1)) ||
      (rc = prt_print(("    " + units).c_str(), 1)) || (rc = prt_print(("    " + tens).c_str(), 1)) ||
      (rc = prt_print("", 1)))
    return rc;
  return 0;
}

int decorations(const char *label, uint8_t b) {
  if (!(b & 0xF0)) return 0;
  int rc;
  if ((rc = prt_print(label, 2))) return rc;
  static const std::pair<uint8_t, const char *> bits[] = {
      {0x80, "blinking "}, {0x10, "toned "}, {0x40, "reverse "}, {0x20, "underline "}};
  for (const auto &x : bits)
    if ((b & x.first) && (rc = prt_print(x.second, 0))) return rc;
  return prt_print("", 1);
}

// The value of a menu reference option (kind 9) from its data.
std::string menuRef(const uint8_t *d, uint32_t n) {
  if (n == 0) return {};
  const char *t = reinterpret_cast<const char *>(d + 1);
  const uint32_t room = n - 1;
  if (d[0] != '1') return std::string(t, strnlen(t, room));
  std::string parts[3];
  uint32_t pos = 0;
  for (auto &part : parts) {
    if (pos >= room) break;
    part.assign(t + pos, strnlen(t + pos, room - pos));
    pos += uint32_t(part.size()) + 1;
  }
  std::string v;
  if (!parts[2].empty()) v = parts[2].substr(0, parts[2].find('.')) + ".";
  v += parts[0];
  if (!parts[1].empty()) v += "." + parts[1];
  return v;
}

int sectionOptions(const Section &s) {
  const uint32_t off = s.u16(22);
  if (!off) return 0;
  std::vector<Entry> list;
  if (!readList(s, off, list)) return 103;
  int rc;
  for (const Entry &e : list) {
    const uint8_t *d = s.p + e.off + 3;
    const uint32_t n = e.len - 3;
    std::string value;
    if (e.kind == 9) {
      if ((rc = prt_print("Menu references", 2))) return rc;
      value = menuRef(d, n);
    } else if (e.kind == 15 && n >= 1) {
      const char *label = d[0] == '\'' ? "Default help action, text string"
                          : d[0] == '2' ? "Default help action, event dialog"
                                        : "Default help action, data section";
      if ((rc = prt_print(label, 2))) return rc;
      const char *t = reinterpret_cast<const char *>(d + 1);
      value.assign(t, strnlen(t, n - 1));
      if (d[0] != '\'' && d[0] != '2' && e.len > value.size() + 5 && value.size() + 2 < n) {
        const char *t2 = t + value.size() + 1;
        value += "," + std::string(t2, strnlen(t2, n - 1 - value.size() - 1));
      }
    }
    if ((rc = prt_print(value.c_str(), 1))) return rc;
  }
  return 0;
}

int general(const Section &s, const char *name) {
  int rc;
  const uint8_t flags = s.p[10];
  if ((rc = prt_header("Data section", name, prt::st().dir.c_str(), fmt("%d", s.p[13]).c_str()))) return rc;
  if ((rc = prt_print("Section length", 2)) || (rc = prt_print(fmt("%u", s.len).c_str(), 0)) ||
      (rc = prt_print("bytes", 1)) || (rc = prt_print("Automatic entering", 2)) ||
      (rc = prt_print(flags & 1 ? "yes" : "no", 1)) || (rc = prt_print("Effective decoration attribute", 2)) ||
      (rc = prt_print(flags & 8 ? "yes" : "no", 1)))
    return rc;
  if ((rc = decorations("Default decorations, static fields", s.p[33])) ||
      (rc = decorations("Default decorations, dynamic fields", s.p[35])))
    return rc;
  const char *type = "";
  switch (s.p[12]) {
    case 0: type = "as in section"; break;
    case 1: type = "fix on top"; break;
    case 2: type = "fix after top"; break;
    case 17: type = "normal"; break;
    case 18: type = "temporary"; break;
    case 40: type = "fix on bottom"; break;
    case 255: type = "Field definitions"; break;
    default: break;
  }
  if ((rc = prt_print("Type of section", 2)) || (rc = prt_print(type, 1)) ||
      (rc = prt_print("Max number of rows", 2)) || (rc = prt_print(fmt("%d", s.p[14]).c_str(), 1)) ||
      (rc = prt_print("Max number of columns", 2)) || (rc = prt_print(fmt("%d", s.p[15]).c_str(), 1)))
    return rc;
  if ((rc = sectionOptions(s))) return rc;
  return prt_print(flags & 2 ? "Decimal comma" : "Decimal point", 1);
}

int oneAttr(const Section &s, uint32_t n) {
  const uint8_t *e = s.entry(n);
  int rc;
  const std::string nm = s.name(n);
  if ((rc = prt_print("", 1)) || (rc = prt_print(fmt("%d/", dsc::rd16(e, 20) + 1).c_str(), 0)) ||
      (rc = prt_print(fmt("%d ", dsc::rd16(e, 22) + 1).c_str(), 0)) || (rc = prt_print(nm.c_str(), 1)))
    return rc;
  const char *scope = !(e[9] & 0x80) ? "local" : !(e[8] & 4) ? "common" : "external";
  if ((rc = prt_print("Scope", 2)) || (rc = prt_print(scope, 1)) || (rc = prt_print("Auto EOI", 2)) ||
      (rc = prt_print(e[9] & 0x10 ? "yes" : "no", 1)) || (rc = prt_print("Mandatory input", 2)) ||
      (rc = prt_print(e[9] & 2 ? "yes" : "no", 1)))
    return rc;
  const int il = int(dsc::rd16(e, 16));
  const int minLen = (e[8] & 3) ? il : (il < 2 ? 0 : il - 1);
  if (minLen > 0 && ((rc = prt_print("Minimal length", 2)) || (rc = prt_print(fmt("%d", minLen).c_str(), 1))))
    return rc;
  if (!(e[8] & 0x20) && (rc = prt_print("Hidden", 1))) return rc;
  if ((e[10] & 0x20) && (rc = prt_print("Decimal enter", 1))) return rc;
  if ((e[9] & 0x40) && (rc = prt_print("Protected", 1))) return rc;
  const char *skip = (e[8] & 0x40) ? "Skip" : (e[8] & 0x80) ? "Duplicate" : (e[9] & 0x20) ? "Bypass" : nullptr;
  if (skip && (rc = prt_print(skip, 1))) return rc;
  return prt_print(e[9] & 1 ? "Right adjust" : "Left adjust", 1);
}

std::string textFrom(const Section &s, const Entry &e, uint32_t at) {
  if (at >= e.len) return {};
  const char *t = reinterpret_cast<const char *>(s.p + e.off + at);
  return std::string(t, strnlen(t, e.len - at));
}

int option(const Section &s, const Entry &e) {
  int rc;
  const uint8_t *d = s.p + e.off;
  auto byteAt = [&](uint32_t k) -> int { return k < e.len ? d[k] : -1; };
  switch (e.kind) {
    case 3:
    case 6: {
      const int t = byteAt(10);
      const char *label = e.kind == 3 ? (t == '\'' ? "Duplication, data" : "Duplication, field")
                                      : (t == '\'' ? "Default value, data" : "Default value, field");
      std::string v;
      if (t == 0) v = "!pre";
      else if (t == '#') v = byteAt(11) > 0 ? s.name(uint32_t(byteAt(11))) : "";
      else v = textFrom(s, e, 11);
      if ((rc = prt_print(label, 2)) || (rc = prt_print(v.c_str(), 1))) return rc;
      return 0;
    }
    case 4:
      if ((rc = prt_print("Guidance message", 2)) || (rc = prt_print(textFrom(s, e, 4).c_str(), 1))) return rc;
      return 0;
    case 5: {
      if ((rc = prt_print("Origin", 2))) return rc;
      const int o = byteAt(4);
      static const char *const names[] = {"no keyboard", nullptr, "function keys only", "event dialog",
                                          "BCR2 only",   "BCR2 + KB", "BCR3 only", "BCR3 + KB"};
      if (o >= 0 && o <= 7 && names[o] && (rc = prt_print(names[o], 0))) return rc;
      std::string v;
      if (o == 3) v = textFrom(s, e, 6);
      else if (o >= 4 && o <= 7) {
        for (uint32_t at = 6; at < e.len && d[at];) {
          const std::string part = textFrom(s, e, at);
          if (!v.empty()) v += ",";
          v += part;
          at += uint32_t(part.size()) + 1;
        }
      }
      return prt_print(v.c_str(), 1);
    }
    case 7:
      if ((rc = prt_print("Print position (row/col)", 2)) ||
          (rc = prt_print(fmt("%2d/%2d", std::max(byteAt(4), 0), std::max(byteAt(5), 0)).c_str(), 1)))
        return rc;
      return 0;
    case 8: {
      if (e.len < 8) return 0;
      const uint32_t v = be32(d + 4);
      if ((rc = prt_print("Decoration", 2))) return rc;
      static const std::pair<int, const char *> bits[] = {{25, "blinking "}, {26, "toned "},  {28, "reverse "},
                                                          {29, "underline "}, {27, "toned "}, {31, "subscript"},
                                                          {30, "superscript"}};
      for (const auto &b : bits)
        if ((v >> b.first & 1) && (rc = prt_print(b.second, 0))) return rc;
      if ((rc = prt_print("", 1))) return rc;
      if (v & 0x380200) {
        static const std::pair<uint32_t, const char *> bg[] = {
            {0x200, "white"}, {0x80200, "cyan"},   {0x100200, "magenta"}, {0x180200, "blue"},
            {0x200200, "yellow"}, {0x280200, "green"}, {0x300200, "red"}, {0x380200, "black"}};
        const char *name = "";
        for (const auto &x : bg)
          if ((v & 0x380200) == x.first) name = x.second;
        if ((rc = prt_print("Background colour", 2)) || (rc = prt_print(name, 1))) return rc;
      }
      if (v & 0x70500) {
        static const std::pair<uint32_t, const char *> fg[] = {
            {0x70100, "white"},      {0x60100, "cyan"},        {0x50100, "magenta"},       {0x40100, "blue"},
            {0x30100, "yellow"},     {0x20100, "green"},       {0x10100, "red"},           {0x100, "black"},
            {0x70500, "light grey"}, {0x60500, "light cyan"},  {0x50500, "light magenta"}, {0x40500, "light blue"},
            {0x30500, "brown"},      {0x20500, "light green"}, {0x10500, "light red"},     {0x500, "dark grey"}};
        const char *name = "";
        for (const auto &x : fg)
          if ((v & 0x70500) == x.first) name = x.second;
        if ((rc = prt_print("Foreground colour", 2)) || (rc = prt_print(name, 1))) return rc;
      }
      return 0;
    }
    case 9:
      if ((rc = prt_print("Menu references", 2)) ||
          (rc = prt_print(menuRef(d + 3, e.len - 3).c_str(), 1)))
        return rc;
      return 0;
    case 15: {
      const int t = byteAt(3);
      const char *label = t == '\'' ? "Help action, text string"
                          : t == '2' ? "Help action, event dialog"
                                     : "Help action, data section";
      std::string v = textFrom(s, e, 4);
      if (t != '\'' && t != '2' && e.len > v.size() + 5 + 3) {
        const std::string more = textFrom(s, e, uint32_t(4 + v.size() + 1));
        v += "," + more;
      }
      if ((rc = prt_print(label, 2)) || (rc = prt_print(v.c_str(), 1))) return rc;
      return 0;
    }
    default: return 0;
  }
}

int fields(const Section &s) {
  std::vector<std::string> names;
  for (uint32_t n = 1; n <= s.count; ++n) names.push_back(s.name(n));
  asc_sdftab(names);
  const bool remarks = s.u16(28) != 0;
  int rc;
  for (uint32_t n = 1; n <= s.count; ++n) {
    const uint8_t *e = s.entry(n);
    if ((rc = oneAttr(s, n))) return rc;
    const uint32_t kinds = dsc::rd32(e, 4) & 0x7FFFFF;
    const uint32_t lo = dsc::rd16(e, 2);
    if (!kinds || !lo) continue;
    std::vector<Entry> list;
    if (!readList(s, lo, list)) return 103;
    const Entry *pre = nullptr, *post = nullptr;
    for (const Entry &x : list) {
      if (x.kind == 1 || x.kind == 2) {
        if (x.len > 4 || remarks) (x.kind == 1 ? post : pre) = &x;
        continue;
      }
      if ((rc = option(s, x))) return rc;
    }
    std::vector<uint8_t> code;
    if (pre) {
      code.assign(s.p + pre->off + 4, s.p + pre->off + pre->len);
      if ((rc = prt_pr_one_attr_basic('S', 9, int(n - 1), code.data(), uint32_t(code.size()), 2))) return rc;
    }
    if (post) {
      code.assign(s.p + post->off + 4, s.p + post->off + post->len);
      const int piece = (e[9] & 4) ? 4 : 10;
      if ((rc = prt_pr_one_attr_basic('S', piece, int(n - 1), code.data(), uint32_t(code.size()), 1))) return rc;
    }
  }
  return 0;
}

}  // namespace

extern "C" {

int prt_ds_main(const char *name) {
  std::vector<uint8_t> obj;
  if (int rc = prt::readObject('S', name, obj)) return rc;
  if (obj.size() < dsc::kHeadLen) return 103;
  const uint32_t len = dsc::rd16(obj.data(), 6);
  if (len < dsc::kHeadLen || len > obj.size()) return 103;
  if (dsc::dsc_check(std::span<const uint8_t>(obj.data(), len))) return 103;
  Section s;
  s.p = obj.data();
  s.len = len;
  s.count = dsc::rd16(obj.data(), 30);
  if (42 + 24ull * s.count > len) return 103;
  prt::DsView &view = prt::currentDs();
  view = prt::DsView{obj.data(), len};
  struct Reset {
    ~Reset() { prt::currentDs() = prt::DsView{}; }
  } reset;
  int rc;
  if ((rc = general(s, name)) || (rc = printPicture(s))) return rc;
  if (!prt::st().shortFlag && s.count && (rc = fields(s))) return rc;
  return 0;
}

}  // extern "C"
