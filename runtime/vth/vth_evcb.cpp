// Event settings of the window handler, least form (veq/vth_evcb.h).
#include "veq/vth_evcb.h"

#include <cstdint>

#include "veq/vth.h"

namespace {

struct Settings {
  VTH_EVCALLBACK callback = nullptr;
  int exit = 0, menu = 0, toolBar = 0, activDB = 0;
  VTH_SWITCHBACK switchBack = nullptr;
};
Settings g_set;

int swap(int &slot, int value) {
  const int old = slot;
  slot = value;
  return old;
}

}  // namespace

extern "C" {

VTH_EVCALLBACK vth_evme_callBack(VTH_EVCALLBACK callback) {
  VTH_EVCALLBACK old = g_set.callback;
  g_set.callback = callback;
  return old;
}
int vth_evme_exit(int value) { return swap(g_set.exit, value); }
int vth_evme_menu(int value) { return swap(g_set.menu, value); }
int vth_evme_toolBar(int value) { return swap(g_set.toolBar, value); }
int vth_evme_activDB(int value) { return swap(g_set.activDB, value); }

VTH_SWITCHBACK vth_evme_switchBack(VTH_SWITCHBACK callback) {
  VTH_SWITCHBACK old = g_set.switchBack;
  g_set.switchBack = callback;
  return old;
}
VTH_SWITCHBACK vth_evme_getSwitchBack(void) { return g_set.switchBack; }

int vth_evme_report(int event, int menuKey) {
  if (g_set.callback == nullptr) return -1;
  int value = event;
  switch (event) {
    case 0: value = g_set.exit; break;
    case 1:
      value = g_set.menu;
      if (value != 0 && menuKey != 0) {
        const uint8_t record[3] = {28, 4, static_cast<uint8_t>(menuKey)};
        vth_pmkb(1, record, 3, 1);
      }
      break;
    case 2: value = g_set.toolBar; break;
    case 3: value = g_set.activDB; break;
    case -2: case -3: break;
    default: return -1;
  }
  if (value == 0) return -1;
  return g_set.callback(value);
}

}  // extern "C"
