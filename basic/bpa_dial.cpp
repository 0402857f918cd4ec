// Dialogue and screen statements: dial_op, mode, gostep, gostate, sect,
// attr, color, field_op, screencopy and clip_op.
//
//   dial_op word [, operands]     [39][length][code] { operand [1] }         format 7
//   mode action, mode             [17][4][action][mode]
//   gostep word / gostate word    [25|27][3][code]                           format 4
//   sect text                     [14][length] text-code (no end byte)
//   attr action, words.., field   [16][length][action][attr] field-target
//                            or   [16][length][action][attr & 0xF0][word] field-target
//   color fg|bg, colour, field    [32][length][5|6][128][word] field-target   format 5
//   field_op word, operands       [35][length][code] { operand [1] }         format 4
//   screencopy file               [36][length] text-code (no end byte)       format 7
//   clip_op word [, operands]     [43][length][code] { operand [1] }         format 7
//
// Words of attr and mode: set 1, res 2, tog 3, def 4; modes au 1, gu 2,
// dropdown 3. The attribute byte of attr: bl 1, ri 2, ul 4, to 8, pr 32, and
// 128 when sp or sb is given; with 128 set the 32-bit attribute word (host
// byte order) follows. Bits of the word: 8 foreground given, 9 background
// given, 10 light foreground, 16-18 foreground colour, 19-21 seven less the
// background colour, 25 bl, 26 to, 28 ri, 29 ul, 30 sp, 31 sb.
#include "bpa_int.h"

namespace {
namespace bpa_dial {

constexpr BPA_OPND A = bpa_op(BPA_K_ALPHA), R3 = bpa_op(BPA_K_REF + 3);

// apply: the dialogue model (to the object hook with code 1), then an
// optional text that may be left empty and an optional buffer.
constexpr BPA_OPND MODEL = bpa_op(BPA_K_REF + 2, 0, BPA_HOOK_OBJECT, 1),
                   EVENT = bpa_op(BPA_K_ALPHA, BPA_O_OPT | BPA_O_EMPTY),
                   DATA = bpa_op(BPA_K_BUF, BPA_O_OPT);
const BPA_OPSTM kDialOp[] = {
    {"apply", 1, 7, {MODEL, EVENT, DATA}},
    {"applyEvent", 1, 7, {MODEL, EVENT, DATA}},
    {"applyParallel", 2, 7, {MODEL, EVENT, DATA}},
    {"applyActivation", 3, 7, {A}},
    {"applyNext", 4, 7, {}},
    {"applyPrevious", 5, 7, {}},
    {"applyTerminate", 6, 7, {A}},
    {nullptr, 0, 0, {}},
};

const BPA_WORD kActions[] = {{"set", 1}, {"res", 2}, {"tog", 3}, {"def", 4}, {nullptr, 0}};

bool isWord(const BPA_SYM &s, const char *w) { return std::strcmp(s.text, w) == 0; }
bool isComma(const BPA_SYM &s) { return s.type == BPA_S_PUNCT && isWord(s, ","); }

// Reads the ',' that must follow; 11 at whatever stands there instead.
int comma(BPA_CTX *ctx, const char **p, const char *end) {
  BPA_SYM s;
  int rc = bpa_scan(ctx, *p, end, s, 0);
  if (rc) return rc;
  if (!isComma(s)) return bpa_fail(ctx, s.start, BPA_E_WORD);
  *p = s.next;
  return BPA_OK;
}

// The rest of the statement as an alpha value expression (no end byte);
// its text goes to the hook of that kind with the code of its type (1).
int restText(BPA_CTX *ctx, const char **cursor, const char *end, uint8_t *line, uint8_t op,
             int hook, int level) {
  BpaCode work;
  int type = BPA_T_ALPHA;
  const char *c = *cursor;
  int rc = bpa_p80_expression_to_obj(ctx, &c, end, BPA_F_VALUE, &type, work.b, &work.n);
  if (rc) return rc;
  bpa_hook_text(ctx, hook, BPA_T_ALPHA, *cursor, end);
  if ((rc = bpa_opemit(ctx, line, op, work, *cursor, level))) return rc;
  *cursor = end;
  return BPA_OK;
}

// The field target and the length check shared by attr and color: the
// statement is written only when the line keeps 8 bytes beyond the target.
int fieldTail(BPA_CTX *ctx, const BPA_SYM &sym, int stmt, const char *end, BpaCode &target,
              const char *errpos, uint8_t *line) {
  int rc = bpa_field_target(ctx, sym, stmt, end, target);
  if (rc) return rc;
  if (size_t(line[0]) + target.n + 8 > size_t(BPA_LINE_MAX)) return bpa_fail(ctx, errpos, BPA_E_LONG);
  return BPA_OK;
}

void putWord(BpaCode &work, uint32_t word) {
  uint8_t b[4];
  std::memcpy(b, &word, 4);  // host byte order
  work.add(b, 4);
}

// gostep and gostate: one word, written as [op][3][code].
int stepWord(BPA_CTX *ctx, uint8_t op, const BPA_WORD *words, const char **cursor, const char *end,
             uint8_t *line) {
  const char *p = *cursor;
  uint8_t code;
  int rc;
  if ((rc = bpa_subop(ctx, &p, end, words, &code))) return rc;
  if ((rc = bpa_emit(ctx, line, op, &code, 1, *cursor))) return rc;
  bpa_raise_format(ctx, 4);
  *cursor = end;
  return BPA_OK;
}

}  // namespace bpa_dial
}  // namespace

