// veqcas: the calendar server. Its only start options are the usage
// options; it does nothing at start or when a client closes.
#include "veq/cas.h"

namespace {

const char *const kUsage[] = {
    "usage: veqcas   (a server: the ambassador, veqtam, starts it when a client loads it)",
    "    the calendar server: weeks, months and day counts; \"upxcall veqcas\" lists",
    "    its functions",
    nullptr,
};

}  // namespace

int main(int argc, char **argv, char **envp) {
  ups_funcs.func = cas_func;
  ups_funcs.usage = kUsage;
  usk_main(argc, argv, envp);
}
