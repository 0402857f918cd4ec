// var_op: operations on variables as a whole.
//
// Statement: [44][length][sub-operation][variable reference][1]...
//   test 0, remove 1 (one variable; format 7)
//   copy 2, move 3 (two variables; format 8), clear 4 (one; format 8)
#include "bpa_int.h"

int bpa_p301_varop_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                          uint8_t *line) {
  static const BPA_WORD words[] = {{"test", 0}, {"remove", 1}, {"copy", 2}, {"move", 3},
                                   {"clear", 4}, {nullptr, 0}};
  const char *p = *cursor;
  uint8_t code;
  int rc;
  if ((rc = bpa_subop(ctx, &p, end, words, &code))) return rc;
  BpaCode stm;
  stm.put(code);
  const int operands = (code == 2 || code == 3) ? 2 : 1;
  for (int i = 0; i < operands; ++i) {
    bool present;
    if ((rc = bpa_opnd_comma(ctx, &p, end, false, &present))) return rc;
    if ((rc = bpa_opnd(ctx, &p, end, BPA_K_REF + 3, stm))) return rc;
  }
  if ((rc = bpa_emit(ctx, line, BPA_OP_VAR_OP, stm.b, stm.n, *cursor))) return rc;
  bpa_raise_format(ctx, code <= 1 ? 7 : 8);
  *cursor = end;
  return BPA_OK;
}
