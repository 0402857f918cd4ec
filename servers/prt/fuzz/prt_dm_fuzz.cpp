// Fuzz target: DM objects printed by veqprt.
#define PRT_FUZZ_TYPE "DM"
#include "prt_fuzz.h"
