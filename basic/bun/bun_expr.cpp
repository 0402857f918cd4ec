// Expression printer: postfix expression code back to infix text.
//
// The code is read left to right. Every operand pushes its text onto the
// context's stack; every operator pops its operands (the right one is the
// top) and pushes the composed text. Nothing is added that the code does
// not hold: parentheses come only from the parenthesis code 34, so
// "x y z 22 19" prints as x+y*z and "x y 19 34 z 22" as (x+y)*z. Argument
// lists, indexes, dotted chains and structures hold expressions of their
// own, each ended by the end code 1; they are printed by recursion, each
// nesting taking one level of ctx->depth (at most BUN_DEPTH_MAX).
//
// Every operand is reported to the operand hook and every operator to the
// operator hook with its code before its text is pushed; a hook may rewrite
// the text. Malformed code (an operator that no row handles, an operand
// missing on the stack, a text without its NUL, a broken chain, a choice
// byte outside its table) stops the printer with 27.
#include <cstdio>

#include "bun_int.h"

namespace {

// Raises ctx->depth for the life of one expression.
struct Depth {
  BUN_CTX *ctx;
  explicit Depth(BUN_CTX *c) : ctx(c) { ++ctx->depth; }
  ~Depth() { --ctx->depth; }
  Depth(const Depth &) = delete;
  Depth &operator=(const Depth &) = delete;
};

// Reports the top of the stack to hook h with code; a hook may rewrite it.
int hookTop(BUN_CTX *ctx, BUN_HOOK h, int code) {
  if (!h) return BUN_OK;
  BunStack &st = ctx->stack;
  char area[BUN_HOOK_AREA];
  const size_t n = st.topLen();
  if (n) std::memcpy(area, st.top(), n);  // an empty stack has no top
  area[n] = 0;
  bun_hook(ctx, h, code, area);
  st.drop();
  return st.push(area, std::strlen(area));
}

// The NUL-terminated text at from (before end): its start and length, and
// the position behind its NUL. 27 without a NUL, 16 beyond 300 characters.
int cstr(const uint8_t *from, const uint8_t *end, const char **s, size_t *n,
         const uint8_t **behind) {
  if (from >= end) return BUN_E_CODE;
  const void *nul = std::memchr(from, 0, size_t(end - from));
  if (!nul) return BUN_E_CODE;
  *s = reinterpret_cast<const char *>(from);
  *n = size_t(static_cast<const uint8_t *>(nul) - from);
  *behind = static_cast<const uint8_t *>(nul) + 1;
  return *n > BUN_TEXT_MAX ? BUN_E_LONG : BUN_OK;
}

int pushOperand(BUN_CTX *ctx, const char *s, size_t n, int code) {
  if (int rc = ctx->stack.push(s, n)) return rc;
  return hookTop(ctx, ctx->operandHook, code);
}

class Printer {
 public:
  Printer(BUN_CTX *ctx, const uint8_t *end) : ctx_(ctx), st_(ctx->stack), end_(end) {}

  // One expression from *p (see bun_x_expr).
  int expr(const uint8_t **p, bool *pushed) {
    *pushed = false;
    if (ctx_->depth >= BUN_DEPTH_MAX) return BUN_E_CODE;
    if (ctx_->depth == 0) st_.reset();
    Depth depth(ctx_);
    const size_t base = st_.count();
    bool atChain = false;
    while (*p < end_) {
      const uint8_t c = **p;
      if (c == BUN_X_END) {
        ++*p;
        break;
      }
      if (c == BUN_X_MDOTSEP || c == BUN_X_MDOTEND) {
        atChain = true;
        break;
      }
      if (int rc = code(p, base)) return rc;
    }
    const size_t got = st_.count() - base;
    if (got == 0) return atChain ? BUN_E_CODE : BUN_EMPTY;
    if (got > 1) return BUN_E_CODE;  // operands no operator took
    if (int rc = hookTop(ctx_, ctx_->operatorHook, BUN_X_END)) return rc;
    *pushed = true;
    return BUN_OK;
  }

  // An expression that must leave a text.
  int operand(const uint8_t **p) {
    bool pushed;
    const int rc = expr(p, &pushed);
    if (rc > BUN_EMPTY) return rc;
    return pushed ? BUN_OK : BUN_E_CODE;
  }

