// A card-reader library "RUDURE" for the tests: BcrRead gives the track
// that RUDURE_TRACK holds, or, with RUDURE_SOCKET naming a Unix socket, the
// bytes a test writes to that socket up to its end (the read blocks until
// then, as a swipe does); RUDURE_FAIL names the step that fails ("open",
// "track" or "read").
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool failing(const char *step) {
  const char *f = std::getenv("RUDURE_FAIL");
  return f != nullptr && std::strcmp(f, step) == 0;
}

// The track written to the socket: its length, or -1 when the socket
// cannot be reached.
int fromSocket(const char *path, uint8_t *buffer, int size) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path, sizeof addr.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  int n = 0;
  while (n < size) {
    const ssize_t got = ::read(fd, buffer + n, static_cast<size_t>(size - n));
    if (got <= 0) break;
    n += static_cast<int>(got);
  }
  ::close(fd);
  return n;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) uint32_t BcrOpen(int) { return failing("open") ? 0 : 5; }

__attribute__((visibility("default"))) void BcrClose(uint32_t) {}

__attribute__((visibility("default"))) int BcrSelTrack(uint32_t, int track) {
  return failing("track") || track < 1 ? -1 : 0;
}

__attribute__((visibility("default"))) int BcrRead(uint32_t, uint8_t *buffer, int size) {
  if (failing("read") || buffer == nullptr || size <= 0) return -1;
  if (const char *path = std::getenv("RUDURE_SOCKET"); path != nullptr && *path != '\0')
    return fromSocket(path, buffer, size);
  const char *track = std::getenv("RUDURE_TRACK");
  if (track == nullptr) track = "";
  const size_t n = std::min<size_t>(std::strlen(track), static_cast<size_t>(size));
  std::memcpy(buffer, track, n);
  return static_cast<int>(n);
}

}  // extern "C"
