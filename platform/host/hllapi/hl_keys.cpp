// The '@' mnemonics of Send Key and the text form of s3270's String().
#include "hl_int.h"

namespace veq::hllapi {

namespace {

// The emulator action of mnemonic letter c, or empty when c is none.
std::string action_of(char c) {
  switch (c) {
    case 'E': return "Enter";
    case 'C': return "Clear";
    case 'T': return "Tab";
    case 'B': return "BackTab";
    case '0': return "Home";
    case 'R': return "Reset";
    case 'F': return "EraseEOF";
    default: break;
  }
  if (c >= '1' && c <= '9') return "PF(" + std::to_string(c - '0') + ")";
  if (c >= 'a' && c <= 'o') return "PF(" + std::to_string(c - 'a' + 10) + ")";
  if (c >= 'x' && c <= 'z') return "PA(" + std::to_string(c - 'x' + 1) + ")";
  return {};
}

}  // namespace

int hl_parse_keys(std::string_view keys, std::vector<hl_step> &out) {
  out.clear();
  std::string text;
  auto flush = [&] {
    if (!text.empty()) out.push_back({true, text});
    text.clear();
  };
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto c = static_cast<unsigned char>(keys[i]);
    if (c < 0x20 || c == 0x7f) return HLLAPI_PARAMETER;
    if (c != '@') {
      text += static_cast<char>(c);
      continue;
    }
    if (i + 1 >= keys.size()) return HLLAPI_PARAMETER;
    const char m = keys[++i];
    if (m == '@') {
      text += '@';
      continue;
    }
    std::string a = action_of(m);
    if (a.empty()) return HLLAPI_PARAMETER;
    flush();
    out.push_back({false, std::move(a)});
  }
  flush();
  return HLLAPI_OK;
}

std::string hl_string_command(std::string_view latin1) {
  std::string s = "String(\"";
  for (char ch : latin1) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c < 0x80) {
      s += static_cast<char>(c);
    } else {
      s += static_cast<char>(0xc0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return s + "\")";
}

std::string hl_latin1(std::string_view u) {
  std::string out;
  out.reserve(u.size());
  for (std::size_t i = 0; i < u.size();) {
    const auto c = static_cast<unsigned char>(u[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    int n = (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 1;
    if (i + static_cast<std::size_t>(n) > u.size()) n = 1;
    unsigned v = 0;
    if (n == 2) v = ((c & 0x1fu) << 6) | (static_cast<unsigned char>(u[i + 1]) & 0x3fu);
    out += (n == 2 && v <= 0xff && v >= 0x80) ? static_cast<char>(v) : '?';
    i += static_cast<std::size_t>(n);
  }
  return out;
}

}  // namespace veq::hllapi
