// The main program of veqrun: start-up, modes and shut-down.
#include <cstdlib>

#include "veq/hoi_main.h"

extern "C" {

void hoi_main(int, char **, char **) { std::exit(0); }
const char *hoi_date(void) { return "VEQ Development&Test"; }
int hoi_info(void) { return 0; }
void hoi_kbtest(HOI_DD *) { std::exit(0); }
int hoi_popen(void) { return 0; }
int hoi_pclose(void) { return 0; }
int hoi_wopen(HOI_DD *) { return 0; }
int hoi_wclos(int rc) { return rc; }
HOI_DD *hoi_rload(HOI_DD *dd) { return dd; }

}  // extern "C"
