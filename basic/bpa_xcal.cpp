// External call statements: ups_op, call, os_op, file_op, dde_op, event_op
// and tool_op.
//
//   ups_op|os_op|file_op|dde_op|tool_op word [, operands]
//                        [15|31|34|38|48][length][code] { operand [1] }
//   event_op enable|disable                   [42][3][0|1]              format 7
//   call ups|func|tups(args)                  [12][length][0|1|2] { arg [1] }
//   call name(args)                           [12][length][3] [62] name NUL [1] { arg [1] }
//   call %name(args), call a.b(args)          [12][length][4] [62] name NUL [1] { arg [1] }
//   call a.b.c(args)                          [12][length][5] multi-dot code
//
// Formats of call: 3 for ups and func, 5 tups, 7 a name, 8 the others.
// Server names, file names and program names go to their hooks with the
// type of the operand (1) as code.
#include "bpa_int.h"

namespace {
namespace bpa_xcal {

constexpr BPA_OPND B = bpa_op(BPA_K_BUF), N = bpa_op(BPA_K_NUM), A = bpa_op(BPA_K_ALPHA),
                   R3 = bpa_op(BPA_K_REF + 3);
constexpr BPA_OPND SERVER = bpa_op(BPA_K_ALPHA, 0, BPA_HOOK_SERVER, 1),
                   PROGRAM = bpa_op(BPA_K_ALPHA, 0, BPA_HOOK_PROGRAM, 1),
                   FILE = bpa_op(BPA_K_ALPHA, 0, BPA_HOOK_TEXTFILE, 1);

const BPA_OPSTM kUpsOp[] = {
    {"preload", 1, 3, {SERVER}},
    {"close", 2, 3, {SERVER}},
    {"disconnect", 3, 4, {SERVER}},
    {"loadcap", 4, 6, {A}},
    {"listcap", 5, 6, {A, R3}},
    {"test", 6, 6, {SERVER}},
    {"getcap", 7, 6, {A, A, B}},
    {"appcap", 8, 6, {B, A, A}},
    {"delcap", 9, 6, {A, A}},
    {"listnodes", 10, 6, {R3}},
    {"getnode", 11, 6, {A, B}},
    {"testnode", 12, 6, {A}},
    {nullptr, 0, 0, {}},
};

const BPA_OPSTM kOsOp[] = {
    {"sleep", 1, 4, {N}},
    {"signal", 2, 4, {N, N}},
    {"system", 3, 4, {PROGRAM, bpa_op(BPA_K_REF + 3, BPA_O_OPT)}},
    {"chdir", 4, 4, {A}},
    {"fstat", 5, 0, {A, B}},
    {"testexec", 6, 4, {PROGRAM}},
    {"fontlist", 7, 0, {R3}},
    {"fontsize", 8, 0, {A, R3}},
    {"hourglass", 9, 6, {}},
    {"reset_pointer", 10, 6, {}},
    {"veqsignal", 11, 7, {N, N}},
    {nullptr, 0, 0, {}},
};

const BPA_OPSTM kFileOp[] = {
    {"status", 0, 7, {FILE, B}},
    {"dir", 1, 7, {FILE, A, R3, bpa_op(BPA_K_ALPHA, BPA_O_OPT)}},
    {"read", 2, 7, {FILE, R3}},
    {"write", 3, 7, {A, FILE}},
    {"append", 4, 7, {A, FILE}},
    {"copy", 5, 7, {FILE, FILE}},
    {"remove", 6, 7, {FILE}},
    {"mkdir", 7, 7, {FILE}},
    {"getdir", 8, 7, {R3}},
    {"setdir", 9, 7, {A}},
    {"drives", 10, 7, {R3}},
    {"rename", 11, 7, {FILE, FILE}},
    {"chmod", 12, 7, {FILE, A}},
    {nullptr, 0, 0, {}},
};

// dde_op: references end where the operand scan ends; the data operand of
// advise, request and poke may be a structure instead.
constexpr BPA_OPND SR3 = bpa_op(BPA_K_REF + 3, BPA_O_SCAN),
                   ITEM = bpa_op(BPA_K_REF + 3, BPA_O_SCAN | BPA_O_STRUCT),
                   DATA = bpa_op(BPA_K_ALPHA, BPA_O_STRUCT),
                   NOTIFY = bpa_op(BPA_K_REF + 1, BPA_O_SCAN | BPA_O_OPT);
const BPA_OPSTM kDdeOp[] = {
    {"initiate", 0, 7, {SR3, A, A}},
    {"advise", 1, 7, {A, A, ITEM, NOTIFY}},
    {"unadvise", 2, 7, {A, A}},
    {"request", 3, 7, {A, A, ITEM}},
    {"poke", 4, 7, {A, A, DATA}},
    {"terminate", 5, 7, {A}},
    {"execute", 6, 7, {A, A}},
    {nullptr, 0, 0, {}},
};

constexpr const char *kPositions[] = {"Lower", "Upper", "Left", "Right", nullptr};
constexpr BPA_OPND BAR = bpa_op(BPA_K_REF + 2, BPA_O_SCAN),
                   POS = bpa_op(BPA_K_REF + 3, BPA_O_SCAN, 0, 0, kPositions);
const BPA_OPSTM kToolOp[] = {
    {"AttachFirst", 0, 8, {A, BAR, POS}},
    {"AttachLast", 1, 8, {A, BAR, POS}},
    {"AttachAfter", 2, 8, {A, A, BAR, POS}},
    {"AttachBefore", 3, 8, {A, A, BAR, POS}},
    {"Replace", 4, 8, {A, BAR, A}},
    {"Remove", 5, 8, {A}},
    {"Hide", 6, 8, {A}},
    {"Show", 7, 8, {A}},
    {"SetSoftkey", 8, 8, {A}},
    {"SetGuidance", 9, 8, {A}},
    {"SetStatus", 10, 8, {A}},
    {"SetMessage", 11, 8, {A}},
    {nullptr, 0, 0, {}},
};

// Symbols that can name no call target.
bool noTarget(const BPA_SYM &s) {
  switch (s.type) {
    case BPA_S_NONE: case BPA_S_LOGIC: case BPA_S_COMPARE: case BPA_S_CONCAT: case BPA_S_ARITH:
    case BPA_S_PUNCT: case BPA_S_STRING: case BPA_S_NUMBER: case BPA_S_THEN: case BPA_S_LABEL:
      return true;
    default:
      return false;
  }
}

// call of a method through a multi-dot reference a.b.c(...).
int callMethod(BPA_CTX *ctx, const BPA_SYM &s, const char **cursor, const char *end, uint8_t *line) {
  int kind, rc;
  if ((rc = bpa_p8b_find_muldot_type(ctx, s.start, s.next, &kind))) return rc;
  if (kind != 2) return bpa_fail(ctx, s.start, BPA_E_SYNTAX);
  BpaCode work;
  work.put(5);
  uint8_t code[BPA_CODE_MAX];
  uint16_t n = 0;
  const char *c = s.start;
  if ((rc = bpa_p4n_muldot_to_obj(ctx, s.text, &c, end, code, &n))) return rc;
  work.add(code, n);
  if ((rc = bpa_opemit(ctx, line, BPA_OP_CALL, work, *cursor, 8))) return rc;
  *cursor = end;
  return BPA_OK;
}

}  // namespace bpa_xcal
}  // namespace

