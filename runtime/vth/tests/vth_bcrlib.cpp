// A card-reader device library for the tests: it records the calls it gets
// ("open", "track 2", "enable 7", ...) and fails the step that
// VTH_BCR_FAIL names ("open", "track" or "enable"). Built without
// bcrDisable as the library that lacks a name.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string g_calls;
constexpr uint32_t kDevice = 7;

bool failing(const char *step) {
  const char *f = std::getenv("VTH_BCR_FAIL");
  return f != nullptr && std::strcmp(f, step) == 0;
}

void note(const std::string &call) {
  if (!g_calls.empty()) g_calls += ',';
  g_calls += call;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) uint32_t bcrOpen(uint16_t *result) {
  note("open");
  if (failing("open")) {
    if (result != nullptr) *result = 5;
    return 0;
  }
  if (result != nullptr) *result = 0;
  return kDevice;
}

__attribute__((visibility("default"))) uint16_t bcrSelTrack(uint32_t device, uint16_t track) {
  note("track " + std::to_string(device) + " " + std::to_string(track));
  return failing("track") ? 31 : 0;
}

__attribute__((visibility("default"))) uint16_t bcrEnable(uint32_t device) {
  note("enable " + std::to_string(device));
  return failing("enable") ? 32 : 0;
}

#ifndef VTH_BCR_NO_DISABLE
__attribute__((visibility("default"))) void bcrDisable(uint32_t device) { note("disable " + std::to_string(device)); }
#endif

__attribute__((visibility("default"))) void bcrClose(uint32_t device) { note("close " + std::to_string(device)); }

// What the test reads back, and empties.
__attribute__((visibility("default"))) const char *bcrTestCalls(void) {
  static std::string last;
  last = g_calls;
  g_calls.clear();
  return last.c_str();
}

}  // extern "C"
