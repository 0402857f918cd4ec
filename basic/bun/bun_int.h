// Internal interface of the VEQ-Basic unparser: the unparse context, the
// bounded texts every printer writes into, the stack of partial expression
// texts, the keyword tables, and the line, statement and expression
// printers.
//
// Conventions shared by every routine declared here:
// - Byte code is read from a range [p, end); nothing at or behind end is
//   read. Routines that read take the address of the code pointer and move
//   it behind what they consumed.
// - Results are the unparser's codes (BUN_... below); 0 to 3 are success,
//   anything above is passed on unchanged and stops the printing.
// - No line and no partial expression text passes 300 characters (16).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "veq/bun.h"
#include "veq/lst.h"

// ---------------------------------------------------------------------------
// Result codes.
enum : int {
  BUN_OK = 0,
  BUN_EMPTY = 3,      // nothing left to print
  BUN_E_LONG = 16,    // a line or partial text would pass 300 characters
  BUN_E_CODE = 27,    // malformed byte code
  BUN_E_NOMEM = 51,
  BUN_E_NOCTX = 90,   // no context, a bad argument, an unprintable graph item
  BUN_E_AREA = 92     // the caller's output area is too small
};

// ---------------------------------------------------------------------------
// Sizes.
constexpr size_t BUN_TEXT_MAX = 300;               // a line, a partial text, a label
constexpr size_t BUN_HOOK_AREA = BUN_TEXT_MAX + 1;  // a hook's work area (NUL included)
constexpr size_t BUN_LINE_AREA = 2 * BUN_HOOK_AREA + 2;  // a line buffer: a statement hook
                                                         // may rewrite 300 characters from
                                                         // any statement start
constexpr int BUN_DEPTH_MAX = 128;  // nesting of expressions (the compiler writes at most 80)

// Byte-code values the printers read (the layout is the compiler's, see
// basic/bpa_code.cpp and basic/bpa_int.h).
enum : uint8_t {
  BUN_X_END = 1, BUN_X_ARGS = 'F', BUN_X_ARGE = 'G', BUN_X_MDOTSEP = 'L', BUN_X_MDOTEND = 'M',
  BUN_X_INC = 'N', BUN_X_INL = 'O'
};

// ---------------------------------------------------------------------------
// A bounded text: at most lim characters at p, always NUL-terminated (p
// holds lim + 1 bytes); an append that would pass lim writes nothing and
// answers err (16 for the unparser's own line buffers, 92 for a caller's
// area).
struct BunText {
  char *p;
  size_t lim;
  size_t n;
  int err;
  int put(const char *s, size_t k) {
    if (k > lim - n) return err;
    if (k) std::memcpy(p + n, s, k);  // s may be null when k is 0
    n += k;
    p[n] = 0;
    return BUN_OK;
  }
  int put(const char *s) { return put(s, std::strlen(s)); }
  int ch(char c) { return put(&c, 1); }
  void cut(size_t k) {  // drops the last k characters
    n = k < n ? n - k : 0;
    p[n] = 0;
  }
};

// ---------------------------------------------------------------------------
// Stack of partial expression texts, kept one after another in one area.
// Every element holds at most 300 characters; an operation that would make
// one longer fails with 16 and leaves the stack as it was. May throw
// std::bad_alloc (caught at the library's borders).
class BunStack {
 public:
  // The area is never without memory, so that the top of an empty element
  // is a valid address for the copies that take it.
  BunStack() { buf_.reserve(2 * BUN_TEXT_MAX); }
  void reset() {
    buf_.clear();
    at_.clear();
  }
  size_t count() const { return at_.size(); }
  int push(const char *s, size_t n);
  // The top element.
  const char *top() const { return buf_.data() + at_.back(); }
  size_t topLen() const { return buf_.size() - at_.back(); }
  // Replaces the top k elements (k >= 1) by pieces[0] e1 pieces[1] ... ek
  // pieces[k], e1 the deepest of them.
  int compose(size_t k, const char *const *pieces);
  // Appends to the top element; drops its last character.
  int append(const char *s);
  void trim() { buf_.pop_back(); }
  // Pops the top element into t.
  int pop(BunText &t);
  void drop() {
    buf_.resize(at_.back());
    at_.pop_back();
  }

