// The client's code page and the database's UTF-8. Statements, parameter
// values and replies travel in the runtime's ANSI code page (ISO 8859-1) or
// the one VEQ_DBCODEPAGE names (a number such as 850 or 1252, or an iconv
// name); the databases hold UTF-8, so that other tools show the same
// characters.
//
// The page is decoded once into a table of 256 characters. A byte that the
// page leaves undefined maps to the Latin-1 character of the same number, so
// that every byte 1 to 255 goes into the database and comes back unchanged;
// a character that the page cannot show comes back as '?'.
#include <iconv.h>

#include <array>
#include <cctype>
#include <string>
#include <unordered_map>

#include "sql_int.h"

namespace veq::sql {

namespace {

struct Page {
  bool latin1 = true;
  std::array<char32_t, 256> toUni{};
  std::unordered_map<char32_t, unsigned char> fromUni;
};

Page &page() {
  static Page p;
  return p;
}

std::string iconvName(const std::string &s) {
  bool digits = !s.empty();
  for (char c : s) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (!digits) return s;
  if (s == "819") return "ISO-8859-1";
  return "CP" + s;
}

void putUtf8(std::string &out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | u >> 6);
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | u >> 12);
    out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | u >> 18);
    out += static_cast<char>(0x80 | (u >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// The next character of UTF-8 text at i; an invalid byte reads as itself
// (Latin-1), so no byte is lost.
char32_t getUtf8(std::string_view s, std::size_t &i) {
  const auto c = static_cast<unsigned char>(s[i]);
  const int n = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xC0 && c < 0xE0 ? 1 : 0;
  if (n == 0 || i + n >= s.size()) {
    ++i;
    return c;
  }
  char32_t u = c & (0x3F >> n);
  for (int k = 1; k <= n; ++k) {
    const auto d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) {
      ++i;
      return c;
    }
    u = u << 6 | (d & 0x3F);
  }
  i += static_cast<std::size_t>(n) + 1;
  return u;
}

}  // namespace

void cp_init(const char *setting) {
  Page &p = page();
  p = Page{};
  const std::string name = setting && *setting ? iconvName(setting) : "ISO-8859-1";
  if (name == "ISO-8859-1" || name == "ISO8859-1" || name == "LATIN1") return;
  iconv_t cd = iconv_open("UTF-32LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return;  // unknown: stay with Latin-1
  p.latin1 = false;
  for (int c = 0; c < 256; ++c) {
    char in = static_cast<char>(c);
    unsigned char out[8] = {};
    char *ip = &in, *op = reinterpret_cast<char *>(out);
    std::size_t il = 1, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char32_t u = static_cast<char32_t>(c);
    if (iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && ol == sizeof out - 4)
      u = out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
    p.toUni[c] = u;
  }
  iconv_close(cd);
  for (int c = 0; c < 256; ++c) p.fromUni.emplace(p.toUni[c], static_cast<unsigned char>(c));
  // Undefined bytes were given their Latin-1 number above; when that number
  // is another byte's character, the first byte keeps it.
}

std::string cp_toUtf8(std::string_view text) {
  const Page &p = page();
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80 && (p.latin1 || p.toUni[c] == c)) out += ch;
    else putUtf8(out, p.latin1 ? c : p.toUni[c]);
  }
  return out;
}

std::string cp_fromUtf8(std::string_view text) {
  const Page &p = page();
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80 && p.latin1) {
      out += text[i++];
      continue;
    }
    const char32_t u = getUtf8(text, i);
    if (p.latin1) {
      out += u < 0x100 ? static_cast<char>(u) : '?';
      continue;
    }
    auto it = p.fromUni.find(u);
    out += it == p.fromUni.end() ? '?' : static_cast<char>(it->second);
  }
  return out;
}

}  // namespace veq::sql
