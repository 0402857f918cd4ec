// Fuzz target: DS objects printed by veqprt.
#define PRT_FUZZ_TYPE "DS"
#include "prt_fuzz.h"
