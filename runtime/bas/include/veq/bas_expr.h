// The VEQ-Basic expression evaluator: the value stack, the evaluation of
// postfix expression code, the operator table and the decimal numbers.
//
// Expression code is a run of one-byte opcodes (0 to 81) with inline
// operands behind some of them: texts, numbers and names end with a NUL,
// an indexed name is followed by its index expression, hashed names carry a
// length byte for the whole operand. An expression ends with opcode 1, or
// at the end of the code it was given. The code comes from object files:
// an operand that runs past the code, an index without its end opcode, an
// opcode above 81 and code that evaluates nothing (a dot where it starts)
// end the evaluation with BAS_XE_CODE.
//
// Values are texts. A number is a sign, decimal digits and at most one
// separator ('.' or ','), computed digit by digit; results of + - * / are
// canonical: "+0" for zero, no leading or trailing zeros, '.' as separator,
// at most "ba2" decimals, cut without rounding.
//
// The value stack is one memory block of the module's context ("ba1" bytes,
// 4,096 by default, growing up to 65,535): texts copied by pushes grow a
// string heap upwards from its start, value items (16 bytes: flags, type,
// length, text pointer) grow downwards from its end, and the gap between
// them is the work area where operators build their results. Each heap
// text starts at an even offset 4 (or 5) bytes above the previous heap end
// (the two bytes in front of it are room for a sign and a zero) and is
// followed, at the next even offset behind its terminator, by a 16-bit word
// holding the distance from the previous heap end; popping a copied value
// moves the heap end back by that word. Positions in the block are kept as
// offsets, so that growing the block moves only the text pointers.
#pragma once

#include <cstdint>

#include "veq/bas.h"

