// Internal interface of the VEQ-Basic compiler: the compile context, the
// byte-code emitter, the symbol scanner, the keyword tables, the line
// compiler, the statement-compiler helpers, and the expression, function and
// reference compilers that the statement compilers call.
//
// Conventions shared by every routine declared here:
// - Source text is a range [cursor, end); nothing at or behind end is read.
//   Routines that read take the address of the text pointer ("cursor") and
//   move it as they read.
// - Results are the compiler's codes (BPA_E_... below). On an error the
//   routine that detects it stores the error position through the context's
//   cursor holder (bpa_fail); callers pass a code they get on unchanged.
// - Operand and expression code is written into caller buffers of
//   BPA_CODE_MAX bytes; a compiler whose code would not fit fails with 16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "veq/bpa.h"

// ---------------------------------------------------------------------------
// Result codes.
enum : int {
  BPA_OK = 0,
  BPA_EMPTY = 3,          // nothing to compile
  BPA_E_TARGET = 5,       // jump target not a line number
  BPA_E_NOTALLOWED = 6,   // statement not allowed here, go without to
  BPA_E_MISSING = 7,      // missing part, unbalanced parentheses of a statement
  BPA_E_FUNTYPE = 8,      // function of the wrong result type, wrong operand
  BPA_E_SYNTAX = 9,       // unexpected or missing symbol
  BPA_E_OPTYPE = 10,      // operand type not allowed here
  BPA_E_WORD = 11,        // unexpected operator or word, missing ',' or '='
  BPA_E_OPERATOR = 12,    // operator not allowed for the type
  BPA_E_PAREN = 13,       // unbalanced parentheses in an operand
  BPA_E_ARGS = 14,        // argument count, operand of the wrong type
  BPA_E_FORM = 15,        // malformed name, reference, literal or label
  BPA_E_LONG = 16,        // line or code too long
  BPA_E_NOMEM = 51,
  BPA_E_NOCTX = 90,
  BPA_E_AREA = 92
};

// ---------------------------------------------------------------------------
// Sizes.
constexpr int BPA_LINE_MAX = 255;   // bytes of a byte-code line; characters of a source line
constexpr int BPA_SYM_SIZE = 301;   // symbol text buffer (300 characters and NUL)
constexpr int BPA_NAME_MAX = 30;    // a name, each side of the '.' of a qualified name
constexpr int BPA_KW_MAX = 10;      // longest keyword that is looked up
constexpr int BPA_CODE_MAX = 1024;  // every operand/expression code buffer holds this much
constexpr int BPA_DEPTH_MAX = 64;   // deepest nesting of brackets a recursive compiler follows (16 beyond)

// ---------------------------------------------------------------------------
// Symbol types of the scanner.
enum : int {
  BPA_S_NONE = -1,     // end of text, unclassified word
  BPA_S_KEYWORD = 0,   // statement keyword
  BPA_S_LOGIC = 1,     // and or xor not
  BPA_S_COMPARE = 2,   // = >= > <= < <>
  BPA_S_CONCAT = 3,    // &
  BPA_S_ARITH = 4,     // + - / *
  BPA_S_PUNCT = 5,     // : , ( ) [ ]
  BPA_S_AFUNC = 6,     // alpha function; "_:" substring or call form
  BPA_S_NFUNC = 7,     // numeric function
  BPA_S_BFUNC = 8,     // buf_ref
  BPA_S_STRING = 9,    // string literal; hex
  BPA_S_NUMBER = 10,   // numeric literal
  BPA_S_EMP = 11,      // !emp
  BPA_S_CURFLD = 12,   // !inp !fid !pre
  BPA_S_FIELD = 13,    // field of the caller's field table
  BPA_S_NAME = 14,     // plain name; %-name of an alpha field
  BPA_S_NSYS = 15,     // !retc !guard
  BPA_S_ASYS = 16,     // !controlID; $-name
  BPA_S_QUAL = 17,     // qualified name a.b
  BPA_S_HASH = 18,     // #-name
  BPA_S_OPTION = 19,   // option word (only when asked for)
  BPA_S_DENIED = 20,   // system name this program kind does not allow
  BPA_S_THEN = 21,     // then
  BPA_S_IXFLD = 22,    // "~:" indexed field name[index]
  BPA_S_LABEL = 23,    // label definition name:
  BPA_S_STRUCT = 24,   // struct
  BPA_S_MULDOT = 25    // "~." multi-dot reference a.b.c
};

// Expression types.
enum : int { BPA_T_ANY = -1, BPA_T_NUM = 0, BPA_T_ALPHA = 1, BPA_T_BUF = 2, BPA_T_STRUCT = 5 };

// Expression flags.
enum : int { BPA_F_VALUE = 1, BPA_F_COND = 2 };

