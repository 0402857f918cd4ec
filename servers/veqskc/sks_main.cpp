// veqskc: the soft-key set server.
#include "veq/sks.h"

int main(int argc, char **argv, char **envp) {
  ups_funcs.func = sks_func;
  ups_funcs.init = sks_init;
  ups_funcs.close = sks_close;
  usk_main(argc, argv, envp);
}
