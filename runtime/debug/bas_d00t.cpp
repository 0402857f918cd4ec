// The line debugger's trace text (veq/bas_d00.h): kept apart from its
// requests, which tests replace by stand-ins of their own.
#include <string>

#include "veq/bas_d00.h"

namespace {
std::string g_trace;
}  // namespace

extern "C" {

void bas_d00_trace(const char *text) { g_trace = text != nullptr ? text : ""; }
const char *bas_d00_lastTrace(void) { return g_trace.c_str(); }

}  // extern "C"
