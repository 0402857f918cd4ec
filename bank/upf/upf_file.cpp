// Line reading of the bank servers' text files (configuration and
// transaction definition files) and small text helpers.
#include <strings.h>

#include <cstring>

#include "upf_int.h"
#include "veq/osd.h"

namespace veq::upf {

constexpr int kLineMax = 254;  // longer lines come in pieces

int read_line(std::FILE *f, std::string &line) {
  line.clear();
  int c = 0;
  bool any = false;
  while (line.size() < static_cast<std::size_t>(kLineMax) && (c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();  // files written with CR-LF
      break;
    }
    line += static_cast<char>(c);
  }
  if (c == EOF && std::ferror(f)) return -1;
  if (!any) return 0;
  const std::size_t nul = line.find('\0');
  if (nul != std::string::npos) line.erase(nul);
  return 1;
}

void cut_trailing_blanks(std::string &s) {
  const std::size_t end = s.find_last_not_of(' ');
  s.erase(end == std::string::npos ? 0 : end + 1);
}

bool ieq(const std::string &a, const std::string &b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::FILE *open_read(const char *path) {
  if (!path) return nullptr;
  std::string mapped(std::strlen(path) + 4096, '\0');
  if (!osd_path_map(path, mapped.data(), static_cast<int>(mapped.size()))) return nullptr;
  return std::fopen(mapped.c_str(), "rb");
}

}  // namespace veq::upf
