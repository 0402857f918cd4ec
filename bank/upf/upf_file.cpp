// Line reading of the bank servers' text files (configuration and
// transaction definition files) and small text helpers.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "upf_int.h"
#include "veq/osd.h"

namespace veq::upf {

int read_line(std::FILE *f, std::string &line, std::size_t max) {
  line.clear();
  int c = 0;
  bool any = false;
  while (line.size() < max && (c = std::fgetc(f)) != EOF) {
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

std::string trim_blanks(const std::string &s, bool line_ends) {
  const auto cut = [line_ends](char c) { return is_blank(c) || (line_ends && (c == '\r' || c == '\n')); };
  std::size_t a = 0, b = s.size();
  while (a < b && cut(s[a])) ++a;
  while (b > a && cut(s[b - 1])) --b;
  return s.substr(a, b - a);
}

bool ieq(const std::string &a, const std::string &b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string map_path(const std::string &path) {
  std::string out(path.size() + 4096, '\0');
  if (!osd_path_map(path.c_str(), out.data(), static_cast<int>(out.size()))) return path;
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::FILE *open_read(const char *path) {
  if (!path) return nullptr;
  const int fd = osd_file_openNoWait(map_path(path).c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  struct stat st{};
  // A folder opens and fails on its first read, as it always did.
  if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) || st.st_size > kReadMax) {
    ::close(fd);
    errno = EINVAL;
    return nullptr;
  }
  std::FILE *f = fdopen(fd, "rb");
  if (!f) ::close(fd);
  return f;
}

}  // namespace veq::upf
