// Code-page translation through the C library's iconv: each code page's 256
// characters are decoded to Unicode once, and a translation looks the
// character up in the target's table. Tables are built on first use and
// kept for the process.
#include <iconv.h>

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "veq/pm_cp.h"

namespace {

constexpr char32_t kNone = 0xFFFFFFFF;

struct CodePage {
  std::array<char32_t, 256> toUnicode{};
  std::map<char32_t, unsigned char> fromUnicode;
};

std::string iconvName(uint32_t cp) {
  if (cp == 819) return "ISO-8859-1";
  return "CP" + std::to_string(cp);
}

// Decodes every byte of code page cp; nullopt when iconv does not know it.
std::optional<CodePage> decode_page(uint32_t cp) {
  iconv_t cd = iconv_open("UTF-32LE", iconvName(cp).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  CodePage page;
  for (int c = 0; c < 256; ++c) {
    char in = static_cast<char>(c);
    unsigned char outBytes[8] = {};
    char *ip = &in, *op = reinterpret_cast<char *>(outBytes);
    size_t il = 1, ol = sizeof outBytes;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || ol != sizeof outBytes - 4) {
      page.toUnicode[c] = kNone;
      continue;
    }
    const char32_t u = outBytes[0] | outBytes[1] << 8 | outBytes[2] << 16 |
                       static_cast<char32_t>(outBytes[3]) << 24;
    page.toUnicode[c] = u;
    page.fromUnicode.emplace(u, static_cast<unsigned char>(c));  // first byte wins
  }
  iconv_close(cd);
  return page;
}

std::mutex g_lock;
std::map<uint32_t, std::optional<CodePage>> g_pages;

const CodePage *page(uint32_t cp) {
  auto it = g_pages.find(cp);
  if (it == g_pages.end()) it = g_pages.emplace(cp, decode_page(cp)).first;
  return it->second ? &*it->second : nullptr;
}

}  // namespace

extern "C" {

int pm_cpTranslateChar(uint32_t cpFrom, uint32_t cpTo, unsigned char ch, unsigned char *out) {
  std::lock_guard<std::mutex> hold(g_lock);
  const CodePage *from = page(cpFrom), *to = page(cpTo);
  if (from == nullptr || to == nullptr || out == nullptr) return 0;
  const char32_t u = from->toUnicode[ch];
  auto it = u == kNone ? to->fromUnicode.end() : to->fromUnicode.find(u);
  if (it == to->fromUnicode.end()) return 0;
  *out = it->second;
  return 1;
}

}  // extern "C"
