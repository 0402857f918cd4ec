// File commands: finding a file along a path list (cfhffile).
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "com_pkg.h"
#include "veq/cfh.h"
#include "veq/env.h"
#include "veq/osd.h"

namespace {

bool isSep(char c) { return c == '\\' || c == '/'; }

bool absolute(const char *n) {
  return isSep(n[0]) || (n[0] && n[1] == ':' && isSep(n[2]) &&
                         ((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= 'a' && n[0] <= 'z')));
}

}  // namespace

extern "C" {

char *cfhffile(COM_DLL *ctx, const char *list, const char *varname, const char *name, int,
               char *result, int rsize) {
  if (!name || !result || rsize <= 0) return nullptr;
  size_t nlen = std::strlen(name);
  if (absolute(name)) {
    size_t n = nlen < static_cast<size_t>(rsize) ? nlen : static_cast<size_t>(rsize) - 1;
    std::memcpy(result, name, n);
    result[n] = '\0';
    return const_cast<char *>(name);
  }
  if (!list) list = varname ? comgenv(ctx, varname) : nullptr;
  if (!list) return nullptr;
  std::string entries(list);
  for (size_t i = 0; i <= entries.size();) {
    size_t end = entries.find(';', i);
    if (end == std::string::npos) end = entries.size();
    std::string entry = entries.substr(i, end - i);
    i = end + 1;
    if (entry.empty()) continue;  // an empty entry names no directory
    if (static_cast<size_t>(rsize) < nlen + entry.size() + 2) return nullptr;
    while (!entry.empty() && isSep(entry.back())) entry.pop_back();
    std::string cand = entry + "\\" + name;
    std::memcpy(result, cand.c_str(), cand.size() + 1);
    com_clpath(result);
    struct stat st;
    if (osd_file_stat(result, &st) == 0) return result;
  }
  return nullptr;
}

}  // extern "C"
