// Statement-compiler helpers shared by every statement family: the
// sub-operation word, operand lists and the operand scan, display-attribute
// words, field targets, the line number of a numbered line, and the
// compiler of statements a program kind does not allow.
//
// Operand lists: every operand, the first included, is introduced by a ','
// and ends with byte 1 in the code. An expression operand runs to the next
// ',' outside parentheses and string literals; a reference operand to the
// next ',' whatever surrounds it.
#include <cstdlib>

#include "bpa_int.h"

int bpa_subop(BPA_CTX *ctx, const char **cursor, const char *end, const BPA_WORD *table,
              uint8_t *code) {
  BPA_SYM s;
  int rc = bpa_scan(ctx, *cursor, end, s, 0);
  if (rc) return rc;
  for (const BPA_WORD *w = table; w->word; ++w) {
    if (std::strcmp(w->word, s.text) == 0) {
      *code = w->code;
      *cursor = s.next;
      return BPA_OK;
    }
  }
  return bpa_fail(ctx, s.start, BPA_E_WORD);
}

int bpa_opnd_comma(BPA_CTX *ctx, const char **cursor, const char *end, bool optional,
                   bool *present) {
  BPA_SYM s;
  int rc = bpa_scan(ctx, *cursor, end, s, 0);
  if (rc) return rc;
  if (s.empty() && optional) {
    *present = false;
    return BPA_OK;
  }
  if (s.type != BPA_S_PUNCT || std::strcmp(s.text, ",") != 0) return bpa_fail(ctx, s.start, BPA_E_WORD);
  *present = true;
  *cursor = s.next;
  return BPA_OK;
}

int bpa_opnd_scan(BPA_CTX *ctx, const char *start, const char *end, const char **opEnd) {
  int depth = 0;
  const char *p = start;
  while (p < end) {
    const char c = *p;
    if (c == '"') {
      const char *q = bpa_p85_override_alpha_const(p, end);
      p = q ? q : end;
      continue;
    }
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth < 0) return bpa_fail(ctx, p, BPA_E_PAREN);
    } else if (c == ',' && depth == 0) {
      break;
    }
    ++p;
  }
  if (depth > 0) return bpa_fail(ctx, start, BPA_E_PAREN);
  *opEnd = p;
  return BPA_OK;
}

int bpa_opnd(BPA_CTX *ctx, const char **cursor, const char *end, int kind, BpaCode &work,
             unsigned refuse, int *found) {
  const char *start = *cursor;
  const char *opEnd;
  uint8_t code[BPA_CODE_MAX];
  uint16_t n = 0;
  int rc;
  if (kind >= BPA_K_REF) {
    const char *comma = static_cast<const char *>(std::memchr(start, ',', size_t(end - start)));
    opEnd = comma ? comma : end;
    const char *c = start;
    rc = bpa_p83_ref_to_obj(ctx, &c, opEnd, kind - BPA_K_REF, code, &n);
    if (rc) return rc;
    if (found) *found = BPA_T_ANY;
  } else {
    if ((rc = bpa_opnd_scan(ctx, start, end, &opEnd))) return rc;
    int type = kind;
    if (kind == BPA_K_TYPED) {
      type = BPA_T_ANY;
      if ((rc = bpa_p81_find_expr_type(ctx, start, opEnd, &type, BPA_F_VALUE))) return rc;
      if (type >= 0 && type < 32 && (refuse & (1u << type)))
        return bpa_fail(ctx, bpa_skip_white(start, opEnd), BPA_E_ARGS);
    }
    const char *c = start;
    if ((rc = bpa_p80_expression_to_obj(ctx, &c, opEnd, BPA_F_VALUE, &type, code, &n))) return rc;
    if (found) *found = type;
  }
  work.add(code, n);
  work.put(BPA_X_END);
  if (work.full) return bpa_fail(ctx, start, BPA_E_LONG);
  *cursor = opEnd;
  return BPA_OK;
}

int bpa_dispattr(BPA_CTX *ctx, const char **cursor, const char *end, uint8_t *flags) {
  static const BPA_WORD words[] = {{"bl", 1}, {"ri", 2}, {"ul", 4}, {"to", 8}, {"bz", 64}, {nullptr, 0}};
  for (;;) {
    BPA_SYM s;
    int rc = bpa_scan(ctx, *cursor, end, s, 1);
    if (rc) return rc;
    if (s.type != BPA_S_OPTION) return BPA_OK;
    const BPA_WORD *w = words;
    while (w->word && std::strcmp(w->word, s.text) != 0) ++w;
    if (!w->word) return bpa_fail(ctx, s.start, BPA_E_WORD);
    *flags = uint8_t(*flags | w->code);
    BPA_SYM comma;
    if ((rc = bpa_scan(ctx, s.next, end, comma, 0))) return rc;
    if (std::strcmp(comma.text, ",") != 0 || comma.type != BPA_S_PUNCT)
      return bpa_fail(ctx, comma.start, BPA_E_WORD);
    *cursor = comma.next;
  }
}

int bpa_field_target(BPA_CTX *ctx, const BPA_SYM &sym, int stmt, const char *end, BpaCode &work) {
  const bool named =
      sym.type == BPA_S_FIELD ||
      (sym.type == BPA_S_NAME && ctx->kwtab == bpa_subr) ||
      ((stmt == BPA_FT_ATTR || stmt == BPA_FT_COLOR) && sym.type == BPA_S_OPTION &&
       bpa_p89_find_field_type(ctx, sym.text) != -1) ||
      ((stmt == BPA_FT_COLOR || stmt == BPA_FT_STOP) && sym.type == BPA_S_NAME && sym.text[0] == '%');
  if (named) {
    work.put(BPA_X_AVAR);
    work.text(sym.text);
  } else if (sym.type == BPA_S_CURFLD && std::strcmp(sym.text, "!fid") == 0) {
    work.put(0);
    work.put(1);
  } else if (sym.type == BPA_S_CURFLD && std::strcmp(sym.text, "!inp") == 0) {
    work.put(0);
    work.put(0);
  } else if (sym.type == BPA_S_IXFLD) {
    uint8_t code[BPA_CODE_MAX];
    uint16_t n = 0;
    const char *c = sym.next;
    int rc = bpa_p4l_ixfld_to_obj(ctx, sym.text, &c, end, code, &n);
    if (rc) return rc;
    work.add(code, n);
  } else {
    return bpa_fail(ctx, sym.start, BPA_E_WORD);
  }
  if (work.full) return bpa_fail(ctx, sym.start, BPA_E_LONG);
  return BPA_OK;
}

// At most five digits and at most 65,535: a longer or larger number would
// not fit the 16-bit field and is refused rather than cut.
int bpa_p20_line_number_to_obj(BPA_CTX *ctx, const char *start, const char *end, uint8_t *line) {
  if (end - start > 5) return bpa_fail(ctx, start, BPA_E_SYNTAX);
  long v = 0;  // the caller passes digits only
  for (const char *d = start; d < end; ++d) v = v * 10 + (*d - '0');
  if (v > 65535) return bpa_fail(ctx, start, BPA_E_SYNTAX);
  bpa_line_setno(line, uint16_t(v));
  return BPA_OK;
}

int bpa_p3j_illegal_stm(BPA_CTX *ctx, const char *keyword, const char **cursor, const char *,
                        uint8_t *) {
  return bpa_fail(ctx, *cursor - std::strlen(keyword), BPA_E_NOTALLOWED);
}
