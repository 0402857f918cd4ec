// Name service: a pipe name's node and that node's transport provider and
// NetBIOS names, looked up in the nodes file (root directory first, then the
// application directory).
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tns_int.h"
#include "veq/tns.h"

namespace {

constexpr char kNodePrefix[] = "\\node\\";
constexpr char kDefService[] = "veqlam";

// The node lines of the first nodes file that can be read.
std::optional<std::vector<std::string>> nodeLines() {
  if (auto l = tnsi::readLines(tns_rootNodesFile())) return l;
  return tnsi::readLines(tns_nodesFile());
}

bool skipped(const std::string &line) { return line.empty() || line[0] == '#' || line[0] == '*'; }

// Provider type named by a line: key pt, else a bare second field; 0 none.
int typeOf(const std::string &line) {
  char pt[16];
  std::string name;
  if (tns_scanline(line.c_str(), "pt", pt, sizeof pt)) {
    name = pt;
  } else {
    const std::vector<std::string> f = tnsi::fields(line);
    if (f.size() > 1) name = f[1];
  }
  if (name == "nb") return TNS_NETBIOS;
  if (name == "np") return TNS_NPIPE;
  if (name == "so") return TNS_SOCKETS;
  return 0;
}

// The first line of the node (without regard to case), or null.
const std::string *lineOf(const std::vector<std::string> &lines, const char *node) {
  for (const std::string &line : lines)
    if (!skipped(line) && strcasecmp(tnsi::nodeOf(line).c_str(), node) == 0) return &line;
  return nullptr;
}

bool put(char *dest, std::size_t room, const std::string &text) {
  if (text.size() >= room) return false;
  std::memcpy(dest, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

extern "C" {

int tns_paddress(const char *pipe, TNS_PROVIDER *rec) {
  if (!pipe || !rec) return -1;
  rec->node[0] = rec->path[0] = '\0';
  const std::size_t plen = sizeof kNodePrefix - 1;
  if (strncasecmp(pipe, kNodePrefix, plen) != 0) return put(rec->path, sizeof rec->path, pipe) ? 0 : -1;
  const char *node = pipe + plen;
  const char *rest = std::strchr(node, '\\');
  if (!rest) return -1;
  if (!put(rec->node, sizeof rec->node, std::string(node, rest)) || !put(rec->path, sizeof rec->path, rest))
    return -1;
  return 0;
}

int tns_ptype(const char *node) {
  if (!node || !*node) return 0;
  auto lines = nodeLines();
  if (!lines) return -1;
  for (const std::string &line : *lines) {
    if (skipped(line) || strcasecmp(tnsi::nodeOf(line).c_str(), node) != 0) continue;
    if (int t = typeOf(line)) return t;
  }
  return -1;
}

int tns_nbservice(const char *node, char *out, std::size_t size) {
  if (!out || !size) return -1;
  *out = '\0';
  if (!node) return -1;
  auto lines = nodeLines();
  const std::string *line = lines ? lineOf(*lines, node) : nullptr;
  if (!line) return -1;
  const std::vector<std::string> f = tnsi::fields(*line);
  if (f.size() > 2 && f[1] == "nb" && f[2].find('=') == std::string::npos) {
    std::snprintf(out, size, "%s", tnsi::expand(f[2]).c_str());
  } else {
    tns_scanline(line->c_str(), "sc", out, size);
  }
  return 0;
}

int tns_nbnode(const char *node, TNS_PROVIDER *rec) {
  if (!node || !rec) return -1;
  auto lines = nodeLines();
  const std::string *line = lines ? lineOf(*lines, node) : nullptr;
  if (!line) return -1;
  if (!tns_scanline(line->c_str(), "ad", rec->nbname, sizeof rec->nbname))
    std::snprintf(rec->nbname, sizeof rec->nbname, "%s", node);
  return 0;
}

int tns_provider(const char *pipe, TNS_PROVIDER *rec) {
  if (!rec) return -1;
  std::memset(rec, 0, sizeof *rec);
  std::snprintf(rec->nbservice, sizeof rec->nbservice, "%s", kDefService);
  if (tns_paddress(pipe, rec) != 0) return -1;
  rec->type = tns_ptype(rec->node);
  if (rec->type == TNS_NETBIOS) {
    char service[sizeof rec->nbservice];
    if (tns_nbservice(rec->node, service, sizeof service) == 0 && *service)
      std::memcpy(rec->nbservice, service, sizeof service);
    tns_nbnode(rec->node, rec);
  }
  return 0;
}

}  // extern "C"
