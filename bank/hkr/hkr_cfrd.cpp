// The sectioned configuration file of HKR: openconf (mode 0 reads, mode 1
// also writes a work file: the path followed by the process id), readconf
// and closeconf.
//
// Lines are read up to 149 characters (a longer line comes in pieces), cut
// at their line end; a NUL byte ends a line. Mode 1 copies every line read
// up to the section to the work file; closeconf copies the lines from the
// section on, leaving out those beginning with '?'.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "hkr_int.h"

namespace hkr {
namespace {

constexpr std::size_t kLine = 149;

struct reader {
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> file{nullptr, std::fclose};
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> work{nullptr, std::fclose};
  std::string work_path;
  long start = 0;
  int mode = 0;
  std::string line;
};

reader &R() {
  static reader r;
  return r;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

int nextLine(std::FILE *f, std::string &line) {
  line.clear();
  int c = 0;
  bool any = false;
  while (line.size() < kLine && (c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (line.size() == kLine) {
    const int next = std::fgetc(f);
    if (next != '\n' && next != EOF) std::ungetc(next, f);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!any || std::ferror(f)) return 0;
  if (const std::size_t nul = line.find('\0'); nul != std::string::npos) line.erase(nul);
  return 1;
}

void drop_work() {
  reader &r = R();
  r.work.reset();
  if (!r.work_path.empty()) ::unlink(r.work_path.c_str());
  r.work_path.clear();
}

}  // namespace

int openconf(const char *path, const char *key, int mode) {
  reader &r = R();
  r.file.reset();
  r.work.reset();
  r.work_path.clear();
  if (!path || !key || (mode != 0 && mode != 1)) return -3;
  const std::string p = map_path(path);
  r.mode = mode;
  r.file.reset(std::fopen(p.c_str(), "r"));
  if (!r.file) return -3;
  if (mode == 1) {
    r.work_path = p + std::to_string(static_cast<long>(getpid()));
    const int fd = ::open(r.work_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) r.work.reset(fdopen(fd, "w"));
    if (!r.work) {
      if (fd >= 0) ::close(fd);
      r.work_path.clear();
      r.file.reset();
      return -3;
    }
  }
  const std::string header = std::string("%%") + key;
  while (nextLine(r.file.get(), r.line)) {
    if (r.work && std::fprintf(r.work.get(), "%s\n", r.line.c_str()) < 0) {
      drop_work();
      r.file.reset();
      return -3;
    }
    if (r.line == header) {
      r.start = std::ftell(r.file.get());
      if (r.start >= 0) return 0;
      break;
    }
  }
  drop_work();
  r.file.reset();
  return -2;
}

conf_value readconf(const char *key) {
  reader &r = R();
  if (!r.file || !key || std::fseek(r.file.get(), r.start, SEEK_SET) != 0) return {-1, nullptr};
  std::clearerr(r.file.get());
  while (nextLine(r.file.get(), r.line)) {
    const std::string &l = r.line;
    if (l.empty() || l.compare(0, 2, "%%") == 0 || l.compare(0, 2, "**") == 0) break;
    const std::size_t eq = l.find('=');
    if (eq == std::string::npos) continue;
    std::size_t end = eq;
    while (end > 0 && blank(l[end - 1])) --end;
    if (end == 0 || std::strncmp(key, l.c_str(), end) != 0) continue;
    std::size_t v = eq + 1;
    while (v < l.size() && blank(l[v])) ++v;
    return {0, l.c_str() + v};
  }
  return {-1, nullptr};
}

int closeconf() {
  reader &r = R();
  if (!r.file) return -1;
  int rc = 0;
  if (r.mode == 1 && r.work) {
    bool ok = std::fseek(r.file.get(), r.start, SEEK_SET) == 0;
    std::clearerr(r.file.get());
    while (ok && nextLine(r.file.get(), r.line)) {
      if (!r.line.empty() && r.line[0] == '?') continue;
      ok = std::fprintf(r.work.get(), "%s\n", r.line.c_str()) >= 0;
    }
    ok = ok && std::fflush(r.work.get()) == 0 && !std::ferror(r.work.get());
    if (ok) {
      r.work.reset();
      r.work_path.clear();
    } else {
      drop_work();
      rc = -5;
    }
  }
  if (std::fclose(r.file.release()) != 0 && rc == 0) rc = -1;
  return rc;
}

}  // namespace hkr
