// Wildcard file listing and deletion: the last component of a path of the
// system holds '*' (any run of characters) and '?' (any one character),
// matched without regard to case against the regular files of the directory
// before it; they are listed in the directory's order and deleted in name
// order. Links and directories are never matched.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <vector>

#include "dk_int.h"

namespace dllkit {

namespace {

char fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool matches(const char *pat, const char *name) {
  const char *star = nullptr, *resume = nullptr;
  while (*name) {
    if (*pat == '*') {
      star = pat++;
      resume = name;
    } else if (*pat && (*pat == '?' || fold(*pat) == fold(*name))) {
      ++pat;
      ++name;
    } else if (star) {
      pat = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pat == '*') ++pat;
  return *pat == '\0';
}

// The directory part of the pattern, ending in a separator ("" for the
// current directory, "X:" for the current directory of a drive).
std::string base_of(const std::string &pattern) {
  const auto sep = pattern.find_last_of("\\/");
  if (sep != std::string::npos) return pattern.substr(0, sep + 1);
  if (pattern.size() >= 2 && pattern[1] == ':') return pattern.substr(0, 2);
  return {};
}

int delete_matching(const char *pattern_in, int warning, bool quiet) {
  const std::string pattern = pattern_in ? pattern_in : "";
  const bool trace3 = !quiet && own_verbose() >= 3, trace4 = !quiet && own_verbose() >= 4;
  if (trace3) {
    LogHeader("DeleteWildCard");
    LogLine("Wildcard:'%s'", pattern.c_str());
  }
  const std::string base = base_of(pattern);
  if (trace4) {
    LogHeader("DeleteWildCard");
    LogLine("Base='%s'", base.c_str());
  }
  std::vector<std::string> names;
  dll_wild_list(pattern.c_str(), names);
  if (names.empty()) {
    if (!quiet)
      dll_diag("DeleteWildCard",
               "No hab\xA1"
               "a ficheros para borrar, que se ajusten al patr\xA2n '%s'",
               pattern.c_str());
    return 50;
  }
  std::sort(names.begin(), names.end());

  int rc = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (trace4) {
      LogHeader("DeleteWildCard");
      LogLine(i == 0 ? "DosFindFirst->'%s'" : "DosFindNext->'%s'", names[i].c_str());
    }
    const std::string full = base + names[i];
    if (unlink(dll_local_path(full).c_str()) == 0) continue;
    const int e = errno;
    if (quiet) continue;
    if (i > 0 || warning) {
      if (i == 0) rc = 5;
      if (own_verbose() >= 1) {
        LogHeader("DeleteWildCard");
        LogLine("Error %d en DosDelete(%s)", e, full.c_str());
      }
    } else if (own_verbose() >= 2) {
      LogHeader("DeleteWildCard");
      LogLine("Error %d en DosDelete(%s) - No se considerar\xA0 como error porque warning=0", e, full.c_str());
    }
  }
  return rc;
}

}  // namespace

}  // namespace dllkit

int dll_wild_list(const char *pattern_in, std::vector<std::string> &names) {
  names.clear();
  const std::string pattern = pattern_in ? pattern_in : "";
  const std::string base = dllkit::base_of(pattern);
  const std::string name_pat = pattern.substr(base.size());
  if (name_pat.empty()) return ENOENT;
  const std::string local = base.empty() ? std::string(".") : dll_local_path(base);
  std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(local.c_str()), closedir);
  if (!dir) return errno;
  errno = 0;
  while (const dirent *e = readdir(dir.get())) {
    if (!dllkit::matches(name_pat.c_str(), e->d_name)) continue;
    struct stat st {};
    if (fstatat(dirfd(dir.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      names.emplace_back(e->d_name);
    errno = 0;
  }
  return errno;
}

namespace dllkit {

int delete_quietly(const char *pattern) { return delete_matching(pattern, 0, true); }

}  // namespace dllkit

int DeleteWildCard(const char *pattern, int warning) { return dllkit::delete_matching(pattern, warning, false); }
