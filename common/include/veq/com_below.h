// Files that a client names below a server's folder: a relative name whose
// parts are separated by '/' or '\\'. An absolute name and ".." are refused,
// and every folder on the way and the file itself are opened from the
// folder without following a link, so a name cannot reach outside it.
// Servers that create, change, remove or list below their folder do it
// through the descriptors these give (a client may plant links in the
// folders it fills; they are never followed).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "veq/kernel/base.h"

// The parts of rel, without empty ones and "."; false for an absolute name,
// a ".." part or no part at all.
inline bool com_below_parts(const std::string &rel, std::vector<std::string> &parts) {
  parts.clear();
  if (rel.empty() || rel[0] == '/' || rel[0] == '\\') return false;
  std::string part;
  for (std::size_t i = 0; i <= rel.size(); ++i) {
    const char ch = i < rel.size() ? rel[i] : '/';
    if (ch != '/' && ch != '\\') {
      part += ch;
      continue;
    }
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
  }
  return !parts.empty();
}

// A descriptor of a directory reached below a server's folder; closed when
// it goes.
using ComBelowFd = veq::kernel::unique_fd;

// Opens the directory at the end of the first count parts below the open
// directory dir, one part at a time and never following a link: a link or
// a file on the way fails with ELOOP or ENOTDIR. Every part must be one
// plain name (com_below_parts gives such parts). count 0 gives a second
// descriptor of dir itself. Invalid with errno on failure.
inline ComBelowFd com_below_dir(int dir, const std::vector<std::string> &parts, std::size_t count) {
  bool plain = dir >= 0 && count <= parts.size();
  for (std::size_t k = 0; plain && k < count; ++k) {
    const std::string &name = parts[k];
    plain = !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
  }
  if (!plain) {
    errno = EINVAL;
    return ComBelowFd();
  }
  ComBelowFd at(::fcntl(dir, F_DUPFD_CLOEXEC, 0));
  for (std::size_t k = 0; at && k < count; ++k) {
    const int next = ::openat(at.get(), parts[k].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int e = errno;
    at = ComBelowFd(next);
    errno = e;  // the close of the folder before keeps the open's error
  }
  return at;
}

// The same below the folder base, which is the server's own and opened as
// it is named.
inline ComBelowFd com_below_dir(const char *base, const std::vector<std::string> &parts, std::size_t count) {
  ComBelowFd root(::open(base, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root) return root;
  return com_below_dir(root.get(), parts, count);
}

// The status of the entry name of the open directory dir, a link itself
// and not what it names: 0, or the error number.
inline int com_below_stat(int dir, const char *name, struct stat &st) {
  return ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// The names in the open directory dir without "." and "..": 0, or the
// error number.
inline int com_below_list(int dir, std::vector<std::string> &names) {
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR *d = ::fdopendir(fd);
  if (!d) {
    const int e = errno;
    ::close(fd);
    return e;
  }
  errno = 0;
  while (const dirent *e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  const int e = errno;
  ::closedir(d);
  return e;
}

// Removes the entry name of the open directory dir with everything below
// it. A link is removed, never followed; every directory of the tree is
// entered through its own descriptor. 0, or the error number.
inline int com_below_remove(int dir, const char *name) {
  struct stat st;
  if (int e = com_below_stat(dir, name, st)) return e;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(dir, name, 0) == 0 ? 0 : errno;
  {
    ComBelowFd sub(::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!sub) return errno;
    std::vector<std::string> names;
    if (int e = com_below_list(sub.get(), names)) return e;
    for (const std::string &n : names)
      if (int e = com_below_remove(sub.get(), n.c_str())) return e;
  }
  return ::unlinkat(dir, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

// Changes the mode of the entry name of the open directory dir; a link
// is refused (EOPNOTSUPP), never followed. 0, or the error number.
inline int com_below_chmod(int dir, const char *name, mode_t mode) {
  return ::fchmodat(dir, name, mode, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// Opens parts (from com_below_parts) below the folder base with flags and,
// when it is made, mode; -1 when a folder or the file cannot be opened or
// is a link.
inline int com_open_below(const char *base, const std::vector<std::string> &parts, int flags, mode_t mode) {
  if (parts.empty()) return -1;
  const ComBelowFd dir = com_below_dir(base, parts, parts.size() - 1);
  if (!dir) return -1;
  return ::openat(dir.get(), parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}
