// vequpss: the protocol test server. Its start argument is a number of
// seconds to wait before serving; besides it only the usage options.
#include "veq/uts.h"

namespace {

const char *const kUsage[] = {
    "usage: vequpss [seconds]   (a server: the ambassador, veqtam, starts it when a",
    "    client loads it) the protocol test server; it waits the given seconds",
    "    before it serves",
    nullptr,
};

}  // namespace

int main(int argc, char **argv, char **envp) {
  ups_funcs.usage = kUsage;
  ups_funcs.func = uts_func;
  ups_funcs.init = uts_init;
  usk_main(argc, argv, envp);
}
