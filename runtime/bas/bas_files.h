// Paths of the file statements: the system's paths ('\' separators, drive
// letters) are cleaned and mapped to this machine by the operating-system
// layer; the statements never hand them to a shell.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "veq/env.h"
#include "veq/osd.h"

namespace basst {

// The path cleaned (com_clpath), whole.
inline std::string cleanPath(const std::string &path) {
  std::string p = path;
  com_clpath(p.data());
  p.resize(std::strlen(p.c_str()));
  return p;
}

// The path of this machine; empty when it cannot be mapped.
inline std::string localPath(const std::string &path) {
  std::string out(path.size() + 4096, '\0');
  if (osd_path_map(path.c_str(), out.data(), static_cast<int>(out.size())) == nullptr) return {};
  out.resize(std::strlen(out.c_str()));
  return out;
}

// Opens the file for writing: created with mode 0600 when missing,
// emptied first unless append. A descriptor, or -1.
inline int openWrite(const std::string &path, bool append) {
  const std::string local = localPath(path);
  if (local.empty()) return -1;
  return osd_file_openNoWait(local.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0600);
}

}  // namespace basst
