// The interpreter's operation table and the section manager's hooks
// (veq/dmi.h): every call of the runtime host into the interpreter goes
// through ssm_dmi, which picks the slot by the low byte of main_fun.
#include <array>
#include <cstddef>

#include "veq/dmi.h"
#include "veq/dmi_run.h"
#include "veq/ssm_rec.h"

namespace {

// Slots: 0 init, 1 kill, 2 open, 3 close, 7 attach, 10 model execute,
// 11 receive, 12 send; 4 to 6, 8 and 9 stay empty (99 through ssm_dmi;
// the removal of a section, slot 8, is reached through dmi_delete).
std::array<DMI_OPF, DMI_FSIZ> builtIn() {
  std::array<DMI_OPF, DMI_FSIZ> t{};
  t[0] = dmi_init;
  t[1] = dmi_kill;
  t[2] = dmi_open;
  t[3] = dmi_close;
  t[7] = dmi_attach;
  t[10] = dmi_dproc;
  t[11] = dmi_receiv;
  t[12] = dmi_send;
  return t;
}

std::array<DMI_IFF, DMI_IFSIZ> builtInHooks() { return {dmi_sfod, dmi_stnd, dmi_csta}; }

std::array<DMI_OPF, DMI_FSIZ> g_ftab = builtIn();
DMI_DELF g_delete = dmi_delete_sect;
std::array<DMI_IFF, DMI_IFSIZ> g_iftab = builtInHooks();

}  // namespace

extern "C" {

DMI_OPF dmi_ftab(int slot) { return slot >= 0 && slot < DMI_FSIZ ? g_ftab[static_cast<size_t>(slot)] : nullptr; }

DMI_DELF dmi_delete(void) { return g_delete; }

DMI_IFF dmi_iftab(int slot) {
  return slot >= 0 && slot < DMI_IFSIZ ? g_iftab[static_cast<size_t>(slot)] : nullptr;
}

int dmi_setftab(int slot, DMI_OPF op) {
  if (slot < 0 || slot >= DMI_FSIZ) return 99;
  g_ftab[static_cast<size_t>(slot)] = op != nullptr ? op : builtIn()[static_cast<size_t>(slot)];
  return 0;
}

int dmi_setdelete(DMI_DELF op) {
  g_delete = op != nullptr ? op : dmi_delete_sect;
  return 0;
}

int dmi_setiftab(int slot, DMI_IFF op) {
  if (slot < 0 || slot >= DMI_IFSIZ) return 99;
  g_iftab[static_cast<size_t>(slot)] = op != nullptr ? op : builtInHooks()[static_cast<size_t>(slot)];
  return 0;
}

}  // extern "C"
