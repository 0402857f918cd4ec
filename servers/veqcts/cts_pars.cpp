// Text lines of key conversion tables: keys, the action, and the tree of
// definitions they build.
#include <cctype>
#include <cstring>

#include "cts_keyn.h"
#include "veq/cts.h"
#include "veq/usk_obj.h"

namespace {

bool space(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// A key sequence longer than this cannot be laid out within one object (one
// 4-byte entry per key).
constexpr size_t kMaxKeys = veq::usk::kObjectMax / 4;

// Hexadecimal token (optional "0x"): its low byte; false for anything else.
bool hexByte(const char *p, size_t n, uint8_t *out) {
  if (n >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    p += 2;
    n -= 2;
  }
  if (n == 0) return false;
  unsigned v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(p[i]))) return false;
    v = (v << 4 | static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(p[i]))
                                            ? p[i] - '0'
                                            : std::tolower(static_cast<unsigned char>(p[i])) - 'a' + 10)) & 0xFF;
  }
  *out = static_cast<uint8_t>(v);
  return true;
}

}  // namespace

bool cts_guchar(const char *token, size_t length, uint8_t *code) {
  if (length == 1) {
    *code = static_cast<uint8_t>(token[0]);
    return true;
  }
  for (int i = 0; i < veq::cts::kKeyNameCount; ++i) {
    const char *n = veq::cts::kKeyNames[i].name;
    if (std::strlen(n) == length && std::memcmp(n, token, length) == 0) {
      *code = veq::cts::kKeyNames[i].code;
      return true;
    }
  }
  return hexByte(token, length, code);
}

bool cts_gpts(const char *line, size_t length, CTS_LINE &out) {
  const std::string text(line, length);
  const size_t arrow = text.find("->");
  if (arrow == std::string::npos) return false;
  out = CTS_LINE{};
  for (size_t i = 0; i < arrow;) {
    while (i < arrow && space(text[i])) ++i;
    size_t j = i;
    while (j < arrow && !space(text[j])) ++j;
    if (j == i) break;
    uint8_t code;
    if (!cts_guchar(text.data() + i, j - i, &code)) return false;
    out.keys.push_back(code);
    i = j;
  }
  if (out.keys.empty()) return false;
  size_t p = arrow + 2;
  while (p < text.size() && space(text[p])) ++p;
  if (p >= text.size()) return false;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[p++])));
  while (p < text.size() && space(text[p])) ++p;
  const std::string rest = text.substr(p);
  if (rest.empty()) return false;
  switch (letter) {
    case 'F': {
      const size_t slash = rest.find('/');
      long n = 0, m = 0;
      if (slash == std::string::npos || !usk_decimal(rest.data(), slash, &n) ||
          !usk_decimal(rest.data() + slash + 1, rest.size() - slash - 1, &m))
        return false;
      if (n < 1 || n > 31 || m < 1 || m > 127) return false;
      out.kind = 5;
      out.a = static_cast<uint8_t>(n);
      out.b = static_cast<uint8_t>(m);
      return true;
    }
    case 'S':
    case 'G':
      out.kind = letter == 'S' ? 2 : 6;
      out.text = rest;
      return true;
    case 'C':
      out.kind = 1;
      out.b = static_cast<uint8_t>(rest[0]);
      return true;
    case 'D': {
      size_t n = 0;
      while (n < rest.size() && !space(rest[n])) ++n;
      for (size_t k = n; k < rest.size(); ++k)
        if (!space(rest[k])) return false;
      out.kind = 1;
      return hexByte(rest.data(), n, &out.b);
    }
    default: return false;
  }
}

void cts_put(CTS_TREE &tree, const CTS_LINE &line) {
  if (line.keys.size() > kMaxKeys) {
    tree.tooBig = true;
    return;
  }
  // The level is named by its parent node (-1: the top level), since adding
  // nodes moves the pool.
  auto level = [&](int parent) -> std::vector<int> & {
    return parent < 0 ? tree.top : tree.nodes[static_cast<size_t>(parent)].next;
  };
  int parent = -1;
  for (size_t k = 0; k < line.keys.size(); ++k) {
    const bool last = k + 1 == line.keys.size();
    int found = -1;
    for (int i : level(parent))
      if (tree.nodes[static_cast<size_t>(i)].code == line.keys[k]) found = i;
    if (found < 0) {
      CTS_NODE node;
      node.code = line.keys[k];
      node.kind = last ? line.kind : 3;
      if (last) {
        node.text = line.text;
        node.a = line.a;
        node.b = line.b;
      }
      found = static_cast<int>(tree.nodes.size());
      tree.nodes.push_back(std::move(node));
      level(parent).push_back(found);
      if (last) return;
    } else if (tree.nodes[static_cast<size_t>(found)].kind != 3 || last) {
      return;  // the earlier definition stays
    }
    parent = found;
  }
}

void cts_parse(const char *text, CTS_TREE &tree, std::string &errors) {
  for (const char *p = text; p && *p;) {
    const char *nl = std::strchr(p, '\n');
    if (!nl || nl == p) break;
    const size_t len = static_cast<size_t>(nl - p);
    CTS_LINE line;
    if (cts_gpts(p, len, line)) cts_put(tree, line);
    else errors.append(p, len).append("\n");
    p = nl + 1;
  }
}
