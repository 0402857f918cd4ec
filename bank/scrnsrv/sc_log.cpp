// The log of SCRNSRV: standard output reopened on LU2.LOG in the TMP
// directory, rotated into LU2.BAK past 500,000 bytes. Every file is opened
// without following a symbolic link and created with mode 0600, since TMP
// is shared.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "sc_int.h"
#include "veq/bind_env.h"
#include "veq/osd.h"

namespace veq::scrnsrv {

int sc_level = 1;
bool sc_muted = false;

namespace {

struct paths {
  std::string log, bak, tmp;
};
paths &files() {
  static paths p;
  return p;
}

std::string map_path(const std::string &p) {
  std::vector<char> out(p.size() + 4096);
  for (int i = 0; i < 8; ++i) {
    if (osd_path_map(p.c_str(), out.data(), static_cast<int>(out.size()))) return out.data();
    out.resize(out.size() * 2);
  }
  return p;
}

// Standard output on path: appended to, or emptied first.
bool reopen(const std::string &path, bool truncate) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND),
                        0600);
  if (fd < 0) return false;
  std::fflush(stdout);
  const bool ok = ::dup2(fd, STDOUT_FILENO) >= 0;
  ::close(fd);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return ok;
}

}  // namespace

const std::string &sc_log_path() { return files().log; }
const std::string &sc_bak_path() { return files().bak; }
const std::string &sc_tmp_path() { return files().tmp; }

void sc_log(int level, const char *format, ...) {
  if (sc_muted || level > sc_level) return;
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stdout, format, ap);
  va_end(ap);
}

void sc_log_open() {
  const char *tmp = veq_getenv("TMP");
  std::string dir = tmp && *tmp ? tmp : "C:\\TMP";
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  const std::string sep = dir.find('/') != std::string::npos ? "/" : "\\";
  files().log = map_path(dir + sep + "LU2.LOG");
  files().bak = map_path(dir + sep + "LU2.BAK");
  files().tmp = map_path(dir + sep + "LU2.TMP");
  if (!reopen(files().log, true)) {
    std::fprintf(stderr, "SCRNSRV: the log %s cannot be opened\n", files().log.c_str());
    sc_muted = true;  // never write the log into whatever stdout was
  }
}

void sc_log_rotate() {
  struct stat st {};
  if (files().log.empty() || sc_muted || ::fstat(STDOUT_FILENO, &st) != 0 || st.st_size <= kLogLimit) return;
  sc_muted = true;
  // Whatever lies at LU2.TMP goes first (a link is removed, not followed).
  ::unlink(files().tmp.c_str());
  if (!reopen(files().tmp, false)) {
    sc_muted = false;  // no rotation this time; LU2.LOG goes on
    return;
  }
  ::unlink(files().bak.c_str());
  ::rename(files().log.c_str(), files().bak.c_str());
  ::unlink(files().log.c_str());
  if (reopen(files().log, false)) ::unlink(files().tmp.c_str());  // else LU2.TMP keeps the log
  sc_muted = false;
}

}  // namespace veq::scrnsrv
