// Compilers of the forms of names: the substring and call form name(...),
// the indexed field name[index] and the multi-dot reference a.b(x).c[i].
//
//   f(1:3)        ->  base [40] "+1" NUL [40] "+3" NUL [15]
//                     (base: [37] f NUL; [51] for a qualified name, [42]
//                     for a '#'-name, [0][n] for !inp !fid !pre, the
//                     indexed-field code for name[i](1:3))
//   f(a, 2)       ->  [69] [62] f NUL [1] [70] a [1] [40] "+2" NUL [1] [71]
//   lib.calc(1)   ->  [74] ... as above (method call: a qualified name or a
//                     '%'-name)
//   f[i]          ->  [48] f NUL index [1]      (a.f[i]: [52])
//   a.b(1).d      ->  [75] [62] a NUL [76] [62] b NUL [1] [70] [40] "+1" NUL
//                     [1] [71] [76] [62] d NUL [77]
#include <memory>
#include <new>

#include "bpa_int.h"

namespace {

// Finds the matching ')' of the '(' at open and the first ':' at its top
// level (null when there is none).
int scanGroup(BPA_CTX *ctx, const char *open, const char *end, const char **close,
              const char **colon) {
  if (int rc = bpa_match_bracket(ctx, open, end, close)) return rc;
  *colon = nullptr;
  int depth = 0;
  for (const char *p = open + 1; p < *close;) {
    if (*p == '"') {
      const char *q = bpa_p85_override_alpha_const(p, *close);
      p = q ? q : *close;
      continue;
    }
    if (*p == '(' || *p == '[') ++depth;
    else if (*p == ')' || *p == ']') --depth;
    else if (*p == ':' && depth == 0 && !*colon) *colon = p;
    ++p;
  }
  return BPA_OK;
}

// Compiles [from, to) as an expression of the given type into c.
int expression(BPA_CTX *ctx, const char *from, const char *to, int type, BpaCode &c,
               int *found = nullptr) {
  BpaCodeLease oneLease(ctx);
  BpaCode *const one = oneLease.get();
  if (!one) return bpa_fail(ctx, from, BPA_E_NOMEM);
  if (int rc = bpa_p80_expression_to_obj(ctx, &from, to, BPA_F_VALUE, &type, one->b, &one->n))
    return rc;
  c.add(one->b, one->n);
  if (found) *found = type;
  return BPA_OK;
}

// The argument list of a call, [70] { argument [1] } [71], from the group
// (open, close). Arguments are typed first; a method call takes no buffer
// reference and no structure.
int callArgs(BPA_CTX *ctx, const char *open, const char *close, bool method, BpaCode &c) {
  c.put(BPA_X_ARGS);
  if (bpa_skip_white(open + 1, close) < close) {
    const char *from = open + 1;
    for (;;) {
      // The argument runs to the next ',' outside brackets and literals.
      const char *to = from;
      int depth = 0;
      while (to < close && !(depth == 0 && *to == ',')) {
        if (*to == '"') {
          const char *q = bpa_p85_override_alpha_const(to, close);
          to = q ? q : close;
          continue;
        }
        if (*to == '(' || *to == '[') ++depth;
        else if (*to == ')' || *to == ']') --depth;
        ++to;
      }
      const char *arg = bpa_skip_white(from, to);
      if (arg >= to) return bpa_fail(ctx, arg, BPA_E_ARGS);  // argument missing
      int type = BPA_T_ANY;
      if (int rc = bpa_p81_find_expr_type(ctx, from, to, &type, BPA_F_VALUE)) return rc;
      if (method && (type == BPA_T_BUF || type == BPA_T_STRUCT)) return bpa_fail(ctx, arg, BPA_E_ARGS);
      if (int rc = expression(ctx, from, to, type, c)) return rc;
      c.put(BPA_X_END);
      if (to >= close) break;
      from = to + 1;
    }
  }
  c.put(BPA_X_ARGE);
  return BPA_OK;
}

// The indexed field name[index] with the '[' at open, into c; *behind gets
// the position behind the ']'.
int indexed(BPA_CTX *ctx, const char *name, const char *open, const char *end, BpaCode &c,
            const char **behind) {
  const char *close;
  if (int rc = bpa_match_bracket(ctx, open, end, &close)) return rc;
  BpaNest nest(ctx);
  if (int rc = nest.enter(open)) return rc;
  c.put(std::strchr(name, '.') ? BPA_X_QIXFLD : BPA_X_IXFLD);
  c.text(name);
  if (int rc = expression(ctx, open + 1, close, BPA_T_ANY, c)) return rc;
  c.put(BPA_X_END);
  *behind = close + 1;
  return BPA_OK;
}

int finish(BPA_CTX *ctx, const BpaCode &c, const char *pos, uint8_t *out, uint16_t *outLength) {
  if (c.full) return bpa_fail(ctx, pos, BPA_E_LONG);
  std::memcpy(out, c.b, c.n);
  *outLength = c.n;
  return BPA_OK;
}

}  // namespace