  int forEach(const uint8_t **p) {
    const char *word = **p == BUN_X_INC ? " inC " : **p == BUN_X_INL ? " inL " : nullptr;
    if (!word) return BUN_E_CODE;
    ++*p;
    if (ctx_->depth == 0) st_.reset();
    Depth depth(ctx_);
    int rc;
    if ((rc = operand(p)) || (rc = operand(p))) return rc;
    const char *pieces[] = {"", word, ""};
    return st_.compose(2, pieces);
  }

 private:
  // Composes the top k elements (at least k above base) with pieces and
  // reports the result to the operator hook with hookCode (-1: none).
  int apply(size_t base, size_t k, const char *const *pieces, int hookCode) {
    if (st_.count() < base + k) return BUN_E_CODE;  // an operand is missing
    if (int rc = st_.compose(k, pieces)) return rc;
    return hookCode < 0 ? BUN_OK : hookTop(ctx_, ctx_->operatorHook, hookCode);
  }
  int fn1(size_t base, const char *name, int code) {
    char open[16];
    std::snprintf(open, sizeof open, "%s(", name);
    const char *pieces[] = {open, ")"};
    return apply(base, 1, pieces, code);
  }
  int fnN(size_t base, const char *name, size_t k, int code) {
    char open[16];
    std::snprintf(open, sizeof open, "%s(", name);
    const char *pieces[] = {open, ",", ",", ")"};
    const char *two[] = {open, ",", ")"};
    return apply(base, k, k == 2 ? two : pieces, code);
  }
  int binary(size_t base, const char *op, int code) {
    const char *pieces[] = {"", op, ""};
    return apply(base, 2, pieces, code);
  }

  // The argument list behind a call's 'F': "(" arguments separated by ","
  // ")" appended to the top; the closing 'G' consumed.
  int args(const uint8_t **p) {
    int rc;
    if ((rc = st_.append("("))) return rc;
    bool any = false;
    for (;;) {
      if (*p >= end_) return BUN_E_CODE;
      if (**p == BUN_X_ARGE) {
        ++*p;
        break;
      }
      bool pushed;
      if ((rc = expr(p, &pushed)) > BUN_EMPTY) return rc;
      if (pushed) {
        const char *pieces[] = {"", "", ","};
        rc = st_.compose(2, pieces);
      } else {
        rc = st_.append(",");
      }
      if (rc) return rc;
      any = true;
    }
    if (any) st_.trim();  // the ',' behind the last argument
    return st_.append(")");
  }

  // Field name of number n (codes 35 and 64).
  int field(int n, int code) {
    const char *name = ctx_->fieldName ? ctx_->fieldName(n) : nullptr;
    char undefined[24];
    if (!name) {
      std::snprintf(undefined, sizeof undefined, "UNDEFINED_%d", n);
      name = undefined;
    }
    return pushOperand(ctx_, name, std::strlen(name), code);
  }

  // "%s.%s" of two names (codes 67 and 68).
  int pair(const char *a, size_t an, const char *b, size_t bn, int code) {
    char t[2 * BUN_TEXT_MAX + 2];
    std::memcpy(t, a, an);
    t[an] = '.';
    std::memcpy(t + an + 1, b, bn);
    return pushOperand(ctx_, t, an + 1 + bn, code);
  }

  // The operand of codes 65 to 68: the number of bytes it takes is in its
  // second byte; false when they do not lie before the end or are too few.
  bool sized(const uint8_t *p, size_t least, size_t *len) const {
    if (end_ - p < 2) return false;
    *len = p[1];
    return *len >= least && *len <= size_t(end_ - p);
  }

