// File commands on directories: listing, creating, removing a tree and
// copying. The path is mapped to this machine once; the walk below it works
// on the names the directories deliver, natively (no command line, so no
// name can change what is done).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cfh_int.h"
#include "veq/osd.h"

namespace {

using DirPtr = std::unique_ptr<DIR, int (*)(DIR *)>;

DirPtr openDir(const std::string &mapped) { return DirPtr(opendir(mapped.c_str()), closedir); }

bool dotName(const char *n) { return !std::strcmp(n, ".") || !std::strcmp(n, ".."); }

// The entries of a directory other than "." and "..", or false with errno.
bool dirEntries(const std::string &dir, std::vector<std::string> &out) {
  DirPtr d = openDir(dir);
  if (!d) return false;
  errno = 0;
  while (dirent *e = readdir(d.get()))
    if (!dotName(e->d_name)) out.emplace_back(e->d_name);
  return errno == 0;
}

// Removes a tree bottom-up; a symbolic link is removed, never followed.
// 0 or the error number.
int removeTree(const std::string &p) {
  struct stat st;
  if (lstat(p.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return unlink(p.c_str()) == 0 ? 0 : errno;
  std::vector<std::string> names;
  if (!dirEntries(p, names)) return errno ? errno : EIO;
  for (const std::string &n : names)
    if (int rc = removeTree(p + "/" + n)) return rc;
  return rmdir(p.c_str()) == 0 ? 0 : errno;
}

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
};

// Copies one regular file; the target keeps the source's permission bits
// when it is new. 0 or the error number.
int copyFile(const std::string &from, const std::string &to, const struct stat &src) {
  FdCloser in{open(from.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) return errno;
  struct stat dst;
  if (stat(to.c_str(), &dst) == 0 && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)
    return EINVAL;  // copying a file onto itself would empty it
  FdCloser out{open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, src.st_mode & 0777)};
  if (out.fd < 0) return errno;
  std::vector<char> buf(65536);
  for (;;) {
    ssize_t n = read(in.fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    for (ssize_t off = 0; off < n;) {
      ssize_t w = write(out.fd, buf.data() + off, static_cast<size_t>(n - off));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w < 0 ? errno : EIO;
      off += w;
    }
  }
  int fd = out.fd;
  out.fd = -1;
  return close(fd) == 0 ? 0 : errno;
}

// Copies the contents of directory from into directory to, sub-directories
// included. root is the target tree's top, never copied into itself.
int copyContents(const std::string &from, const std::string &to, const struct stat &root) {
  std::vector<std::string> names;
  if (!dirEntries(from, names)) return errno ? errno : EIO;
  for (const std::string &n : names) {
    std::string s = from + "/" + n, t = to + "/" + n;
    struct stat st;
    if (lstat(s.c_str(), &st) != 0) return errno;
    if (S_ISREG(st.st_mode)) {
      if (int rc = copyFile(s, t, st)) return rc;
    } else if (S_ISDIR(st.st_mode)) {
      if (st.st_dev == root.st_dev && st.st_ino == root.st_ino) continue;
      if (mkdir(t.c_str(), st.st_mode & 0777) != 0 && errno != EEXIST) return errno;
      if (int rc = copyContents(s, t, root)) return rc;
    }
    // Symbolic links and special files are left out.
  }
  return 0;
}

std::string lastName(const std::string &mapped) {
  std::string p = mapped;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t s = p.rfind('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

}  // namespace

extern "C" {

int cfh_lsdir(CFH_CB *cb) {
  if (!cb) return -1;
  if (!cb->path) return cfhFail(cb, EINVAL);
  size_t len = std::strlen(cb->path);
  bool sep = len == 0 || (cb->path[len - 1] != '\\' && cb->path[len - 1] != '/');
  if (cb->path[0] != '.' && sep) {
    if (cfh_stat(cb) != 0) return -1;
    if ((cb->fmode & 0xE000) != 0x4000) return cfhFail(cb, CFH_E_NOTDIR);
  }
  std::string dir = cfhMap(cb->path);
  DirPtr d = openDir(dir.empty() ? std::string(".") : dir);
  if (!d) return cfhFail(cb, errno);
  std::string text;
  errno = 0;
  while (dirent *e = readdir(d.get())) {
    if (dotName(e->d_name) || !std::strcmp(e->d_name, "_D")) continue;
    if (!text.empty()) text += '\n';
    text += e->d_name;
  }
  if (errno) return cfhFail(cb, errno);
  return cfhPutText(cb, text);
}

int cfh_mkdir(CFH_CB *cb) {
  if (!cb) return -1;
  if (!cb->path) return cfhFail(cb, EINVAL);
  struct stat st;
  if (osd_file_stat(cb->path, &st) == 0) return cfhFail(cb, CFH_E_EXISTS);
  const char *path = cb->path;
  const char *last = std::strrchr(path, '\\');
  const char *slash = std::strrchr(path, '/');
  if (!last || (slash && slash > last)) last = slash;
  if (last && last - path >= 2) {
    // The parent (with its separator) and "." must be writable.
    std::string parent(path, static_cast<size_t>(last - path) + 1);
    parent += '.';
    cb->path = parent.data();
    cb->fmode = CFH_ACC_WRITE;
    int rc = cfh_access(cb);
    cb->path = const_cast<char *>(path);
    if (rc != 0) return rc;
  }
  int rc = osd_file_mkdir(path);
  if (rc != 0) cb->err = CFH_E_CREATE;
  return rc;
}

int cfh_rmdir(CFH_CB *cb) {
  if (!cb) return -1;
  cb->fmode = CFH_ACC_WRITE;
  if (int rc = cfh_access(cb)) return rc;
  std::string p = cfhMap(cb->path);
  if (p.empty()) return cfhFail(cb, CFH_E_CREATE);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p == "/") return cfhFail(cb, CFH_E_CREATE);  // never the whole file system
  int rc = removeTree(p);
  if (rc != 0) {
    cb->err = CFH_E_CREATE;
    return -1;
  }
  return 0;
}

int cfh_copdir(CFH_CB *cb) {
  if (!cb) return -1;
  if (!cb->path || !cb->path2) return cfhFail(cb, EINVAL);
  std::string from = cfhMap(cb->path), to = cfhMap(cb->path2);
  struct stat src, dst;
  if (from.empty() || stat(from.c_str(), &src) != 0) return cfhFail(cb, errno ? errno : ENOENT);
  if (to.empty() || stat(to.c_str(), &dst) != 0) return cfhFail(cb, errno ? errno : ENOENT);
  int rc;
  if (S_ISDIR(src.st_mode)) {
    if (!S_ISDIR(dst.st_mode)) return cfhFail(cb, ENOTDIR);
    if (src.st_dev == dst.st_dev && src.st_ino == dst.st_ino) return cfhFail(cb, EINVAL);
    rc = copyContents(from, to, dst);
  } else if (S_ISREG(src.st_mode)) {
    rc = copyFile(from, S_ISDIR(dst.st_mode) ? to + "/" + lastName(from) : to, src);
  } else {
    rc = EINVAL;
  }
  return rc ? cfhFail(cb, rc) : 0;
}

}  // extern "C"
