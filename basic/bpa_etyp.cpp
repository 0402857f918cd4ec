// Typing of expression text before it is compiled: the comparison segments
// of a condition (bpa_p88_find_eolb), the type a segment or operand takes
// from its operands (bpa_p81_find_expr_type), and the type of a field of
// the caller's field table (bpa_p89_find_field_type).
//
// A segment runs from one logical word at the top level to the next (or to
// the end, or to a ')' that closes a group opened in front of it), so that
// a and b of "a = "s" and b > 3" are typed one by one: the first alpha, the
// second numeric. A segment's type comes from its first deciding operand
// or operator; with none, an ordering comparison (< > <= >=) makes it
// numeric, and otherwise it is alpha.
#include "bpa_int.h"

namespace {

bool isText(const BPA_SYM &s, const char *t) { return std::strcmp(s.text, t) == 0; }

bool isFunction(const BPA_SYM &s) {
  return s.type == BPA_S_AFUNC || s.type == BPA_S_NFUNC || s.type == BPA_S_BFUNC ||
         s.type == BPA_S_STRUCT || (s.type == BPA_S_STRING && s.kw && s.kw->fun);
}

// Skips the bracket group that opens at *p (after white space when
// white is true); 9 when it is not closed, 15 when want is not there.
int skipGroup(BPA_CTX *ctx, const char **p, const char *end, char want, bool white) {
  const char *q = white ? bpa_skip_white(*p, end) : *p;
  if (q >= end || *q != want) return bpa_fail(ctx, q, BPA_E_FORM);
  const char *close;
  if (int rc = bpa_match_bracket(ctx, q, end, &close)) return rc;
  *p = close + 1;
  return BPA_OK;
}

// The index group of an indexed field and a call group behind it.
int skipIndex(BPA_CTX *ctx, const char **p, const char *end) {
  if (int rc = skipGroup(ctx, p, end, '[', false)) return rc;
  if (*p < end && **p == '(') return skipGroup(ctx, p, end, '(', false);
  return BPA_OK;
}

// Types [p, end); *stop gets the position behind a ')' that ended the scan
// (the group of a recursive call), else end.
int typeOf(BPA_CTX *ctx, const char *p, const char *end, int *type, int flags, int depth,
           const char **stop) {
  const bool cond = (flags & BPA_F_COND) != 0;
  int fallback = BPA_T_ANY;
  BPA_SYM s;
  int rc;
  *stop = end;
  for (;;) {
    if ((rc = bpa_scan(ctx, p, end, s, 0))) return rc;
    if (s.type == BPA_S_LOGIC && (rc = bpa_scan(ctx, s.next, end, s, 0))) return rc;
    p = s.next;
    bool indexed = false;
    switch (s.type) {
      case BPA_S_ARITH:  // a sign
        *type = BPA_T_NUM;
        return BPA_OK;
      case BPA_S_PUNCT: {
        if (!isText(s, "(")) return bpa_fail(ctx, s.start, BPA_E_SYNTAX);
        if (cond) {  // a condition's group is typed when it is compiled
          *type = BPA_T_ANY;
          return BPA_OK;
        }
        if (depth >= BPA_DEPTH_MAX) return bpa_fail(ctx, s.start, BPA_E_LONG);
        int inner = BPA_T_ANY;
        if ((rc = typeOf(ctx, s.next, end, &inner, flags, depth + 1, &p))) return rc;
        if (inner != BPA_T_ANY) {
          *type = inner;
          return BPA_OK;
        }
        break;
      }
      case BPA_S_AFUNC: case BPA_S_STRING: case BPA_S_ASYS:
        *type = BPA_T_ALPHA;
        return BPA_OK;
      case BPA_S_NFUNC: case BPA_S_NUMBER: case BPA_S_NSYS:
        *type = BPA_T_NUM;
        return BPA_OK;
      case BPA_S_BFUNC:
        *type = BPA_T_BUF;
        return BPA_OK;
      case BPA_S_STRUCT:
        *type = BPA_T_STRUCT;
        return BPA_OK;
      case BPA_S_CURFLD:
        if ((isText(s, "!inp") || isText(s, "!fid")) && ctx->fieldType != BPA_T_ANY) {
          *type = ctx->fieldType;
          return BPA_OK;
        }
        break;
      case BPA_S_FIELD:
        *type = bpa_p89_find_field_type(ctx, s.text);
        return BPA_OK;
      case BPA_S_IXFLD:
        indexed = true;
        break;
      case BPA_S_EMP: case BPA_S_NAME: case BPA_S_QUAL: case BPA_S_HASH: case BPA_S_MULDOT:
        break;
      default:
        return bpa_fail(ctx, s.start, BPA_E_SYNTAX);
    }
    if (indexed && (rc = skipIndex(ctx, &p, end))) return rc;

    // The operator.
    if ((rc = bpa_scan(ctx, p, end, s, 0))) return rc;
    switch (s.type) {
      case BPA_S_NONE:
        if (s.text[0]) return bpa_fail(ctx, s.start, BPA_E_WORD);
        *type = fallback != BPA_T_ANY ? fallback : BPA_T_ALPHA;
        return BPA_OK;
      case BPA_S_LOGIC:
        break;
      case BPA_S_COMPARE:
        if (!isText(s, "=") && !isText(s, "<>")) fallback = BPA_T_NUM;
        break;
      case BPA_S_CONCAT:
        *type = BPA_T_ALPHA;
        return BPA_OK;
      case BPA_S_ARITH:
        *type = BPA_T_NUM;
        return BPA_OK;
      case BPA_S_PUNCT:
        if (!isText(s, ")")) return bpa_fail(ctx, s.start, BPA_E_WORD);
        *type = fallback;
        *stop = s.next;
        return BPA_OK;
      default:
        return bpa_fail(ctx, s.start, BPA_E_WORD);
    }
    p = s.next;
  }
}

}  // namespace