// ---------------------------------------------------------------------------
// Statement opcodes (first byte of a statement).
enum : uint8_t {
  BPA_OP_ASSIGN_A = 0, BPA_OP_LET_A = 1, BPA_OP_ASSIGN_N = 2, BPA_OP_LET_N = 3,
  BPA_OP_GOTO = 4, BPA_OP_GO_TO = 5, BPA_OP_IF_LINE = 6, BPA_OP_IF_STM = 8,
  BPA_OP_ON_GOTO = 10, BPA_OP_ON_GO_TO = 11, BPA_OP_CALL = 12, BPA_OP_BUF_OP = 13,
  BPA_OP_SECT = 14, BPA_OP_UPS_OP = 15, BPA_OP_ATTR = 16, BPA_OP_MODE = 17,
  BPA_OP_STOP = 18, BPA_OP_KEY_OP = 19, BPA_OP_EXIT = 20, BPA_OP_GOSUB = 21,
  BPA_OP_ERR = 22, BPA_OP_RETURN = 23, BPA_OP_WARN = 24, BPA_OP_GOSTEP = 25,
  BPA_OP_REM = 26, BPA_OP_GOSTATE = 27, BPA_OP_EMPTY = 28, BPA_OP_MSG_OP = 29,
  BPA_OP_STS_OP = 30, BPA_OP_OS_OP = 31, BPA_OP_COLOR = 32, BPA_OP_OBJ_OP = 33,
  BPA_OP_FILE_OP = 34, BPA_OP_FIELD_OP = 35, BPA_OP_SCREENCOPY = 36, BPA_OP_DBOX_OP = 37,
  BPA_OP_DDE_OP = 38, BPA_OP_DIAL_OP = 39, BPA_OP_LABEL = 40, BPA_OP_GTC_OP = 41,
  BPA_OP_EVENT_OP = 42, BPA_OP_CLIP_OP = 43, BPA_OP_VAR_OP = 44, BPA_OP_RAISE = 45,
  BPA_OP_RESUME = 46, BPA_OP_ENDSTEP = 47, BPA_OP_TOOL_OP = 48
};

// Expression operand and operator codes (postfix code).
enum : uint8_t {
  BPA_X_SYSVAL = 0,     // [0][n]: n 0 !inp, 1 !fid, 2 !pre, 3 !emp
  BPA_X_END = 1,        // end of expression, end of an argument or operand
  BPA_X_AEQ = 2, BPA_X_AGE = 3, BPA_X_AGT = 4, BPA_X_ALE = 5, BPA_X_ALT = 6, BPA_X_ANE = 7,
  BPA_X_NEQ = 8, BPA_X_NGE = 9, BPA_X_NGT = 10, BPA_X_NLE = 11, BPA_X_NLT = 12, BPA_X_NNE = 13,
  BPA_X_CONCAT = 14, BPA_X_SUBSTR = 15, BPA_X_STR = 16, BPA_X_PLUS1 = 17, BPA_X_MINUS1 = 18,
  BPA_X_ADD = 19, BPA_X_SUB = 20, BPA_X_DIV = 21, BPA_X_MUL = 22,
  BPA_X_ABS = 23, BPA_X_INT = 24, BPA_X_SGN = 25, BPA_X_TIM = 26, BPA_X_DAY = 27,
  BPA_X_SYS = 28, BPA_X_LEN = 29, BPA_X_NUM = 30, BPA_X_DAT = 31, BPA_X_CDV = 32,
  BPA_X_POS2 = 33, BPA_X_PAREN = 34,
  BPA_X_AVAR = 37,      // '%' name NUL: alpha variable or field
  BPA_X_NVAR = 38,      // '&' name NUL: numeric variable or field
  BPA_X_ACONST = 39,    // '\'' text NUL
  BPA_X_NCONST = 40,    // '(' '+' digits NUL
  BPA_X_HASHNAME = 42,  // '*' name NUL
  BPA_X_CDC = 43, BPA_X_NOT = 44, BPA_X_AND = 45, BPA_X_OR = 46, BPA_X_XOR = 47,
  BPA_X_IXFLD = 48,     // '0' name NUL index [1]
  BPA_X_QUAL = 51,      // '3' name NUL
  BPA_X_QIXFLD = 52,    // '4' name NUL index [1]
  BPA_X_VEQDIR = 53, BPA_X_VEQFILE = 54, BPA_X_ISFUNC = 55, BPA_X_TOFUNC = 56,
  BPA_X_USTR = 57, BPA_X_BUFREF = 58, BPA_X_EXPAND = 59,
  BPA_X_QREF = 60,      // '<' text NUL: qualified object reference
  BPA_X_HEX = 61,
  BPA_X_LITNAME = 62,   // '>' text NUL: literal name, simple object reference
  BPA_X_STRUCT = 63,    // '?'
  BPA_X_CALL = 69,      // 'E' user function call
  BPA_X_ARGS = 70,      // 'F' argument list opens
  BPA_X_ARGE = 71,      // 'G' argument list closes
  BPA_X_METHOD = 74,    // 'J' method call
  BPA_X_MDOT = 75,      // 'K' multi-dot reference starts
  BPA_X_MDOTSEP = 76,   // 'L' between two parts
  BPA_X_MDOTEND = 77,   // 'M' multi-dot reference ends
  BPA_X_INC = 78,       // 'N' For Each head, inC
  BPA_X_INL = 79,       // 'O' For Each head, inL
  BPA_X_POS3 = 80, BPA_X_RPOS = 81
};

