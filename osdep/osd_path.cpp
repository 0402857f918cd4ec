// Path mapping: the one translation from a path of the system to a path of
// this machine, used by every file access of the library.
//
//  - '\' and '/' both separate components;
//  - a leading drive "X:" (either case) stands for the directory named by
//    VEQ_DRIVE_X, or the file-system root when that is unset or empty;
//  - when the path does not exist as spelled, each missing component is
//    looked for in its directory without regard to case (ASCII letters);
//    the first match in byte order is taken, and components that match
//    nothing stay as spelled (a file about to be created).
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "osd_int.h"

namespace {

bool exists(const std::string &p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

// The entry of dir that equals name without regard to case, if any.
bool findFolded(const std::string &dir, const std::string &name, std::string &found) {
  std::unique_ptr<DIR, int (*)(DIR *)> d(opendir(dir.empty() ? "." : dir.c_str()), closedir);
  if (!d) return false;
  bool any = false;
  while (dirent *e = readdir(d.get())) {
    if (strcasecmp(e->d_name, name.c_str()) != 0) continue;
    if (!any || std::strcmp(e->d_name, found.c_str()) < 0) found = e->d_name;
    any = true;
  }
  return any;
}

// Rebuilds p component by component, replacing each component that is
// missing by its case-folded match.
std::string foldCase(const std::string &p) {
  std::string out;
  size_t i = 0;
  if (!p.empty() && p[0] == '/') {
    out = "/";
    i = 1;
  }
  while (i < p.size()) {
    size_t end = p.find('/', i);
    if (end == std::string::npos) end = p.size();
    std::string comp = p.substr(i, end - i);
    i = end + 1;
    if (comp.empty()) continue;
    std::string candidate = out + comp;
    std::string match;
    if (!exists(candidate)) {
      // Without a match the rest stays as spelled.
      if (!findFolded(out, comp, match)) return out + p.substr(i - comp.size() - 1);
      candidate = out + match;
    }
    out = candidate;
    if (end < p.size()) out += '/';
  }
  return out;
}

}  // namespace

namespace osdi {

std::string mapPath(const char *path) {
  std::string p;
  if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
    char var[] = "VEQ_DRIVE_X";
    var[sizeof var - 2] = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    const char *dir = std::getenv(var);
    p = dir && *dir ? dir : "/";
    while (!p.empty() && p.back() == '/') p.pop_back();
    p += '/';
    for (path += 2; *path == '\\' || *path == '/';) ++path;
  }
  p += path;
  for (char &c : p)
    if (c == '\\') c = '/';
  if (p.empty() || exists(p)) return p;
  return foldCase(p);
}

}  // namespace osdi

extern "C" {

char *osd_path_map(const char *path, char *out, int n) {
  if (!path || !out || n <= 0) return nullptr;
  std::string p = osdi::mapPath(path);
  if (p.size() >= static_cast<size_t>(n)) return nullptr;
  std::memcpy(out, p.c_str(), p.size() + 1);
  return out;
}

}  // extern "C"
