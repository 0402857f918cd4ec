// veqchart: the chart server. Its only start options are the usage options.
#include "veq/tbg.h"

namespace {

const char *const kUsage[] = {
    "usage: veqchart   (a server: the ambassador, veqtam, starts it when a client loads it)",
    "    draws bar, pie and line charts in windows of their own; requests as in",
    "    servers/veqchart/sample/",
    nullptr,
};

}  // namespace

int main(int argc, char **argv, char **envp) {
  ups_funcs.usage = kUsage;
  ups_funcs.func = tbg_func;
  ups_funcs.init = tbg_init;
  ups_funcs.close = tbg_close;
  ups_funcs.kill = [] { tbg_closeAll(); };
  usk_main(argc, argv, envp);
}
