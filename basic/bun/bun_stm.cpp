// Statement printer: one byte-code statement back to its source text.
//
// A statement is [opcode][length, header included][operands] (the layouts
// of the operands are the compiler's, see basic/bpa_ctrl.cpp and the other
// statement compilers). The text is the statement's keyword, a blank and
// its operands, in the form the compiler reads back: an operand list is
// "," and an expression for every expression left before the statement's
// end; jump targets are unsigned line numbers (0 to 65535) that the
// jump-target hook may turn into labels. Every statement ends with ";"
// except the if-statement whose statement follows in the line, which ends
// with a blank; then, outside comments, runs of blanks outside double quotes
// are thinned (two become one, three two) and the statement hook is told.
#include <cstdio>

#include "bun_int.h"

namespace {

constexpr uint8_t kIfLine = 6, kIfBlock = 8, kRem = 26;

class Stm {
 public:
  Stm(BUN_CTX *ctx, const uint8_t *s, const uint8_t *e, uint16_t lineNo, BunText &t)
      : ctx_(ctx), p_(s + 2), e_(e), lineNo_(lineNo), t_(t) {}

  int print(uint8_t op) {
    switch (op) {
      case 0: case 1: case 2: case 3: return assign(op == 1 || op == 3);
      case 4: return jump("goto ");
      case 5: return jump("go to ");
      case kIfLine: return ifLine();
      case kIfBlock: return ifBlock();
      case 10: case 11: return onGoto(op == 10 ? " goto " : " go to ");
      case 12: return call();
      case 13: return bufOp();
      case 14: return exprStm("sect ");
      case 15: return opStm("ups_op ", bun_upsops);
      case 16: return attr();
      case 17: return mode();
      case 18: return exprStm("stop ");
      case 19: return opStm("key_op ", bun_keyops);
      case 20: return exprStm("exit ");
      case 21: return exprStm("gosub ");
      case 22: return decorated("err ");
      case 23: return exprStm("return ");
      case 24: return decorated("warn ");
      case 25: return step("gostep ");
      case kRem: return rem();
      case 27: return step("gostate ");
      case 28: return BUN_OK;
      case 29: return message("msg_op ", true);
      case 30: return message("sts_op ", false);
      case 31: return opStm("os_op ", bun_osops);
      case 32: return colour();
      case 33: return opStm("obj_op ", bun_objops);
      case 34: return opStm("file_op ", bun_fileops);
      case 35: return opStm("field_op ", bun_fieldops);
      case 36: return exprStm("screencopy ");
      case 37: return opStm("dbox_op ", bun_dboxops);
      case 38: return opStm("dde_op ", bun_ddeops);
      case 39: return opStm("dial_op ", bun_dialops);
      case 40: return label();
      case 41: return opStm("gtc_op ", bun_gtcops);
      case 42: return opStm("event_op ", bun_eventops);
      case 43: return opStm("clip_op ", bun_clipops);
      case 44: return opStm("var_op ", bun_varops);
      case 45: return raise();
      case 46: return opStm("resume ", bun_resumes);
      case 47: return put("endstep");
      case 48: return opStm("tool_op ", bun_toolops);
      default: return put("Undefined statement");
    }
  }

 private:
  int put(const char *s) { return t_.put(s); }

  // One expression behind the text (nothing for an empty one).
  int expr() {
    const int rc = bun_x_into(ctx_, &p_, e_, t_, false);
    return rc > BUN_EMPTY ? rc : BUN_OK;
  }
  // An expression that runs to the end of the statement.
  int exprStm(const char *kw) {
    if (int rc = put(kw)) return rc;
    return expr();
  }
  // "," and an expression for every expression left.
  int operands() {
    while (p_ < e_) {
      int rc;
      if ((rc = t_.ch(',')) || (rc = expr())) return rc;
    }
    return BUN_OK;
  }
  // The word of the sub-command byte at p_ in table, consumed.
  int word(const BunTable &table) {
    if (p_ >= e_) return BUN_E_CODE;
    const char *w = bun_word(table, *p_);
    if (!w) return BUN_E_CODE;
    ++p_;
    return put(w);
  }
  int opStm(const char *kw, const BunTable &table) {
    int rc;
    if ((rc = put(kw)) || (rc = word(table))) return rc;
    return operands();
  }

