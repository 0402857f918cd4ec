// Control flow statements: goto, go to, if, on, gosub, return, stop, exit,
// endstep, label definitions and rem.
//
// Layouts behind [opcode][length]:
//   goto 4, go to 5     target (u16, high byte first)
//   if ... then line 6  condition code, target (u16, high byte first)
//   if ... then stm 8   condition code; the statement follows in the line
//   on ... goto 10/11   expression code, 1, targets (u16 each)
//   gosub 21            subroutine reference
//   return 23           [expression code]
//   stop 18             [field target]
//   exit 20             numeric expression code
//   endstep 47          nothing
//   label 40            name, 0
//   rem 26              comment, 0
#include "bpa_int.h"

namespace {

bool isText(const BPA_SYM &s, int type, const char *text) {
  return s.type == type && std::strcmp(s.text, text) == 0;
}

// Copies [from, to) into buf as hook text (at most 300 characters).
char *hookText(char *buf, const char *from, const char *to) {
  size_t n = to > from ? size_t(to - from) : 0;
  if (n >= size_t(BPA_SYM_SIZE)) n = BPA_SYM_SIZE - 1;
  std::memcpy(buf, from, n);
  buf[n] = 0;
  return buf + n;
}

// The jump target of an already read symbol: the label hook may replace a
// label by its line number; the result must be a decimal number of at most
// 65,535 (a larger one is refused rather than cut to 16 bits).
int jumpTarget(BPA_CTX *ctx, BPA_SYM &s, BpaCode &code) {
  char *t = s.text;
  while (*t == '0') ++t;
  if (!*t) return bpa_fail(ctx, s.start, BPA_E_TARGET);
  if (ctx->labelMode && bpa_is_digit(static_cast<unsigned char>(*t))) return bpa_fail(ctx, s.start, BPA_E_TARGET);
  bpa_call_hook(ctx, BPA_HOOK_LABEL, 0, t, t + std::strlen(t));
  s.text[BPA_SYM_SIZE - 1] = 0;
  unsigned long v = 0;
  for (const char *d = s.text; *d; ++d) {
    if (!bpa_is_digit(static_cast<unsigned char>(*d))) return bpa_fail(ctx, s.start, BPA_E_TARGET);
    v = v * 10 + unsigned(*d - '0');
    if (v > 65535) return bpa_fail(ctx, s.start, BPA_E_TARGET);
  }
  code.put16be(unsigned(v));
  return BPA_OK;
}

int gotoBody(BPA_CTX *ctx, uint8_t op, const char **cursor, const char *end, uint8_t *line) {
  BPA_SYM s;
  int rc = bpa_scan(ctx, *cursor, end, s, 0);
  if (rc) return rc;
  BpaCode code;
  if ((rc = jumpTarget(ctx, s, code))) return rc;
  *cursor = s.next;
  BPA_SYM rest;
  if ((rc = bpa_scan(ctx, s.next, end, rest, 0))) return rc;
  return bpa_emit(ctx, line, op, code.b, code.n, *cursor);
}

}  // namespace

int bpa_p31_goto_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                        uint8_t *line) {
  return gotoBody(ctx, BPA_OP_GOTO, cursor, end, line);
}

int bpa_p32_go_to_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                         uint8_t *line) {
  BPA_SYM s;
  int rc = bpa_scan(ctx, *cursor, end, s, 0);
  if (rc) return rc;
  if (std::strcmp(s.text, "to") != 0) return bpa_fail(ctx, s.start, BPA_E_NOTALLOWED);
  *cursor = s.next;
  return gotoBody(ctx, BPA_OP_GO_TO, cursor, end, line);
}

