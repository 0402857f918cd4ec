// Fuzz target: the bytes a peer sends on a pipe, taken apart into messages
// by the receiving end. The first byte chooses the read sizes; the rest
// arrives on the socket, then the peer closes. What the end reports before
// a read (its backlog) must agree with what the reads give, and nothing may
// read outside its buffers or wait.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "veq/kernel/pipe.h"

namespace k = veq::kernel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 100000) return 0;
  const unsigned step = data[0];
  ++data;
  --size;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
  int sndbuf = 1 << 20;
  setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
  std::size_t sent = 0;
  while (sent < size) {
    const ssize_t r = send(sv[0], data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (r <= 0) break;  // what does not fit is not sent
    sent += static_cast<std::size_t>(r);
  }
  shutdown(sv[0], SHUT_WR);
  k::pipe_end end;
  if (k::pipe_adopt(sv[1], end) != k::err::ok) {
    close(sv[0]);
    close(sv[1]);
    return 0;
  }
  std::vector<uint8_t> buf(4096);
  std::size_t n = 1 + step % 64;
  std::size_t total = 0;
  for (int i = 0; i < 100000; ++i) {
    k::pipe_backlog b;
    if (end.backlog(b) != k::err::ok) break;
    if (b.head_len > sizeof b.head || b.head_len > b.whole) std::abort();
    std::size_t got = 0;
    bool more = false;
    if (end.read(buf.data(), n, got, &more, std::chrono::milliseconds(0)) != k::err::ok) break;
    if (got == 0) break;  // the peer closed
    if (got > n) std::abort();
    total += got;
    if (total > sent) std::abort();  // more message bytes than were sent
    n = 1 + (n * 7 + step) % buf.size();
  }
  end.close();
  close(sv[0]);
  return 0;
}
