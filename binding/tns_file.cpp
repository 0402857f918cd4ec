// Name service: the nodes file's place and its list of nodes.
#include <cstdlib>
#include <cstring>
#include <string>

#include "tns_int.h"
#include "veq/bind_osd.h"
#include "veq/tns.h"

namespace {

// The path texts handed out; one process-wide copy each.
struct TnsPaths {
  std::string appl, root;
};
TnsPaths &paths() {
  static TnsPaths p;
  return p;
}

const char *under(std::string &into, const char *dir) {
  into = std::string(dir ? dir : "") + "/servers/tns/nodes";
  for (char &c : into)
    if (c == '/') c = '\\';
  return into.c_str();
}

char *dup(const std::string &s) {
  char *p = static_cast<char *>(std::malloc(s.size() + 1));
  if (p) std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

}  // namespace

extern "C" {

const char *tns_nodesFile(void) { return under(paths().appl, osd_veqappl()); }
const char *tns_rootNodesFile(void) { return under(paths().root, osd_veqroot()); }

int tns_listnodes(char **list, char **nodes) {
  if (!list || !nodes) return 90;
  *list = *nodes = nullptr;
  std::string l, n;
  if (auto lines = tnsi::readLines(tns_nodesFile())) {
    for (const std::string &line : *lines) {
      if (line.empty() || line[0] == '#' || line.find(':') == std::string::npos) continue;
      const std::string node = tnsi::nodeOf(line);
      char co[64], cs[64];
      tns_scanline(line.c_str(), "co", co, sizeof co);
      tns_scanline(line.c_str(), "cs", cs, sizeof cs);
      const bool disabled = std::strcmp(cs, "disabled") == 0;
      if (!disabled) n += node + ",";
      l += "<li>" + node + "\t" + co + "\t" + (disabled ? "disabled" : "enabled");
    }
  }
  *list = dup(l);
  *nodes = dup(n);
  if (*list && *nodes) return 0;
  std::free(*list);
  std::free(*nodes);
  *list = *nodes = nullptr;
  return 51;
}

}  // extern "C"