  // Jump target: 16 bits, high byte first, printed unsigned; the jump-target
  // hook may replace it (by a label) in its work area.
  int target() {
    if (e_ - p_ < 2) return BUN_E_CODE;
    ctx_->curLine = lineNo_;
    char area[BUN_HOOK_AREA];
    std::snprintf(area, sizeof area, "%u", unsigned(p_[0]) << 8 | p_[1]);
    p_ += 2;
    bun_hook(ctx_, ctx_->targetHook, 0, area);
    return put(area);
  }

  int assign(bool let) {
    // The value first, into a working text; then the target.
    char value[BUN_TEXT_MAX + 1];
    BunText v{value, BUN_TEXT_MAX, 0, BUN_E_LONG};
    value[0] = 0;
    int rc = bun_x_into(ctx_, &p_, e_, v, false);
    if (rc > BUN_EMPTY) return rc;
    if (let && (rc = put("let "))) return rc;
    if (p_ >= e_) return BUN_E_CODE;
    const uint8_t code = *p_;
    if (code == 35) {  // a field by number
      if (e_ - p_ < 2) return BUN_E_CODE;
      const char *name = ctx_->fieldName ? ctx_->fieldName(p_[1]) : nullptr;
      p_ += 2;
      if ((rc = operandText(name ? name : "ERROR", code, name != nullptr))) return rc;
    } else if (code == 0) {  // a system variable
      if (e_ - p_ < 2) return BUN_E_CODE;
      const char *w = bun_word(bun_sysvars, p_[1]);
      if (!w) return BUN_E_CODE;
      p_ += 2;
      if ((rc = operandText(w, code, true))) return rc;
    } else if (code == 48 || code == 52 || code == 75) {  // indexed name, dotted chain
      if ((rc = expr())) return rc;
    } else {  // a name as stored
      const uint8_t *nul = static_cast<const uint8_t *>(std::memchr(p_ + 1, 0, size_t(e_ - p_ - 1)));
      if (!nul) return BUN_E_CODE;
      const size_t n = size_t(nul - p_ - 1);
      if (n > BUN_TEXT_MAX) return BUN_E_LONG;
      char name[BUN_HOOK_AREA];
      std::memcpy(name, p_ + 1, n);
      name[n] = 0;
      p_ = nul + 1;
      if ((rc = operandText(name, code, true))) return rc;
    }
    if ((rc = t_.ch('='))) return rc;
    return t_.put(v.p, v.n);
  }
  // Writes an operand's text, told to the operand hook first when report.
  int operandText(const char *text, int code, bool report) {
    char area[BUN_HOOK_AREA];
    std::snprintf(area, sizeof area, "%s", text);
    if (report) bun_hook(ctx_, ctx_->operandHook, code, area);
    return put(area);
  }

  int jump(const char *kw) {
    const int rc = put(kw);
    return rc ? rc : target();
  }

  int ifLine() {
    if (e_ - p_ < 2) return BUN_E_CODE;
    int rc;
    if ((rc = put("if "))) return rc;
    const uint8_t *const targetAt = e_ - 2;
    if ((rc = bun_x_into(ctx_, &p_, targetAt, t_, false)) > BUN_EMPTY) return rc;
    if ((rc = put(" then "))) return rc;
    p_ = targetAt;
    return target();
  }
  int ifBlock() {
    int rc;
    if ((rc = put("if ")) || (rc = expr())) return rc;
    return put(" then ");
  }
  int onGoto(const char *word) {
    int rc;
    if ((rc = put("on ")) || (rc = expr()) || (rc = put(word))) return rc;
    for (bool first = true; p_ < e_; first = false) {
      if (!first && (rc = t_.ch(','))) return rc;
      if ((rc = target())) return rc;
    }
    return BUN_OK;
  }