int bpa_p3w_dialop_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                          uint8_t *line) {
  return bpa_opstm(ctx, BPA_OP_DIAL_OP, bpa_dial::kDialOp, cursor, end, line);
}

int bpa_p3e_mode_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                        uint8_t *line) {
  static const BPA_WORD modes[] = {{"au", 1}, {"gu", 2}, {"dropdown", 3}, {nullptr, 0}};
  const char *p = *cursor;
  uint8_t code[2];
  int rc;
  if ((rc = bpa_subop(ctx, &p, end, bpa_dial::kActions, &code[0]))) return rc;
  if ((rc = bpa_dial::comma(ctx, &p, end))) return rc;
  if ((rc = bpa_subop(ctx, &p, end, modes, &code[1]))) return rc;
  if ((rc = bpa_emit(ctx, line, BPA_OP_MODE, code, 2, *cursor))) return rc;
  *cursor = end;
  return BPA_OK;
}

int bpa_p3m_gostep_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                          uint8_t *line) {
  static const BPA_WORD words[] = {{"eos", 1}, {"postproc", 2}, {"next", 3}, {nullptr, 0}};
  return bpa_dial::stepWord(ctx, BPA_OP_GOSTEP, words, cursor, end, line);
}

int bpa_p3n_gostate_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                           uint8_t *line) {
  static const BPA_WORD words[] = {{"view", 4}, {"execute", 5}, {nullptr, 0}};
  return bpa_dial::stepWord(ctx, BPA_OP_GOSTATE, words, cursor, end, line);
}

int bpa_p36_sect_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                        uint8_t *line) {
  return bpa_dial::restText(ctx, cursor, end, line, BPA_OP_SECT, BPA_HOOK_OBJECT, 0);
}

int bpa_p3t_screencopy_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                              uint8_t *line) {
  return bpa_dial::restText(ctx, cursor, end, line, BPA_OP_SCREENCOPY, BPA_HOOK_TEXTFILE, 7);
}