// Operator priorities of the postfix ordering.
enum : int {
  BPA_PRI_OR = 4, BPA_PRI_AND = 5, BPA_PRI_XOR = 6, BPA_PRI_EQ = 9, BPA_PRI_REL = 10,
  BPA_PRI_ADD = 12, BPA_PRI_MUL = 13
};

// ---------------------------------------------------------------------------
// Compilers found through the keyword table.

// Statement compiler: keyword is the text of the symbol that selected it
// (the target's text for an assignment without let, the name for a label);
// *cursor points behind the keyword (at the statement's start for an
// assignment without let and for a label); end is the statement's end;
// line is the byte-code line under construction (byte 0 its length).
typedef int (*BPA_STMFN)(BPA_CTX *ctx, const char *keyword, const char **cursor,
                         const char *end, uint8_t *line);
// Function compiler: text is the symbol's text, *cursor points behind it
// (at the '(' or '[' of "_:" and "~:" forms; at the start of a "~." form);
// writes the operand's code into out (BPA_CODE_MAX bytes) and its length
// into *outLength; leaves *cursor behind what it compiled.
typedef int (*BPA_FUNFN)(BPA_CTX *ctx, const char *text, const char **cursor,
                         const char *end, uint8_t *out, uint16_t *outLength);

// Keyword table entry; a table ends with an entry whose name is empty.
struct BPA_KW {
  char name[12];    // NUL-terminated, NUL-padded
  int16_t type;     // symbol type (BPA_S_...)
  int16_t zero;
  BPA_STMFN stm;    // statement compiler (type 0), or null
  BPA_FUNFN fun;    // function compiler (types 6 to 9, 22, 24, 25), or null
};

// The four tables (bpa_kwtb.cpp).
extern const BPA_KW *const bpa_step;
extern const BPA_KW *const bpa_subr;
extern const BPA_KW *const bpa_field;
extern const BPA_KW *const bpa_guard;
// The index of a keyword table: an open-addressed hash of its names (slot:
// entry number, -1 empty), so that a look-up reads one or two entries
// instead of walking up to 137 of them; per first character, a mask of the
// lengths of the names starting with it, which turns most names
// (variables) away at once; and the entry of each one-character name.
struct BpaKwIndex {
  static constexpr size_t kSlots = 512;
  int16_t slot[kSlots];
  uint16_t lengths[256];
  int16_t single[256];
};
// The slot a name of n >= 1 characters hashes to: from the length and the
// first, second and last characters.
constexpr size_t bpa_kw_hash(const char *name, size_t n) {
  const size_t first = static_cast<unsigned char>(name[0]);
  const size_t second = static_cast<unsigned char>(name[n > 1 ? 1 : 0]);
  const size_t last = static_cast<unsigned char>(name[n - 1]);
  const size_t h = n * 97 + first * 31 + second * 7 + last * 131;
  return (h ^ (h >> 9)) & (BpaKwIndex::kSlots - 1);
}
constexpr bool bpa_kw_same(const BPA_KW &e, const char *name, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (e.name[i] != name[i]) return false;
  return e.name[n] == 0;
}
// The index of one of the four tables, or null for any other table.
const BpaKwIndex *bpa_kw_index(const BPA_KW *table);
// The entry of table named [name, name + n) through its index ix, or null
// (n of 0 or more than BPA_KW_MAX is never found).
[[gnu::always_inline]] inline const BPA_KW *bpa_kw_indexed(const BpaKwIndex *ix,
                                                            const BPA_KW *table, const char *name,
                                                            size_t n) {
  if (n > size_t(BPA_KW_MAX) || n == 0) return nullptr;
  const auto first = static_cast<unsigned char>(name[0]);
  if (!(ix->lengths[first] & (1u << n))) return nullptr;
  if (n == 1) return ix->single[first] < 0 ? nullptr : table + ix->single[first];
  for (size_t h = bpa_kw_hash(name, n);; h = (h + 1) & (BpaKwIndex::kSlots - 1)) {
    const int16_t i = ix->slot[h];
    if (i < 0) return nullptr;
    if (bpa_kw_same(table[i], name, n)) return table + i;
  }
}
// The entry of table named [name, name + n), or null: the four tables are
// looked up through their index, any other table is walked.
const BPA_KW *bpa_kw_find(const BPA_KW *table, const char *name, size_t n);
// The same by walking the table in order (the plain path).
const BPA_KW *bpa_kw_walk(const BPA_KW *table, const char *name, size_t n);

