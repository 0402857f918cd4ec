// main of every bank server: the framework's callbacks on the server
// runtime. The program supplies its service table and ups_version.
#include "veq/bind.h"
#include "veq/upf.h"

namespace {

const char *const kUsage[] = {
    "usage: <server> [-x] [-v<letters> | -V] [-l <name> | -L <name>] [-y <names>] [-c <file>]",
    "    (a bank server: the ambassador, veqtam, starts it when a client loads it)",
    "    -x trace each request; -v, -V log on at a level; -l, -L log in the TMP",
    "    directory (-L numbered per instance); -y trace those requests at level 5",
    nullptr,
};

}  // namespace

int main(int argc, char **argv, char **envp) {
  ups_funcs.usage = kUsage;
  ups_funcs.func = upf_dispatch;
  ups_funcs.init = upf_init;
  ups_funcs.close = upf_close;
  ups_funcs.open = nullptr;
  comOpenDll();
  ups_imain(argc, argv, envp);
  ups_exit(0);
}
