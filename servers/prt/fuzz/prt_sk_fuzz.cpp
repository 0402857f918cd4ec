// Fuzz target: SK objects printed by veqprt.
#define PRT_FUZZ_TYPE "SK"
#include "prt_fuzz.h"