  int code(const uint8_t **pp, size_t base) {
    const uint8_t *p = *pp;
    const uint8_t c = *p;
    static const char *const kCompare[] = {"=", ">=", ">", "<=", "<", "<>"};
    static const char *const kArith[] = {"+", "-", "/", "*"};
    static const char *const kFn1[] = {"abs", "int", "sgn", "tim", "day", "sys", "len", "num"};
    const char *s;
    size_t n;
    const uint8_t *behind;
    int rc;
    switch (c) {
      case 0: {  // system variable
        if (end_ - p < 2) return BUN_E_CODE;
        const char *w = bun_word(bun_sysvars, p[1]);
        if (!w) return BUN_E_CODE;
        *pp = p + 2;
        return pushOperand(ctx_, w, std::strlen(w), 0);
      }
      case 2: case 3: case 4: case 5: case 6: case 7:
      case 8: case 9: case 10: case 11: case 12: case 13:
        *pp = p + 1;
        return binary(base, kCompare[(c - 2) % 6], c);
      case 14:
        *pp = p + 1;
        return binary(base, "&", c);
      case 15: {
        *pp = p + 1;
        const char *pieces[] = {"", "(", ":", ")"};
        return apply(base, 3, pieces, c);
      }
      case 16:
        *pp = p + 1;
        return fn1(base, "str", c);
      case 17: case 18: {
        *pp = p + 1;
        const char *pieces[] = {c == 17 ? "+" : "-", ""};
        return apply(base, 1, pieces, c);
      }
      case 19: case 20: case 21: case 22:
        *pp = p + 1;
        return binary(base, kArith[c - 19], c);
      case 23: case 24: case 25: case 26: case 27: case 28: case 29: case 30:
        *pp = p + 1;
        return fn1(base, kFn1[c - 23], c);
      case 31: case 32: case 33: case 43:
        *pp = p + 1;
        return fnN(base, c == 31 ? "dat" : c == 32 ? "cdv" : c == 33 ? "pos" : "cdc", 2, c);
      case 34: {
        *pp = p + 1;
        const char *pieces[] = {"(", ")"};
        return apply(base, 1, pieces, c);
      }
      case 35:  // field by number
        if (end_ - p < 2) return BUN_E_CODE;
        *pp = p + 2;
        return field(p[1], c);
      case 37: case 38: case 42: case 51:  // names
        if ((rc = cstr(p + 1, end_, &s, &n, &behind))) return rc;
        *pp = behind;
        return pushOperand(ctx_, s, n, c);
      case 39: {  // string constant, its quotes doubled
        if ((rc = cstr(p + 1, end_, &s, &n, &behind))) return rc;
        char t[BUN_TEXT_MAX + 1];
        size_t k = 0;
        t[k++] = '"';
        for (size_t i = 0; i < n; ++i) {
          if (k + 3 > BUN_TEXT_MAX) return BUN_E_LONG;
          if (s[i] == '"') t[k++] = '"';
          t[k++] = s[i];
        }
        if (k + 1 > BUN_TEXT_MAX) return BUN_E_LONG;
        t[k++] = '"';
        *pp = behind;
        return pushOperand(ctx_, t, k, c);
      }
      case 40: case 60: case 62:  // constants and references kept as text
        if ((rc = cstr(p + 1, end_, &s, &n, &behind))) return rc;
        if (n && s[0] == '+') ++s, --n;
        *pp = behind;
        return pushOperand(ctx_, s, n, c);
      case 44: {
        *pp = p + 1;
        const char *pieces[] = {" not ", ""};
        return apply(base, 1, pieces, c);
      }
      case 45: case 46: case 47:
        *pp = p + 1;
        return binary(base, c == 45 ? " and " : c == 46 ? " or " : " xor ", c);
      case 48: case 52: {  // indexed name: name "[" index "]"
        if ((rc = cstr(p + 1, end_, &s, &n, &behind))) return rc;
        if ((rc = pushOperand(ctx_, s, n, c))) return rc;
        *pp = behind;
        if ((rc = operand(pp))) return rc;
        const char *pieces[] = {"", "[", "]"};
        return apply(base, 2, pieces, -1);
      }
      case 53:
        *pp = p + 1;
        return fn1(base, "veqdir", c);
      case 54:
        *pp = p + 1;
        return fnN(base, "veqfile", 3, c);
      case 55: case 56: {  // is- and to-functions, named by the next byte
        if (end_ - p < 2) return BUN_E_CODE;
        const char *w = bun_word(c == 55 ? bun_isfuncs : bun_tofuncs, p[1]);
        if (!w) return BUN_E_CODE;
        *pp = p + 2;
        return fn1(base, w, p[1]);
      }
      case 57: case 59: case 61:
        *pp = p + 1;
        return fn1(base, c == 57 ? "ustr" : c == 59 ? "expand" : "hex", c);
      case 58:  // buf_ref: its argument to the buffer-reference hook first
        *pp = p + 1;
        if (st_.count() < base + 1) return BUN_E_CODE;
        if ((rc = hookTop(ctx_, ctx_->bufrefHook, 0))) return rc;
        return fn1(base, "buf_ref", c);
      case 63: {  // struct(variable[, buffer])
        if (end_ - p < 2) return BUN_E_CODE;
        *pp = p + 2;  // the code and the 'F'
        if ((rc = operand(pp))) return rc;
        if ((rc = hookTop(ctx_, ctx_->operandHook, c))) return rc;
        if (*pp >= end_) return BUN_E_CODE;
        size_t k = 1;
        if (**pp != BUN_X_ARGE) {
          if ((rc = operand(pp))) return rc;
          k = 2;
        }
        if (*pp >= end_ || **pp != BUN_X_ARGE) return BUN_E_CODE;
        ++*pp;
        const char *one[] = {"struct(", ")"};
        const char *two[] = {"struct(", ",", ")"};
        return apply(base, k, k == 1 ? one : two, -1);
      }
      case 64:  // field by number in the sixth byte
        if (end_ - p < 6) return BUN_E_CODE;
        *pp = p + 6;
        return field(p[5], c);
      case 65: case 66: {  // a name from the seventh byte
        size_t len;
        if (!sized(p, 7, &len)) return BUN_E_CODE;
        if ((rc = cstr(p + 6, p + len, &s, &n, &behind))) return rc;
        *pp = p + len;
        return pushOperand(ctx_, s, n, c);
      }
      case 67: {  // name from the eleventh byte "." name at the offset in the third
        size_t len;
        if (!sized(p, 11, &len) || p[2] >= len) return BUN_E_CODE;
        const char *b;
        size_t bn;
        if ((rc = cstr(p + 10, p + len, &s, &n, &behind))) return rc;
        if ((rc = cstr(p + p[2], p + len, &b, &bn, &behind))) return rc;
        *pp = p + len;
        return pair(s, n, b, bn, c);
      }
      case 68: {  // a buffer by the third byte "." name from the eighth byte
        size_t len;
        if (!sized(p, 8, &len)) return BUN_E_CODE;
        static const char *const kBuffers[] = {"BUF", "dial", "sect", "curr", "step"};
        const char *buf = kBuffers[p[2] >= 1 && p[2] <= 4 ? p[2] : 0];
        if ((rc = cstr(p + 7, p + len, &s, &n, &behind))) return rc;
        *pp = p + len;
        return pair(buf, std::strlen(buf), s, n, c);
      }
      case 69: case 74: {  // call: callee, 'F', arguments, 'G'
        *pp = p + 1;
        if ((rc = operand(pp))) return rc;
        if (c == 69 && (rc = hookTop(ctx_, ctx_->operandHook, c))) return rc;
        if (*pp >= end_) return BUN_E_CODE;
        ++*pp;  // the 'F'
        return args(pp);
      }
      case 75:  // dotted chain
        *pp = p + 1;
        return chain(pp);
      case 80: case 81:
        *pp = p + 1;
        return fnN(base, c == 80 ? "pos" : "rpos", 3, c);
      default:
        return BUN_E_CODE;
    }
  }

