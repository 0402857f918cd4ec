// Fuzz target: BS objects printed by veqprt.
#define PRT_FUZZ_TYPE "BS"
#include "prt_fuzz.h"
