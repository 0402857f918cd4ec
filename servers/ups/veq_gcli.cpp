// The current client and server, and callback registration.
#include "ups_int.h"

using namespace veq::ups;

extern "C" {

int32_t veq_guid(void) { return static_cast<int32_t>(client.uid); }
int32_t veq_ggid(void) { return static_cast<int32_t>(client.gid); }
int32_t veq_gpid(void) { return client.pid; }
const char *veq_gndname(void) { return client.ndname; }
const char *veq_GetNodeName(void) { return client.ndname; }
const char *veq_GetUserName(void) { return client.username; }
const char *veq_GetGroupName(void) { return client.groupname; }
const char *veq_GetDomainName(void) { return client.domainname; }
const char *veq_gtty(void) { return client.tty; }
const char *veq_gcwd(void) { return client.cwd; }
const char *veq_gname(void) { return server.name; }
const char *veq_gocc(void) { return server.hasOcc ? server.occ.c_str() : nullptr; }
uint8_t veq_glg(void) { return cur ? cur->pb.lg : 0; }
const char *veq_gusage(void) { return server.hasUsage ? server.usage.c_str() : nullptr; }

UPS_FUNCFN veq_RegFunc(UPS_FUNCFN fn) { return ups_funcs.func = fn; }
UPS_OPENFN veq_RegOpen(UPS_OPENFN fn) { return ups_funcs.open = fn; }
UPS_CLOSEFN veq_RegClose(UPS_CLOSEFN fn) { return ups_funcs.close = fn; }
UPS_KILLFN veq_RegKill(UPS_KILLFN fn) { return ups_funcs.kill = fn; }

}  // extern "C"