 private:
  std::vector<char> buf_;
  std::vector<uint32_t> at_;
};

// ---------------------------------------------------------------------------
// The unparse context (bun_intf.cpp).

// Label entry: a jump target of a numbered routine (its number, as text
// too) or a label definition of a routine in label form (its name and the
// line it stands on).
struct BUN_LABEL {
  COM_LINK link;  // first: the entry converts to and from its link
  uint16_t number;
  char text[BUN_TEXT_MAX + 2];
};

struct BUN_CTX {
  BunStack stack;             // partial expression texts
  BUN_FIELDNAME fieldName;    // may be null
  BUN_HOOK targetHook;        // kind 1, set by bun_routine
  BUN_HOOK stmHook;           // kind 2
  BUN_HOOK operandHook;       // kind 3
  BUN_HOOK operatorHook;      // kind 4
  BUN_HOOK labelHook;         // kind 5, set during the first pass of bun_routine
  BUN_HOOK bufrefHook;        // kind 6
  COM_LINK labels;            // head of the label entries (empty: points to itself)
  int secondPass;             // 1 from the second pass of a routine on
  int labelForm;              // the routine's first line has the number 0
  uint16_t curLine;           // the line whose jump target or label is printed
  uint8_t lastOp;             // opcode of the last statement printed
  int depth;                  // expressions being printed now, one inside the other
  int labelErr;               // 51 when a label entry could not be had
};

// Calls hook h (null: nothing) with code and the text in area (a hook work
// area of BUN_HOOK_AREA bytes); the area is NUL-terminated afterwards.
void bun_hook(BUN_CTX *ctx, BUN_HOOK h, int code, char *area);

// ---------------------------------------------------------------------------
// Keyword tables (bun_kwtb.cpp), indexed by a sub-command or choice byte.
struct BunTable {
  const char *const *words;
  unsigned n;
};
// The word of index i, null outside the table (malformed byte code).
inline const char *bun_word(const BunTable &t, unsigned i) { return i < t.n ? t.words[i] : nullptr; }
extern const BunTable bun_sysvars, bun_bufops, bun_upsops, bun_keyops, bun_msgops, bun_steps,
    bun_osops, bun_objops, bun_fileops, bun_fieldops, bun_dboxops, bun_ddeops, bun_dialops,
    bun_gtcops, bun_eventops, bun_clipops, bun_varops, bun_toolops, bun_categories, bun_resumes,
    bun_callkinds, bun_isfuncs, bun_tofuncs;
// The colour name of a 32-bit colour value of color ("default" for any
// value without a name).
const char *bun_colour(uint32_t value);

// ---------------------------------------------------------------------------
// Expression printer (bun_expr.cpp).

// Prints one expression from *p: codes up to the end code 1 (consumed), a
// chain code 'L' or 'M' (not consumed) or end. On success its text is the
// top of the stack and *pushed is true; 3 (nothing pushed) when the first
// code is 1 or *p stands at end.
int bun_x_expr(BUN_CTX *ctx, const uint8_t **p, const uint8_t *end, bool *pushed);
// Prints a For Each head ('N' or 'O' at *p) onto the stack.
int bun_x_foreach(BUN_CTX *ctx, const uint8_t **p, const uint8_t *end);
// Prints one expression (a For Each head when asked for by forEach or by
// its first byte) behind the text in t.
int bun_x_into(BUN_CTX *ctx, const uint8_t **p, const uint8_t *end, BunText &t, bool forEach);

// ---------------------------------------------------------------------------
// Statement and line printers (bun_stm.cpp, bun_line.cpp).

// Prints the statement [s, e) (its opcode at s) of the line numbered lineNo
// behind the text in t, with its ';' (or the blank of an if-block), thins
// its blanks and reports it to the statement hook.
int bun_s_stm(BUN_CTX *ctx, const uint8_t *s, const uint8_t *e, uint16_t lineNo, BunText &t);
// Prints one line (its header at line) into t from its start.
int bun_l_line(BUN_CTX *ctx, const uint8_t *line, BunText &t);
// The whole routine (bun_routine's work, the context checked).
int bun_l_routine(BUN_CTX *ctx, const uint8_t *start, const uint8_t *end, BunText &out);
// Frees every label entry.
void bun_l_clear(BUN_CTX *ctx);
