// The current pipe instance of the process's pipe server, through each
// layer, and the kernel's credentials of a pipe's peer.
#include <sys/types.h>

#include "veq/bind_opcm.h"
#include "veq/kernel/pipe.h"

extern "C" {

uint32_t dnp_curhndl(void) {
  uint32_t current = 0;
  if (dnp_instances(nullptr, &current) < 0) return 0;
  return current;
}

uint32_t dis_curhndl(void) { return dnp_curhndl(); }

uint32_t dih_curhndl(void) { return dis_curhndl(); }

int dnp_peercred(DNP_CONN *conn, int32_t *pid, uint32_t *uid, uint32_t *gid) {
  if (pid) *pid = 0;
  if (uid) *uid = 0;
  if (gid) *gid = 0;
  if (!conn || !conn->handle || !conn->end) return -41;
  // The pipe end keeps what the kernel gave for its connection: the
  // credentials cannot change while the socket stays the same.
  pid_t ppid = 0;
  uid_t puid = 0;
  gid_t pgid = 0;
  if (static_cast<veq::kernel::pipe_end *>(conn->end)->socket_peer(ppid, puid, pgid) !=
      veq::kernel::err::ok)
    return -41;
  if (pid) *pid = static_cast<int32_t>(ppid);
  if (uid) *uid = static_cast<uint32_t>(puid);
  if (gid) *gid = static_cast<uint32_t>(pgid);
  return 0;
}

}  // extern "C"