int bpa_p37_attr_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                        uint8_t *line) {
  // Attribute words: their bit of the attribute byte and of the word.
  struct AttrWord {
    const char *word;
    uint8_t flag;
    uint32_t bit;
  };
  static const AttrWord words[] = {
      {"bl", 1, 1u << 25}, {"ri", 2, 1u << 28}, {"ul", 4, 1u << 29}, {"to", 8, 1u << 26},
      {"pr", 32, 0}, {"sp", 128, 1u << 30}, {"sb", 128, 1u << 31}, {nullptr, 0, 0}};
  const char *p = *cursor;
  uint8_t action;
  int rc;
  if ((rc = bpa_subop(ctx, &p, end, bpa_dial::kActions, &action))) return rc;
  if ((rc = bpa_dial::comma(ctx, &p, end))) return rc;
  BPA_SYM s;
  if ((rc = bpa_scan(ctx, p, end, s, 1))) return rc;
  if ((action == 4) == (s.type == BPA_S_OPTION)) return bpa_fail(ctx, s.start, BPA_E_WORD);
  uint8_t flags = 0;
  uint32_t word = 0;
  while (s.type == BPA_S_OPTION) {
    BPA_SYM next;
    if ((rc = bpa_scan(ctx, s.next, end, next, 1))) return rc;
    if (next.empty()) {
      // An option word that ends the statement names the field.
      if (bpa_p89_find_field_type(ctx, s.text) == -1) s.type = BPA_S_NAME;
      break;
    }
    const AttrWord *w = words;
    while (w->word && !bpa_dial::isWord(s, w->word)) ++w;
    if (!w->word) return bpa_fail(ctx, s.start, BPA_E_WORD);
    flags = uint8_t(flags | w->flag);
    word |= w->bit;
    if (!bpa_dial::isComma(next)) return bpa_fail(ctx, next.start, BPA_E_WORD);
    if ((rc = bpa_scan(ctx, next.next, end, s, 1))) return rc;
  }
  BpaCode target;
  if ((rc = bpa_dial::fieldTail(ctx, s, BPA_FT_ATTR, end, target, *cursor, line))) return rc;
  BpaCode work;
  work.put(action);
  if (flags & 128) {
    work.put(uint8_t(flags & 0xF0));
    bpa_dial::putWord(work, word);
  } else {
    work.put(flags);
  }
  work.add(target.b, target.n);
  if ((rc = bpa_opemit(ctx, line, BPA_OP_ATTR, work, *cursor, 0))) return rc;
  *cursor = end;
  return BPA_OK;
}

int bpa_p3p_colour_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                          uint8_t *line) {
  static const BPA_WORD planes[] = {{"fg", 5}, {"bg", 6}, {nullptr, 0}};
  // Colour numbers; light colours (64 + number) are for the foreground only.
  static const BPA_WORD colours[] = {
      {"black", 0}, {"red", 1}, {"green", 2}, {"yellow", 3}, {"blue", 4}, {"magenta", 5},
      {"cyan", 6}, {"white", 7}, {"dgrey", 64}, {"lred", 65}, {"lgreen", 66}, {"brown", 67},
      {"lblue", 68}, {"lmagenta", 69}, {"lcyan", 70}, {"lgrey", 71}, {"default", 128},
      {nullptr, 0}};
  const char *p = *cursor;
  uint8_t plane;
  int rc;
  if ((rc = bpa_subop(ctx, &p, end, planes, &plane))) return rc;
  if ((rc = bpa_dial::comma(ctx, &p, end))) return rc;
  BPA_SYM s;
  if ((rc = bpa_scan(ctx, p, end, s, 1))) return rc;
  const BPA_WORD *c = colours;
  while (c->word && !bpa_dial::isWord(s, c->word)) ++c;
  if (!c->word || s.type != BPA_S_OPTION || (plane == 6 && (c->code & 64)))
    return bpa_fail(ctx, s.start, BPA_E_WORD);
  uint32_t word = 0;
  if (c->code != 128) {
    const uint32_t n = c->code & 7;
    word = plane == 5 ? (256u | (n << 16) | ((c->code & 64) ? 1024u : 0u)) : (512u | ((7u - n) << 19));
  }
  p = s.next;
  if ((rc = bpa_dial::comma(ctx, &p, end))) return rc;
  if ((rc = bpa_scan(ctx, p, end, s, 1))) return rc;
  BpaCode target;
  if ((rc = bpa_dial::fieldTail(ctx, s, BPA_FT_COLOR, end, target, *cursor, line))) return rc;
  BpaCode work;
  work.put(plane);
  work.put(128);
  bpa_dial::putWord(work, word);
  work.add(target.b, target.n);
  if ((rc = bpa_opemit(ctx, line, BPA_OP_COLOR, work, *cursor, 5))) return rc;
  *cursor = end;
  return BPA_OK;
}

