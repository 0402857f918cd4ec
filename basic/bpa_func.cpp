// Built-in function compilers: the functions with expression arguments
// (abs ... rpos), and buf_ref, hex and struct, whose arguments are
// references or constants.
//
// Code of a function with expression arguments: the arguments' code in
// order, then the operator code and, for the is- and to-functions, one
// sub-function byte:
//
//   abs(x)        ->  [38] x NUL [23]
//   pos(a, b, 3)  ->  [37] a NUL [37] b NUL [40] "+3" NUL [80]
//   isnum(a)      ->  [37] a NUL [55] [3]
//   buf_ref(b)    ->  [62] b NUL [58]
//   hex(4F)       ->  [62] '4' 'F' NUL [61]
//   struct(v, buf_ref(b)) -> [63] [70] [62] v NUL [1] [62] b NUL [58] [1] [71]
#include <memory>
#include <new>

#include "bpa_int.h"

namespace {

struct Fn {
  const char *name;
  uint8_t op;      // operator code
  int sub;         // sub-function byte, -1 for none
  int minArgs, maxArgs;
  int8_t arg[3];   // expected type of each argument
  int level;       // format number the function needs
};

constexpr int8_t N = BPA_T_NUM, A = BPA_T_ALPHA;

const Fn kFns[] = {
    {"abs", BPA_X_ABS, -1, 1, 1, {N}, 1},
    {"int", BPA_X_INT, -1, 1, 1, {N}, 1},
    {"sgn", BPA_X_SGN, -1, 1, 1, {N}, 1},
    {"len", BPA_X_LEN, -1, 1, 1, {A}, 1},
    {"tim", BPA_X_TIM, -1, 1, 1, {N}, 1},
    {"day", BPA_X_DAY, -1, 1, 1, {N}, 1},
    {"sys", BPA_X_SYS, -1, 1, 1, {N}, 1},
    {"num", BPA_X_NUM, -1, 1, 1, {A}, 1},
    {"str", BPA_X_STR, -1, 1, 1, {N}, 1},
    {"ustr", BPA_X_USTR, -1, 1, 1, {N}, 2},
    {"expand", BPA_X_EXPAND, -1, 1, 1, {A}, 3},
    {"veqdir", BPA_X_VEQDIR, -1, 1, 1, {A}, 6},
    {"isalpha", BPA_X_ISFUNC, 0, 1, 1, {A}, 2},
    {"isupper", BPA_X_ISFUNC, 1, 1, 1, {A}, 2},
    {"islower", BPA_X_ISFUNC, 2, 1, 1, {A}, 2},
    {"isnum", BPA_X_ISFUNC, 3, 1, 1, {A}, 2},
    {"isalnum", BPA_X_ISFUNC, 4, 1, 1, {A}, 2},
    {"toupper", BPA_X_TOFUNC, 0, 1, 1, {A}, 2},
    {"tolower", BPA_X_TOFUNC, 1, 1, 1, {A}, 2},
    {"toname", BPA_X_TOFUNC, 2, 1, 1, {A}, 2},
    {"dat", BPA_X_DAT, -1, 2, 2, {N, N}, 1},
    {"cdv", BPA_X_CDV, -1, 2, 2, {N, N}, 1},
    {"cdc", BPA_X_CDC, -1, 2, 2, {N, N}, 1},
    {"veqfile", BPA_X_VEQFILE, -1, 3, 3, {A, A, A}, 6},
    {"pos", BPA_X_POS2, -1, 2, 3, {A, A, N}, 1},
    {"rpos", BPA_X_RPOS, -1, 3, 3, {A, A, N}, 1},
};

const Fn *lookup(const char *name) {
  for (const Fn &f : kFns)
    if (f.name[0] == name[0] && std::strcmp(f.name, name) == 0) return &f;
  return nullptr;
}

// Reads the '(' that must follow a function name; *open gets its position.
int openParen(BPA_CTX *ctx, const char *from, const char *end, const char **open) {
  BPA_SYM s;
  if (int rc = bpa_scan(ctx, from, end, s, 0)) return rc;
  if (s.type != BPA_S_PUNCT || std::strcmp(s.text, "(") != 0)
    return bpa_fail(ctx, s.start, BPA_E_SYNTAX);
  *open = s.start;
  return BPA_OK;
}

// A function with expression arguments.
int argFunction(BPA_CTX *ctx, const char *text, const char **cursor, const char *end,
                uint8_t *out, uint16_t *outLength) {
  const Fn *f = lookup(text);
  if (!f) return bpa_fail(ctx, *cursor, BPA_E_SYNTAX);
  const char *open;
  if (int rc = openParen(ctx, *cursor, end, &open)) return rc;

  // The matching ')' and the top-level commas that end the first arguments;
  // commas beyond the counted ones stay inside the last argument.
  const char *bound[4];
  int nArgs = 1;
  bound[0] = open + 1;
  const char *close = nullptr;
  int depth = 0;
  for (const char *p = open + 1; p < end && !close;) {
    if (*p == '"') {
      const char *q = bpa_p85_override_alpha_const(p, end);
      if (!q) break;
      p = q;
      continue;
    }
    if (*p == '(') {
      ++depth;
    } else if (*p == ')') {
      if (depth-- == 0) close = p;
    } else if (*p == ',' && depth == 0 && nArgs < f->maxArgs) {
      bound[nArgs++] = p + 1;
    }
    ++p;
  }
  if (!close) return bpa_fail(ctx, open + 1, BPA_E_SYNTAX);
  if (nArgs < f->minArgs) return bpa_fail(ctx, close, BPA_E_ARGS);
  bound[nArgs] = close + 1;  // every argument ends one before the next bound

  BpaNest nest(ctx);
  if (int rc = nest.enter(open)) return rc;
  BpaCodeLease allLease(ctx);
  BpaCode *const all = allLease.get();
  BpaCodeLease oneLease(ctx);
  BpaCode *const one = oneLease.get();
  if (!all || !one) return bpa_fail(ctx, open, BPA_E_NOMEM);
  for (int i = 0; i < nArgs; ++i) {
    const char *from = bound[i], *to = bound[i + 1] - 1;
    if (bpa_skip_white(from, to) >= to) return bpa_fail(ctx, from, BPA_E_ARGS);  // argument missing
    // Each argument is compiled for its own type: an argument that leaves
    // no type (a plain name) must not make the next one numeric.
    int type = f->arg[i];
    one->n = 0;
    if (int rc = bpa_p80_expression_to_obj(ctx, &from, to, BPA_F_VALUE, &type, one->b, &one->n))
      return rc;
    all->add(one->b, one->n);
  }
  all->put(f->op == BPA_X_POS2 && nArgs == 3 ? uint8_t(BPA_X_POS3) : f->op);
  if (f->sub >= 0) all->put(uint8_t(f->sub));
  if (all->full) return bpa_fail(ctx, open, BPA_E_LONG);
  std::memcpy(out, all->b, all->n);
  *outLength = all->n;
  *cursor = close + 1;
  bpa_raise_format(ctx, f->level);
  return BPA_OK;
}

// The reference of buf_ref(...) from the '(' on, into c followed by 58;
// *behind gets the position behind the ')'. Brackets are counted, string
// literals are not looked at.
int bufRef(BPA_CTX *ctx, const char *from, const char *end, BpaCode &c, const char **behind) {
  const char *open;
  if (int rc = openParen(ctx, from, end, &open)) return rc;
  const char *close = nullptr;
  int depth = 0;
  for (const char *p = open; p < end; ++p) {
    if (*p == '(') {
      ++depth;
    } else if (*p == ')' && --depth == 0) {
      close = p;
      break;
    }
  }
  if (!close) return bpa_fail(ctx, open + 1, BPA_E_SYNTAX);
  uint8_t ref[BPA_CODE_MAX];
  uint16_t n = 0;
  const char *p = open + 1;
  if (int rc = bpa_p83_ref_to_obj(ctx, &p, close, 0, ref, &n)) return rc;
  c.add(ref, n);
  c.put(BPA_X_BUFREF);
  *behind = close + 1;
  return BPA_OK;
}

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

int bpa_p40_abs_to_obj(BPA_CTX *ctx, const char *t, const char **c, const char *e, uint8_t *o, uint16_t *n) { return argFunction(ctx, t, c, e, o, n); }
int bpa_p42_int_to_obj(BPA_CTX *ctx, const char *t, const char **c, const char *e, uint8_t *o, uint16_t *n) { return argFunction(ctx, t, c, e, o, n); }
int bpa_p43_sgn_to_obj(BPA_CTX *ctx, const char *t, const char **c, const char *e, uint8_t *o, uint16_t *n) { return argFunction(ctx, t, c, e, o, n); }
int bpa_p44_len_to_obj(BPA_CTX *ctx, const char *t, const char **c, const char *e, uint8_t *o, uint16_t *n) { return argFunction(ctx, t, c, e, o, n); }
int bpa_p45_tim_to_obj(BPA_CTX *ctx, const char *t, const char **c, const char *e, uint8_t *o, uint16_t *n) { return argFunction(ctx, t, c, e, o, n); }
int bpa_p46_day_to_obj(BPA_CTX *ctx, const char *t, const char **c, const char *e, uint8_t *o, uint16_t *n) { return argFunction(ctx, t, c, e, o, n); }
int bpa_p47_sys_to_obj(BPA_CTX *ctx, const char *t, const char **c, const char *e, uint8_t *o, uint16_t *n) { return argFunction(ctx, t, c, e, o, n); }
int bpa_p48_dat_to_obj(BPA_CTX *ctx, const char *t, const char **c, const char *e, uint8_t *o, uint16_t *n) { return argFunction(ctx, t, c, e, o, n); }
int bpa_p49_cdv_to_obj(BPA_CTX *ctx, const char *t, const char **c, const char *e, uint8_t *o, uint16_t *n) { return argFunction(ctx, t, c, e, o, n); }
int bpa_p4a_pos_to_obj(BPA_CTX *ctx, const char *t, const char **c, const char *e, uint8_t *o, uint16_t *n) { return argFunction(ctx, t, c, e, o, n); }
int bpa_p4b_num_to_obj(BPA_CTX *ctx, const char *t, const char **c, const char *e, uint8_t *o, uint16_t *n) { return argFunction(ctx, t, c, e, o, n); }
int bpa_p4c_str_to_obj(BPA_CTX *ctx, const char *t, const char **c, const char *e, uint8_t *o, uint16_t *n) { return argFunction(ctx, t, c, e, o, n); }
int bpa_p4d_cdc_to_obj(BPA_CTX *ctx, const char *t, const char **c, const char *e, uint8_t *o, uint16_t *n) { return argFunction(ctx, t, c, e, o, n); }
int bpa_p4e_veqdir_to_obj(BPA_CTX *ctx, const char *t, const char **c, const char *e, uint8_t *o, uint16_t *n) { return argFunction(ctx, t, c, e, o, n); }
int bpa_p4f_veqfile_to_obj(BPA_CTX *ctx, const char *t, const char **c, const char *e, uint8_t *o, uint16_t *n) { return argFunction(ctx, t, c, e, o, n); }
int bpa_p4g_isfunc_to_obj(BPA_CTX *ctx, const char *t, const char **c, const char *e, uint8_t *o, uint16_t *n) { return argFunction(ctx, t, c, e, o, n); }
int bpa_p4h_tofunc_to_obj(BPA_CTX *ctx, const char *t, const char **c, const char *e, uint8_t *o, uint16_t *n) { return argFunction(ctx, t, c, e, o, n); }
int bpa_p4j_expand_to_obj(BPA_CTX *ctx, const char *t, const char **c, const char *e, uint8_t *o, uint16_t *n) { return argFunction(ctx, t, c, e, o, n); }
int bpa_p4o_rpos_to_obj(BPA_CTX *ctx, const char *t, const char **c, const char *e, uint8_t *o, uint16_t *n) { return argFunction(ctx, t, c, e, o, n); }

int bpa_p4i_bufref_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                          uint8_t *out, uint16_t *outLength) {
  BpaCode c;
  const char *behind;
  if (int rc = bufRef(ctx, *cursor, end, c, &behind)) return rc;
  std::memcpy(out, c.b, c.n);
  *outLength = c.n;
  *cursor = behind;
  bpa_raise_format(ctx, 3);
  return BPA_OK;
}

