// Fuzz target: what a connection to the pipe gateway sends first, as the
// gateway reads it in its handshake. The bytes arrive on the socket, then
// the peer closes; the handshake must end (refused, dropped or closed)
// without reading outside its buffers or waiting past its time-out.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "veq/kernel/pipenet.h"

namespace k = veq::kernel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 65536) return 0;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
  int buf = 1 << 20;
  setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &buf, sizeof buf);
  setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &buf, sizeof buf);
  std::size_t sent = 0;
  while (sent < size) {
    const ssize_t r = send(sv[0], data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (r <= 0) break;
    sent += static_cast<std::size_t>(r);
  }
  shutdown(sv[0], SHUT_WR);
  static const std::string secret = "a shared secret of the fuzz run, 40 bytes";
  k::gateway_request req;
  k::gateway_accept(sv[1], secret, req, std::chrono::milliseconds(50));
  close(sv[0]);
  close(sv[1]);
  return 0;
}