  // call ups|func|tups(args), call name(args), call a.b.c(args).
  int call() {
    if (p_ >= e_) return BUN_E_CODE;
    const uint8_t kind = *p_;
    int rc;
    if (kind <= 2) {
      if ((rc = put("call ")) || (rc = put(bun_word(bun_callkinds, kind)))) return rc;
      ++p_;
    } else if (kind == 3 || kind == 4) {
      ++p_;
      if ((rc = put("call "))) return rc;
      const size_t from = t_.n;
      if ((rc = expr())) return rc;
      char area[BUN_HOOK_AREA];
      std::snprintf(area, sizeof area, "%s", t_.p + from);
      bun_hook(ctx_, ctx_->operandHook, kind, area);
    } else if (kind != 5) {
      return BUN_E_CODE;
    }
    if (p_ < e_ && *p_ == 5) {  // a dotted call chain, with its own argument lists
      ++p_;
      if ((rc = put("call "))) return rc;
      return expr();
    }
    if ((rc = t_.ch('('))) return rc;
    bool any = false;
    while (p_ < e_) {
      if ((rc = expr()) || (rc = t_.ch(','))) return rc;
      any = true;
    }
    if (any) t_.cut(1);
    return t_.ch(')');
  }

  int bufOp() {
    int rc;
    if ((rc = put("buf_op "))) return rc;
    const uint8_t code = p_ < e_ ? *p_ : 0;
    if ((rc = word(bun_bufops))) return rc;
    if (code == 3 && (rc = put(",common"))) return rc;
    if (code == 18 && (rc = put(",instance"))) return rc;
    if (code == 20 && (rc = put(",local"))) return rc;
    return operands();
  }

  // Qualifier byte of attr, mode and color; *def is set for "def", whose
  // following byte is skipped (mode reads it as its value).
  int qualifier(bool *def) {
    if (p_ >= e_) return BUN_E_CODE;
    static const char *const kWords[] = {nullptr, "set,", "res,", "tog,", "def,", "fg,", "bg,"};
    const uint8_t q = *p_++;
    *def = q == 4;
    return q < 7 && kWords[q] ? put(kWords[q]) : BUN_OK;
  }
  // Decoration byte: one byte, or five when its bit 0x80 is set (the fourth
  // byte behind it then decides).
  int decorations() {
    if (p_ >= e_) return BUN_E_CODE;
    const uint8_t d = *p_;
    struct Bit {
      uint8_t mask;
      const char *word;
    };
    static const Bit kLong[] = {{0x0C, "to,"}, {0x20, "ul,"}, {0x02, "bl,"},
                                {0x10, "ri,"}, {0x80, "sb,"}, {0x40, "sp,"}};
    static const Bit kShort[] = {{0x08, "to,"}, {0x04, "ul,"}, {0x01, "bl,"}, {0x02, "ri,"}};
    int rc;
    if ((d & 0x40) && (rc = put("bz,"))) return rc;
    if ((d & 0x20) && (rc = put("pr,"))) return rc;
    if (d & 0x80) {
      if (e_ - p_ < 5) return BUN_E_CODE;
      const uint8_t w = p_[4];
      for (const Bit &b : kLong)
        if ((w & b.mask) && (rc = put(b.word))) return rc;
      p_ += 5;
    } else {
      for (const Bit &b : kShort)
        if ((d & b.mask) && (rc = put(b.word))) return rc;
      ++p_;
    }
    return BUN_OK;
  }
  int attr() {
    bool def;
    int rc;
    if ((rc = put("attr ")) || (rc = qualifier(&def))) return rc;
    if (def) {
      if (p_ >= e_) return BUN_E_CODE;
      ++p_;
    } else if ((rc = decorations())) {
      return rc;
    }
    return expr();
  }
  int mode() {
    bool def;
    int rc;
    if ((rc = put("mode ")) || (rc = qualifier(&def))) return rc;
    if (p_ >= e_) return BUN_E_CODE;
    const uint8_t m = *p_++;
    return put(m == 1 ? "au" : m == 2 ? "gu" : "dropdown");
  }
  int colour() {
    bool def;
    int rc;
    if ((rc = put("color ")) || (rc = qualifier(&def))) return rc;
    if (def) {
      if (p_ >= e_) return BUN_E_CODE;
      ++p_;
    } else {
      if (e_ - p_ < 5) return BUN_E_CODE;
      uint32_t value;
      std::memcpy(&value, p_ + 1, 4);  // machine byte order
      p_ += 5;
      if ((rc = put(bun_colour(value))) || (rc = t_.ch(','))) return rc;
    }
    return expr();
  }
  int decorated(const char *kw) {
    int rc;
    if ((rc = put(kw)) || (rc = decorations())) return rc;
    return expr();
  }

