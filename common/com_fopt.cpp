// Option letters of a context (arguments and VEQ_OPT) and the fault report.
#include <cstdio>
#include <cstring>

#include "com_pkg.h"

extern "C" {

int comfaopt(COM_DLL *ctx, const char *text) {
  if (!ctx || !text || !ctx->argv) return 0;
  // Argument 0 is the program name, never an option.
  for (int i = 1; i < ctx->argc; ++i) {
    const char *a = ctx->argv[i];
    if (a && a[0] == '-' && std::strstr(a + 1, text)) return i;
  }
  return 0;
}

int comfwopt(COM_DLL *ctx, const char *letters) {
  COM_GSTATE *st = comGstate(ctx);
  if (!st) return 0;
  if (!letters) {
    st->opt_read = 0;
    return 0;
  }
  if (!st->opt_read) {
    // Kept as a copy: the environment may change under a cached pointer.
    const char *v = comgenv(ctx, "VEQ_OPT");
    st->opt_set = v != nullptr;
    st->opt.assign(v ? v : "");
    st->opt_read = 1;
  }
  return st->opt_set && std::strstr(st->opt.c_str(), letters) ? 1 : 0;
}

void comfault(COM_DLL *ctx, const char *name, int number, const char *text) {
  std::fputc(7, stdout);
  std::fflush(stdout);
  COM_GSTATE *st = comGstate(ctx);
  if (!st) return;
  if (st->fault_mode == -1)
    st->fault_mode = comfwopt(ctx, "1") ? 1 : comfwopt(ctx, "2") ? 2 : 0;
  if (st->fault_mode == 0) return;
  // The report is cut to 255 characters.
  char buf[256];
  std::snprintf(buf, sizeof buf, "\n\r%s[%d] %s\n\r", name ? name : "", number, text ? text : "");
  FILE *out = st->fault_mode == 1 ? stdout : stderr;
  std::fputs(buf, out);
  std::fflush(out);
}

}  // extern "C"
