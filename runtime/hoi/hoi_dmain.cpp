// DLL main and the creator callback.
#include "veq/hoi_main.h"

extern "C" {

int hoi_dmain(HOI_DD *, int, char **) { return 0; }
intptr_t hoi_ProcInst(int, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                      intptr_t, intptr_t, intptr_t) {
  return 99;
}

}  // extern "C"
