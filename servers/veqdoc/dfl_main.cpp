// veqdoc: the document filing server.
#include "veq/dfl.h"

int main(int argc, char **argv, char **envp) {
  ups_funcs.func = dfl_func;
  ups_funcs.init = dfl_uinit;
  usk_main(argc, argv, envp);
}
