// veqrun: the VEQ runtime. The command line is described in hoi_main.cpp.
#include "veq/hoi_main.h"

int main(int argc, char **argv, char **envp) { hoi_main(argc, argv, envp); }
