// The converter's side of the shared text output and errors: the line and
// tab widths of the environment, and the start of a conversion.
#include <cstdlib>

#include "asc_int.h"
#include "veq/bind.h"
#include "veq/bind_env.h"

namespace {

// The value of an environment variable as a width: def when unset, not a
// number or below min; at most max.
int width(const char *name, int def, int min, int max) {
  const char *v = com_genv(name);
  if (!v || !*v) return def;
  char *end = nullptr;
  const long n = std::strtol(v, &end, 10);
  if (*end || n < min) return def;
  return n > max ? max : int(n);
}

}  // namespace

int AscOut::open(ASC_CONV *conv) {
  return open(conv, width("ASC_LINE_LEN", ASC_LINE_DEFAULT, 1, ASC_LINE_LIMIT),
              width("ASC_TAB_LEN", ASC_TAB_DEFAULT, 0, ASC_TAB_LIMIT));
}

int asc_begin(ASC_CONV *cv, const char *msg) {
  cv->err = ASC_ERR{};
  if (!comGetDllHandle() && !comOpenDll()) return asc_conv_err(cv, 51, msg);
  return 0;
}
