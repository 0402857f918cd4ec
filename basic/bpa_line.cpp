// Line compiler: one source line into one byte-code line (header, then the
// statements split at ';'), and the statement dispatcher that hands each
// statement to the compiler its first symbol selects.
#include "bpa_int.h"

const char *bpa_p85_override_alpha_const(const char *quote, const char *end) {
  const char *p = quote + 1;
  while (p < end) {
    if (*p == '"') {
      if (p + 1 < end && p[1] == '"') {
        p += 2;
        continue;
      }
      return p + 1;
    }
    ++p;
  }
  return nullptr;
}

void bpa_p82_check_paranthesis(const char *start, const char *end, int *count) {
  const char *p = start;
  while (p < end) {
    if (*p == '"') {
      p = bpa_p85_override_alpha_const(p, end);
      if (!p) {
        *count = 256;
        return;
      }
      continue;
    }
    if (*p == '(') ++*count;
    else if (*p == ')') --*count;
    ++p;
  }
}

int bpa_p21_statement_to_obj(BPA_CTX *ctx, const char *start, const char *end, uint8_t *line) {
  BPA_SYM s;
  int rc = bpa_scan(ctx, start, end, s, 0);
  if (rc) return rc;
  const char *cur = s.next;
  switch (s.type) {
    case BPA_S_KEYWORD:
      if (s.kw && s.kw->stm) return s.kw->stm(ctx, s.text, &cur, end, line);
      break;
    case BPA_S_LABEL:
      cur = s.start;
      return bpa_p3x_label_to_obj(ctx, s.text, &cur, end, line);
    case BPA_S_NSYS:
      if (std::strcmp(s.text, "!retc") == 0) break;
      [[fallthrough]];
    case BPA_S_CURFLD:
      if (std::strcmp(s.text, "!pre") == 0) break;
      [[fallthrough]];
    case BPA_S_FIELD: case BPA_S_NAME: case BPA_S_ASYS: case BPA_S_QUAL:
    case BPA_S_HASH: case BPA_S_IXFLD: case BPA_S_MULDOT:
      cur = s.start;
      return bpa_p30_let_to_obj(ctx, s.text, &cur, end, line);
    default:
      break;
  }
  return bpa_fail(ctx, s.start, BPA_E_SYNTAX);
}

int bpa_p00_pack(BPA_CTX *ctx, const char **cursor, uint8_t *line) {
  const char *const src = *cursor;
  const char *const end = src + std::strlen(src);
  bpa_line_begin(line);

  const char *p = src;
  if (ctx->labelMode) {
    bpa_line_setno(line, ctx->lineIndex);
  } else {
    p = bpa_skip_white(p, end);
    if (p == end) return BPA_EMPTY;
    const char *d = p;
    while (d < end && bpa_is_digit(static_cast<unsigned char>(*d))) ++d;
    if (d > p) {
      int rc = bpa_p20_line_number_to_obj(ctx, p, d, line);
      if (rc) return rc;
    }
    p = d;
  }
  p = bpa_skip_white(p, end);
  if (p == end) return BPA_EMPTY;
  bpa_line_setindent(line, bpa_indent(int(p - src), ctx->labelMode != 0));

  for (;;) {
    // A comment runs to the first ';', quotes and all.
    BPA_SYM first;
    bool rem = bpa_scan(ctx, p, end, first, 0) == BPA_OK && first.type == BPA_S_KEYWORD &&
               std::strcmp(first.text, "rem") == 0;
    const char *q = p;
    bool blank = true;
    // The balance of parentheses outside string literals, counted on the
    // way (as bpa_p82_check_paranthesis counts it; the plain way calls it).
    int count = 0;
    while (q < end && *q != ';') {
      // Most characters are neither white space nor one to stop at.
      if (!(bpa_chars.of[static_cast<unsigned char>(*q)] & (BpaChars::WHITE | BpaChars::LINE))) {
        blank = false;
        ++q;
        continue;
      }
      if (!rem && *q == '"') {
        const char *r = bpa_p85_override_alpha_const(q, end);
        blank = false;
        if (!r) count = 256;
        q = r ? r : end;
        continue;
      }
      if (*q == '(') ++count;
      else if (*q == ')') --count;
      if (!bpa_is_white(static_cast<unsigned char>(*q))) blank = false;
      ++q;
    }
    const char *stmEnd = q;
    if (q == end)
      while (stmEnd > p && bpa_is_white(static_cast<unsigned char>(stmEnd[-1]))) --stmEnd;
    const char *text = bpa_skip_white(p, stmEnd);

    if (!rem) {
      if (ctx->plain) {
        count = 0;
        bpa_p82_check_paranthesis(p, stmEnd, &count);
      }
      if (count != 0) return bpa_fail(ctx, text, BPA_E_MISSING);
    }
    if (!blank) {
      int rc = bpa_p21_statement_to_obj(ctx, p, stmEnd, line);
      if (rc) return rc;
    } else {
      int rc = bpa_emit(ctx, line, BPA_OP_EMPTY, nullptr, 0, p);
      if (rc) return rc;
    }
    if (q == end) break;
    p = q + 1;
  }
  *cursor = end;
  return BPA_OK;
}