  int step(const char *kw) {
    int rc;
    if ((rc = put(kw))) return rc;
    return word(bun_steps);
  }
  int rem() {
    int rc;
    if ((rc = put("rem "))) return rc;
    const void *nul = std::memchr(p_, 0, size_t(e_ - p_));
    if (!nul) return BUN_E_CODE;
    return t_.put(reinterpret_cast<const char *>(p_), size_t(static_cast<const uint8_t *>(nul) - p_));
  }
  int label() {
    const void *nul = std::memchr(p_, 0, size_t(e_ - p_));
    if (!nul) return BUN_E_CODE;
    const size_t n = size_t(static_cast<const uint8_t *>(nul) - p_);
    if (n > BUN_TEXT_MAX) return BUN_E_LONG;
    char area[BUN_HOOK_AREA];
    std::memcpy(area, p_, n);
    area[n] = 0;
    ctx_->curLine = lineNo_;
    bun_hook(ctx_, ctx_->labelHook, 0, area);
    int rc;
    if ((rc = put(area))) return rc;
    return t_.ch(':');
  }

  // msg_op and sts_op: the operation, then for ack and newbox (msg_op) a
  // skipped byte and operands; else "," (not for clear), the decorations of
  // the operations that write a text (one skipped byte for the others), and
  // one expression.
  int message(const char *kw, bool msg) {
    int rc;
    if ((rc = put(kw))) return rc;
    const uint8_t sub = p_ < e_ ? *p_ : 0;
    if ((rc = word(bun_msgops))) return rc;
    if (msg && (sub == 3 || sub == 8)) {
      if (p_ >= e_) return BUN_E_CODE;
      ++p_;
      return operands();
    }
    if (sub != 1 && (rc = t_.ch(','))) return rc;
    const bool writes = msg ? (sub == 2 || (sub >= 4 && sub <= 7)) : sub == 2;
    if (writes) {
      if ((rc = decorations())) return rc;
    } else {
      if (p_ >= e_) return BUN_E_CODE;
      ++p_;
    }
    return expr();
  }

  int raise() {
    int rc;
    if ((rc = put("raise ")) || (rc = expr()) || (rc = t_.ch(',')) || (rc = word(bun_categories)))
      return rc;
    return operands();
  }

  BUN_CTX *ctx_;
  const uint8_t *p_, *e_;
  uint16_t lineNo_;
  BunText &t_;
};

// Thins runs of blanks in [from, t.n) outside double-quoted runs: where a
// blank is followed by a blank the second goes, and the scan moves on.
void thin(BunText &t, size_t from) {
  char *s = t.p;
  size_t n = t.n, i = from;
  while (i < n) {
    if (s[i] == '"') {
      size_t j = i + 1;
      for (;;) {  // to the closing quote; a quote right behind it continues the run
        while (j < n && s[j] != '"') ++j;
        if (j >= n) break;
        ++j;
        if (j < n && s[j] == '"') {
          ++j;
          continue;
        }
        break;
      }
      i = j;
      continue;
    }
    if (s[i] == ' ' && i + 1 < n && s[i + 1] == ' ') {
      std::memmove(s + i + 1, s + i + 2, n - i - 2);
      --n;
    }
    ++i;
  }
  t.n = n;
  s[n] = 0;
}

}  // namespace

int bun_s_stm(BUN_CTX *ctx, const uint8_t *s, const uint8_t *e, uint16_t lineNo, BunText &t) {
  const uint8_t op = s[0];
  ctx->lastOp = op;
  const size_t from = t.n;
  Stm stm(ctx, s, e, lineNo, t);
  int rc = stm.print(op);
  if (rc > BUN_EMPTY) return rc;
  if (op != kIfBlock && (rc = t.ch(';'))) return rc;
  if (op != kRem) thin(t, from);
  if (ctx->stmHook) {
    // The hook may rewrite the statement in place (at most 300 characters).
    bun_hook(ctx, ctx->stmHook, op, t.p + from);
    const size_t n = from + std::strlen(t.p + from);
    if (n > t.lim) return BUN_E_LONG;
    t.n = n;
  }
  return BUN_OK;
}