int bpa_p33_if_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                      uint8_t *line) {
  const char *const start = *cursor;
  const char *const condPos = bpa_skip_white(start, end);
  BPA_SYM s;
  int rc;
  for (const char *p = start;; p = s.next) {
    if ((rc = bpa_scan(ctx, p, end, s, 0))) return rc;
    if (s.empty()) return bpa_fail(ctx, condPos, BPA_E_MISSING);
    if (s.type == BPA_S_THEN) break;
  }
  const char *const condEnd = s.start;

  int count = 0;
  bpa_p82_check_paranthesis(start, condEnd, &count);
  if (count != 0) return bpa_fail(ctx, condPos, BPA_E_PAREN);
  int type = BPA_T_ANY;
  if ((rc = bpa_p81_find_expr_type(ctx, start, condEnd, &type, BPA_F_COND))) return rc;
  if (type == BPA_T_BUF || type == BPA_T_STRUCT) return bpa_fail(ctx, condPos, BPA_E_ARGS);
  BpaCode cond;
  const char *c = start;
  type = BPA_T_ANY;
  if ((rc = bpa_p80_expression_to_obj(ctx, &c, condEnd, BPA_F_COND, &type, cond.b, &cond.n))) return rc;
  if (type == BPA_T_ALPHA || type == BPA_T_BUF) return bpa_fail(ctx, condPos, BPA_E_ARGS);

  BPA_SYM after;
  if ((rc = bpa_scan(ctx, s.next, end, after, 0))) return rc;
  *cursor = after.start;
  if (cond.full || !bpa_fits(line, size_t(4) + cond.n)) return bpa_fail(ctx, *cursor, BPA_E_LONG);

  if (after.type == BPA_S_NUMBER ||
      (after.type == BPA_S_NAME && bpa_skip_white(after.next, end) == end)) {
    if ((rc = jumpTarget(ctx, after, cond))) return rc;
    return bpa_emit(ctx, line, BPA_OP_IF_LINE, cond.b, cond.n, *cursor);
  }
  if (isText(after, BPA_S_KEYWORD, "if")) return bpa_fail(ctx, after.start, BPA_E_NOTALLOWED);
  if ((rc = bpa_emit(ctx, line, BPA_OP_IF_STM, cond.b, cond.n, *cursor))) return rc;
  return bpa_p21_statement_to_obj(ctx, after.start, end, line);
}

int bpa_p34_on_goto_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                           uint8_t *line) {
  const char *const start = *cursor;
  const char *const exprPos = bpa_skip_white(start, end);
  BPA_SYM word;
  int rc;
  for (const char *p = start;; p = word.next) {
    if ((rc = bpa_scan(ctx, p, end, word, 0))) return rc;
    if (word.empty()) return bpa_fail(ctx, exprPos, BPA_E_MISSING);
    if (isText(word, BPA_S_KEYWORD, "goto") || isText(word, BPA_S_KEYWORD, "go")) break;
  }
  int count = 0;
  bpa_p82_check_paranthesis(start, word.start, &count);
  if (count != 0) return bpa_fail(ctx, exprPos, BPA_E_PAREN);
  BpaCode code;
  const char *c = start;
  int type = BPA_T_NUM;
  if ((rc = bpa_p80_expression_to_obj(ctx, &c, word.start, BPA_F_VALUE, &type, code.b, &code.n)))
    return rc;
  code.put(BPA_X_END);

  uint8_t op = BPA_OP_ON_GOTO;
  const char *p = word.next;
  if (std::strcmp(word.text, "go") == 0) {
    BPA_SYM to;
    if ((rc = bpa_scan(ctx, p, end, to, 0))) return rc;
    if (std::strcmp(to.text, "to") != 0) return bpa_fail(ctx, to.start, BPA_E_NOTALLOWED);
    op = BPA_OP_ON_GO_TO;
    p = to.next;
  }
  BPA_SYM t;
  if ((rc = bpa_scan(ctx, p, end, t, 0))) return rc;
  if (t.empty()) return bpa_fail(ctx, word.start, BPA_E_MISSING);
  for (;;) {
    if ((rc = jumpTarget(ctx, t, code))) return rc;
    BPA_SYM sep;
    if ((rc = bpa_scan(ctx, t.next, end, sep, 0))) return rc;
    *cursor = sep.start;
    if (sep.empty()) break;
    if (!isText(sep, BPA_S_PUNCT, ",")) return bpa_fail(ctx, sep.start, BPA_E_WORD);
    if ((rc = bpa_scan(ctx, sep.next, end, t, 0))) return rc;
  }
  if (code.full) return bpa_fail(ctx, *cursor, BPA_E_LONG);
  return bpa_emit(ctx, line, op, code.b, code.n, *cursor);
}

int bpa_p3d_gosub_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                         uint8_t *line) {
  const char *const start = *cursor;
  const char *comma = static_cast<const char *>(std::memchr(start, ',', size_t(end - start)));
  const char *refEnd = comma ? comma : end;
  BpaCode code;
  const char *c = start;
  int rc = bpa_p83_ref_to_obj(ctx, &c, refEnd, 1, code.b, &code.n);
  if (rc) return rc;
  char buf[BPA_SYM_SIZE];
  const char *from = start < refEnd ? start + 1 : refEnd;
  char *e = hookText(buf, from, refEnd);
  bpa_call_hook(ctx, BPA_HOOK_OBJECT, 4, buf, e);
  if ((rc = bpa_emit(ctx, line, BPA_OP_GOSUB, code.b, code.n, start))) return rc;
  bpa_raise_format(ctx, 4);
  return BPA_OK;
}