int bpa_p41_substring_to_obj(BPA_CTX *ctx, const char *text, const char **cursor,
                             const char *end, uint8_t *out, uint16_t *outLength) {
  const char *open = *cursor;
  const size_t len = std::strlen(text);
  const char *start = open - len;  // the name stands right in front of its '('
  if (open >= end || *open != '(') return bpa_fail(ctx, open, BPA_E_SYNTAX);

  // The name's own type: a numeric name has no substring and no call.
  const char *bracket = std::strchr(text, '[');
  int type;
  if (std::strcmp(text, "!inp") == 0 || std::strcmp(text, "!fid") == 0) {
    type = ctx->fieldType;
  } else {
    char base[BPA_SYM_SIZE];
    size_t n = bracket ? size_t(bracket - text) : len;
    std::memcpy(base, text, n);
    base[n] = 0;
    type = bpa_p89_find_field_type(ctx, base);
  }
  if (type == BPA_T_NUM) return bpa_fail(ctx, start, BPA_E_OPTYPE);

  const char *close, *colon;
  if (int rc = scanGroup(ctx, open, end, &close, &colon)) return rc;
  BpaNest nest(ctx);
  if (int rc = nest.enter(open)) return rc;
  BpaCodeLease cLease(ctx);
  BpaCode *const c = cLease.get();
  if (!c) return bpa_fail(ctx, open, BPA_E_NOMEM);

  if (colon) {
    // Substring name(start:length) on the base operand.
    if (std::strcmp(text, "!inp") == 0 || std::strcmp(text, "!fid") == 0 ||
        std::strcmp(text, "!pre") == 0) {
      c->put(BPA_X_SYSVAL);
      c->put(text[1] == 'i' ? 0 : text[1] == 'f' ? 1 : 2);
    } else if (text[0] == '!') {
      c->put(BPA_X_AVAR);
      c->text(text);
    } else if (bracket) {
      // name[index](start:length): the index stands in the source right
      // behind the name.
      char name[BPA_SYM_SIZE];
      size_t n = size_t(bracket - text);
      std::memcpy(name, text, n);
      name[n] = 0;
      const char *behind;
      if (int rc = indexed(ctx, name, start + n, open, *c, &behind)) return rc;
    } else if (std::strchr(text, '.')) {
      c->put(BPA_X_QUAL);
      c->text(text);
    } else if (text[0] == '#') {
      c->put(BPA_X_HASHNAME);
      c->text(text);
    } else {
      c->put(BPA_X_AVAR);
      c->text(text);
    }
    for (const char *from : {open + 1, colon + 1}) {
      const char *to = from == open + 1 ? colon : close;
      const char *arg = bpa_skip_white(from, to);
      if (arg >= to) return bpa_fail(ctx, arg, BPA_E_ARGS);
      if (int rc = expression(ctx, from, to, BPA_T_NUM, *c)) return rc;
    }
    c->put(BPA_X_SUBSTR);
  } else {
    // A call: a method call for a qualified name or a '%'-name, else a
    // call of a user function.
    if (bracket) return bpa_fail(ctx, start, BPA_E_OPTYPE);
    const bool method = std::strchr(text, '.') || text[0] == '%';
    c->put(method ? BPA_X_METHOD : BPA_X_CALL);
    c->put(BPA_X_LITNAME);
    c->text(text);
    c->put(BPA_X_END);
    if (int rc = callArgs(ctx, open, close, method, *c)) return rc;
    if (method) bpa_raise_format(ctx, 8);
  }
  if (int rc = finish(ctx, *c, start, out, outLength)) return rc;
  *cursor = close + 1;
  return BPA_OK;
}

