// Assignment compiler: "target = expression", with or without let.
//
// Statement: [op][length][expression code][1][target operand], op 0 (no
// let) or 1 (let) for a target that is not numeric, 2 or 3 for a numeric
// one. Target operands:
//   indexed field        [48|52] name NUL index [1]
//   multi-dot reference  [75] ... [77]
//   !fid, !inp           [0][1], [0][0]
//   '#'-name, '%#'-name  [42] name NUL
//   qualified name       [51] name NUL
//   other names          [37] name NUL, or [38] name NUL when numeric
// A target is numeric when its own type is numeric (a numeric field,
// !inp/!fid of a numeric field, !retc, !guard) and the value compiled for
// it is numeric too; a free target (a variable) is never numeric.
#include "bpa_int.h"

int bpa_p30_let_to_obj(BPA_CTX *ctx, const char *keyword, const char **cursor, const char *end,
                       uint8_t *line) {
  BPA_SYM t;
  int rc;
  if ((rc = bpa_scan(ctx, *cursor, end, t, 0))) return rc;
  bool ok = false;
  switch (t.type) {
    case BPA_S_FIELD: case BPA_S_HASH: case BPA_S_QUAL: case BPA_S_NAME:
    case BPA_S_IXFLD: case BPA_S_MULDOT: case BPA_S_ASYS:
      ok = true;
      break;
    case BPA_S_NSYS:
      ok = std::strcmp(t.text, "!retc") != 0;
      break;
    case BPA_S_CURFLD:
      ok = std::strcmp(t.text, "!pre") != 0;
      break;
    default:
      break;
  }
  if (!ok) return bpa_fail(ctx, t.start, BPA_E_SYNTAX);

  // Indexed fields and multi-dot references are compiled at once.
  BpaCode target;
  const char *p = t.next;
  if (t.type == BPA_S_IXFLD) {
    if ((rc = bpa_p4l_ixfld_to_obj(ctx, t.text, &p, end, target.b, &target.n))) return rc;
  } else if (t.type == BPA_S_MULDOT) {
    int kind;
    if ((rc = bpa_p8b_find_muldot_type(ctx, t.start, t.next, &kind))) return rc;
    if (kind == 2) return bpa_fail(ctx, t.start, BPA_E_SYNTAX);  // a call is no target
    p = t.start;
    if ((rc = bpa_p4n_muldot_to_obj(ctx, t.text, &p, end, target.b, &target.n))) return rc;
  }

  int ttype = BPA_T_ANY;
  if (t.type == BPA_S_FIELD) ttype = bpa_p89_find_field_type(ctx, t.text);
  else if (t.type == BPA_S_CURFLD) ttype = ctx->fieldType;
  else if (t.type == BPA_S_NSYS) ttype = BPA_T_NUM;
  else if (t.type == BPA_S_ASYS) ttype = BPA_T_ALPHA;

  BPA_SYM eq;
  if ((rc = bpa_scan(ctx, p, end, eq, 0))) return rc;
  if (eq.type != BPA_S_COMPARE || std::strcmp(eq.text, "=") != 0)
    return bpa_fail(ctx, eq.start, BPA_E_WORD);

  BpaCode stm;
  int etype = ttype;
  const char *value = eq.next;
  if ((rc = bpa_p80_expression_to_obj(ctx, &value, end,
                                      ttype == BPA_T_ALPHA ? BPA_F_VALUE : BPA_F_VALUE | BPA_F_COND,
                                      &etype, stm.b, &stm.n)))
    return rc;
  if (etype == BPA_T_BUF) return bpa_fail(ctx, eq.next, BPA_E_ARGS);
  if (ttype != BPA_T_ANY) ttype = etype;
  const bool numeric = ttype == BPA_T_NUM;
  stm.put(BPA_X_END);

  if (t.type == BPA_S_IXFLD || t.type == BPA_S_MULDOT) {
    stm.add(target.b, target.n);
  } else if (t.type == BPA_S_CURFLD) {
    stm.put(BPA_X_SYSVAL);
    stm.put(std::strcmp(t.text, "!fid") == 0 ? 1 : 0);
  } else {
    uint8_t code = numeric ? BPA_X_NVAR : BPA_X_AVAR;
    if (t.text[0] == '#' || (t.text[0] == '%' && t.text[1] == '#')) code = BPA_X_HASHNAME;
    else if (std::strchr(t.text, '.')) code = BPA_X_QUAL;
    stm.put(code);
    stm.text(t.text);
  }
  if (stm.full) return bpa_fail(ctx, t.start, BPA_E_LONG);

  const bool let = std::strcmp(keyword, "let") == 0;
  const uint8_t op = numeric ? (let ? BPA_OP_LET_N : BPA_OP_ASSIGN_N)
                             : (let ? BPA_OP_LET_A : BPA_OP_ASSIGN_A);
  if ((rc = bpa_emit(ctx, line, op, stm.b, stm.n, t.start))) return rc;
  *cursor = end;
  return BPA_OK;
}