// ---------------------------------------------------------------------------
// The compile context (bpa_intf.cpp).

// Label entry of the label list: a ring kept in name order (see bpa_intf.cpp).
struct BPA_LABEL {
  BPA_LABEL *next, *prev;
  uint16_t index;                // line index of the defining line
  char name[BPA_SYM_SIZE];
};

struct BpaCode;
constexpr int BPA_CODE_POOL = 3 * BPA_DEPTH_MAX + 8;  // levels of work areas the context keeps

struct BPA_CTX {
  const BPA_KW *kwtab;           // keyword table of the program kind
  const char **cursor;           // cursor holder: error positions are stored through it
  uint16_t *formatNo;            // caller's format number (or ownFormat)
  const BPA_FIELD *fields;       // field table, never null
  int32_t fieldType;             // type of !inp and !fid: 0, 1, -1 none
  BPA_HOOK labelHook, serverHook, textHook, objectHook, varHook, progHook;
  BPA_HOOK labelDefHook;         // set only while the label list is built
  int32_t dropRem;               // 1: rem writes no byte code
  BPA_LABEL *labels;             // head of the label ring, or null
  uint16_t lineIndex;            // index of the line among the non-empty lines
  int32_t labelMode;             // 1 from the first bpa_bld_label_list on
  int kind;                      // program kind given to bpa_open
  uint16_t ownFormat;            // format number when the caller gives none
  const char *ownCursor;         // text pointer for entry points with no caller cursor
  char work[BPA_LINE_MAX + 2];   // copy of the routine line being compiled
  // Added for the expression compilers (bpa_expr.cpp): nesting of brackets
  // and function arguments they are compiling now (BPA_DEPTH_MAX at most).
  int nest;
  // Where the last bpa_graph failed in its text (bpa_grph.cpp), or null.
  const char *graphErr;
  // 1: every shortcut of the compiler is off and each step is taken the
  // plain way: keywords found by walking the table, labels by walking the
  // label ring, every line of a routine compiled in both passes, the
  // parentheses of a statement counted in a pass of their own, and work
  // areas allocated per use. The tests compare the two ways.
  int32_t plain;
  // Hooks called so far (a line of the label pass that called none may be
  // copied by the compile pass).
  uint32_t hookCalls;
  // The label pass's kept lines while it runs (bpa_intf.cpp), or null.
  void *passCache;
  // The index of the label list by name (bpa_intf.cpp), or null; lost is 1
  // when memory ran out while it was built (the ring is then walked).
  void *labelIndex;
  int32_t labelIndexLost;
  // The index of the keyword table kwIndexOf (null: none), looked up again
  // when kwtab changes.
  const BPA_KW *kwIndexOf;
  const BpaKwIndex *kwIndex;
  // Work areas of the recursive compilers, one per level in use
  // (BpaCodeLease; allocated on first use, freed by bpa_close), and the
  // number of levels in use now.
  BpaCode *codePool[BPA_CODE_POOL];
  int codeLevel;
};

// Stores pos through the cursor holder and returns code.
int bpa_fail(BPA_CTX *ctx, const char *pos, int code);
// Raises the format number to level (never lowers it).
void bpa_raise_format(BPA_CTX *ctx, int level);
// The compiler's own label hook and label-definition hook.
int bpa_chg_label(BPA_HOOKREC *rec, BPA_CTX *ctx);
int bpa_no_to_label(BPA_HOOKREC *rec, BPA_CTX *ctx);
// Number of label entries named name (0, 1 or more).
int bpa_label_count(const BPA_CTX *ctx, const char *name);
// Compiles one statement [*cursor, end) and appends it to line, whose
// header the caller has written. Not exported: every caller of the library
// compiles whole lines, routines or expressions.
int bpa_stm(const char **cursor, const char *end, uint8_t *line, BPA_CTX *ctx);

// ---------------------------------------------------------------------------
// Byte-code emitter (bpa_code.cpp).

