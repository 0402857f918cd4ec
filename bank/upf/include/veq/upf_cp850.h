// Code page 850 texts written as UTF-8 literals in the source: the bank's
// servers and libraries keep their Spanish log lines and packets in the
// workstation's code page, converted when compiling (header only, so a
// library can use it without linking the server framework).
#pragma once

#include <cstddef>

namespace veq::upf {

consteval char cp850_of(unsigned codepoint) {
  switch (codepoint) {
    case 0xE1: return '\xA0';  // á
    case 0xED: return '\xA1';  // í
    case 0xF3: return '\xA2';  // ó
    case 0xFA: return '\xA3';  // ú
    case 0xF1: return '\xA4';  // ñ
    case 0xAA: return '\xA6';  // ª
    case 0xBA: return '\xA7';  // º
    case 0xBF: return '\xA8';  // ¿
    case 0xE9: return '\x82';  // é
    case 0xC1: return '\xB5';  // Á
    case 0xC9: return '\x90';  // É
    case 0xA1: return '\xAD';  // ¡
    default: throw "character without a code page 850 form here";
  }
}

// A UTF-8 literal (ASCII and two-byte sequences) in code page 850.
template <std::size_t N>
struct cp850_lit {
  char text[N] = {};
  consteval cp850_lit(const char (&utf8)[N]) {
    std::size_t o = 0;
    for (std::size_t i = 0; i < N;) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      if (c < 0x80) {
        text[o++] = utf8[i++];
        continue;
      }
      const unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      text[o++] = cp850_of(cp);
      i += 2;
    }
  }
};

template <cp850_lit L>
inline constexpr const char *cp850_v = L.text;

}  // namespace veq::upf

#define UPF_T(s) (::veq::upf::cp850_v<::veq::upf::cp850_lit{s}>)
