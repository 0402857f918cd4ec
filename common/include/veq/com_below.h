// Files that a client names below a server's folder: a relative name whose
// parts are separated by '/' or '\\'. An absolute name and ".." are refused,
// and every folder on the way and the file itself are opened from the
// folder without following a link, so a name cannot reach outside it.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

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

// Opens parts (from com_below_parts) below the folder base with flags and,
// when it is made, mode; -1 when a folder or the file cannot be opened or
// is a link.
inline int com_open_below(const char *base, const std::vector<std::string> &parts, int flags, mode_t mode) {
  if (parts.empty()) return -1;
  int dir = ::open(base, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (std::size_t k = 0; dir >= 0 && k + 1 < parts.size(); ++k) {
    const int next = ::openat(dir, parts[k].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(dir);
    dir = next;
  }
  if (dir < 0) return -1;
  const int fd = ::openat(dir, parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  ::close(dir);
  return fd;
}
