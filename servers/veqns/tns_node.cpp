// Name server: adding, removing and showing lines of the nodes file.
//
// The file is never edited in place: the new contents are written to a
// temporary file beside it ("nbt<pid>.tmp", created exclusively, links not
// followed) and renamed over it, so a failure leaves the old file whole.
// Lines of other nodes are copied whole, whatever their length.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tns_srv.h"
#include "veq/bind_cfh.h"
#include "veq/cfh.h"
#include "veq/osd.h"
#include "veq/tns.h"
#include "veq/ups.h"

namespace {

std::string localPath() {
  char path[1024];
  return osd_path_map(tns_nodesFile(), path, sizeof path) ? path : "";
}

// The lines of the file (without line ends); false when it exists but
// cannot be read. A missing file has no lines.
bool readAll(const std::string &path, std::vector<std::string> &lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return access(path.c_str(), F_OK) != 0;
  for (std::string s; std::getline(in, s);) {
    if (!s.empty() && s.back() == '\r') s.pop_back();
    lines.push_back(std::move(s));
  }
  return true;
}

// Replaces the file by the lines (written beside it and renamed over it,
// so that a failure leaves the old file whole); 0 or -1.
int rewrite(const std::string &path, const std::vector<std::string> &lines) {
  if (path.empty()) return -1;
  std::string text;
  for (const std::string &l : lines) text += l + "\n";
  CFH_CB *cb = nullptr;
  if (cfh_cbinit(&cb) != 0) return -1;
  cb->path = const_cast<char *>(path.c_str());
  cb->data = text.data();
  cb->size = static_cast<int32_t>(text.size());
  cb->mode = 0644;
  const int rc = cfh_write(cb);
  cfh_cbfree(cb);
  return rc == 0 ? 0 : -1;
}

// A value written into a line: nothing that would end the line, end a
// quoted part or be replaced by a variable's value when the line is read.
bool safeValue(const char *v, bool quoted) {
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(v); *p; ++p) {
    if (*p < 32 || *p == 127 || *p == '"' || *p == '$') return false;
    if (!quoted && (*p == ':' || *p == ' ')) return false;
  }
  return true;
}

std::string providerPart(const std::string &node, const std::string &co) {
  if (co == "OS/2" || co == "Windows NT") return "pt=np";
  if (co == "OSF/1") return "pt=so";
  return "pt=nb:ad=" + std::string(co == "Windows" ? "DAM_" : "TNB") + node;
}

// The node name of a line as written: the text before its first ':'.
std::string rawNode(const std::string &line) { return line.substr(0, line.find(':')); }

}  // namespace

bool tns_validNode(const char *node) {
  if (!node || !*node || std::strlen(node) > 30) return false;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(node); *p; ++p)
    if (!std::isalnum(*p) && *p != '.' && *p != '_' && *p != '-') return false;
  return true;
}

int tns_newnode(const char *node, const char *co, const char *cs) {
  if (!tns_validNode(node) || !safeValue(co, true) || !safeValue(cs, false)) return 90;
  const std::string path = localPath();
  std::vector<std::string> lines;
  if (path.empty() || !readAll(path, lines)) return -1;
  lines.push_back(std::string(node) + ":" + providerPart(node, co) + ":co=\"" + co + "\":cs=" + cs);
  return rewrite(path, lines);
}

int tns_delnode(const char *node) {
  const std::string path = localPath();
  std::vector<std::string> lines, kept;
  if (path.empty() || !readAll(path, lines)) return -1;
  for (const std::string &l : lines)
    if (l.find(':') != std::string::npos && rawNode(l) != node) kept.push_back(l);
  return rewrite(path, kept);
}

int tns_getnode(const char *node) {
  std::vector<std::string> lines;
  if (!readAll(localPath(), lines)) return 0;
  for (std::string line : lines) {
    if (line.size() > 99) line.resize(99);
    if (!line.empty() && static_cast<unsigned char>(line.back()) < 32) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || line.compare(0, colon, node) != 0 || std::strlen(node) != colon) continue;
    std::size_t start = colon + 1;
    for (int n = 0; n < 10 && start <= line.size(); ++n) {
      std::size_t end = line.find(':', start);
      if (end == std::string::npos) end = line.size();
      const std::string field = line.substr(start, end - start);
      const std::size_t eq = field.find('=');
      if (eq != std::string::npos && eq > 0) {
        if (int rc = veq_pack(UPS_P_REPLACE, UPS_T_TEXT, field.substr(eq + 1).c_str(), field.substr(0, eq).c_str(),
                              nullptr))
          return rc;
      }
      start = end + 1;
    }
    return 0;
  }
  return 0;
}