extern "C" {

// A value: one item of the value stack, of an operand slot or the result.
struct BAS_VALUE {
  uint8_t flags;   // BAS_VF_...
  uint8_t type;    // 0xCE number, 0xCF text, 0xDF buffer reference, else the item's first type byte
  uint16_t length; // text length without terminator; 0 for an empty value
  char *text;      // NUL-terminated
};
static_assert(sizeof(BAS_VALUE) == 16, "the item stack steps by 16 bytes");

enum : uint8_t {
  BAS_VF_HEAP = 0x01,   // the text is a copy in the string heap
  BAS_VF_EMPTY = 0x10,  // an empty value (length 0)
};
enum : uint8_t { BAS_VT_NUMBER = 0xCE, BAS_VT_TEXT = 0xCF, BAS_VT_BUFREF = 0xDF };

// Error codes the evaluator leaves in the interpreter state.
enum : int {
  BAS_XE_STACK = 1,    // the value stack cannot grow (or has no block), or a value is too long
  BAS_XE_CODE = 2,     // malformed expression code
  BAS_XE_STORE = 4,    // no memory to keep the value to store
  BAS_XE_ZERODIV = 5,  // division by zero
  BAS_XE_NOTIMPL = 7,  // an operator that is not there
};

inline constexpr int BAS_ITEM = 16;            // bytes of an item on the stack
inline constexpr int BAS_BA1_DEFAULT = 4096;   // block size for "ba1" missing or up to 256
inline constexpr int BAS_BLOCK_MAX = 65535;
inline constexpr int BAS_BA2_DEFAULT = 20;

// The expression context: one per process, reached through bas_xcur.
struct BAS_XCTX {
  BAS_STATE *cur;        // interpreter state being evaluated
  BAS_VALUE *left;       // operand slots; left is also the result slot
  BAS_VALUE *right;
  BAS_VALUE *third;
  uint8_t *base;         // the memory block, null until bs_all
  int32_t sp;            // offset of the free item slot; the top item lies at sp + 16
  int32_t top;           // offset of the bottom item: capacity - 16
  int32_t heapEnd;       // offset behind the last heap text's terminator; -2 for an empty heap
  int32_t waStart;       // work area (offsets), set by bs_wa
  int32_t waEnd;
  int16_t decimals;      // "ba2": decimals kept by + - * /
  uint16_t capacity;     // size of the block
  int32_t endSeen;       // set when an end-of-expression opcode ran
  BAS_VALUE slot[3];
};
extern BAS_XCTX *bas_xcur;

// An operator: the address of the code cursor (which it advances past its
// opcode and operands), the value to store when called as an assignment
// target (else null), and the kind byte, flag byte and value bytes of attr
// and color statements. 0 continues the evaluation, anything else ends it.
typedef int (*BAS_OPER)(const uint8_t **cursor, BAS_VALUE *value, int kind, int flags, const uint8_t *bytes);
inline constexpr int BAS_OPCOUNT = 82;
// Indexed by opcode. The statement interpreter puts the caller's variable
// and field hooks into entries 0 and 35 for one run and restores them.
extern BAS_OPER bas_bo_tab[BAS_OPCOUNT];

// ---------------------------------------------------------------------------
// Value stack and evaluation (bas_xstk.cpp, bas_expr.cpp).

// Points bas_xcur at the context, reads "ba2" (hoi_custom; 20 when it is
// missing, not a number, 0 or negative; at most 32,767) and clears the
// stack (a block made before is freed).
void bas_xpinit(void);
// Makes the memory block of "ba1" bytes (4,096 when missing or up to 256; at
// most 65,535), replacing one made before; null when memory is refused.
uint8_t *bs_all(void);
// Frees the memory block.
void bas_xpkill(void);
// Evaluates the code from state->cursor to state->end: the error code (0
// when evaluated). The cursor is left behind the last opcode run (behind the
// end opcode, or on a dot); on success state->result is the left operand
// slot holding the value (an empty text when the code left none). Without a
// memory block every evaluation fails with BAS_XE_STACK.
int bas_expr(BAS_STATE *state);
// Makes state the current one (SetErr clears its error code); returns the
// previous current state. Used around a direct call of an operator.
BAS_STATE *bas_xpbSetErr(BAS_STATE *state);
BAS_STATE *bas_xpbSetPB(BAS_STATE *state);

// Pushes a value: with flags bit 0 a copy of text into the heap (the length
// is the copy's), else text itself with the length given; length 0 makes it
// empty. 0, or -1 with BAS_XE_STACK in the current state.
int bs_push(int flags, int type, const char *text, int length);
// Pops the top value into slot, giving back its heap text (which stays
// readable until the next push): 0, or -1 when the stack is empty (the stack
// is reset, slot unchanged).
int bs_pop(BAS_VALUE *slot);
// Empties the stack.
void bs_sres(void);
// The work area: from 4 bytes above the heap end to the item stack.
void bs_wa(void);
// Grows the block by at least bytes (by bytes + 1,024 or a quarter of the
// block + 256, whichever is more, rounded down to 16, within 65,535): the
// new block, or null when it cannot (the old block stays).
uint8_t *bs_reall(int bytes);

// ---------------------------------------------------------------------------
// Numbers (bas_xnum.cpp).

// Converts text to a number written backwards into [low, high): digits are
// kept, the last separator of the text too, a '+' or '-' at the start or at
// the end is the sign (else '+'), everything else is dropped, and a text
// without digits or separator is "+0". The NUL is the byte before high.
// Returns the number's start; null when it does not fit (then nothing is
// to be used). low and high may frame the text itself when there are two
// bytes of room before it.
char *bs_num(char *low, char *high, const char *text);
// Makes the number at start (a sign, then digits only, the last at
// lastDigit) canonical with its last decimals digits as decimals, cut to
// "ba2" decimals: returns its new start; a NUL follows it. Needs 3 bytes
// (and one more per decimal beyond the digits) in front of start and one
// byte behind lastDigit.
char *bs_nedi(char *start, char *lastDigit, int decimals);
// Pops the right, then the left value into their slots and makes both
// numbers (the empty bit stays). 0, or -1 with the error code set.
int bs_dnpop(void);
// Makes the top value a number whose text is a heap copy, so that it may be
// changed in place. 0, or -1 with the error code set.
int bs_nistk(void);
// Compares two numbers: negative, 0 or positive. A '+' number is greater
// than a '-' one, also when both are zero ("-0" < "+0").
int bs_numcmp(const char *left, const char *right);
// The empty bits of the left and right slots: 0 both empty, -1 only the
// left, 1 only the right, 2 neither.
int bs_empcmp(void);

// ---------------------------------------------------------------------------
// Operators of item references (bas_item.cpp): item reference (37, 38, 42,
// 48, 51, 52, 63, 65 to 68, 70, 71), item-name constant (60), buffer
// reference (58), and the defaults of the system variable (0) and the data
// field by number (35).
int bo_ua_df(const uint8_t **cursor, BAS_VALUE *value, int kind, int flags, const uint8_t *bytes);
int bo_itref(const uint8_t **cursor, BAS_VALUE *value, int kind, int flags, const uint8_t *bytes);
int bo_bufref(const uint8_t **cursor, BAS_VALUE *value, int kind, int flags, const uint8_t *bytes);
int bo_var(const uint8_t **cursor, BAS_VALUE *value, int kind, int flags, const uint8_t *bytes);
int bo_df(const uint8_t **cursor, BAS_VALUE *value, int kind, int flags, const uint8_t *bytes);

}  // extern "C"