// Line header.
void bpa_line_begin(uint8_t *line);                // length 4, indent 0, number 0
void bpa_line_setno(uint8_t *line, uint16_t no);   // host byte order
uint16_t bpa_line_getno(const uint8_t *line);
void bpa_line_setindent(uint8_t *line, uint8_t indent);
// The indent byte for a statement starting at column col.
uint8_t bpa_indent(int col, bool labelMode);
// True when n more bytes keep the line at most 255 bytes long.
bool bpa_fits(const uint8_t *line, size_t n);
// Appends the statement [op][2 + n][operands] to line; 16 with the error
// position at errpos (nothing written) when the line would pass 255 bytes.
int bpa_emit(BPA_CTX *ctx, uint8_t *line, uint8_t op, const uint8_t *operands, size_t n,
             const char *errpos);
// Writes the pad byte behind a line of odd length; returns the line's
// length rounded up to even (the offset of the next line).
size_t bpa_line_pad(uint8_t *line);

// A work area for operand code: bytes are appended; past BPA_CODE_MAX the
// area is marked full and the bytes are dropped (the owner then fails with 16).
struct BpaCode {
  uint8_t b[BPA_CODE_MAX];
  uint16_t n = 0;
  bool full = false;
  void put(uint8_t c) {
    if (n < BPA_CODE_MAX) b[n++] = c; else full = true;
  }
  void put16be(unsigned v) { put(uint8_t(v >> 8)); put(uint8_t(v)); }
  void text(const char *s) { while (*s) put(uint8_t(*s++)); put(0); }
  void add(const uint8_t *p, size_t k) {
    if (k > size_t(BPA_CODE_MAX - n)) { full = true; return; }
    std::memcpy(b + n, p, k);
    n = uint16_t(n + k);
  }
};

// An empty work area for one level of a recursive compiler: the context
// keeps one per level and hands it out again (the plain way allocates one
// per use). Work areas stay off the stack, so that a nesting of
// BPA_DEPTH_MAX levels cannot exhaust it. get() is null when memory ran out.
class BpaCodeLease {
 public:
  explicit BpaCodeLease(BPA_CTX *ctx) : ctx_(ctx) {
    const int level = ctx->codeLevel++;
    if (!ctx->plain && level < BPA_CODE_POOL) {
      BpaCode *&kept = ctx->codePool[level];
      if (!kept) kept = new (std::nothrow) BpaCode;
      c_ = kept;
    } else {
      c_ = own_ = new (std::nothrow) BpaCode;
    }
    if (c_) {
      c_->n = 0;
      c_->full = false;
    }
  }
  ~BpaCodeLease() {
    --ctx_->codeLevel;
    delete own_;
  }
  BpaCodeLease(const BpaCodeLease &) = delete;
  BpaCodeLease &operator=(const BpaCodeLease &) = delete;
  BpaCode *get() const { return c_; }

 private:
  BPA_CTX *ctx_;
  BpaCode *c_ = nullptr;
  BpaCode *own_ = nullptr;
};

// ---------------------------------------------------------------------------
// Symbol scanner (bpa_scan.cpp).

