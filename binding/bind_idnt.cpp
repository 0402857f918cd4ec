// The ident record of the build and the ident line made from it.
#include <cstdio>

#include "veq/bind_misc.h"

extern "C" {

// The default ident record; weak, so that a deliverable that carries its own
// (a strong veq_ident of its own) replaces it.
__attribute__((weak)) const char *veq_ident(int code) {
  switch (code) {
    case 1:
    case 2: return "VEQ";
    case 3: return "Linux";
    case 4: return "4.1";
    case 5: return "43";
    case 6: return "98-01-19";
    case 7: return "18:00:00";
    case 8: return "VEQ-ZORVA";
    case 9: return "";
    case 10: return "Test version.";
    default: return nullptr;
  }
}

char *com_rdate(const char *name, char *result) {
  std::snprintf(result, COM_RDATE_MAX, "%s %s %s %s %s %s %s %s %s\n", name ? name : "", veq_ident(1),
                veq_ident(3), veq_ident(4), veq_ident(5), veq_ident(6), veq_ident(7), veq_ident(8),
                veq_ident(10));
  return result;
}

int com_info(const char *const *texts, const char *name) {
  for (const char *const *t = texts; t && *t; ++t) std::printf("%s\n", *t);
  char line[COM_RDATE_MAX];
  std::printf("%s\n", com_rdate(name, line));
  std::fflush(stdout);
  return 1;
}

int com_date(const char *name) { return com_info(nullptr, name); }

}  // extern "C"
