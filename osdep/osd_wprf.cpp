// Plain profile writer: sets one value of a profile file, comparing names
// exactly on the line with all its white space removed.
//
// The new text is built in memory from the old lines: the value line of the
// section is replaced, or a new one is put before the next section's header,
// or the section and line are appended. The file is then replaced as a
// whole (osdi::replaceFile); it is never truncated and refilled in place.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "osd_int.h"

namespace {

std::string squeezeAll(const char *line) {
  std::string out;
  for (const char *p = line; *p; ++p)
    if (!std::isspace(static_cast<unsigned char>(*p))) out += *p;
  return out;
}

}  // namespace

extern "C" {

int osd_WriteProfileString(const char *file, const char *section, const char *name, const char *value) {
  if (!file || !section || !name || !value) return 95;
  std::string mapped = osdi::mapPath(file);
  osdi::TextFile tf;
  if (!osdi::readTextFile(mapped, tf)) return 95;
  const std::string entry = std::string(name) + '=' + value + '\n';
  std::string out;
  bool found = false, written = false;
  for (const std::string &line : tf.lines) {
    std::string t = squeezeAll(line.c_str());
    bool header = !t.empty() && t[0] == '[';
    if (!found) {
      size_t close = t.find(']');
      found = header && close != std::string::npos && t.compare(1, close - 1, section) == 0;
    } else if (!written) {
      size_t eq = t.find('=');
      if (header) {
        out += entry;
        written = true;
      } else if (eq != std::string::npos && t.compare(0, eq, name) == 0) {
        out += entry;
        written = true;
        continue;
      }
    }
    out += line;
    out += '\n';
  }
  if (!written) {
    if (!found) out += '[' + std::string(section) + "]\n";
    out += entry;
  }
  return osdi::replaceFile(mapped, out) == 0 ? 0 : 51;
}

}  // extern "C"
