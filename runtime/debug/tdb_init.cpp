// Start and end of the tool box (veq/tdb.h).
#include <cstdlib>

#include "tdb_int.h"
#include "veq/bind_tbid.h"
#include "veq/tdb.h"
#include "veq/upi.h"

namespace {

TLV_ADM *g_veqdeb = nullptr;  // the tool box buffer: quick-key items of the viewer

const char *envText(const char *name) {
  const char *v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : nullptr;
}

}  // namespace

extern "C" {

int tdb_init(void) {
  if (g_veqdeb == nullptr) g_veqdeb = tlv_openUsr("veqdeb", 1, 256);
  tdb::TimerState &s = tdb::timers();
  tdb_times(&s.base);
  s.lockMark = s.base;
  if (UPI_STATS *st = upi_stats(); st != nullptr) {
    st->on = 1;
    st->rt = st->ut = st->st = 0;
  }
  if (const char *f = envText("VEQ_OBJ_TRACE")) tdb_pcmd(1, f);
  if (const char *f = envText("VEQ_IO_TRACE")) tdb_iocmd(1, f);
  return g_veqdeb != nullptr ? 0 : 51;
}

int tdb_kill(void) {
  tdb_pcmd(0, nullptr);
  tdb_iocmd(0, nullptr);
  tdb::tracesKill();
  tdb_setTimerWindow(nullptr);
  tdb_forget();
  if (g_veqdeb != nullptr) tlv_close(g_veqdeb);
  g_veqdeb = nullptr;
  return 0;
}

TLV_ADM *tdb_veqdeb(void) { return g_veqdeb; }

}  // extern "C"
