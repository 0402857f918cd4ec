// The dictionary context of the process and its error state.
#include <cstdio>

#include "dd.h"

dd_context &dd_ctx() {
  static dd_context ctx;
  return ctx;
}

void dd_reset() {
  dd_ctx() = dd_context{};
  dd_db_reset();
}

int ddupsuerror(int error, int sub) {
  dd_context &c = dd_ctx();
  c.e.err = static_cast<int16_t>(error);
  c.e.U = static_cast<int16_t>(sub);
  return error;
}

int ddupserror(int sub) {
  dd_ctx().e.U = static_cast<int16_t>(sub);
  return sub;
}

void ddcommerror(int c1, int c2) {
  dd_context &c = dd_ctx();
  c.e.err = 3;
  c.e.C1 = static_cast<int16_t>(c1);
  c.e.C2 = static_cast<int16_t>(c2);
}

void dd_clear_error() { dd_ctx().e = dd_error{}; }

std::string dd_component() {
  const dd_error &e = dd_ctx().e;
  char b[128];
  std::snprintf(b, sizeof b, "U %d O %d %d C %d %d D %d %d", e.U, e.O1, e.O2, e.C1, e.C2, e.D1, e.D2);
  return b;
}
