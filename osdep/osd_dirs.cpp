// Installation directories of a context: root, application, database,
// temporary and user directories, the object bases and capability path built
// on them, and the names of temporary and user files.
//
// Each directory is read once per context (comgenv: the name=value program
// arguments, then the context's environment) and otherwise defaults to a
// place inside the installation. Results built from them are paths of the
// system ('\' separated), as callers store and combine them; file access
// maps them (osd_path_map).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "osd_int.h"
#include "veq/env.h"

namespace {

using osdi::OsdDir;

std::string defaultOf(COM_DLL *ctx, OsdDir which) {
  switch (which) {
    case osdi::DIR_ROOT: return osdi::programRoot();
    case osdi::DIR_APPL: return std::string(osdveqroot(ctx)) + "/appl";
    case osdi::DIR_DBDIR: return std::string(osdveqroot(ctx)) + "/dbdir";
    default: return ".";
  }
}

const char *cached(COM_DLL *ctx, OsdDir which, const char *var) {
  osdi::OsdState *st = osdi::state(ctx);
  if (!st) return nullptr;
  {
    std::lock_guard<std::mutex> lock(st->m);
    if (st->dir[which]) return st->dir[which]->c_str();
  }
  std::string value;
  const char *env = comgenv(ctx, var);
  if (env && *env) {
    value = env;
    // A trailing separator of the database directory is dropped, so that
    // callers can append "\name".
    if (which == osdi::DIR_DBDIR && value.size() > 1 && (value.back() == '\\' || value.back() == '/'))
      value.pop_back();
  } else {
    value = defaultOf(ctx, which);  // may read another cached directory
  }
  std::lock_guard<std::mutex> lock(st->m);
  if (!st->dir[which]) st->dir[which] = std::move(value);
  return st->dir[which]->c_str();
}

char *base(const char *dir, char *buf, int n) {
  if (!dir || !buf) return nullptr;
  // The measured pattern keeps two characters for "%s": room for the NUL.
  if (n < static_cast<int>(std::strlen(dir) + std::strlen("%s\\OBJBASE"))) return nullptr;
  std::snprintf(buf, static_cast<size_t>(n), "%s\\OBJBASE", dir);
  com_clpath(buf);
  return buf;
}

// A file-name pattern may hold one integer conversion (flags, width and
// precision allowed) and "%%"; anything else could read past the single
// argument, so such a pattern is refused.
bool safePattern(const char *p) {
  int conversions = 0;
  for (; *p; ++p) {
    if (*p != '%') continue;
    if (*++p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    if (!*p || !std::strchr("diouxX", *p) || ++conversions > 1) return false;
  }
  return true;
}

char *fileIn(const char *dir, char *buf, int n, const char *pattern) {
  if (!dir || !buf || !pattern || !safePattern(pattern)) return nullptr;
  char name[50];
  std::snprintf(name, sizeof name, pattern, static_cast<int>(getpid()));
  if (static_cast<int>(std::strlen(dir) + std::strlen("%s\\%s") + std::strlen(name)) >= n) return nullptr;
  std::snprintf(buf, static_cast<size_t>(n), "%s\\%s", dir, name);
  com_clpath(buf);
  return buf;
}

}  // namespace

extern "C" {

const char *osdveqappl(COM_DLL *ctx) { return cached(ctx, osdi::DIR_APPL, "VEQAPPL"); }
const char *osdveqroot(COM_DLL *ctx) { return cached(ctx, osdi::DIR_ROOT, "VEQROOT"); }
const char *osdtmpdir(COM_DLL *ctx) { return cached(ctx, osdi::DIR_TMP, "TMP"); }
const char *osdusrdir(COM_DLL *ctx) { return cached(ctx, osdi::DIR_USR, "TMP"); }
const char *osddbdir(COM_DLL *ctx) { return cached(ctx, osdi::DIR_DBDIR, "VEQ_DBDIR"); }

char *osdobjbase(COM_DLL *ctx, char *buf, int n) { return base(osdveqappl(ctx), buf, n); }
char *osdsysbase(COM_DLL *ctx, char *buf, int n) { return base(osdveqroot(ctx), buf, n); }
char *osdtnsfile(COM_DLL *ctx, char *buf, int n) { return base(osdveqappl(ctx), buf, n); }

char *osdradaze(COM_DLL *ctx, char *buf, int n) {
  static const char pattern[] = "%s\\SERVERS\\RADAZE;%s\\SERVERS\\RADAZE";
  COM_DLL *lib = osdi::defaultCtx();
  const char *root = osdveqroot(ctx);
  const char *appl = osdveqappl(lib ? lib : ctx);
  if (!root || !appl || !buf) return nullptr;
  if (static_cast<int>(std::strlen(root) + std::strlen(appl) + std::strlen(pattern)) > n) return nullptr;
  std::snprintf(buf, static_cast<size_t>(n), pattern, root, appl);
  return buf;
}

char *osdtmpfile(COM_DLL *ctx, char *buf, int n, const char *pattern) {
  return fileIn(osdtmpdir(ctx), buf, n, pattern);
}

char *osdusrfile(COM_DLL *ctx, char *buf, int n, const char *pattern) {
  return fileIn(osdusrdir(ctx), buf, n, pattern);
}

}  // extern "C"
