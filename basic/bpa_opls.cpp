// Table-driven operand lists: the statements whose sub-operation word
// selects a fixed list of operands (buf_op, key_op, obj_op, ups_op, os_op,
// file_op, dde_op, tool_op, dbox_op, dial_op, field_op) describe each word
// by a row {word, code, format number, operands} and share the reading of
// the word, the operands, the hook reports and the write here.
//
// Statement written: [op][length][code] { operand-code [1] }.
#include <algorithm>

#include "bpa_int.h"

namespace {

// A reference whose text ends where the operand scan ends (not at the next
// ',' whatever surrounds it).
int scannedRef(BPA_CTX *ctx, const char **cursor, const char *end, int type, BpaCode &work) {
  const char *opEnd;
  int rc;
  if ((rc = bpa_opnd_scan(ctx, *cursor, end, &opEnd))) return rc;
  uint8_t code[BPA_CODE_MAX];
  uint16_t n = 0;
  const char *c = *cursor;
  if ((rc = bpa_p83_ref_to_obj(ctx, &c, opEnd, type, code, &n))) return rc;
  work.add(code, n);
  work.put(BPA_X_END);
  if (work.full) return bpa_fail(ctx, *cursor, BPA_E_LONG);
  *cursor = opEnd;
  return BPA_OK;
}

// The type of the operand text behind *cursor (up to the operand scan's end).
int operandType(BPA_CTX *ctx, const char *start, const char *end, int *type) {
  const char *opEnd;
  int rc;
  if ((rc = bpa_opnd_scan(ctx, start, end, &opEnd))) return rc;
  *type = BPA_T_ANY;
  return bpa_p81_find_expr_type(ctx, start, opEnd, type, BPA_F_VALUE);
}

}  // namespace

void bpa_hook_text(BPA_CTX *ctx, int kind, int code, const char *from, const char *to) {
  const char *b = bpa_skip_white(from, to), *e = to;
  while (e > b && bpa_is_white(static_cast<unsigned char>(e[-1]))) --e;
  char text[BPA_SYM_SIZE];
  const size_t n = std::min(size_t(e - b), size_t(BPA_SYM_SIZE - 1));
  std::memcpy(text, b, n);
  text[n] = 0;
  bpa_call_hook(ctx, kind, code, text, text + n);
}

int bpa_opword(BPA_CTX *ctx, const char **cursor, const char *end, const BPA_OPSTM *table,
               const BPA_OPSTM **row) {
  BPA_SYM s;
  int rc = bpa_scan(ctx, *cursor, end, s, 0);
  if (rc) return rc;
  for (const BPA_OPSTM *r = table; r->word; ++r) {
    if (std::strcmp(r->word, s.text) == 0) {
      *row = r;
      *cursor = s.next;
      return BPA_OK;
    }
  }
  return bpa_fail(ctx, s.start, BPA_E_WORD);
}

int bpa_opnd_one(BPA_CTX *ctx, const char **cursor, const char *end, const BPA_OPND &op,
                 BpaCode &work) {
  const char *const from = *cursor;
  int rc;
  if (op.words) {
    BPA_SYM s;
    if ((rc = bpa_scan(ctx, from, end, s, 0))) return rc;
    const char *const *w = op.words;
    while (*w && std::strcmp(*w, s.text) != 0) ++w;
    if (!*w) return bpa_fail(ctx, s.start, BPA_E_FORM);
  }
  if ((op.flags & BPA_O_EMPTY) && bpa_skip_white(from, end) < end && *bpa_skip_white(from, end) == ',') {
    work.put(BPA_X_END);
    *cursor = bpa_skip_white(from, end);
    return BPA_OK;
  }
  int kind = op.kind;
  if (op.flags & BPA_O_STRUCT) {
    int type;
    if ((rc = operandType(ctx, from, end, &type))) return rc;
    if (type == BPA_T_STRUCT) kind = BPA_T_STRUCT;
  }
  if (kind >= BPA_K_REF && (op.flags & BPA_O_SCAN))
    rc = scannedRef(ctx, cursor, end, kind - BPA_K_REF, work);
  else
    rc = bpa_opnd(ctx, cursor, end, kind, work);
  if (rc) return rc;
  if (op.hook) bpa_hook_text(ctx, op.hook, op.code, from, *cursor);
  return BPA_OK;
}

int bpa_oplist(BPA_CTX *ctx, const char **cursor, const char *end, const BPA_OPND *ops,
               BpaCode &work, int count) {
  for (int i = 0; i < count && ops[i].kind != BPA_K_END; ++i) {
    bool present;
    int rc = bpa_opnd_comma(ctx, cursor, end, (ops[i].flags & BPA_O_OPT) != 0, &present);
    if (rc) return rc;
    if (!present) break;
    if ((rc = bpa_opnd_one(ctx, cursor, end, ops[i], work))) return rc;
  }
  return BPA_OK;
}

int bpa_opemit(BPA_CTX *ctx, uint8_t *line, uint8_t op, const BpaCode &work, const char *errpos,
               int level) {
  if (work.full) return bpa_fail(ctx, errpos, BPA_E_LONG);
  int rc = bpa_emit(ctx, line, op, work.b, work.n, errpos);
  if (rc) return rc;
  if (level) bpa_raise_format(ctx, level);
  return BPA_OK;
}

int bpa_opstm(BPA_CTX *ctx, uint8_t op, const BPA_OPSTM *table, const char **cursor,
              const char *end, uint8_t *line) {
  const char *p = *cursor;
  const BPA_OPSTM *row;
  int rc;
  if ((rc = bpa_opword(ctx, &p, end, table, &row))) return rc;
  BpaCode work;
  work.put(row->code);
  if ((rc = bpa_oplist(ctx, &p, end, row->op, work))) return rc;
  if ((rc = bpa_opemit(ctx, line, op, work, *cursor, row->level))) return rc;
  *cursor = end;
  return BPA_OK;
}
