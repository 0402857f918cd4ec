// Sectioned configuration files: openconf, readconf, getconf, closeconf
// and find_key (see veq/upf_conf.h for the format and the update mode).
#include "veq/upf_conf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "upf_int.h"

namespace veq::upf {
namespace {

constexpr std::size_t kLine = 149;

using file_ptr = std::unique_ptr<std::FILE, int (*)(std::FILE *)>;

struct section_state {
  file_ptr file{nullptr, std::fclose};
  long start = 0;     // just after the header
  std::string line;   // the last line read: readconf's value lies in it
  std::string value;  // getconf's answer
  file_ptr work{nullptr, std::fclose};  // mode 1: the work file
  std::string work_path;
};

section_state &state() {
  static section_state s;
  return s;
}

// Closes and removes a work file that was not completed.
void dropWork(section_state &s) {
  s.work.reset();
  if (!s.work_path.empty()) ::unlink(s.work_path.c_str());
  s.work_path.clear();
}

// The work file, empty: made 0600, never through a symbolic link, and
// only a regular file of this user is reused (it would otherwise receive
// the configuration's lines).
file_ptr makeWork(const std::string &path) {
  file_ptr none{nullptr, std::fclose};
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return none;
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || ::ftruncate(fd, 0) != 0 ||
      ::fchmod(fd, 0600) != 0) {
    ::close(fd);
    return none;
  }
  std::FILE *f = fdopen(fd, "wb");
  if (!f) ::close(fd);
  return file_ptr(f, std::fclose);
}

// Copies the file's first n bytes to the work file, ending them with a
// line end when they lack one and the file ends there (a header read as a
// piece of a longer line goes on in the tail, unbroken).
bool copyHead(std::FILE *from, std::FILE *to, long n) {
  if (std::fseek(from, 0, SEEK_SET) != 0) return false;
  char buf[8192];
  int last = '\n';
  while (n > 0) {
    const std::size_t want = n < static_cast<long>(sizeof buf) ? static_cast<std::size_t>(n) : sizeof buf;
    const std::size_t got = std::fread(buf, 1, want, from);
    if (got == 0 || std::fwrite(buf, 1, got, to) != got) return false;
    last = static_cast<unsigned char>(buf[got - 1]);
    n -= static_cast<long>(got);
  }
  if (last != '\n' && std::fgetc(from) == EOF && std::fputc('\n', to) == EOF) return false;
  return std::fflush(to) == 0;
}

// Copies the lines from the file's position to its end, whole, leaving
// out those that begin with '?'.
bool copyTail(std::FILE *from, std::FILE *to) {
  std::clearerr(from);
  std::string l;
  for (;;) {
    l.clear();
    int c = 0;
    while ((c = getc_unlocked(from)) != EOF) {
      l += static_cast<char>(c);
      if (c == '\n') break;
    }
    if (l.empty()) break;
    if (l[0] == '?') continue;
    if (l.back() != '\n') l += '\n';
    if (std::fwrite(l.data(), 1, l.size(), to) != l.size()) return false;
  }
  return !std::ferror(from);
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
  dropWork(s);
  s.file.reset();
  if ((mode != 0 && mode != 1) || !path || !section) return -3;
  s.file.reset(open_read(path));
  if (!s.file) return -3;
  if (mode == 1) {
    s.work_path = map_path(path) + std::to_string(static_cast<long>(getpid()));
    s.work = makeWork(s.work_path);
    if (!s.work) {
      s.work_path.clear();
      s.file.reset();
      return -3;
    }
  }
  const std::string header = std::string("%%") + section;
  while (nextLine(s.file.get(), s.line)) {
    if (s.line == header) {
      s.start = std::ftell(s.file.get());
      if (s.start < 0) break;
      if (s.work && !copyHead(s.file.get(), s.work.get(), s.start)) {
        dropWork(s);
        s.file.reset();
        return -3;
      }
      return 0;
    }
  }
  dropWork(s);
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
  int rc = 0;
  if (s.work) {
    bool ok = std::fseek(s.file.get(), s.start, SEEK_SET) == 0 && copyTail(s.file.get(), s.work.get());
    ok = std::fclose(s.work.release()) == 0 && ok;
    if (!ok) {
      ::unlink(s.work_path.c_str());
      rc = -5;
    }
    s.work_path.clear();
  }
  const int closed = std::fclose(s.file.release());
  return rc != 0 ? rc : closed == 0 ? 0 : closed;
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
