// Plain profile reader: scans a profile file line by line on each call and
// compares section and value names exactly.
//
// Each line is examined with its white space before the first '=' removed
// (so "my key = x" is the name "mykey" with the value " x"); the text after
// the '=' is kept as it stands. Lines of any length are read whole; a NUL
// byte ends a line's text.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "osd_int.h"

namespace {

std::string squeezeName(const char *line) {
  std::string out;
  const char *eq = std::strchr(line, '=');
  const char *end = eq ? eq : line + std::strlen(line);
  for (const char *p = line; p < end; ++p)
    if (!std::isspace(static_cast<unsigned char>(*p))) out += *p;
  if (eq) out += eq;
  return out;
}

}  // namespace

extern "C" {

int osd_GetProfileString(const char *file, const char *section, const char *name, char *buf, int size) {
  if (!file || !section || !name || !buf || size < 1) return 95;
  osdi::TextFile tf;
  if (!osdi::readTextFile(osdi::mapPath(file), tf)) return 95;
  bool inSection = false;
  for (size_t i = 0; i < tf.lines.size(); ++i) {
    std::string t = squeezeName(tf.lines[i].c_str());
    if (!inSection) {
      size_t close = t.find(']');
      inSection = !t.empty() && t[0] == '[' && close != std::string::npos && t.compare(1, close - 1, section) == 0;
      continue;
    }
    if (!t.empty() && t[0] == '[') return 95;
    size_t eq = t.find('=');
    if (eq == std::string::npos || t.compare(0, eq, name) != 0) continue;
    // The value with its line end, as the line was read; the length that
    // decides "cut" counts that line end.
    std::string value = t.substr(eq + 1);
    if (i + 1 < tf.lines.size() || tf.lastNl) value += '\n';
    size_t n = std::min(value.size(), static_cast<size_t>(size));
    std::memcpy(buf, value.data(), n);
    if (n < static_cast<size_t>(size)) buf[n] = '\0';
    buf[size - 1] = '\0';
    size_t len = std::strlen(buf);
    if (len && buf[len - 1] == '\n') buf[len - 1] = '\0';
    return value.size() < static_cast<size_t>(size) ? 0 : 93;
  }
  return 95;
}

}  // extern "C"
