// Pipe names of port names (forms in veq/dnp.h).
#include <cstring>
#include <string>

#include "veq/dnp.h"

namespace {

constexpr char kNode[] = "\\node";  // a port name of another workstation begins with it
constexpr std::size_t kNodeLen = sizeof kNode - 1;

int put(std::string const &name, char *out) {
  if (name.size() >= static_cast<std::size_t>(DNP_NAMELEN)) return -41;
  std::memcpy(out, name.c_str(), name.size() + 1);
  return 0;
}

}  // namespace

extern "C" {

int dnp_pipename(const char *port, char *out, int server) {
  if (!port || !out) return -41;
  if (std::strncmp(port, kNode, kNodeLen) != 0) return put(std::string("\\PIPE") + port, out);
  // "\node", one separator, the node up to the next '\', then the rest.
  if (server || port[kNodeLen] == '\0') return -41;
  const char *node = port + kNodeLen + 1;
  const char *rest = std::strchr(node, '\\');
  if (!rest || rest == node) return -41;
  return put("\\\\" + std::string(node, rest) + "\\PIPE" + rest, out);
}

}  // extern "C"
