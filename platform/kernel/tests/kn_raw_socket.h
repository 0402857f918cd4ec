// Test helper shared by the kernel's pipe tests and the transport's wire
// tests: what actually reaches the other end of a local socket.
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kntest {

// Exactly n raw bytes from a socket, or fewer when it stays quiet for 20 s.
inline std::vector<uint8_t> raw_bytes(int fd, std::size_t n) {
  std::vector<uint8_t> b(n);
  std::size_t got = 0;
  while (got < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20000) != 1) break;
    const ssize_t r = recv(fd, b.data() + got, n - got, 0);
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  b.resize(got);
  return b;
}

}  // namespace kntest
