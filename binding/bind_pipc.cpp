// Command runner of the module (com_pipcmd).
//
// Least form: commands are not run yet and every call fails with -1, so a
// caller sees the failure instead of an empty success. The command runner
// (a shell with the line as one argument, output caught on a pipe) replaces
// it behind this interface.
#include "veq/bind.h"

extern "C" int com_pipcmd(const char *cmd, char *out, int outlen) {
  (void)cmd;
  if (out && outlen > 0) out[0] = '\0';
  return -1;
}