int bpa_p89_find_field_type(BPA_CTX *ctx, const char *name) {
  for (const BPA_FIELD *f = ctx->fields; f->name; ++f)
    if (std::strcmp(f->name, name) == 0) return f->type;
  return BPA_T_ANY;
}

int bpa_p81_find_expr_type(BPA_CTX *ctx, const char *start, const char *end, int *type,
                           int flags) {
  const char *stop;
  return typeOf(ctx, start, end, type, flags, 0, &stop);
}

int bpa_p88_find_eolb(BPA_CTX *ctx, const char *start, const char *end, const char **segEnd,
                      int depth) {
  const char *p = start;
  BPA_SYM s;
  int rc;
  for (;;) {
    // An operand, after at most one logical word and one sign.
    if ((rc = bpa_scan(ctx, p, end, s, 0))) return rc;
    if (s.type == BPA_S_LOGIC && (rc = bpa_scan(ctx, s.next, end, s, 0))) return rc;
    if (s.type == BPA_S_ARITH && (rc = bpa_scan(ctx, s.next, end, s, 0))) return rc;
    p = s.next;
    if (s.type == BPA_S_PUNCT && isText(s, "(")) {
      if (depth >= BPA_DEPTH_MAX) return bpa_fail(ctx, s.start, BPA_E_LONG);
      if ((rc = bpa_p88_find_eolb(ctx, s.next, end, &p, depth + 1))) return rc;
    } else if (isFunction(s)) {
      if ((rc = skipGroup(ctx, &p, end, '(', true))) return rc;
    } else if (s.type == BPA_S_IXFLD) {
      if ((rc = skipIndex(ctx, &p, end))) return rc;
    } else if (!(s.type >= BPA_S_STRING && s.type <= BPA_S_HASH) && s.type != BPA_S_MULDOT) {
      return bpa_fail(ctx, s.start, BPA_E_SYNTAX);
    }

    // The operator.
    if ((rc = bpa_scan(ctx, p, end, s, 0))) return rc;
    switch (s.type) {
      case BPA_S_NONE:
        if (s.text[0]) return bpa_fail(ctx, s.start, BPA_E_WORD);
        *segEnd = end;
        return BPA_OK;
      case BPA_S_LOGIC:
        if (depth == 0) {
          *segEnd = s.start;
          return BPA_OK;
        }
        break;
      case BPA_S_COMPARE: case BPA_S_CONCAT: case BPA_S_ARITH:
        break;
      case BPA_S_PUNCT:
        if (!isText(s, ")")) return bpa_fail(ctx, s.start, BPA_E_WORD);
        *segEnd = depth > 0 ? s.next : s.start;
        return BPA_OK;
      default:
        return bpa_fail(ctx, s.start, BPA_E_WORD);
    }
    p = s.next;
  }
}