int bpa_p4l_ixfld_to_obj(BPA_CTX *ctx, const char *text, const char **cursor, const char *end,
                         uint8_t *out, uint16_t *outLength) {
  const char *open = *cursor;
  if (open >= end || *open != '[') return bpa_fail(ctx, open, BPA_E_SYNTAX);
  BpaCodeLease cLease(ctx);
  BpaCode *const c = cLease.get();
  if (!c) return bpa_fail(ctx, open, BPA_E_NOMEM);
  const char *behind;
  if (int rc = indexed(ctx, text, open, end, *c, &behind)) return rc;
  if (int rc = finish(ctx, *c, open, out, outLength)) return rc;
  *cursor = behind;
  return BPA_OK;
}

int bpa_p4n_muldot_to_obj(BPA_CTX *ctx, const char *text, const char **cursor, const char *end,
                          uint8_t *out, uint16_t *outLength) {
  const char *p = *cursor;
  const char *refEnd = p + std::strlen(text);
  if (refEnd > end) return bpa_fail(ctx, p, BPA_E_SYNTAX);
  BpaCodeLease cLease(ctx);
  BpaCode *const c = cLease.get();
  if (!c) return bpa_fail(ctx, p, BPA_E_NOMEM);
  c->put(BPA_X_MDOT);
  for (;;) {
    // One part: its name runs to the next '.', '[' or '(' or the end.
    const char *q = p;
    while (q < refEnd && *q != '.' && *q != '[' && *q != '(') ++q;
    if (q == p) return bpa_fail(ctx, p, BPA_E_SYNTAX);
    char name[BPA_SYM_SIZE];
    std::memcpy(name, p, size_t(q - p));
    name[q - p] = 0;
    if (q < refEnd && *q == '[') {
      if (int rc = indexed(ctx, name, q, refEnd, *c, &q)) return rc;
    } else if (q < refEnd && *q == '(') {
      const char *close;
      if (int rc = bpa_match_bracket(ctx, q, refEnd, &close)) return rc;
      BpaNest nest(ctx);
      if (int rc = nest.enter(q)) return rc;
      c->put(BPA_X_LITNAME);
      c->text(name);
      c->put(BPA_X_END);
      if (int rc = callArgs(ctx, q, close, true, *c)) return rc;
      bpa_raise_format(ctx, 8);  // a method call
      q = close + 1;
    } else {
      c->put(BPA_X_LITNAME);
      c->text(name);
    }
    if (q >= refEnd) break;
    if (*q != '.') return bpa_fail(ctx, q, BPA_E_SYNTAX);
    c->put(BPA_X_MDOTSEP);
    p = q + 1;
  }
  c->put(BPA_X_MDOTEND);
  if (int rc = finish(ctx, *c, *cursor, out, outLength)) return rc;
  *cursor = refEnd;
  return BPA_OK;
}

int bpa_p8b_find_muldot_type(BPA_CTX *ctx, const char *start, const char *stop, int *kind) {
  if (stop <= start) return bpa_fail(ctx, start, BPA_E_SYNTAX);
  const unsigned char last = static_cast<unsigned char>(stop[-1]);
  if (bpa_is_namechar(last)) *kind = 0;
  else if (last == ']') *kind = 1;
  else if (last == ')') *kind = 2;
  else return bpa_fail(ctx, stop - 1, BPA_E_SYNTAX);
  return BPA_OK;
}
