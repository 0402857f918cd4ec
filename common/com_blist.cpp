// Directory lists: com_build_list turns a listing (one name per line, as
// cfh_lsdir leaves it in a file-command block) into a sorted list text.
//
// Entry formats come from callers (a program's list options), so they are
// never handed to printf as they stand: only "%s" conversions (with '-',
// width and precision) and "%%" are expanded, one at a time; anything else
// is copied as text.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cfh_int.h"
#include "com_pkg.h"
#include "veq/env.h"
#include "veq/osd.h"
#include "veq/str.h"

namespace {

// Formats with the texts args[0..2] taken by the "%s" conversions in order
// (conversions beyond the third give empty texts).
std::string formatEntry(const std::string &fmt, const std::string *args) {
  std::string out;
  int next = 0;
  for (size_t i = 0; i < fmt.size();) {
    if (fmt[i] != '%') {
      out += fmt[i++];
      continue;
    }
    if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    size_t j = i + 1;
    while (j < fmt.size() && fmt[j] == '-') ++j;
    size_t wstart = j;
    while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9') ++j;
    size_t wlen = j - wstart;
    size_t plen = 0;
    if (j < fmt.size() && fmt[j] == '.') {
      size_t pstart = ++j;
      while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9') ++j;
      plen = j - pstart;
    }
    if (j < fmt.size() && fmt[j] == 's' && wlen <= 3 && plen <= 3) {
      std::string conv = fmt.substr(i, j + 1 - i);
      const char *arg = next < 3 ? args[next].c_str() : "";
      ++next;
      int n = std::snprintf(nullptr, 0, conv.c_str(), arg);
      if (n > 0) {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::snprintf(buf.data(), buf.size(), conv.c_str(), arg);
        out.append(buf.data(), static_cast<size_t>(n));
      }
      i = j + 1;
      continue;
    }
    out += fmt[i++];  // not a conversion of ours: the '%' stays as text
  }
  return out;
}

}  // namespace

extern "C" {

int com_build_list(CFH_CB *cb, const char *format, const char *pattern) {
  if (!cb) return -1;
  std::string fileFmt, dirFmt;
  if (format) {
    const char *nl = std::strchr(format, '\n');
    fileFmt = nl ? std::string(format, static_cast<size_t>(nl - format)) : std::string(format);
    dirFmt = nl ? std::string(nl + 1) : std::string(format);
    if (cb->data) osd_str_strlwr(cb->data);
  }
  bool all = !pattern || !std::strcmp(pattern, "*");
  int plen = pattern ? static_cast<int>(std::strlen(pattern)) : 0;
  bool dirsAlways = format && !fileFmt.empty() && !dirFmt.empty();

  // The names: every non-empty line, the last one also without its '\n'.
  std::vector<std::string> names;
  if (cb->data) {
    const char *p = cb->data;
    size_t limit = cb->size > 0 ? static_cast<size_t>(cb->size) : 0;
    size_t len = strnlen(p, limit);
    for (size_t i = 0; i < len;) {
      const char *nl = static_cast<const char *>(std::memchr(p + i, '\n', len - i));
      size_t end = nl ? static_cast<size_t>(nl - p) : len;
      if (end > i) names.emplace_back(p + i, end - i);
      i = end + 1;
    }
  }

  std::vector<std::string> out;
  std::string dir = cb->path ? cb->path : "";
  bool needSep = !dir.empty() && dir.back() != '\\' && dir.back() != '/';
  for (const std::string &name : names) {
    bool match = all || strwncomp(pattern, plen, name.c_str(), static_cast<int>(name.size()), 0x20) == 0;
    bool isDir = false;
    if (format) {
      std::string full = dir + (needSep ? "\\" : "") + name;
      struct stat st;
      if (osd_file_stat(full.c_str(), &st) != 0) return cfhFail(cb, errno ? errno : ENOENT);
      isDir = S_ISDIR(st.st_mode);
      if (isDir && dirsAlways) match = true;
    }
    if (!match) continue;
    if (format) {
      size_t dot = name.rfind('.');
      std::string args[3] = {dot == std::string::npos ? name : name.substr(0, dot),
                             dot == std::string::npos ? std::string() : name.substr(dot + 1), name};
      out.push_back(formatEntry(isDir ? dirFmt : fileFmt, args));
    } else {
      out.push_back("<li>" + name);
    }
  }

  std::vector<char *> vec;
  for (std::string &s : out) vec.push_back(s.data());
  com_sort_array(vec.data(), static_cast<int>(vec.size()));
  std::string text;
  for (char *s : vec) text += s;

  if (!cb->owns) return cfhPutText(cb, text);
  auto *area = static_cast<char *>(commem(cb->ctx, text.size() + 1));
  if (!area) return cfhFail(cb, CFH_E_NOTDIR);
  std::memcpy(area, text.c_str(), text.size() + 1);
  comfree(cb->ctx, cb->data);
  cb->data = area;
  cb->size = static_cast<int32_t>(text.size() + 1);
  return 0;
}

}  // extern "C"
