// External main, ZEZ port and application start.
#include "veq/hoi_main.h"

extern "C" {

int hoi_emain(HOI_DD *) { return 0; }
int hoi_load(HOI_DD *) { return 0; }
int hoi_exec(const char *, char *const[], char *const[]) { return -1; }
int hoi_exit(HOI_DD *) { return 0; }

}  // extern "C"
