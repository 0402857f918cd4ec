// vequpss: the protocol test server. It answers no start options.
#include "veq/uts.h"

int main(int argc, char **argv, char **envp) {
  ups_funcs.func = uts_func;
  ups_funcs.init = uts_init;
  usk_main(argc, argv, envp);
}
