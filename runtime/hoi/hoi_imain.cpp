// Interactive main and parallel dialogues.
#include "veq/hoi_main.h"

extern "C" {

int hoi_imain(HOI_DD *) { return 0; }
int hoi_iloop(KOZ_PB *, KOZ_PB *, int) { return 0; }

}  // extern "C"
