// Test helper shared by the kernel's pipe tests and the transport's wire
// tests: what actually reaches the other end of a local socket.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "veq/kernel/pipe.h"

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

// count connections to the local pipe `name` ("\\PIPE\\..."), made as a
// careless or hostile client would: they never send a byte nor wait for a
// server's greeting. Closed with the object.
struct idle_flood {
  idle_flood(const std::string &name, int count) {
    std::string path;
    if (veq::kernel::pipe_path(name, path) != veq::kernel::err::ok) return;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    for (int i = 0; i < count; ++i) {
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        if (fd >= 0) ::close(fd);
        break;
      }
      fds.push_back(fd);
    }
  }
  ~idle_flood() {
    for (int fd : fds) ::close(fd);
  }
  idle_flood(const idle_flood &) = delete;
  idle_flood &operator=(const idle_flood &) = delete;
  std::vector<int> fds;
};

}  // namespace kntest
