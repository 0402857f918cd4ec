// Fuzz target: DX objects printed by veqprt.
#define PRT_FUZZ_TYPE "DX"
#include "prt_fuzz.h"