int bpa_p3f_return_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                          uint8_t *line) {
  const char *const start = *cursor;
  BPA_SYM s;
  int rc = bpa_scan(ctx, start, end, s, 0);
  if (rc) return rc;
  BpaCode code;
  if (!s.empty()) {
    int type = BPA_T_ANY;
    if ((rc = bpa_p81_find_expr_type(ctx, start, end, &type, BPA_F_VALUE))) return rc;
    if (type == BPA_T_STRUCT || type == BPA_T_BUF) return bpa_fail(ctx, s.start, BPA_E_ARGS);
    const char *c = start;
    if ((rc = bpa_p80_expression_to_obj(ctx, &c, end, BPA_F_VALUE, &type, code.b, &code.n))) return rc;
  }
  if ((rc = bpa_emit(ctx, line, BPA_OP_RETURN, code.b, code.n, start))) return rc;
  bpa_raise_format(ctx, 4);
  return BPA_OK;
}

// Field programs and subroutines may name the field to stop at; other kinds
// ignore whatever follows.
int bpa_p38_stop_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                        uint8_t *line) {
  BpaCode code;
  if (ctx->kwtab == bpa_field || ctx->kwtab == bpa_subr) {
    BPA_SYM s;
    int rc = bpa_scan(ctx, *cursor, end, s, 0);
    if (rc) return rc;
    if (!s.empty() && (rc = bpa_field_target(ctx, s, BPA_FT_STOP, end, code))) return rc;
  }
  return bpa_emit(ctx, line, BPA_OP_STOP, code.b, code.n, *cursor);
}

int bpa_p39_exit_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                        uint8_t *line) {
  const char *const start = *cursor;
  if (bpa_skip_white(start, end) == end) return bpa_fail(ctx, start, BPA_E_MISSING);
  BpaCode code;
  int type = BPA_T_NUM;
  const char *c = start;
  int rc = bpa_p80_expression_to_obj(ctx, &c, end, BPA_F_VALUE, &type, code.b, &code.n);
  if (rc) return rc;
  return bpa_emit(ctx, line, BPA_OP_EXIT, code.b, code.n, start);
}

int bpa_p304_endstep_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *,
                            uint8_t *line) {
  int rc = bpa_emit(ctx, line, BPA_OP_ENDSTEP, nullptr, 0, *cursor);
  if (rc) return rc;
  bpa_raise_format(ctx, 8);
  return BPA_OK;
}

// A label: a letter (or a character from 192 on), then letters, digits and
// '_', then ':'. The label pass records every definition, so a name listed
// twice was defined twice.
int bpa_p3x_label_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                         uint8_t *line) {
  const char *const p = *cursor;
  if (p >= end || !bpa_is_letter(static_cast<unsigned char>(*p))) return bpa_fail(ctx, p, BPA_E_FORM);
  const char *q = p + 1;
  while (q < end && bpa_is_namechar(static_cast<unsigned char>(*q))) ++q;
  if (q >= end || *q != ':') return bpa_fail(ctx, p, BPA_E_FORM);
  BpaCode code;
  char name[BPA_SYM_SIZE];
  char *nameEnd = hookText(name, p, q);
  code.text(name);
  if (code.full || !bpa_fits(line, size_t(2) + code.n)) return bpa_fail(ctx, p, BPA_E_LONG);
  if (bpa_label_count(ctx, name) > 1) return bpa_fail(ctx, p, BPA_E_FORM);
  bpa_call_hook(ctx, BPA_HOOK_LABELDEF, 1, name, nameEnd);
  int rc = bpa_emit(ctx, line, BPA_OP_LABEL, code.b, code.n, p);
  if (rc) return rc;
  bpa_raise_format(ctx, 7);
  return BPA_OK;
}

// The comment drops one white-space character behind the keyword and the
// white space at its end.
int bpa_p3c_rem_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                       uint8_t *line) {
  const char *p = *cursor;
  if (p < end && bpa_is_white(static_cast<unsigned char>(*p))) ++p;
  const char *q = end;
  while (q > p && bpa_is_white(static_cast<unsigned char>(q[-1]))) --q;
  const size_t len = size_t(q - p);
  if (!bpa_fits(line, 3 + len)) return bpa_fail(ctx, *cursor, BPA_E_LONG);
  if (ctx->dropRem == 1) return BPA_OK;
  BpaCode code;
  code.add(reinterpret_cast<const uint8_t *>(p), len);
  code.put(0);
  return bpa_emit(ctx, line, BPA_OP_REM, code.b, code.n, *cursor);
}
