// vequks: the user key table server.
#include "veq/uks.h"

int main(int argc, char **argv, char **envp) {
  ups_funcs.func = uks_func;
  ups_funcs.init = uks_init;
  usk_main(argc, argv, envp);
}
