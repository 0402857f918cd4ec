// Event dialogue models.
#include "veq/hoi_emod.h"

extern "C" {

int hoi_imod(KOZ_PB *, const char *, const char *, const char *, TLV_ADM *) { return 95; }
KOZ_PB *hoi_kmod(KOZ_PB *pb) { return pb; }

}  // extern "C"
