// The usage options of every program (veq/usage.h).
#include "veq/usage.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

extern "C" const char *veq_ident(int code);

#define VEQ_USAGE_LOCAL __attribute__((visibility("hidden")))

extern "C" {

VEQ_USAGE_LOCAL int veq_usageOpt(const char *arg) {
  if (arg == nullptr) return VEQ_USAGE_NONE;
  for (const char *help : {"-help", "--help", "-info", "-?"})
    if (std::strcmp(arg, help) == 0) return VEQ_USAGE_HELP;
  return std::strcmp(arg, "-date") == 0 ? VEQ_USAGE_DATE : VEQ_USAGE_NONE;
}

VEQ_USAGE_LOCAL void veq_usagePrint(const char *const *texts, const char *name) {
  for (const char *const *t = texts; t != nullptr && *t != nullptr; ++t) std::printf("%s\n", *t);
  std::printf("%s %s %s %s %s %s %s %s %s\n\n", name != nullptr ? name : "", veq_ident(1), veq_ident(3),
              veq_ident(4), veq_ident(5), veq_ident(6), veq_ident(7), veq_ident(8), veq_ident(10));
  std::fflush(stdout);
}

VEQ_USAGE_LOCAL int veq_usageFail(const char *const *texts, int code) {
  for (const char *const *t = texts; t != nullptr && *t != nullptr; ++t) std::fprintf(stderr, "%s\n", *t);
  return code;
}

VEQ_USAGE_LOCAL void veq_waitNotice(const char *name) {
  std::fprintf(stderr, "%s: waiting for keys on the headless back end, where none come: SIGTERM or Ctrl+C ends it\n",
               name != nullptr ? name : "");
  std::fflush(stderr);
}

VEQ_USAGE_LOCAL int veq_usage(int argc, char *const *argv, const char *const *texts, const char *name) {
  const int opt = argc > 1 && argv != nullptr ? veq_usageOpt(argv[1]) : VEQ_USAGE_NONE;
  if (opt == VEQ_USAGE_NONE) return 0;
  veq_usagePrint(opt == VEQ_USAGE_HELP ? texts : nullptr, name);
  return 1;
}

}  // extern "C"
