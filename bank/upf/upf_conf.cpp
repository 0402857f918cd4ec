// Sectioned configuration files: openconf, readconf, getconf, closeconf
// and find_key (see veq/upf_conf.h for the format).
#include "veq/upf_conf.h"

#include <cstring>
#include <memory>
#include <string>

#include "upf_int.h"

namespace veq::upf {
namespace {

constexpr std::size_t kLine = 149;

struct section_state {
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> file{nullptr, std::fclose};
  long start = 0;     // just after the header
  std::string line;   // the last line read: readconf's value lies in it
  std::string value;  // getconf's answer
};

section_state &state() {
  static section_state s;
  return s;
}

// One line of at most kLine characters (a longer line comes in pieces; a
// piece of exactly kLine characters takes the line end behind it, so that
// it does not read as an empty line): 1 a line, 0 end of file or an error.
int nextLine(std::FILE *f, std::string &line) {
  line.clear();
  int c = 0;
  bool any = false;
  while (line.size() < kLine && (c = getc_unlocked(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (line.size() == kLine) {
    const int next = std::fgetc(f);
    if (next == '\r') {
      const int after = std::fgetc(f);
      if (after != '\n') {
        if (after != EOF) std::ungetc(after, f);
        std::ungetc(next, f);
      }
    } else if (next != '\n' && next != EOF) {
      std::ungetc(next, f);
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!any || std::ferror(f)) return 0;
  if (const std::size_t nul = line.find('\0'); nul != std::string::npos) line.erase(nul);
  return 1;
}

}  // namespace
}  // namespace veq::upf

using namespace veq::upf;

int openconf(const char *path, const char *section, int mode) {
  section_state &s = state();
  s.file.reset();
  if (mode != 0 || !path || !section) return -3;
  s.file.reset(open_read(path));
  if (!s.file) return -3;
  const std::string header = std::string("%%") + section;
  while (nextLine(s.file.get(), s.line)) {
    if (s.line == header) {
      s.start = std::ftell(s.file.get());
      if (s.start >= 0) return 0;
      break;
    }
  }
  s.file.reset();
  return -2;
}

upf_confval readconf(const char *key) {
  section_state &s = state();
  if (!s.file || !key || std::fseek(s.file.get(), s.start, SEEK_SET) != 0) return {-1, nullptr};
  std::clearerr(s.file.get());
  while (nextLine(s.file.get(), s.line)) {
    const std::string &l = s.line;
    if (l.empty() || l.compare(0, 2, "%%") == 0 || l.compare(0, 2, "**") == 0) break;
    const std::size_t eq = l.find('=');
    if (eq == std::string::npos) continue;
    std::size_t end = eq;
    while (end > 0 && is_blank(l[end - 1])) --end;
    if (end == 0 || std::strncmp(key, l.c_str(), end) != 0) continue;
    std::size_t v = eq + 1;
    while (v < l.size() && is_blank(l[v])) ++v;
    return {0, l.c_str() + v};
  }
  return {-1, nullptr};
}

const char *getconf(const char *key, const char *fallback) {
  const upf_confval r = readconf(key);
  if (r.status != 0) return fallback;
  section_state &s = state();
  s.value = r.value;
  return s.value.c_str();
}

int closeconf(void) {
  section_state &s = state();
  if (!s.file) return -1;
  const int rc = std::fclose(s.file.release());
  return rc == 0 ? 0 : rc;
}

int find_key(const char *path, const char *section) {
  upf_log(5, "find_key: openconf config file = %s\n", path ? path : "");
  upf_log(5, "find_key: openconf main_key = %s\n", section ? section : "");
  const int rc = openconf(path, section, 0);
  switch (rc) {
    case 0: return 0;
    case -3:
      upf_log(1, "find_key: Configuration file can't be opened\n");
      return 300;
    case -2:
      upf_log(5, "find_key: Main_key not found\n");
      return 301;
    default:
      upf_log(1, "find_key: Strange error while opening config file rc = %d\n", rc);
      return 301;
  }
}
