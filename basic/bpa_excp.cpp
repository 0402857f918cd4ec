// Exception statements: raise and resume.
//
//   raise name, severity, number, text [, buf_ref(...)]
//     [45][length] name-code [1] severity number-code [1] text-code [1]
//     [buffer-reference-code [1]]        severity: fatal 0, error 1,
//                                        warning 2, info 3; format 8
//   resume next | retry | stop | return [, value]
//     [46][length] sub-operation [value-code [1]]   next 0, retry 1,
//                                        stop 2, return 3; format 8
#include "bpa_int.h"

int bpa_p302_raise_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                          uint8_t *line) {
  static const BPA_WORD severities[] = {{"fatal", 0}, {"error", 1}, {"warning", 2}, {"info", 3},
                                        {nullptr, 0}};
  int rc;
  // The exception's name is the first symbol, compiled as an alpha value
  // over exactly its own source text (a name may stand right in front of
  // the comma).
  BPA_SYM name;
  if ((rc = bpa_scan(ctx, *cursor, end, name, 0))) return rc;
  BpaCode stm;
  const char *p = name.start;
  int type = BPA_T_ALPHA;
  if ((rc = bpa_p80_expression_to_obj(ctx, &p, name.next, BPA_F_VALUE, &type, stm.b, &stm.n)))
    return rc;
  stm.put(BPA_X_END);

  p = name.next;
  bool present;
  if ((rc = bpa_opnd_comma(ctx, &p, end, false, &present))) return rc;
  uint8_t severity;
  if ((rc = bpa_subop(ctx, &p, end, severities, &severity))) return rc;
  stm.put(severity);
  if ((rc = bpa_opnd_comma(ctx, &p, end, false, &present))) return rc;
  if ((rc = bpa_opnd(ctx, &p, end, BPA_K_NUM, stm))) return rc;
  if ((rc = bpa_opnd_comma(ctx, &p, end, false, &present))) return rc;
  if ((rc = bpa_opnd(ctx, &p, end, BPA_K_ALPHA, stm))) return rc;
  if ((rc = bpa_opnd_comma(ctx, &p, end, true, &present))) return rc;
  if (present && (rc = bpa_opnd(ctx, &p, end, BPA_K_BUF, stm))) return rc;

  if ((rc = bpa_emit(ctx, line, BPA_OP_RAISE, stm.b, stm.n, *cursor))) return rc;
  bpa_raise_format(ctx, 8);
  *cursor = end;
  return BPA_OK;
}

int bpa_p303_resume_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                           uint8_t *line) {
  static const BPA_WORD words[] = {{"next", 0}, {"retry", 1}, {"stop", 2}, {"return", 3},
                                   {nullptr, 0}};
  const char *p = *cursor;
  uint8_t code;
  int rc;
  if ((rc = bpa_subop(ctx, &p, end, words, &code))) return rc;
  BpaCode stm;
  stm.put(code);
  if (code == 3) {
    bool present;
    if ((rc = bpa_opnd_comma(ctx, &p, end, true, &present))) return rc;
    if (present &&
        (rc = bpa_opnd(ctx, &p, end, BPA_K_TYPED, stm, (1u << BPA_T_BUF) | (1u << BPA_T_STRUCT))))
      return rc;
  }
  if ((rc = bpa_emit(ctx, line, BPA_OP_RESUME, stm.b, stm.n, *cursor))) return rc;
  bpa_raise_format(ctx, 8);
  *cursor = end;
  return BPA_OK;
}
