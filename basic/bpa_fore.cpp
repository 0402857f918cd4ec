// For Each heads: "variable inC collection" and "variable inL collection".
//
// Code: [78 inC | 79 inL] [62] variable NUL [1] collection [1], where the
// collection is a name operand ([37] plain name, [51] qualified name, [42]
// '#'-name), an indexed field, a multi-dot reference, or the substring or
// call form of a name.
#include "bpa_int.h"

const char *bpa_expr_isForEach(const char *text, const char *end) {
  if (!text || !end) return nullptr;
  for (const char *p = text + 1; p + 3 <= end; ++p)
    if (p[0] == 'i' && p[1] == 'n' && (p[2] == 'C' || p[2] == 'L')) return p + 3;
  return nullptr;
}

int bpa_p8c_foreach_to_obj(BPA_CTX *ctx, const char **cursor, const char *end, uint8_t *out,
                           uint16_t *outLength) {
  BPA_SYM var, word, coll;
  int rc;
  if ((rc = bpa_scan(ctx, *cursor, end, var, 0))) return rc;
  if ((rc = bpa_scan(ctx, var.next, end, word, 0))) return rc;
  const bool inC = std::strcmp(word.text, "inC") == 0;
  const bool inL = std::strcmp(word.text, "inL") == 0;
  if (word.type != BPA_S_NAME || !(inC || inL)) return bpa_fail(ctx, word.start, BPA_E_WORD);
  if (!(var.type == BPA_S_NAME || (inL && (var.type == BPA_S_QUAL || var.type == BPA_S_HASH))))
    return bpa_fail(ctx, var.start, BPA_E_SYNTAX);

  if ((rc = bpa_scan(ctx, word.next, end, coll, 0))) return rc;
  BpaCode c;
  c.put(inC ? BPA_X_INC : BPA_X_INL);
  c.put(BPA_X_LITNAME);
  c.text(var.text);
  c.put(BPA_X_END);
  const char *p = coll.next;
  uint8_t part[BPA_CODE_MAX];
  uint16_t n = 0;
  switch (coll.type) {
    case BPA_S_NAME: c.put(BPA_X_AVAR); c.text(coll.text); break;
    case BPA_S_QUAL: c.put(BPA_X_QUAL); c.text(coll.text); break;
    case BPA_S_HASH: c.put(BPA_X_HASHNAME); c.text(coll.text); break;
    case BPA_S_AFUNC:
      if (!coll.kw || coll.kw->fun != bpa_p41_substring_to_obj) return bpa_fail(ctx, coll.start, BPA_E_SYNTAX);
      if ((rc = bpa_p41_substring_to_obj(ctx, coll.text, &p, end, part, &n))) return rc;
      c.add(part, n);
      break;
    case BPA_S_IXFLD:
      if ((rc = bpa_p4l_ixfld_to_obj(ctx, coll.text, &p, end, part, &n))) return rc;
      c.add(part, n);
      break;
    case BPA_S_MULDOT:
      p = coll.start;
      if ((rc = bpa_p4n_muldot_to_obj(ctx, coll.text, &p, end, part, &n))) return rc;
      c.add(part, n);
      break;
    default:
      return bpa_fail(ctx, coll.start, BPA_E_SYNTAX);
  }
  c.put(BPA_X_END);
  if (c.full) return bpa_fail(ctx, coll.start, BPA_E_LONG);

  BPA_SYM rest;
  if ((rc = bpa_scan(ctx, p, end, rest, 0))) return rc;
  if (!rest.empty()) return bpa_fail(ctx, rest.start, BPA_E_SYNTAX);
  std::memcpy(out, c.b, c.n);
  *outLength = c.n;
  *cursor = end;
  return BPA_OK;
}