// Character classes: white space, letters (a character from 192 on counts
// as one), digits, name characters (letters, digits and '_') and the
// characters the line compiler stops at (';', '"', '(' and ')'), read from
// one table built from these rules.
struct BpaChars {
  enum : uint8_t { WHITE = 1, LETTER = 2, DIGIT = 4, NAME = 8, LINE = 16 };
  uint8_t of[256];
  constexpr BpaChars() : of{} {
    for (int c = 0; c < 256; ++c) {
      const bool white = c == ' ' || (c >= 9 && c <= 13);
      const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192;
      const bool digit = c >= '0' && c <= '9';
      of[c] = uint8_t((white ? WHITE : 0) | (letter ? LETTER : 0) | (digit ? DIGIT : 0) |
                      (letter || digit || c == '_' ? NAME : 0) |
                      (c == ';' || c == '"' || c == '(' || c == ')' ? LINE : 0));
    }
  }
};
inline constexpr BpaChars bpa_chars{};
inline bool bpa_is_white(unsigned char c) { return bpa_chars.of[c] & BpaChars::WHITE; }
inline bool bpa_is_letter(unsigned char c) { return bpa_chars.of[c] & BpaChars::LETTER; }
inline bool bpa_is_digit(unsigned char c) { return bpa_chars.of[c] & BpaChars::DIGIT; }
inline bool bpa_is_namechar(unsigned char c) { return bpa_chars.of[c] & BpaChars::NAME; }
inline const char *bpa_skip_white(const char *p, const char *end) {
  while (p < end && bpa_is_white(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// Scans the next symbol of [*cursor, end): *cursor moves to the symbol's
// start, *next behind it (at the '(' or '[' behind the name of "_:" and "~:"
// forms); text (BPA_SYM_SIZE bytes) gets the symbol, *type its symbol type,
// *entry its keyword table entry or null. options 1 recognises option words.
// A symbol longer than 300 characters fails with 16.
int bpa_p84_get_symbol(BPA_CTX *ctx, const char **cursor, const char *end, const char **next,
                       char *text, int *type, const BPA_KW **entry, int options);
// The keyword table entry of name, or null (names of 11 characters or more
// are never found).
const BPA_KW *bpa_p84_get_symbol_helper(BPA_CTX *ctx, const char *name);
// The keyword table entry of [name, name + n), the way the context asks for.
[[gnu::always_inline]] inline const BPA_KW *bpa_kw_lookup(BPA_CTX *ctx, const char *name, size_t n) {
  if (ctx->plain) return bpa_kw_walk(ctx->kwtab, name, n);
  if (ctx->kwIndexOf != ctx->kwtab) {
    ctx->kwIndex = bpa_kw_index(ctx->kwtab);
    ctx->kwIndexOf = ctx->kwtab;
  }
  return ctx->kwIndex ? bpa_kw_indexed(ctx->kwIndex, ctx->kwtab, name, n) : bpa_kw_walk(ctx->kwtab, name, n);
}

// One scanned symbol, for callers that keep several.
struct BPA_SYM {
  const char *start = nullptr;   // first character of the symbol
  const char *next = nullptr;    // behind the symbol
  int type = BPA_S_NONE;
  const BPA_KW *kw = nullptr;
  // Only the first and the last byte are set at first: the scanner writes
  // every text it stores with its NUL, and the last byte ends a text cut
  // short by an error.
  char text[BPA_SYM_SIZE];
  BPA_SYM() {
    text[0] = 0;
    text[BPA_SYM_SIZE - 1] = 0;
  }
  bool empty() const { return text[0] == 0 && type == BPA_S_NONE; }
};
// bpa_p84_get_symbol from from into sym.
int bpa_scan(BPA_CTX *ctx, const char *from, const char *end, BPA_SYM &sym, int options);

// Given the position of a '(' or '[', finds the matching ')' or ']' (nested
// pairs of the same kind counted, string literals skipped) and stores its
// position in *close. 9 with the error position behind the opening bracket
// when end comes first.
int bpa_match_bracket(BPA_CTX *ctx, const char *open, const char *end, const char **close);
// From a '.', skips the parts of a multi-dot tail ('.' name characters and
// one optional bracketed group each); stores the position behind the last
// part in *stop. Errors of the bracket matcher pass through.
int bpa_muldot_tail(BPA_CTX *ctx, const char *dot, const char *end, const char **stop);

// ---------------------------------------------------------------------------
// Line compiler (bpa_line.cpp).

// Compiles the NUL-terminated source line at *cursor into line.
int bpa_p00_pack(BPA_CTX *ctx, const char **cursor, uint8_t *line);
// Compiles the statement [start, end) and appends it to line.
int bpa_p21_statement_to_obj(BPA_CTX *ctx, const char *start, const char *end, uint8_t *line);
// Adds the count of '(' less the count of ')' in [start, end) to *count,
// string literals skipped; an unterminated literal sets *count to 256.
void bpa_p82_check_paranthesis(const char *start, const char *end, int *count);
// From an opening double quote: the position behind the closing one (a
// doubled quote counts as one character of the literal), null when end
// comes first.
const char *bpa_p85_override_alpha_const(const char *quote, const char *end);

// ---------------------------------------------------------------------------
// Statement-compiler helpers (bpa_stmc.cpp).

// A word of a sub-operation table; a table ends with a null word.
struct BPA_WORD {
  const char *word;
  uint8_t code;
};
// Reads the sub-operation word (no option words) and looks it up (exact
// comparison): 11 at the word when it is not in the table.
int bpa_subop(BPA_CTX *ctx, const char **cursor, const char *end, const BPA_WORD *table,
              uint8_t *code);
// Reads the ',' that introduces the next operand of an operand list. An
// optional operand at the end of the statement sets *present false and
// returns 0; anything but ',' fails with 11 at that symbol.
int bpa_opnd_comma(BPA_CTX *ctx, const char **cursor, const char *end, bool optional,
                   bool *present);
// The operand scan: from start, the end of the operand (the next ',' outside
// parentheses and string literals, or end) into *opEnd; a ')' with no '('
// or the end inside parentheses fails with 13.
int bpa_opnd_scan(BPA_CTX *ctx, const char *start, const char *end, const char **opEnd);

// Operand kinds of bpa_opnd.
enum : int {
  BPA_K_ANY = -1, BPA_K_NUM = 0, BPA_K_ALPHA = 1, BPA_K_BUF = 2,
  BPA_K_TYPED = 100,               // type found by bpa_p81_find_expr_type first
  BPA_K_REF = 200                  // BPA_K_REF + N: a reference of type N (0 to 4)
};
// Compiles the operand behind the introducing ',' at *cursor (the comma
// already read) into work, followed by byte 1; moves *cursor behind it.
// For BPA_K_TYPED, refuse is a mask of types (1 << type) that fail with 14
// at the operand; *found (when given) gets the operand's type.
int bpa_opnd(BPA_CTX *ctx, const char **cursor, const char *end, int kind, BpaCode &work,
             unsigned refuse = 0, int *found = nullptr);
// Display-attribute words in front of a text operand: while the next symbol
// (option words allowed) is an option word it must be bz, to, ul, ri or bl
// and be followed by ','; the flags are or-ed into *flags. *cursor is left
// at the first symbol that is no option word.
int bpa_dispattr(BPA_CTX *ctx, const char **cursor, const char *end, uint8_t *flags);
// Field-target statements.
enum : int { BPA_FT_ATTR = 1, BPA_FT_COLOR = 2, BPA_FT_STOP = 3 };
// Writes the field target of sym (already scanned) into work; 11 for a
// symbol that names no field target.
int bpa_field_target(BPA_CTX *ctx, const BPA_SYM &sym, int stmt, const char *end,
                     BpaCode &work);
// Stores the digits [start, end) as the line number of line. More than five
// digits or a value above 65,535 fail with 9 at start.
int bpa_p20_line_number_to_obj(BPA_CTX *ctx, const char *start, const char *end, uint8_t *line);
// Compiler of the statements a program kind does not allow: 6 at the keyword.
int bpa_p3j_illegal_stm(BPA_CTX *ctx, const char *keyword, const char **cursor,
                        const char *end, uint8_t *line);

// ---------------------------------------------------------------------------
// Table-driven operand lists (bpa_opls.cpp), for the statements whose
// sub-operation word selects a fixed list of operands.

constexpr int BPA_K_END = -100;    // ends an operand list
enum : unsigned {
  BPA_O_OPT = 1,      // optional: the list may end in front of it
  BPA_O_SCAN = 2,     // a reference that ends where the operand scan ends
  BPA_O_STRUCT = 4,   // a structure expression is taken in its place
  BPA_O_EMPTY = 8     // may be empty (a ',' follows its ','): only byte 1
};
// One operand: its kind (BPA_K_...), flags, the hook its source text goes
// to (0 none) with the code, and the words the symbol behind its ',' must
// be one of (null-ended; 15 at the symbol otherwise), or null.
struct BPA_OPND {
  int kind = BPA_K_END;
  unsigned flags = 0;
  int hook = 0;
  int code = 0;
  const char *const *words = nullptr;
};
// One sub-operation: word, code, format number (0 not raised), operands.
struct BPA_OPSTM {
  const char *word;
  uint8_t code;
  uint8_t level;
  BPA_OPND op[5];
};
constexpr BPA_OPND bpa_op(int kind, unsigned flags = 0, int hook = 0, int code = 0,
                          const char *const *words = nullptr) {
  return BPA_OPND{kind, flags, hook, code, words};
}
// Reads the sub-operation word (no option words) and finds its row of the
// table (ended by a null word): 11 at the word when there is none.
int bpa_opword(BPA_CTX *ctx, const char **cursor, const char *end, const BPA_OPSTM *table,
               const BPA_OPSTM **row);
// Compiles one operand (its ',' already read) into work, followed by 1.
int bpa_opnd_one(BPA_CTX *ctx, const char **cursor, const char *end, const BPA_OPND &op,
                 BpaCode &work);
// Compiles the operands ops (up to BPA_K_END or count), each introduced by ','.
int bpa_oplist(BPA_CTX *ctx, const char **cursor, const char *end, const BPA_OPND *ops,
               BpaCode &work, int count = 5);
// Writes [op][length] work into line (16 at errpos when the work area ran
// full or the line would pass 255 bytes) and raises the format to level.
int bpa_opemit(BPA_CTX *ctx, uint8_t *line, uint8_t op, const BpaCode &work, const char *errpos,
               int level);
// The whole statement from its table: word, operands, write.
int bpa_opstm(BPA_CTX *ctx, uint8_t op, const BPA_OPSTM *table, const char **cursor,
              const char *end, uint8_t *line);
// Reports [from, to), white space trimmed at both ends, to the hook of that
// kind with code.
void bpa_hook_text(BPA_CTX *ctx, int kind, int code, const char *from, const char *to);

// ---------------------------------------------------------------------------
// Statement compilers (all of the BPA_STMFN form).

// Control flow (bpa_ctrl.cpp).
int bpa_p31_goto_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p32_go_to_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p33_if_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p34_on_goto_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3d_gosub_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3f_return_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p38_stop_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p39_exit_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p304_endstep_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3x_label_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3c_rem_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);

// Assignments and variables (bpa_let.cpp, bpa_varop.cpp).
int bpa_p30_let_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p301_varop_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
// Exceptions and messages.
int bpa_p302_raise_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p303_resume_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3a_err_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3b_warn_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3k_msgop_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3l_stsop_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);

// Buffer, key and object statements (bpa_bufs.cpp); dialogue and screen
// statements (bpa_dial.cpp); external calls (bpa_xcal.cpp); dialog-box and
// graph-control statements (bpa_dbox.cpp).
int bpa_p35_call_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p36_sect_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p37_attr_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3e_mode_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3g_bufop_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3h_keyop_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3i_upsop_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3m_gostep_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3n_gostate_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3o_osop_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3p_colour_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3q_objop_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3r_fileop_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3s_fieldop_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3t_screencopy_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3u_dboxop_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3v_ddeop_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3w_dialop_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3y_gtcop_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p3z_eventop_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p300_clipop_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);
int bpa_p305_toolop_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *);

