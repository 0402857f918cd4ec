// veqchart: the chart server. It answers no start options.
#include "veq/tbg.h"

int main(int argc, char **argv, char **envp) {
  ups_funcs.func = tbg_func;
  ups_funcs.init = tbg_init;
  ups_funcs.close = tbg_close;
  ups_funcs.kill = [] { tbg_closeAll(); };
  usk_main(argc, argv, envp);
}
