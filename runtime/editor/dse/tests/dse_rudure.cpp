// A card-reader library "RUDURE" for the tests: BcrRead gives the track
// that RUDURE_TRACK holds; RUDURE_FAIL names the step that fails ("open",
// "track" or "read").
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool failing(const char *step) {
  const char *f = std::getenv("RUDURE_FAIL");
  return f != nullptr && std::strcmp(f, step) == 0;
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
  const char *track = std::getenv("RUDURE_TRACK");
  if (track == nullptr) track = "";
  const size_t n = std::min<size_t>(std::strlen(track), static_cast<size_t>(size));
  std::memcpy(buffer, track, n);
  return static_cast<int>(n);
}

}  // extern "C"
