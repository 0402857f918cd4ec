// The tool bar, push buttons and drop-down lists as the key road asks for
// them, least form (veq/vth_key.h): the tool bar shows the soft keys only
// when switched on; no button takes a mnemonic and no drop-down opens.
#include "veq/vth_key.h"

namespace {
int g_softkeys = 0;  // the tool bar shows the soft keys
}  // namespace

extern "C" {

int vth_tbar_issoftkey(void) { return g_softkeys; }

int vth_tbar_setSoftkey(int on) {
  const int old = g_softkeys;
  g_softkeys = on != 0 ? 1 : 0;
  return old;
}

int vth_scpb(VTH_LS *, int) { return 0; }
int vth_acpb(VTH_LS *) { return 0; }
int vth_acdd(VTH_LS *, int) { return 0; }
int vth_delb(VTH_LS *) { return 0; }

}  // extern "C"
