// The form table of the process, the changes flag, the diagnostic export,
// and the library's start and end hooks.
#include <cstring>
#include <new>

#include "pm_int.h"
#include "veq/dllkit.h"

// Every process keeps a registry of its own: it is user 1 alone.
const bool dllkit_private_registry = true;

namespace prmedit {

namespace {
state g_state;
}

state &forms() { return g_state; }

Pblock *new_block() {
  dll_trace trace("NewParamBlock");
  try {
    return &g_state.forms.emplace_back(pblock_new());
  } catch (const std::bad_alloc &) {
    dll_diag("NewParamBlock", "There is not enough memory");
    return nullptr;
  }
}

}  // namespace prmedit

int dll_init(void) {
  dll_set_tag("PRMEDIT");
  dll_set_log_per_user(true);
  dll_start_lines();
  return 0;
}

void dll_term(void) {
  dll_end_lines();
  DestroyPblocks();
}

extern "C" {

VEQ_API int32_t DestroyPblocks(void) {
  dll_trace trace("DestroyPblocks");
  prmedit::forms().forms.clear();
  prmedit::forms().forms.shrink_to_fit();
  prmedit::forms().changed = false;
  return 0;
}

VEQ_API int32_t HuboCambios(int32_t *changes) {
  dll_trace trace("HuboCambios");
  const int c = prmedit::forms().changed ? 1 : 0;
  if (dll_verbose() >= 4) {
    LogHeader("HuboCambios");
    LogLine("changes=%d", c);
  }
  if (changes) *changes = c;
  return 0;
}

VEQ_API int32_t Diagnostico(char *out) {
  dll_trace trace("Diagnostico");
  if (out) {
    const char *d = dll_diagnostic();
    const std::size_t n = strnlen(d, 255);
    std::memcpy(out, d, n);
    out[n] = '\0';
  }
  return 0;
}

}  // extern "C"
