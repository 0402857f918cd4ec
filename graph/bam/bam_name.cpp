// Names of images: suffixes, pool keys, the full file names of image files
// and the two halves of resource bitmap names.
//
// An image file name is taken as it stands when it begins with '\', '/' or
// a drive ("C:"); otherwise it is looked for in the directories of
// VEQ_EXTPATH (the caller's context), then, with "$$" before the end or a
// '.' replaced by the platform code, along PATH and then DPATH (the
// process's environment). A list is split on ';' when it holds one, else on
// ':'. Names of any length resolve. Full names are cleaned ('/' becomes '\',
// "\.\" and "\..\" are folded), so one file has one pool key however it
// was named.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "bam_int.h"
#include "veq/cfh.h"
#include "veq/env.h"

namespace {

bool absolute(std::string_view n) {
  return !n.empty() && (n[0] == '\\' || n[0] == '/' ||
                        (n.size() > 1 && n[1] == ':' && std::isalpha(static_cast<unsigned char>(n[0]))));
}

// The name with its "$$" before the end or a '.' replaced by the platform
// code.
std::string withPlatformCode(std::string n) {
  for (size_t at = n.find("$$"); at != std::string::npos; at = n.find("$$", at + 1)) {
    if (at + 2 == n.size() || n[at + 2] == '.') {
      n.replace(at, 2, osd_platform());
      break;
    }
  }
  return n;
}

// The first existing directory + name along a list; empty when none.
std::string search(COM_DLL *ctx, const char *list, const std::string &name) {
  if (!list || !*list) return {};
  std::string dirs(list);
  if (dirs.find(';') == std::string::npos)
    for (char &c : dirs)
      if (c == ':') c = ';';
  // Room for the longest directory of the list, a separator and the name.
  std::string found(dirs.size() + name.size() + 2, '\0');
  if (!cfhffile(ctx, dirs.c_str(), nullptr, name.c_str(), 0, found.data(), static_cast<int>(found.size())))
    return {};
  found.resize(std::strlen(found.c_str()));
  return found;
}

}  // namespace

std::string bam_suffix(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : bam_upper(name.substr(dot + 1));
}

std::string bam_upper(std::string_view name) {
  std::string s(name);
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string bam_resolveFile(const char *name, COM_DLL *ctx) {
  if (!name || !*name) return {};
  if (absolute(name)) {
    // Cleaned as the searched names are, so that one file has one key.
    std::string full(name);
    com_clpath(full.data());
    full.resize(std::strlen(full.c_str()));
    return full;
  }
  if (std::string f = search(ctx, comgenv(ctx, "VEQ_EXTPATH"), name); !f.empty()) return f;
  std::string coded = withPlatformCode(name);
  for (const char *var : {"PATH", "DPATH"})
    if (std::string f = search(ctx, std::getenv(var), coded); !f.empty()) return f;
  return {};
}

std::optional<bam_resName> bam_splitResource(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
  return bam_resName{std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}
