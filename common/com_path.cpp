// Paths: cleaning, changing the current directory, finding a program.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "com_pkg.h"
#include "veq/env.h"
#include "veq/osd.h"

namespace {

void cut(char *path, size_t from, size_t to) {
  std::memmove(path + from, path + to, std::strlen(path + to) + 1);
}

// "\..\" at p folded with the component before it. False when it stays (the
// component before is itself "..", so that the walk goes on behind it).
bool foldParent(char *path, size_t p) {
  if (p == 0 || path[p - 1] == '\\') {
    cut(path, p, p + 3);  // at the root: "\..\x" is "\x"
    return true;
  }
  size_t q = p;
  while (q > 0 && path[q - 1] != '\\') --q;
  size_t clen = p - q;
  if (clen == 2 && path[q] == '.' && path[q + 1] == '.') return false;
  if (q == 0 && clen == 2 && path[1] == ':') {
    cut(path, p, p + 3);  // a drive's root: "c:\..\x" is "c:\x"
    return true;
  }
  if (q == 0)
    cut(path, 0, p + 4);  // first component: "a\..\x" is "x"
  else
    cut(path, q - 1, p + 3);  // "a\b\..\x" is "a\x"
  return true;
}

// Regular (or other non-directory) file that may be run.
bool runnable(const char *path) {
  struct stat st;
  return osd_file_access(path, 1) == 0 && osd_file_stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

extern "C" {

void com_clpath(char *path) {
  if (!path) return;
  for (char *c = path; *c; ++c)
    if (*c == '/') *c = '\\';
  for (char *at; (at = std::strstr(path, "\\.\\"));) cut(path, static_cast<size_t>(at - path), static_cast<size_t>(at - path) + 2);
  size_t from = 0;
  for (char *at; (at = std::strstr(path + from, "\\..\\"));) {
    size_t p = static_cast<size_t>(at - path);
    from = foldParent(path, p) ? 0 : p + 3;
  }
}

int com_chdir(const char *path) {
  if (!path) return -1;
  std::string p(path);
  com_clpath(p.data());
  p.resize(std::strlen(p.c_str()));
  auto c0 = static_cast<unsigned char>(p[0]);
  bool letter = (c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z') || c0 >= 192;
  if (p.size() >= 3 && letter && p[1] == ':' && p[2] == '\\') {
    // The drive must exist; the layer maps "X:" to its directory, so the
    // change takes the whole path.
    if (osd_disk_getCurrent(c0 & 0x1F) != 0) return -1;
  }
  return osd_file_chdir(p.c_str());
}

char *comgxpath(COM_DLL *ctx, const char *name, char *out, int size) {
  if (size <= 0 || !out || !name) return nullptr;
  size_t nlen = std::strlen(name);
  bool fits = nlen < static_cast<size_t>(size);
  size_t n = fits ? nlen : static_cast<size_t>(size) - 1;
  std::memcpy(out, name, n);
  out[n] = '\0';
  if (name[0] == '/') {
    if (!fits) return nullptr;
    com_clpath(out);
    return runnable(out) ? out : nullptr;
  }
  if (fits && runnable(name)) return out;
  const char *path = comgenv(ctx, "PATH");
  if (!path) return nullptr;
  std::string list(path);
  for (size_t i = 0; i <= list.size();) {
    size_t end = list.find(':', i);
    if (end == std::string::npos) end = list.size();
    std::string entry = list.substr(i, end - i);
    i = end + 1;
    if (entry.empty() || static_cast<size_t>(size) < entry.size() + nlen + 2) continue;
    std::string cand = entry + "/" + name;
    std::memcpy(out, cand.c_str(), cand.size() + 1);
    com_clpath(out);
    if (runnable(out)) return out;
  }
  return nullptr;
}

}  // extern "C"
