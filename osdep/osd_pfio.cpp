// Whole-file reading and safe replacement of the text files this library
// rewrites (profile files).
//
// A file is never rewritten in place: the new text goes to a file made with
// mkstemp in the same directory, is flushed to disk, takes the permission
// bits of the old file and is renamed over it. A reader therefore sees the
// old or the new file, never a half-written one, and a failure leaves the
// old file as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "osd_int.h"

namespace {

// The process's file-creation mask, read without changing it (umask() would
// race with other threads creating files).
mode_t currentUmask() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 6, "Umask:") == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return 022;
}

bool writeString(int fd, const std::string &s) {
  const char *p = s.data();
  size_t left = s.size();
  while (left) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

namespace osdi {

bool readTextFile(const std::string &mapped, TextFile &out) {
  int fd = open(mapped.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string all;
  char chunk[8192];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    all.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  out.lines.clear();
  out.lastNl = true;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t nl = all.find('\n', pos);
    size_t end = nl == std::string::npos ? all.size() : nl;
    size_t len = end - pos;
    if (nl != std::string::npos && len && all[end - 1] == '\r') --len;
    out.lines.emplace_back(all, pos, len);
    if (nl == std::string::npos) {
      out.lastNl = false;
      break;
    }
    pos = nl + 1;
  }
  return true;
}

int replaceFile(const std::string &mapped, const std::string &content) {
  // Write beside the file itself, also when the name is a symbolic link.
  std::string target = mapped;
  char real[PATH_MAX];
  if (realpath(mapped.c_str(), real)) target = real;
  struct stat old;
  mode_t mode = stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~currentUmask());

  std::string tmp = target + ".XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int err = 0;
  if (!writeString(fd, content) || fchmod(fd, mode) != 0 || fsync(fd) != 0) err = errno ? errno : EIO;
  if (close(fd) != 0 && !err) err = errno;
  if (!err && rename(tmp.c_str(), target.c_str()) != 0) err = errno;
  if (err) unlink(tmp.c_str());
  return err;
}

}  // namespace osdi