int bpa_p4k_hex_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                       uint8_t *out, uint16_t *outLength) {
  const char *open, *close;
  if (int rc = openParen(ctx, *cursor, end, &open)) return rc;
  if (int rc = bpa_match_bracket(ctx, open, end, &close)) return rc;
  const char *d = bpa_skip_white(open + 1, close);
  if (d >= close) return bpa_fail(ctx, d, BPA_E_SYNTAX);  // hex( )
  if (close - d < 2 || !isHex(d[0]) || !isHex(d[1])) return bpa_fail(ctx, d, BPA_E_FORM);
  if (const char *rest = bpa_skip_white(d + 2, close); rest < close)
    return bpa_fail(ctx, rest, BPA_E_FORM);
  const uint8_t code[] = {BPA_X_LITNAME, uint8_t(d[0]), uint8_t(d[1]), 0, BPA_X_HEX};
  std::memcpy(out, code, sizeof code);
  *outLength = sizeof code;
  *cursor = close + 1;
  bpa_raise_format(ctx, 3);
  return BPA_OK;
}

int bpa_p4m_struct_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                          uint8_t *out, uint16_t *outLength) {
  const char *open, *close;
  if (int rc = openParen(ctx, *cursor, end, &open)) return rc;
  if (int rc = bpa_match_bracket(ctx, open, end, &close)) return rc;
  // The first top-level ',' ends the variable reference.
  const char *comma = nullptr;
  int depth = 0;
  for (const char *p = open + 1; p < close && !comma;) {
    if (*p == '"') {
      const char *q = bpa_p85_override_alpha_const(p, close);
      p = q ? q : close;
      continue;
    }
    if (*p == '(') ++depth;
    else if (*p == ')') --depth;
    else if (*p == ',' && depth == 0) comma = p;
    ++p;
  }
  BpaCode c;
  c.put(BPA_X_STRUCT);
  c.put(BPA_X_ARGS);
  uint8_t ref[BPA_CODE_MAX];
  uint16_t n = 0;
  const char *p = open + 1;
  if (int rc = bpa_p83_ref_to_obj(ctx, &p, comma ? comma : close, 3, ref, &n)) return rc;
  c.add(ref, n);
  c.put(BPA_X_END);
  if (comma) {
    // A buffer given as buf_ref(reference).
    BPA_SYM w;
    if (int rc = bpa_scan(ctx, comma + 1, close, w, 0)) return rc;
    if (w.empty()) return bpa_fail(ctx, w.start, BPA_E_SYNTAX);
    if (w.type != BPA_S_BFUNC) return bpa_fail(ctx, w.start, BPA_E_OPTYPE);
    const char *behind;
    if (int rc = bufRef(ctx, w.next, close, c, &behind)) return rc;
    if (const char *rest = bpa_skip_white(behind, close); rest < close)
      return bpa_fail(ctx, rest, BPA_E_WORD);
    c.put(BPA_X_END);
  }
  c.put(BPA_X_ARGE);
  if (c.full) return bpa_fail(ctx, open, BPA_E_LONG);
  std::memcpy(out, c.b, c.n);
  *outLength = c.n;
  *cursor = close + 1;
  bpa_raise_format(ctx, 7);
  return BPA_OK;
}
