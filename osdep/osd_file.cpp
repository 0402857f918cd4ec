// Files and directories: descriptor-based access on the standard library's
// descriptors, with every path mapped (osd_path_map).
//
// Text opens are remembered in a per-process table of descriptors: reads
// from them turn CR-LF into LF, writes turn LF into CR-LF. A CR that ends
// one read is decided by the next byte: from a seekable file that byte is
// read ahead and given back by a seek, from a pipe it is kept in the table
// for the next read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "osd_int.h"

namespace {

struct TextFd {
  int pending = -1;  // byte read ahead from a pipe, or -1
};

struct TextFds {
  std::mutex m;
  std::unordered_map<int, TextFd> fds;
};

TextFds &textFds() {
  static TextFds t;
  return t;
}

bool isText(int fd) {
  TextFds &t = textFds();
  std::lock_guard<std::mutex> lock(t.m);
  return t.fds.count(fd) != 0;
}

// Records the mode of a new descriptor. A binary one is also cleared, in
// case its number belonged to a text descriptor closed without
// osd_file_close.
void markMode(int fd, bool text) {
  TextFds &t = textFds();
  std::lock_guard<std::mutex> lock(t.m);
  if (text)
    t.fds[fd] = TextFd{};
  else
    t.fds.erase(fd);
}

// Access codes 1, 2, 4 to open flags; -1 for the others.
int accessFlags(int access) {
  switch (access) {
    case 1: return O_WRONLY;
    case 2: return O_RDWR;
    case 4: return O_RDONLY;
    default: return -1;
  }
}

// Permission codes 1 write, 2 read and write, 4 read only, others none.
mode_t permBits(int perm) {
  switch (perm) {
    case 1: return 0222;
    case 2: return 0666;
    case 4: return 0444;
    default: return 0;
  }
}

// Opens a path of this machine without ever waiting in the open (a FIFO
// without a writer or reader). A device or socket opened for reading could
// give bytes without end or wait for ever, so it is refused with EINVAL; a
// FIFO opened for reading stays non-blocking, so a read of it never waits
// (nothing there is an error, no writer the end). Writes may go to a device
// or a FIFO that has a reader. Any other descriptor blocks again once opened.
int openNoWait(const char *path, int flags, mode_t mode) {
  int fd = open(path, flags | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  struct stat st{};
  // A create or truncate open is made to write (a log may go to a device).
  const int acc = flags & O_ACCMODE;
  const bool reads = acc == O_RDONLY || (acc == O_RDWR && !(flags & (O_CREAT | O_TRUNC)));
  int e = 0;
  if (fstat(fd, &st) != 0)
    e = errno;
  else if (reads && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISFIFO(st.st_mode))
    e = EINVAL;
  else if (!(reads && S_ISFIFO(st.st_mode)) && fcntl(fd, F_SETFL, flags & (O_APPEND | O_SYNC | O_DSYNC)) != 0)
    e = errno;
  if (e == 0) return fd;
  close(fd);
  errno = e;
  return -1;
}

int openMapped(const char *path, int flags, mode_t mode, bool text) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  int fd = openNoWait(osdi::mapPath(path).c_str(), flags, mode);
  if (fd >= 0) markMode(fd, text);
  return fd;
}

int openAccess(const char *path, int access, int extra, bool text) {
  int flags = accessFlags(access);
  if (flags < 0) {
    errno = EINVAL;
    return -1;
  }
  return openMapped(path, flags | extra, 0, text);
}

ssize_t readRetry(int fd, void *buf, size_t len) {
  ssize_t n;
  do n = read(fd, buf, len);
  while (n < 0 && errno == EINTR);
  return n;
}

int textRead(int fd, char *buf, unsigned len) {
  if (len == 0) return 0;
  size_t have = 0;
  {
    TextFds &t = textFds();
    std::lock_guard<std::mutex> lock(t.m);
    auto it = t.fds.find(fd);
    if (it != t.fds.end() && it->second.pending >= 0) {
      buf[have++] = static_cast<char>(it->second.pending);
      it->second.pending = -1;
    }
  }
  if (have < len) {
    ssize_t n = readRetry(fd, buf + have, len - have);
    if (n < 0 && have == 0) return -1;
    if (n > 0) have += static_cast<size_t>(n);
  }
  size_t out = 0;
  for (size_t i = 0; i < have; ++i) {
    if (buf[i] != '\r') {
      buf[out++] = buf[i];
      continue;
    }
    if (i + 1 < have) {
      if (buf[i + 1] != '\n') buf[out++] = '\r';
      continue;
    }
    // A CR at the end of what was read: look at the next byte.
    char next;
    ssize_t n = readRetry(fd, &next, 1);
    if (n == 1 && next == '\n') {
      buf[out++] = '\n';
    } else {
      buf[out++] = '\r';
      if (n == 1 && lseek(fd, -1, SEEK_CUR) < 0) {
        TextFds &t = textFds();
        std::lock_guard<std::mutex> lock(t.m);
        t.fds[fd].pending = static_cast<unsigned char>(next);
      }
    }
  }
  return static_cast<int>(out);
}

bool writeAll(int fd, const char *p, size_t len) {
  while (len) {
    ssize_t n = write(fd, p, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

extern "C" {

int osd_file_open(const char *path, int access) { return openAccess(path, access, 0, false); }
int osd_file_openAppend(const char *path, int access) { return openAccess(path, access, O_APPEND, false); }
int osd_file_openText(const char *path, int access) { return openAccess(path, access, 0, true); }
int osd_file_openAppendText(const char *path, int access) { return openAccess(path, access, O_APPEND, true); }

// The create and truncate opens take a permission code for a new file and
// open read and write.
int osd_file_openCreate(const char *path, int perm) {
  return openMapped(path, O_RDWR | O_CREAT, permBits(perm), false);
}
int osd_file_openCreateNoExist(const char *path, int perm) {
  return openMapped(path, O_RDWR | O_CREAT | O_EXCL, permBits(perm), false);
}
int osd_file_openTruncate(const char *path, int perm) {
  return openMapped(path, O_RDWR | O_TRUNC, permBits(perm), false);
}
int osd_file_openCreateText(const char *path, int perm) {
  return openMapped(path, O_RDWR | O_CREAT, permBits(perm), true);
}
int osd_file_openCreateNoExistText(const char *path, int perm) {
  return openMapped(path, O_RDWR | O_CREAT | O_EXCL, permBits(perm), true);
}
// The call log's open: the file is made anew, empty, also when missing.
int osd_file_openTruncateText(const char *path, int perm) {
  return openMapped(path, O_RDWR | O_CREAT | O_TRUNC, permBits(perm), true);
}

int osd_file_openNoWait(const char *local, int flags, int mode) {
  if (!local) {
    errno = EINVAL;
    return -1;
  }
  return openNoWait(local, flags, static_cast<mode_t>(mode));
}

int osd_hfile_openRead(const char *path) { return openMapped(path, O_RDONLY, 0, false); }
int osd_hfile_openCreate(const char *path) { return openMapped(path, O_WRONLY | O_CREAT | O_TRUNC, 0666, false); }
int osd_hfile_openAppend(const char *path) { return openMapped(path, O_WRONLY | O_APPEND, 0, false); }

int osd_file_close(int fd) {
  {
    TextFds &t = textFds();
    std::lock_guard<std::mutex> lock(t.m);
    t.fds.erase(fd);
  }
  return close(fd) == 0 ? 0 : -1;
}
int osd_hfile_close(int fd) { return osd_file_close(fd); }

int osd_file_read(int fd, void *buf, unsigned len) {
  if (!buf) {
    errno = EINVAL;
    return -1;
  }
  len = std::min(len, static_cast<unsigned>(INT_MAX));  // the count must fit the result
  if (isText(fd)) return textRead(fd, static_cast<char *>(buf), len);
  ssize_t n = readRetry(fd, buf, len);
  return n < 0 ? -1 : static_cast<int>(n);
}
int osd_hfile_read(int fd, void *buf, unsigned len) { return osd_file_read(fd, buf, len); }

// A text write reports the caller's bytes, not the CRs added.
int osd_file_write(int fd, const void *buf, unsigned len) {
  if (!buf) {
    errno = EINVAL;
    return -1;
  }
  if (len > static_cast<unsigned>(INT_MAX)) {
    errno = EINVAL;
    return -1;
  }
  const char *p = static_cast<const char *>(buf);
  if (!isText(fd)) return writeAll(fd, p, len) ? static_cast<int>(len) : -1;
  std::string out;
  out.reserve(len + len / 8);
  for (unsigned i = 0; i < len; ++i) {
    if (p[i] == '\n') out += '\r';
    out += p[i];
  }
  return writeAll(fd, out.data(), out.size()) ? static_cast<int>(len) : -1;
}
int osd_hfile_write(int fd, const void *buf, unsigned len) { return osd_file_write(fd, buf, len); }

long osd_file_lseek(int fd, long offset, int origin) {
  static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2) {
    errno = EINVAL;
    return -1;
  }
  {
    TextFds &t = textFds();
    std::lock_guard<std::mutex> lock(t.m);
    if (auto it = t.fds.find(fd); it != t.fds.end()) it->second.pending = -1;
  }
  off_t r = lseek(fd, offset, whence[origin]);
  return r < 0 ? -1 : static_cast<long>(r);
}

int osd_file_dup(int fd) {
  int d = dup(fd);
  if (d >= 0) markMode(d, isText(fd));
  return d;
}

int osd_file_fstat(int fd, struct stat *st) { return st && fstat(fd, st) == 0 ? 0 : -1; }

int osd_file_stat(const char *path, struct stat *st) {
  return path && st && stat(osdi::mapPath(path).c_str(), st) == 0 ? 0 : -1;
}

int osd_file_remove(const char *path) { return path && unlink(osdi::mapPath(path).c_str()) == 0 ? 0 : -1; }

int osd_file_access(const char *path, int mode) {
  // The codes are the platform's own: 1 execute, 2 write, 4 read.
  if (!path || (mode & ~7)) return -1;
  return access(osdi::mapPath(path).c_str(), mode) == 0 ? 0 : -1;
}

int osd_file_chmod(const char *path, int mode) {
  return path && chmod(osdi::mapPath(path).c_str(), static_cast<mode_t>(mode) & 07777) == 0 ? 0 : -1;
}

int osd_file_umask(int mask) { return static_cast<int>(umask(static_cast<mode_t>(mask) & 0777)); }

char *osd_file_getcwd(char *buf, int size) {
  if (!buf || size <= 0) return nullptr;
  return getcwd(buf, static_cast<size_t>(size));
}

int osd_file_mkdir(const char *path) {
  if (!path) return EINVAL;
  return mkdir(osdi::mapPath(path).c_str(), 0777) == 0 ? 0 : errno;
}

int osd_file_rmdir(const char *path) {
  if (!path) return EINVAL;
  return rmdir(osdi::mapPath(path).c_str()) == 0 ? 0 : errno;
}

int osd_file_chdir(const char *path) {
  if (!path) return EINVAL;
  return chdir(osdi::mapPath(path).c_str()) == 0 ? 0 : errno;
}

void *osd_hfile_mem(size_t size) { return std::malloc(size ? size : 1); }
void *osd_hfile_remem(void *block, size_t size) { return std::realloc(block, size ? size : 1); }
void osd_hfile_memFree(void *block) { std::free(block); }

}  // extern "C"
