// Texts of the step attribute dialogues: sources folded into editor lines
// and read back, environment lists split into form fields and joined, and
// the upper-case keys of display texts.
#include <cstdio>

#include "veq/zev.h"

namespace {

constexpr size_t kFoldAbove = 78, kPiece = 76;
constexpr int kEnvFields = 100;

std::vector<std::string> split(const std::string &text, char sep) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    const size_t end = text.find(sep, at);
    out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return out;
    at = end + 1;
  }
}

std::string numbered(const char *prefix, int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%s%d", prefix, n);
  return buf;
}

}  // namespace

namespace dma {

std::string fold(const std::string &line) {
  std::string out;
  size_t at = 0;
  if (line.size() > kFoldAbove) {
    for (; line.size() - at > kPiece; at += kPiece) out += line.substr(at, kPiece) + "\\\n";
  }
  out += line.substr(at);
  // A final backslash would join the next line when read back.
  if (!out.empty() && out.back() == '\\') out += "\\\n";
  return out;
}

std::string unfold(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string listText(const std::string &list) {
  return linesText(split(list, ','));
}

std::string textList(const std::string &text) {
  std::string out, elem;
  auto flush = [&] {
    if (elem.empty()) return;
    if (!out.empty()) out += ',';
    out += elem;
    elem.clear();
  };
  for (char c : unfold(text)) {
    if (c == '\n' || c == ' ') {
      flush();
    } else {
      elem += c;
    }
  }
  flush();
  return out;
}

std::string linesText(const std::vector<std::string> &items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += '\n';
    out += fold(items[i]);
  }
  return out;
}

std::vector<std::string> textLines(const std::string &text) {
  std::vector<std::string> out;
  for (const std::string &l : split(unfold(text), '\n')) {
    if (!l.empty()) out.push_back(l);
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> envFields(const std::string &list) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::vector<std::string> elems = split(list, ',');
  for (size_t i = 0; i < elems.size() && i < size_t(kEnvFields); ++i) {
    const std::string &e = elems[i];
    const size_t eq = e.rfind('=');
    if (eq == std::string::npos || eq == 0) continue;
    const int n = int(i) + 1;
    out.emplace_back(numbered("E", n), e.substr(0, eq));
    // The list's very end right after '=' leaves the value field out.
    if (eq + 1 < e.size() || i + 1 < elems.size()) out.emplace_back(numbered("e", n), e.substr(eq + 1));
  }
  return out;
}

std::string envJoin(const std::map<std::string, std::string> &fields) {
  std::string out;
  for (int n = 1; n <= kEnvFields; ++n) {
    const auto name = fields.find(numbered("E", n));
    if (name == fields.end() || name->second.empty()) continue;
    const auto value = fields.find(numbered("e", n));
    if (!out.empty()) out += ',';
    out += name->second + '=' + (value != fields.end() ? value->second : std::string());
  }
  return out;
}

}  // namespace dma

extern "C" const char *dma_toup(const char *src, char *dst) {
  for (;; ++src, ++dst) {
    const unsigned char c = static_cast<unsigned char>(*src);
    *dst = static_cast<char>((c >= 'a' && c <= 'z') || c >= 224 ? c & ~0x20 : c);
    if (c == '\0') return src + 1;
  }
}
