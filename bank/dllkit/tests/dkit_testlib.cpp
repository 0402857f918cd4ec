// A library on the template for the tests: its start and end hooks, and
// exports that reach the template's deletion, diagnostic and log. Built
// twice: dkittest with the shared registry and one shared log, dkitpriv
// (DKIT_PRIVATE) with a registry of each process's own and one log per user.
// DKIT_REFUSE in the environment makes dll_init refuse the attachment.
#include <cstdlib>
#include <cstring>

#include "veq/dllkit.h"

#ifdef DKIT_PRIVATE
const bool dllkit_private_registry = true;
#endif

int dll_init(void) {
#ifdef DKIT_PRIVATE
  dll_set_tag("DKITPRIV");
  dll_set_log_per_user(true);
#else
  dll_set_tag("DKITTEST");
  dll_set_log_per_user(false);
#endif
  if (std::getenv("DKIT_REFUSE")) return 1;
  dll_start_lines();
  return 0;
}

void dll_term(void) {
  dll_end_lines();
}

extern "C" {

VEQ_API int DkitDelete(const char *pattern, int warning) {
  dll_trace trace("DkitDelete");
  return DeleteWildCard(pattern, warning);
}

// The diagnostic text into out (256 bytes).
VEQ_API void DkitDiagnostic(char *out) {
  if (!out) return;
  std::strncpy(out, dll_diagnostic(), 255);
  out[255] = '\0';
}

VEQ_API void DkitLog(const char *text) {
  dll_trace trace("DkitLog");
  if (dll_verbose() >= 1) {
    LogHeader("DkitLog");
    LogLine("%s", text ? text : "");
  }
}
}