  // A dotted chain behind its 'K': parts separated by 'L', ended by 'M';
  // a part followed by 'F' is a call with its argument list.
  int chain(const uint8_t **p) {
    int rc;
    if ((rc = part(p))) return rc;
    for (;;) {
      if (*p >= end_) return BUN_E_CODE;
      if (**p == BUN_X_MDOTEND) {
        ++*p;
        return BUN_OK;
      }
      if (**p != BUN_X_MDOTSEP) return BUN_E_CODE;
      ++*p;
      if ((rc = part(p))) return rc;
      const char *pieces[] = {"", ".", ""};
      if ((rc = st_.compose(2, pieces))) return rc;
    }
  }
  int part(const uint8_t **p) {
    int rc;
    if ((rc = operand(p))) return rc;
    if (*p < end_ && **p == BUN_X_ARGS) {
      ++*p;
      return args(p);
    }
    return BUN_OK;
  }

  BUN_CTX *ctx_;
  BunStack &st_;
  const uint8_t *end_;
};

}  // namespace

int bun_x_expr(BUN_CTX *ctx, const uint8_t **p, const uint8_t *end, bool *pushed) {
  return Printer(ctx, end).expr(p, pushed);
}

int bun_x_foreach(BUN_CTX *ctx, const uint8_t **p, const uint8_t *end) {
  if (*p >= end) return BUN_E_CODE;
  return Printer(ctx, end).forEach(p);
}

int bun_x_into(BUN_CTX *ctx, const uint8_t **p, const uint8_t *end, BunText &t, bool forEach) {
  if (*p >= end) return BUN_EMPTY;
  if (forEach || **p == BUN_X_INC || **p == BUN_X_INL) {
    if (int rc = bun_x_foreach(ctx, p, end)) return rc;
    return ctx->stack.pop(t);
  }
  bool pushed;
  const int rc = bun_x_expr(ctx, p, end, &pushed);
  if (rc > BUN_EMPTY || !pushed) return rc;
  return ctx->stack.pop(t);
}