int bpa_p3i_upsop_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                         uint8_t *line) {
  return bpa_opstm(ctx, BPA_OP_UPS_OP, bpa_xcal::kUpsOp, cursor, end, line);
}

int bpa_p3o_osop_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                        uint8_t *line) {
  return bpa_opstm(ctx, BPA_OP_OS_OP, bpa_xcal::kOsOp, cursor, end, line);
}

int bpa_p3r_fileop_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                          uint8_t *line) {
  return bpa_opstm(ctx, BPA_OP_FILE_OP, bpa_xcal::kFileOp, cursor, end, line);
}

int bpa_p3v_ddeop_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                         uint8_t *line) {
  return bpa_opstm(ctx, BPA_OP_DDE_OP, bpa_xcal::kDdeOp, cursor, end, line);
}

int bpa_p305_toolop_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                           uint8_t *line) {
  return bpa_opstm(ctx, BPA_OP_TOOL_OP, bpa_xcal::kToolOp, cursor, end, line);
}

int bpa_p3z_eventop_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                           uint8_t *line) {
  static const BPA_WORD words[] = {{"enable", 0}, {"disable", 1}, {nullptr, 0}};
  const char *p = *cursor;
  uint8_t code;
  int rc;
  if ((rc = bpa_subop(ctx, &p, end, words, &code))) return rc;
  if ((rc = bpa_emit(ctx, line, BPA_OP_EVENT_OP, &code, 1, *cursor))) return rc;
  bpa_raise_format(ctx, 7);
  *cursor = end;
  return BPA_OK;
}

