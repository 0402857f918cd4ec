// PRVW2: the process viewer of the workstation's support staff. The
// running processes as a tree, one column per generation, refreshed every
// few seconds; a click on a name shows the process with its threads and
// lets the user switch to it or end it (or its whole tree).
//
//   prvw2 [--png FILE]
//
// --png writes the window as PNG once it has been drawn and ends (for
// looking at it without a screen). Options and window position are kept in
// the user profile (VEQ_USERINI, else $XDG_CONFIG_HOME/veq/user.ini).
#include <cstdio>
#include <cstring>
#include <string>

#include "pv_app.h"
#include "veq/usage.h"

namespace {
const char *const kUsage[] = {"usage: prvw2 [--png FILE]",
                              "  --png FILE  draw the window headless into FILE and end", nullptr};
}  // namespace

int main(int argc, char **argv) {
  using namespace prvw2;
  if (veq_usage(argc, argv, kUsage, "prvw2")) return 0;
  const char *png = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
      png = argv[++i];
    } else {
      return veq_usageFail(kUsage, 2);
    }
  }
  pv_app &a = pv_the_app();
  if (int rc = pv_start(a)) return rc;
  if (png != nullptr) {
    pm_updateWindow(a.frame);
    const bool ok = pm_headlessWritePng(a.frame, png) != 0;
    pv_end(a);
    if (!ok) std::fprintf(stderr, "prvw2: cannot write %s\n", png);
    return ok ? 0 : 1;
  }
  pv_run(a);
  pv_end(a);
  return 0;
}
