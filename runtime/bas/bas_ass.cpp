// Assignments (veq/bas_stmt.h): the quick path's, else the general one
// (basx::generalAssign, next to the evaluation loop it shares), which
// evaluates the value expression and has the target reference's operator
// store it.
#include "bas_int.h"
#include "veq/bas_stmt.h"

namespace {

int assign(BAS_STATE *state, int opcode) {
  if (int err = 0; basx::quickAssign(state, &err)) return err;
  return basx::generalAssign(state, opcode);
}

}  // namespace

extern "C" {

int bas_aass(BAS_STATE *state, const uint8_t *, int opcode) { return assign(state, opcode); }

int bas_nass(BAS_STATE *state, const uint8_t *, int opcode) { return assign(state, opcode); }

}  // extern "C"
