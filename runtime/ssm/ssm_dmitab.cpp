// The dialogue-model interpreter's tables in their least form (veq/dmi.h).
#include <array>
#include <cstddef>

#include "veq/dmi.h"
#include "veq/hoi_pb.h"

namespace {

constexpr int kNotFound = 20;      // no model can be loaded yet
constexpr int kEnded = 4;          // rc of a model execute: the model left
constexpr int kEndedExt = 3;       // ext_rc: the dialogue has ended

int zero(HOI_DD *) { return 0; }
int attach(HOI_DD *) { return kNotFound; }
int execute(HOI_DD *dd) {
  if (dd != nullptr && dd->pb != nullptr) hoi_pbput32(dd->pb, HOI_EXT_RC, kEndedExt);
  return kEnded;
}

// Slots: 0 init, 1 kill, 2 open, 3 close, 7 attach, 10 execute, 11
// receive, 12 send.
std::array<DMI_OPF, DMI_FSIZ> builtIn() {
  std::array<DMI_OPF, DMI_FSIZ> t{};
  t[0] = t[1] = t[2] = t[3] = zero;
  t[7] = attach;
  t[10] = execute;
  t[11] = t[12] = zero;
  return t;
}

std::array<DMI_OPF, DMI_FSIZ> g_ftab = builtIn();
DMI_DELF g_delete = nullptr;
std::array<DMI_IFF, DMI_IFSIZ> g_iftab{};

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
  g_delete = op;
  return 0;
}

int dmi_setiftab(int slot, DMI_IFF op) {
  if (slot < 0 || slot >= DMI_IFSIZ) return 99;
  g_iftab[static_cast<size_t>(slot)] = op;
  return 0;
}

}  // extern "C"
