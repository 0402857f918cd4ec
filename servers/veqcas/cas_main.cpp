// veqcas: the calendar server. It answers no start options, and does
// nothing at start or when a client closes.
#include "veq/cas.h"

int main(int argc, char **argv, char **envp) {
  ups_funcs.func = cas_func;
  usk_main(argc, argv, envp);
}