int bpa_p3s_fieldop_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                           uint8_t *line) {
  static const BPA_OPSTM rows[] = {
      {"setattr", 1, 4, {bpa_dial::R3, bpa_dial::R3}},
      {"getattr", 2, 4, {bpa_dial::R3, bpa_dial::R3, bpa_dial::R3}},
      {"defattr", 3, 4, {bpa_dial::R3, bpa_dial::R3}},
      {nullptr, 0, 0, {}},
  };
  const char *p = *cursor;
  const BPA_OPSTM *row;
  int rc;
  if ((rc = bpa_opword(ctx, &p, end, rows, &row))) return rc;
  BpaCode work;
  work.put(row->code);
  if ((rc = bpa_oplist(ctx, &p, end, row->op, work))) return rc;
  if (row->code == 1) {
    // The attributes: an alpha value over the rest of the statement.
    if ((rc = bpa_dial::comma(ctx, &p, end))) return rc;
    uint8_t code[BPA_CODE_MAX];
    uint16_t n = 0;
    int type = BPA_T_ALPHA;
    if ((rc = bpa_p80_expression_to_obj(ctx, &p, end, BPA_F_VALUE, &type, code, &n))) return rc;
    work.add(code, n);
    work.put(BPA_X_END);
  }
  if ((rc = bpa_opemit(ctx, line, BPA_OP_FIELD_OP, work, *cursor, row->level))) return rc;
  *cursor = end;
  return BPA_OK;
}

int bpa_p300_clipop_to_obj(BPA_CTX *ctx, const char *, const char **cursor, const char *end,
                           uint8_t *line) {
  static const BPA_WORD words[] = {{"open", 0}, {"clear", 1}, {"close", 2}, {"put", 3},
                                   {"get", 4}, {nullptr, 0}};
  const char *p = *cursor;
  uint8_t code;
  int rc;
  if ((rc = bpa_subop(ctx, &p, end, words, &code))) return rc;
  BpaCode work;
  work.put(code);
  if (code >= 3) {
    const bool get = code == 4;
    bool present, buffer = false;
    for (int i = 0; i < 4; ++i) {
      if ((rc = bpa_opnd_comma(ctx, &p, end, true, &present))) return rc;
      if (!present) break;
      int kind = BPA_K_ALPHA;
      if (i == 1) {
        // The second operand decides the form: a buffer, or a text (put)
        // or a variable (get).
        const char *opEnd;
        if ((rc = bpa_opnd_scan(ctx, p, end, &opEnd))) return rc;
        int type = BPA_T_ANY;
        if ((rc = bpa_p81_find_expr_type(ctx, p, opEnd, &type, BPA_F_VALUE))) return rc;
        if (type == BPA_T_STRUCT) return bpa_fail(ctx, bpa_skip_white(p, opEnd), BPA_E_ARGS);
        buffer = type == BPA_T_BUF;
        kind = buffer ? BPA_K_BUF : get ? BPA_K_REF + 3 : BPA_K_ALPHA;
      } else if (i >= 2) {
        if (buffer && i == 3) break;
        kind = (get && !buffer) ? BPA_K_REF + 3 : BPA_K_ALPHA;
      }
      if ((rc = bpa_opnd(ctx, &p, end, kind, work))) return rc;
    }
  }
  if ((rc = bpa_opemit(ctx, line, BPA_OP_CLIP_OP, work, *cursor, 7))) return rc;
  *cursor = end;
  return BPA_OK;
}
