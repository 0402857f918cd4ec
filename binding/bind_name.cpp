// The workstation's node, group, domain and user name with their fallbacks,
// and the terminal name.
#include <cstdlib>
#include <mutex>
#include <string>

#include "veq/bind_misc.h"
#include "veq/osd.h"

namespace {

// The system's answer, else the setting, else the built-in name.
const char *withFallback(const char *net, const char *setting, const char *builtin) {
  if (net && *net) return net;
  COM_DLL *ctx = comGetDllHandle();
  const char *v = ctx ? comgenv(ctx, setting) : std::getenv(setting);
  return v && *v ? v : builtin;
}

}  // namespace

extern "C" {

const char *com_gndnam(void) {
  return withFallback(osd_net_getNodeName(), "VEQ_NODENAME", "_VeqLocalNode_");
}
const char *com_ggrpnam(void) {
  return withFallback(osd_net_getGroupName(), "VEQ_GROUPNAME", "_VeqGroup_");
}
const char *com_gdmnam(void) {
  return withFallback(osd_net_getDomainName(), "VEQ_DOMAINAME", "_VeqDomain_");
}
const char *com_gusrnam(void) {
  return withFallback(osd_net_getUserName(), "VEQ_USERNAME", "_VeqUser_");
}

const char *com_ttynam(void) {
  static std::string name;
  static std::once_flag once;
  std::call_once(once, [] { name = std::string(com_gndnam()).substr(0, 30); });
  return name.c_str();
}

}  // extern "C"