// ---------------------------------------------------------------------------
// Expression compiler.

// Compiles [*cursor, end) into out (BPA_CODE_MAX bytes), *outLength its
// length; *type expected type in, type found out; flags BPA_F_VALUE,
// BPA_F_COND (3 for assignment targets that are not alpha). On success
// *cursor is at end, or behind a ')' that ended the expression.
int bpa_p80_expression_to_obj(BPA_CTX *ctx, const char **cursor, const char *end, int flags,
                              int *type, uint8_t *out, uint16_t *outLength);
// The type of the text [start, end) from its operands; the caller sets
// *type to -1 first.
int bpa_p81_find_expr_type(BPA_CTX *ctx, const char *start, const char *end, int *type,
                           int flags);
// The end of the comparison segment starting at start into *segEnd.
int bpa_p88_find_eolb(BPA_CTX *ctx, const char *start, const char *end, const char **segEnd,
                      int depth);
// The type of the named field in the field table, or -1.
int bpa_p89_find_field_type(BPA_CTX *ctx, const char *name);
// Compiles a For Each head [*cursor, end) into out.
int bpa_p8c_foreach_to_obj(BPA_CTX *ctx, const char **cursor, const char *end, uint8_t *out,
                           uint16_t *outLength);

// ---------------------------------------------------------------------------
// Built-in function compilers (all of the BPA_FUNFN form).
int bpa_p40_abs_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p41_substring_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p42_int_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p43_sgn_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p44_len_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p45_tim_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p46_day_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p47_sys_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p48_dat_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p49_cdv_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p4a_pos_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p4b_num_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p4c_str_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p4d_cdc_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p4e_veqdir_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p4f_veqfile_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p4g_isfunc_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p4h_tofunc_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p4i_bufref_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p4j_expand_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p4k_hex_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p4l_ixfld_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p4m_struct_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p4n_muldot_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
int bpa_p4o_rpos_to_obj(BPA_CTX *, const char *, const char **, const char *, uint8_t *, uint16_t *);
// What a multi-dot reference [start, stop) ends with, from its last
// character: 0 a name character (property), 1 ']' (indexed part), 2 ')'
// (call) into *kind; any other character fails with 9.
int bpa_p8b_find_muldot_type(BPA_CTX *ctx, const char *start, const char *stop, int *kind);

