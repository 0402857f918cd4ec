// Start and end of the runtime debuggers, in their least form (veq/tdb.h).
#include "veq/tdb.h"

#include "veq/bind_tbid.h"

namespace {

TLV_ADM *g_veqdeb = nullptr;  // the debugger's user buffer

}  // namespace

extern "C" {

int tdb_init(void) {
  if (g_veqdeb == nullptr) g_veqdeb = tlv_openUsr("veqdeb", 0, 0);
  return g_veqdeb != nullptr ? 0 : 51;
}

int tdb_kill(void) {
  if (g_veqdeb != nullptr) tlv_close(g_veqdeb);
  g_veqdeb = nullptr;
  return 0;
}

}  // extern "C"
