// Ending a process the snapshot showed: the signal goes through a pidfd
// opened while the process is still the one the snapshot saw, so a process
// that ended meanwhile and left its id to another one is never hit.
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "veq/kernel/process.h"
#include "veq/prvw2.h"

namespace prvw2 {

int prv_end_process(pid_t pid, uint64_t start_time) {
  if (pid <= 1) return EINVAL;
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd < 0) return errno;
  // The pidfd holds the process of that id now; it is the snapshot's only
  // when its start time is the same.
  int rc = 0;
  if (!veq::kernel::process_alive(pid, start_time))
    rc = ESRCH;
  else if (::syscall(SYS_pidfd_send_signal, static_cast<int>(fd), SIGTERM, nullptr, 0) != 0)
    rc = errno;
  ::close(static_cast<int>(fd));
  return rc;
}

}  // namespace prvw2
