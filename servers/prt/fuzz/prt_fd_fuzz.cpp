// Fuzz target: FD objects printed by veqprt.
#define PRT_FUZZ_TYPE "FD"
#include "prt_fuzz.h"
