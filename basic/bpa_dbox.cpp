// Dialog-box and graph-control statements: dbox_op and gtc_op.
//
//   dbox_op word [, operands]   [37][length][code] { operand [1] }
//   gtc_op word [, operands]    [41][length][code] [ref-4 [1] { any [1] }]   format 7
//
// dbox_op: the codes 0 to 8 need format 7, the others raise nothing. A first
// operand that reads exactly !controlID (blanks around it aside) is the
// control that raised the event and is written as the literal name
// [62] "!controlID" NUL; getboxattr takes a buffer alone, or a control and
// a buffer.
#include "bpa_int.h"

namespace {
namespace bpa_dbox {

constexpr BPA_OPND B = bpa_op(BPA_K_BUF), N = bpa_op(BPA_K_NUM), A = bpa_op(BPA_K_ALPHA),
                   R3 = bpa_op(BPA_K_REF + 3);

constexpr uint8_t kGetBoxAttr = 7;
const BPA_OPSTM kDboxOp[] = {
    {"setfocus", 0, 7, {A}},
    {"reset", 1, 7, {A}},
    {"refresh", 2, 7, {A}},
    {"getattr", 3, 7, {A, A, R3}},
    {"getallattr", 4, 7, {A, B}},
    {"setattr", 5, 7, {A, A, A}},
    {"setallattr", 6, 7, {A, B}},
    {"getboxattr", kGetBoxAttr, 7, {}},
    {"continue", 8, 7, {A}},
    {"refreshBox", 9, 0, {bpa_op(BPA_K_BUF, BPA_O_OPT)}},
    {"InsertLines", 10, 0, {A, N, N, A, A}},
    {"DeleteLine", 11, 0, {A, N}},
    {"DeleteSubLine", 12, 0, {A, N}},
    {"SetItemContents", 13, 0, {A, N, N, A, A}},
    {"GetItemContents", 14, 0, {A, N, N, A, R3}},
    {"SetProperty", 15, 0, {A, N, N, A, A}},
    {"GetProperty", 16, 0, {A, N, N, A, A}},
    {"GetGraphContents", 17, 0, {A, A, R3}},
    {nullptr, 0, 0, {}},
};

constexpr char kControlId[] = "!controlID";

// getboxattr: a buf_ref alone, or a control and a buffer.
int boxAttr(BPA_CTX *ctx, const char **p, const char *end, BpaCode &work) {
  bool present;
  int rc;
  if ((rc = bpa_opnd_comma(ctx, p, end, false, &present))) return rc;
  BPA_SYM s;
  if ((rc = bpa_scan(ctx, *p, end, s, 0))) return rc;
  if (s.type == BPA_S_BFUNC) return bpa_opnd(ctx, p, end, BPA_K_BUF, work);
  if ((rc = bpa_opnd(ctx, p, end, BPA_K_ALPHA, work))) return rc;
  if ((rc = bpa_opnd_comma(ctx, p, end, false, &present))) return rc;
  return bpa_opnd(ctx, p, end, BPA_K_BUF, work);
}

}  // namespace bpa_dbox
}  // namespace

int bpa_p3u_dboxop_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                          uint8_t *line) {
  const char *p = *cursor;
  const BPA_OPSTM *row;
  int rc;
  if ((rc = bpa_opword(ctx, &p, end, bpa_dbox::kDboxOp, &row))) return rc;
  BpaCode work;
  work.put(row->code);
  if (row->code == bpa_dbox::kGetBoxAttr) {
    if ((rc = bpa_dbox::boxAttr(ctx, &p, end, work))) return rc;
  } else if (row->op[0].kind != BPA_K_END) {
    bool present;
    if ((rc = bpa_opnd_comma(ctx, &p, end, (row->op[0].flags & BPA_O_OPT) != 0, &present))) return rc;
    if (present) {
      const char *opEnd;
      if ((rc = bpa_opnd_scan(ctx, p, end, &opEnd))) return rc;
      const char *b = bpa_skip_white(p, opEnd), *e = opEnd;
      while (e > b && bpa_is_white(static_cast<unsigned char>(e[-1]))) --e;
      if (size_t(e - b) == sizeof bpa_dbox::kControlId - 1 && std::memcmp(b, bpa_dbox::kControlId, size_t(e - b)) == 0) {
        work.put(BPA_X_LITNAME);
        work.text(bpa_dbox::kControlId);
        work.put(BPA_X_END);
        p = opEnd;
        bpa_raise_format(ctx, 7);
      } else if ((rc = bpa_opnd_one(ctx, &p, end, row->op[0], work))) {
        return rc;
      }
      if ((rc = bpa_oplist(ctx, &p, end, row->op + 1, work, 4))) return rc;
    }
  }
  if ((rc = bpa_opemit(ctx, line, BPA_OP_DBOX_OP, work, *cursor, row->level))) return rc;
  *cursor = end;
  return BPA_OK;
}

int bpa_p3y_gtcop_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                         uint8_t *line) {
  static const BPA_WORD words[] = {{"control", 0}, {"format", 1}, {"retrieve", 2}, {"save", 3},
                                   {"pack", 4}, {"unpack", 5}, {nullptr, 0}};
  const char *p = *cursor;
  uint8_t code;
  int rc;
  if ((rc = bpa_subop(ctx, &p, end, words, &code))) return rc;
  BpaCode work;
  work.put(code);
  // The control, then any number of values of any type but structure.
  for (int i = 0;; ++i) {
    bool present;
    if ((rc = bpa_opnd_comma(ctx, &p, end, true, &present))) return rc;
    if (!present) break;
    if (i == 0)
      rc = bpa_opnd(ctx, &p, end, BPA_K_REF + 4, work);
    else
      rc = bpa_opnd(ctx, &p, end, BPA_K_TYPED, work, 1u << BPA_T_STRUCT);
    if (rc) return rc;
  }
  if ((rc = bpa_opemit(ctx, line, BPA_OP_GTC_OP, work, *cursor, 7))) return rc;
  *cursor = end;
  return BPA_OK;
}
