// Lexical layer of the element description language.
//
// A description is read as a C text: it ends at its first NUL. The
// normalisation pass still uses the line delimiter in force before it
// (line feed for a new parser) for comments and empty lines; a
// "Linedelim=" anywhere in the normalised text changes the delimiter for
// the splitting that follows.
#include "ged_lex.h"

#include <climits>
#include <cstring>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

int gedSkipWhiteSpace(const char *text, size_t len, char &lineDelim, std::string &out) {
  out.clear();
  if (!text) return 1;
  size_t n = strnlen(text, len);
  out.reserve(n);
  int lines = 1;
  const char delim = lineDelim;
  size_t i = 0;
  while (i < n) {
    char c = text[i];
    if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      const void *end = memchr(text + i + 2, delim, n - i - 2);
      if (!end) break;
      i = static_cast<size_t>(static_cast<const char *>(end) - text) + 1;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      size_t j = i + 2;
      while (j + 1 < n && !(text[j] == '*' && text[j + 1] == '/')) ++j;
      if (j + 1 >= n) break;
      i = j + 2;
      continue;
    }
    if (c == '"') {
      out.push_back(c);
      ++i;
      while (i < n) {
        char q = text[i++];
        out.push_back(q);
        if (q != '"') continue;
        if (i < n && text[i] == '"') {  // a doubled quote stays inside
          out.push_back(text[i++]);
          continue;
        }
        break;
      }
      continue;
    }
    if (isBlank(c)) {
      ++i;
      continue;
    }
    if (c == '\\') {
      if (i + 1 >= n) break;  // a backslash at the very end is dropped
      char next = text[i + 1];
      i += 2;
      if (next != delim) out.push_back(next);
      continue;
    }
    if (c == delim) {
      ++i;
      if (out.empty() || out.back() == delim) continue;  // empty lines collapse
      out.push_back(c);
      ++lines;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  if (const char *v = gedKeyword(out.c_str(), "Linedelim=")) {
    char d = 0;
    if (gedDelimiter(v, d)) {
      lineDelim = d;
      lines = 1;
      for (char ch : out)
        if (ch == d) ++lines;
    }
  }
  return lines;
}

int gedBreakline(char *text, char delim, char **parts, int max) {
  if (!text || max < 1) {
    if (parts) parts[0] = nullptr;
    return 0;
  }
  int n = 0;
  parts[n++] = text;
  char *p = text;
  while (*p) {
    if (*p == '"' || *p == '\'') {
      char *close = strchr(p + 1, *p);
      if (!close) break;  // the stretch runs to the end of the text
      p = close + 1;
      continue;
    }
    if (*p == delim) {
      *p = '\0';
      if (n == max) break;  // the rest of the text is ignored
      parts[n++] = p + 1;
    }
    ++p;
  }
  parts[n] = nullptr;
  return n;
}

const char *gedKeyword(const char *entry, const char *keyword) {
  if (!entry || !keyword) return nullptr;
  size_t k = strlen(keyword);
  for (const char *p = entry; *p; ++p) {
    size_t j = 0;
    while (j < k && p[j] && lower(p[j]) == lower(keyword[j])) ++j;
    if (j == k) return p + k;
  }
  return nullptr;
}

long gedNumber(const char *value) {
  if (!value) return 0;
  bool negative = false;
  if (*value == '+' || *value == '-') negative = *value++ == '-';
  long long v = 0;
  for (; *value >= '0' && *value <= '9'; ++value) {
    v = v * 10 + (*value - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;  // saturate
  }
  if (negative) return static_cast<long>(-v);
  return static_cast<long>(v > INT_MAX ? INT_MAX : v);
}

bool gedYesNo(const char *value) { return !value || (*value != 'n' && *value != 'N'); }

bool gedDelimiter(const char *value, char &delim) {
  if (!value || !*value) return false;
  if (value[0] == '^' && isLetter(value[1])) {
    delim = static_cast<char>((value[1] & ~0x20) - 64);
    return true;
  }
  delim = value[0];
  return true;
}

bool gedColor(const char *value, char valueDelim, uint32_t &rgb) {
  const char *open = gedKeyword(value, "RGB(");
  if (!open) return false;
  const char *close = strchr(open, ')');
  if (!close) return false;
  std::string inner(open, close);
  char *parts[21];
  if (gedBreakline(inner.data(), valueDelim, parts, 20) != 3) return false;
  uint32_t r = static_cast<uint32_t>(gedNumber(parts[0])) & 0xFF;
  uint32_t g = static_cast<uint32_t>(gedNumber(parts[1])) & 0xFF;
  uint32_t b = static_cast<uint32_t>(gedNumber(parts[2])) & 0xFF;
  rgb = r * 65536 + g * 256 + b;
  return true;
}

std::string gedUnquote(const char *value) {
  if (!value) return {};
  if (value[0] == '"') {
    if (const char *close = strchr(value + 1, '"')) return std::string(value + 1, close);
  }
  return value;
}
