// obj_op (veq/bas_data.h): objects and object directories.
#include "bas_int.h"
#include "bas_opnd.h"
#include "veq/bas_data.h"
#include "veq/bas_var.h"

extern "C" {

int bas_objop(BAS_STATE *state, const uint8_t *, int opcode) {
  state->kind = static_cast<int16_t>(opcode);
  int code = 0;
  if (!basst::subOperation(state, &code)) return BAS_E_CODE;
  state->kind = BAS_KIND_EVAL;
  if (code >= 13 && code <= 20) return BAS_E_NOTIMPL;
  bas_sbasrc(99);
  return 0;
}

}  // extern "C"