// ---------------------------------------------------------------------------
// Object reference compiler.

// Compiles the reference [*cursor, end) of reference type type (0 to 4)
// into out ([marker] text NUL, or [0][0] for !inp of type 3); reports type
// 1 to the object hook and type 3 to the variable hook.
int bpa_p83_ref_to_obj(BPA_CTX *ctx, const char **cursor, const char *end, int type,
                       uint8_t *out, uint16_t *outLength);

// ---------------------------------------------------------------------------
// Nesting guard of the recursive expression compilers (bpa_expr.cpp,
// bpa_func.cpp, bpa_form.cpp): every bracket or argument list they descend
// into takes one level of ctx->nest; beyond BPA_DEPTH_MAX levels the compile
// fails with 16 at the bracket, so that no input can exhaust the stack.
struct BpaNest {
  BPA_CTX *ctx;
  bool in = false;
  explicit BpaNest(BPA_CTX *c) : ctx(c) {}
  BpaNest(const BpaNest &) = delete;
  BpaNest &operator=(const BpaNest &) = delete;
  int enter(const char *pos) {
    if (ctx->nest >= BPA_DEPTH_MAX) return bpa_fail(ctx, pos, BPA_E_LONG);
    ++ctx->nest;
    in = true;
    return BPA_OK;
  }
  ~BpaNest() {
    if (in) --ctx->nest;
  }
};
