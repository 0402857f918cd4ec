// veqprt: the object printout server.
#include "veq/prt.h"

int main(int argc, char **argv, char **envp) {
  ups_funcs.func = prt_func;
  ups_funcs.init = prt_init;
  ups_funcs.close = prt_close;
  usk_main(argc, argv, envp);
}
