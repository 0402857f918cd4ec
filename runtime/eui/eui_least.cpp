// The exit and cancel questions, least form (veq/eui.h).
#include "veq/eui.h"

namespace {

EUI_ANSWER g_exit = nullptr;
EUI_ANSWER g_cancel = nullptr;
int g_exitCount = 0;
int g_cancelCount = 0;

}  // namespace

extern "C" {

int eui_exit(KOZ_PB *) {
  ++g_exitCount;
  return g_exit != nullptr ? g_exit() : 1;
}

int eui_cancel(HOI_DD *, int32_t) {
  ++g_cancelCount;
  return g_cancel != nullptr ? g_cancel() : 1;
}

EUI_ANSWER eui_setexit(EUI_ANSWER fn) {
  EUI_ANSWER old = g_exit;
  g_exit = fn;
  return old;
}

EUI_ANSWER eui_setcancel(EUI_ANSWER fn) {
  EUI_ANSWER old = g_cancel;
  g_cancel = fn;
  return old;
}

int eui_fdp(HOI_DD *) { return 0; }
int eui_fef(HOI_DD *) { return 0; }
int eui_fprfil(HOI_DD *) { return 0; }
int eui_fpmem(HOI_DD *) { return 0; }
int eui_fhc(HOI_DD *) { return 0; }
int eui_isrh(HOI_DD *) { return 0; }
int eui_defa(HOI_DD *) { return 0; }

int eui_exitCount(void) { return g_exitCount; }
int eui_cancelCount(void) { return g_cancelCount; }

}  // extern "C"
