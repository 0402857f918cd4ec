// Message statements: err, warn, msg_op and sts_op.
//
//   err|warn [attrs,] text     [22|24][length][attributes] text-code
//   msg_op word [, operands]   [29][length][sub-op][attributes] operands
//   sts_op clear|write         [30][length][sub-op][attributes] [text-code]
// The attribute byte or-s the display-attribute words in front of the text
// (bl 1, ri 2, ul 4, to 8, bz 64) and is 0 without them; msg_op and sts_op
// write it for every sub-operation. A text that is the statement's last
// operand runs to the statement's end without an end byte.
//
// msg_op: clear 1, write 2, ack 3 [, object reference], info 4, error 5,
// warning 6, question 7 (attributes and a text), newbox 8 [, title
// [, x, y, width, height]]. Format 4 (clear, write, ack), 5 (info, error,
// warning, question), 7 (newbox). sts_op: clear 1, write 2; format 4.
#include <algorithm>

#include "bpa_int.h"

namespace {

// Display-attribute words, then the rest of the statement as an alpha
// value, into stm behind the attribute byte at stm.b[at].
int attrText(BPA_CTX *ctx, const char *p, const char *end, BpaCode &stm, size_t at) {
  uint8_t flags = 0;
  int rc;
  if ((rc = bpa_dispattr(ctx, &p, end, &flags))) return rc;
  stm.b[at] = flags;
  uint8_t code[BPA_CODE_MAX];
  uint16_t n = 0;
  int type = BPA_T_ALPHA;
  if ((rc = bpa_p80_expression_to_obj(ctx, &p, end, BPA_F_VALUE, &type, code, &n))) return rc;
  stm.add(code, n);
  return BPA_OK;
}

int errWarn(BPA_CTX *ctx, uint8_t op, const char **cursor, const char *end, uint8_t *line) {
  BpaCode stm;
  stm.put(0);
  int rc;
  if ((rc = attrText(ctx, *cursor, end, stm, 0))) return rc;
  if (stm.full) return bpa_fail(ctx, *cursor, BPA_E_LONG);
  if ((rc = bpa_emit(ctx, line, op, stm.b, stm.n, *cursor))) return rc;
  *cursor = end;
  return BPA_OK;
}

}  // namespace

int bpa_p3a_err_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                       uint8_t *line) {
  return errWarn(ctx, BPA_OP_ERR, cursor, end, line);
}

int bpa_p3b_warn_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                        uint8_t *line) {
  return errWarn(ctx, BPA_OP_WARN, cursor, end, line);
}

int bpa_p3k_msgop_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                         uint8_t *line) {
  enum { CLEAR = 1, WRITE, ACK, INFO, ERROR, WARNING, QUESTION, NEWBOX };
  static const BPA_WORD words[] = {{"clear", CLEAR}, {"write", WRITE}, {"ack", ACK},
                                   {"info", INFO}, {"error", ERROR}, {"warning", WARNING},
                                   {"question", QUESTION}, {"newbox", NEWBOX}, {nullptr, 0}};
  const char *p = *cursor;
  uint8_t code;
  int rc;
  if ((rc = bpa_subop(ctx, &p, end, words, &code))) return rc;
  BpaCode stm;
  stm.put(code);
  stm.put(0);  // display attributes
  bool present;
  int level = 4;
  switch (code) {
    case CLEAR:
      break;
    case INFO: case ERROR: case WARNING: case QUESTION:
      level = 5;
      [[fallthrough]];
    case WRITE:
      if ((rc = bpa_opnd_comma(ctx, &p, end, false, &present))) return rc;
      if ((rc = attrText(ctx, p, end, stm, 1))) return rc;
      break;
    case ACK: {
      // The object to acknowledge, optional; introduced by ',' like every
      // other operand.
      if ((rc = bpa_opnd_comma(ctx, &p, end, true, &present))) return rc;
      if (!present) break;
      const char *from = p;
      if ((rc = bpa_opnd(ctx, &p, end, BPA_K_REF + 4, stm))) return rc;
      // The object hook gets the reference as written.
      const char *b = bpa_skip_white(from, p), *e = p;
      while (e > b && bpa_is_white(static_cast<unsigned char>(e[-1]))) --e;
      char text[BPA_SYM_SIZE];
      const size_t n = std::min(size_t(e - b), size_t(BPA_SYM_SIZE - 1));
      std::memcpy(text, b, n);
      text[n] = 0;
      bpa_call_hook(ctx, BPA_HOOK_OBJECT, 5, text, text + n);
      break;
    }
    case NEWBOX:
      // None, a title, or a title and the four numbers of the box.
      level = 7;
      for (int i = 0; i < 5; ++i) {
        if ((rc = bpa_opnd_comma(ctx, &p, end, true, &present))) return rc;
        if (!present) {
          if (i >= 2) return bpa_fail(ctx, p, BPA_E_MISSING);
          break;
        }
        if ((rc = bpa_opnd(ctx, &p, end, i == 0 ? BPA_K_ALPHA : BPA_K_NUM, stm))) return rc;
      }
      break;
    default:
      break;
  }
  if (stm.full) return bpa_fail(ctx, *cursor, BPA_E_LONG);
  if ((rc = bpa_emit(ctx, line, BPA_OP_MSG_OP, stm.b, stm.n, *cursor))) return rc;
  bpa_raise_format(ctx, level);
  *cursor = end;
  return BPA_OK;
}

int bpa_p3l_stsop_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                         uint8_t *line) {
  static const BPA_WORD words[] = {{"clear", 1}, {"write", 2}, {nullptr, 0}};
  const char *p = *cursor;
  uint8_t code;
  int rc;
  if ((rc = bpa_subop(ctx, &p, end, words, &code))) return rc;
  BpaCode stm;
  stm.put(code);
  stm.put(0);  // display attributes
  if (code == 2) {
    bool present;
    if ((rc = bpa_opnd_comma(ctx, &p, end, false, &present))) return rc;
    if ((rc = attrText(ctx, p, end, stm, 1))) return rc;
  }
  if (stm.full) return bpa_fail(ctx, *cursor, BPA_E_LONG);
  if ((rc = bpa_emit(ctx, line, BPA_OP_STS_OP, stm.b, stm.n, *cursor))) return rc;
  bpa_raise_format(ctx, 4);
  *cursor = end;
  return BPA_OK;
}
