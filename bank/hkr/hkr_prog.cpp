// main of HKR: the server runtime's callbacks, then its request loop.
#include "hkr_int.h"
#include "veq/bind.h"

namespace {
const char *const kUsage[] = {
    "usage: HKR [-v<letters>] [-c <file>] [-l <name> | -L <name>] [-E<count>,<kb>] [-m<module>]",
    "    (the host-link server: the ambassador, veqtam, starts it when a client loads it)",
    "    -m the session library (SCLUA32, SCAPPC32); -c its configuration file;",
    "    -l, -L the trace file in TMP (-L numbered per instance); -E error files kept and their size",
    nullptr,
};
}  // namespace

int main(int argc, char **argv, char **envp) {
  hkr::sc_stubs();
  ups_funcs.usage = kUsage;
  ups_funcs.func = hkr::on_func;
  ups_funcs.init = hkr::on_init;
  ups_funcs.close = hkr::on_close;
  ups_funcs.open = nullptr;
  comOpenDll();
  ups_imain(argc, argv, envp);
  ups_exit(0);
}
