// A bitmap library for the tests, loaded by name as "VEQBAMP2.DLL" from a
// folder of its own: it records the calls it gets and answers as the test
// asks (bamtest_answer for adding, replacing, removing and loading,
// bamtest_display for the animation loop: its result and stop value).
// Built without bam_stopAnimation as the library that lacks a name.
#include <cstdint>
#include <cstdio>
#include <string>

struct COM_DLL;

namespace {

std::string g_calls;
int g_answer = 0;
int g_displayResult = 0;
int32_t g_displayStop = 0;

void note(const std::string &call) {
  if (!g_calls.empty()) g_calls += ';';
  g_calls += call;
}
std::string text(const char *t) { return t != nullptr ? t : "-"; }

}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int16_t bam_loadAnimation(const char *description, uint32_t, COM_DLL *) {
  note("load " + text(description));
  return static_cast<int16_t>(g_answer);
}
EXPORT int16_t bam_displayBitmap(const char *, uint32_t) { return 0; }
EXPORT int16_t bam_displayAll(uint32_t, int32_t *stop) {
  note("display");
  if (stop != nullptr) *stop = g_displayStop;
  return static_cast<int16_t>(g_displayResult);
}
EXPORT void bam_paint(uint32_t) {}
EXPORT int16_t bam_addBitmap(const char *name, const char *file, uint32_t, int16_t x, int16_t y, int16_t cx,
                             int16_t cy, const char *placement, const char *reference, int16_t now, COM_DLL *) {
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%d,%d,%d,%d,%d", x, y, cx, cy, now);
  note("add " + text(name) + "," + text(file) + "," + numbers + "," + text(placement) + "," + text(reference));
  return static_cast<int16_t>(g_answer);
}
EXPORT int16_t bam_replaceBitmap(const char *name, const char *file, uint32_t, int16_t x, int16_t y, int16_t cx,
                                 int16_t cy, int16_t now, COM_DLL *) {
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%d,%d,%d,%d,%d", x, y, cx, cy, now);
  note("replace " + text(name) + "," + text(file) + "," + numbers);
  return static_cast<int16_t>(g_answer);
}
EXPORT int16_t bam_removeBitmap(const char *name, uint32_t) {
  note("remove " + text(name));
  return static_cast<int16_t>(g_answer);
}
EXPORT int16_t bam_removeAll(uint32_t) { return 0; }
EXPORT int16_t bam_cleanUp(void) { return 0; }
EXPORT int16_t bam_info(const char *, uint32_t, void *) { return 0; }
#ifndef DMI_BAM_NO_STOP
EXPORT int16_t bam_stopAnimation(uint32_t, int32_t value) {
  note("stop " + std::to_string(value));
  return 1;
}
#endif

EXPORT const char *bamtest_calls(void) { return g_calls.c_str(); }
EXPORT void bamtest_clear(void) { g_calls.clear(); }
EXPORT void bamtest_answer(int answer) { g_answer = answer; }
EXPORT void bamtest_display(int result, int32_t stop) {
  g_displayResult = result;
  g_displayStop = stop;
}
