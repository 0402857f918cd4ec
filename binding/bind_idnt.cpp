// The ident line made from the build's ident record (binding/ident).
#include <cstdio>

#include "veq/bind_misc.h"
#include "veq/usage.h"

extern "C" {

char *com_rdate(const char *name, char *result) {
  std::snprintf(result, COM_RDATE_MAX, "%s %s %s %s %s %s %s %s %s\n", name ? name : "", veq_ident(1),
                veq_ident(3), veq_ident(4), veq_ident(5), veq_ident(6), veq_ident(7), veq_ident(8),
                veq_ident(10));
  return result;
}

int com_info(const char *const *texts, const char *name) {
  veq_usagePrint(texts, name);
  return 1;
}

int com_date(const char *name) { return com_info(nullptr, name); }

}  // extern "C"
