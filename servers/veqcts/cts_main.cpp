// veqcts: the key conversion table server.
#include "veq/cts.h"

int main(int argc, char **argv, char **envp) {
  ups_funcs.func = cts_func;
  ups_funcs.init = cts_init;
  usk_main(argc, argv, envp);
}
