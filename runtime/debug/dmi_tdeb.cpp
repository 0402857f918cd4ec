// The model debugger, least form (veq/dmi_tdeb.h).
#include "veq/dmi_tdeb.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<int, int>> g_calls;
int g_answer = 0;

}  // namespace

extern "C" {

int dmi_tdeb(int code, DMI_STATE *, const char *, int value) {
  if (g_calls.size() < 4096) g_calls.emplace_back(code, value);
  return g_answer;
}

int dmi_tdeb_count(void) { return static_cast<int>(g_calls.size()); }
int dmi_tdeb_code(int i) {
  return i >= 0 && i < static_cast<int>(g_calls.size()) ? g_calls[static_cast<size_t>(i)].first : -1;
}
int dmi_tdeb_value(int i) {
  return i >= 0 && i < static_cast<int>(g_calls.size()) ? g_calls[static_cast<size_t>(i)].second : -1;
}
void dmi_tdeb_clear(void) { g_calls.clear(); }
void dmi_tdeb_answer(int answer) { g_answer = answer; }

}  // extern "C"