// The arguments are the text between the '(' behind the target and its
// matching ')', split at the commas outside inner parentheses and string
// literals; text behind the ')' is ignored.
int bpa_p35_call_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                        uint8_t *line) {
  BPA_SYM s;
  int rc;
  if ((rc = bpa_scan(ctx, *cursor, end, s, 0))) return rc;
  if (s.type == BPA_S_MULDOT) return bpa_xcal::callMethod(ctx, s, cursor, end, line);
  if (bpa_xcal::noTarget(s)) return bpa_fail(ctx, s.start, BPA_E_SYNTAX);

  uint8_t target;
  int level;
  if (std::strcmp(s.text, "ups") == 0 || std::strcmp(s.text, "func") == 0) {
    target = s.text[0] == 'u' ? 0 : 1;
    level = 3;
  } else if (std::strcmp(s.text, "tups") == 0) {
    target = 2;
    level = 5;
  } else if (s.text[0] == '%' || std::strchr(s.text, '.')) {
    target = 4;
    level = 8;
  } else {
    target = 3;
    level = 7;
  }
  BPA_SYM open;
  if ((rc = bpa_scan(ctx, s.next, end, open, 0))) return rc;
  if (open.type != BPA_S_PUNCT || std::strcmp(open.text, "(") != 0)
    return bpa_fail(ctx, open.start, BPA_E_SYNTAX);
  const char *close;
  if ((rc = bpa_match_bracket(ctx, open.start, end, &close))) return rc;

  BpaCode work;
  work.put(target);
  if (target >= 3) {
    work.put(BPA_X_LITNAME);
    work.text(s.text);
    work.put(BPA_X_END);
  }
  const char *p = open.next;
  const bool server = target <= 2;
  // A blank argument list holds no argument; a blank argument is refused.
  for (int i = 0; bpa_skip_white(open.next, close) < close; ++i) {
    const char *argEnd;
    if ((rc = bpa_opnd_scan(ctx, p, close, &argEnd))) return rc;
    const char *at = bpa_skip_white(p, argEnd);
    if (at == argEnd) return bpa_fail(ctx, at, BPA_E_SYNTAX);
    int type = BPA_T_ANY;
    if ((rc = bpa_p81_find_expr_type(ctx, p, argEnd, &type, BPA_F_VALUE))) return rc;
    if ((type == BPA_T_STRUCT && target != 3) || (type == BPA_T_BUF && target == 4))
      return bpa_fail(ctx, at, BPA_E_ARGS);
    if (server && i == 0 && (type == BPA_T_NUM || type == BPA_T_BUF))
      return bpa_fail(ctx, at, BPA_E_OPTYPE);
    uint8_t code[BPA_CODE_MAX];
    uint16_t n = 0;
    const char *c = p;
    if ((rc = bpa_p80_expression_to_obj(ctx, &c, argEnd, BPA_F_VALUE, &type, code, &n))) return rc;
    work.add(code, n);
    work.put(BPA_X_END);
    if (work.full) return bpa_fail(ctx, at, BPA_E_LONG);
    // The server named by the first argument, also when it is the only one.
    if (server && i == 0) bpa_hook_text(ctx, BPA_HOOK_SERVER, BPA_T_ALPHA, p, argEnd);
    if (argEnd >= close) break;
    p = argEnd + 1;  // behind the ','
  }
  if ((rc = bpa_opemit(ctx, line, BPA_OP_CALL, work, *cursor, level))) return rc;
  *cursor = end;
  return BPA_OK;
}
