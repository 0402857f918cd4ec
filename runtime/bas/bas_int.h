// Helpers shared by the evaluator's modules: the value stack seen from
// inside (items by offset, pushes with an explicit length, the work area),
// number views, and the buffers an operator works with.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "veq/bas_expr.h"
#include "veq/bind.h"
#include "veq/stk_veq.h"
#include "veq/tlv.h"

struct BAS_FRAME;

namespace basx {

// The expression context, set up on first use. bas_xcur only ever points
// at g_xctx, which is set up once its current state is set: reached
// directly, without the pointer (a symbol of the library's own, so no load
// of its address on every use).
BAS_XCTX &xcInit();
[[gnu::visibility("hidden")]] extern BAS_XCTX g_xctx;
inline BAS_XCTX &xc() { return g_xctx.cur != nullptr ? g_xctx : xcInit(); }

// Sets code as the error of the current interpreter state; returns -1.
int fail(int code);
// The context's current state while no evaluation is open.
[[gnu::visibility("hidden")]] extern BAS_STATE g_noState;

// A hook slot's procedure as its own type.
template <typename T>
T hookAs(BAS_HOOK h) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(h));
}

inline int32_t align2(int32_t v) { return (v + 1) & ~int32_t{1}; }
inline int64_t align2(int64_t v) { return (v + 1) & ~int64_t{1}; }

// Items live at offsets of the block and are copied in and out (the block
// gives no alignment for the pointer inside them).
BAS_VALUE itemAt(int32_t off);
void putItem(int32_t off, const BAS_VALUE &v);
inline bool stackEmpty() { return xc().sp >= xc().top; }
inline int32_t topOff() { return xc().sp + BAS_ITEM; }

// True when p points into the memory block.
bool inBlock(const void *p);

// Pushes len bytes of text as a heap copy with a terminator, or text itself
// with length len; flags may add BAS_VF_EMPTY. 0, or -1 with BAS_XE_STACK.
int pushCopy(uint8_t type, const char *text, size_t len, uint8_t flags = 0);
int pushText(uint8_t type, const char *text, size_t len, uint8_t flags = 0);
// The name (or text) operand starting at p: its NUL must lie before the
// current state's code end. Null when it does not; else *len is its length.
const char *operandName(const uint8_t *p, size_t *len);

// A static empty text, and pushing one.
extern char kEmptyText[1];
int pushEmpty();
// Pops into slot; an empty stack gives an empty text (never a stale slot).
void popOperand(BAS_VALUE *slot);
void setEmpty(BAS_VALUE *slot);

// Grows the block by at least n bytes. Everything from the work area's end
// up (the operators' scratch and the items) moves with the block's end,
// everything below keeps its offset; the items, the operand slots and the
// pointers given in extra follow. False when the block cannot grow.
bool grow(int32_t n, char **extra = nullptr, int count = 0);
// The lowest offset the top of the work area may reach: above the heap and
// above operand texts that were popped out of it and are still in use.
int32_t lowMark();
// Makes sure the work area holds n more bytes below its end, growing the
// block when needed; false with BAS_XE_STACK when it cannot.
bool waEnsure(int32_t n);
// Takes n bytes from the top of the work area (after waEnsure).
char *waTake(int32_t n);

// A number text seen in place: sign, integer digits without leading zeros,
// decimal digits without trailing zeros.
struct NumView {
  char sign;
  const char *ip;
  int32_t il;
  const char *dp;
  int32_t dl;
  bool zero() const { return il == 0 && dl == 0; }
};
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isSep(char c) { return c == '.' || c == ','; }
// True for a sign followed by digits and at most one separator.
bool wellFormed(const char *text, size_t len);
// Reads a number up to its first character that is no digit or separator.
NumView view(const char *text);
// Compares magnitudes: negative, 0 or positive.
int magCmp(const NumView &a, const NumView &b);
// The truth values.
extern char kTrue[3], kFalse[3], kMinusOne[3];
int pushTruth(bool value);
// The comparison of opcode op (= >= > <= < <>, counted from first) on the
// outcome c (negative, 0, positive).
bool comparisonHolds(int op, int first, int c);
bool isFalse(const BAS_VALUE &v);  // exactly "+0"

// A number read exactly: its magnitude scaled by 10^dec, the decimals
// without trailing zeros, its significant digits (leading integer zeros
// left out) and its sign.
struct Fix {
  unsigned __int128 mag;
  int32_t dec;
  int32_t digits;
  char sign;
};
// The outcome of + - * / before it is written: sign, magnitude and decimals
// of the exact result, the decimals kept (the result is cut to them), or
// the static zero a product or quotient of a zero operand gives.
struct FixOut {
  char sign;
  unsigned __int128 mag;
  int32_t dec;
  int32_t keep;
  bool staticZero;
};
// Room for a written outcome with its terminator.
inline constexpr size_t kFixText = 84;
// Reads a number text of len bytes: a sign, digits and at most one
// separator, at most 36 significant digits; false for anything else.
bool fixRead(const char *text, size_t len, Fix &f);
// The outcome of a op b (op '+', '-', '*' or '/') at the context's "ba2";
// false where a step would not fit (or b is a zero divisor).
bool fixCompute(char op, const Fix &a, const Fix &b, FixOut &r);
// bs_numcmp of two numbers read; false where the aligned magnitudes would
// not fit.
bool fixCompareOf(const Fix &a, const Fix &b, int *c);
// Writes the outcome in the canonical form into out (kFixText bytes); its
// length.
size_t fixWrite(const FixOut &r, char *out);
// The number fixRead would read from the text fixWrite writes, computed
// without the text; false when that text has more digits than fixRead
// takes.
bool fixNormal(const FixOut &r, Fix &f);
// Writes the number fixNormal gives (whether fixRead takes it or not) as
// fixWrite writes the outcome it came from; its length.
size_t fixWriteNormal(const Fix &f, char *out);
// fixCompute and then fixNormal of its outcome in one: false where
// fixCompute gives false; else f is the number fixNormal gives and held
// what it returns. f may be a or b.
bool fixStep(char op, const Fix &a, const Fix &b, Fix &f, bool &held);
// x outer (y inner k) as fixStep(inner, y, k) and then fixStep(outer, x,
// that) give it: false where either gives false or the inner step's number
// is not held; else f and held as the outer step sets them. A quotient
// added to or taken from x is not normalised on its own.
bool fixStepPair(char outer, const Fix &x, char inner, const Fix &y, const Fix &k, Fix &f, bool &held);
// Whether the exact fast path is on (setFastArithmetic): read inline on
// every statement the quick path looks at.
[[gnu::visibility("hidden")]] extern bool g_fastArithmetic;
inline bool fastArithmetic() { return g_fastArithmetic; }

// The exact fast path of + - * / and of the numeric comparisons
// (bas_xfix.cpp). Both pop the operands into the left and right slots.
// fixArith (op '+', '-', '*' or '/') pushes the result and returns the
// push's result; fixCompare sets *c as bs_numcmp and returns 0. Where the
// operands or a step do not fit they leave the slots as bs_dnpop does and
// return kFixNone for the digit-by-digit arithmetic to take over, or -1
// when that conversion fails. The results are byte for byte those of the
// slow path.
inline constexpr int kFixNone = 1;
int fixArith(char op);
int fixCompare(int *c);
// Seam for tests: off, every operation takes the slow path (to compare both).
void setFastArithmetic(bool on);

// The quick path of numeric statements (bas_xquick.cpp): true when it ran
// the assignment (store included; *err its result) or computed the
// condition (*holds; the cursor behind the expression), false to leave the
// statement to the general path, which then runs it from its start.
bool quickAssign(BAS_STATE *state, int *err);
bool quickCondition(BAS_STATE *state, bool *holds);
// The same within a run of statements that nothing but the statement loop's
// own steps and the quick path separate (bas_ipst.cpp runs them behind a
// quick if): what quickAssign and quickCondition check is proven once and
// taken as proven until quickRunStart or quickRunMoved (or the quick path
// itself, where it may have run other code) ends the generation.
// The statements run for the state of frame f, whose code the run's stores
// are never to write into.
void quickRunStart();
void quickRunMoved();
// The generation going on: what was found in it holds while it lasts.
[[gnu::visibility("hidden")]] extern uint64_t g_quickRunGen;
inline uint64_t quickRunGeneration() { return g_quickRunGen; }
// The assignment's result is then 0 (quickAssign's *err is never else);
// the condition answers 1 when it holds, 0 when not, -1 to leave it.
// *kept is the caller's for the statement (null at first): where its
// decoding was last found proven, asked first.
bool quickAssignInRun(BAS_FRAME *f, const void **kept);
int quickConditionInRun(BAS_FRAME *f, const void **kept);
// Seams for tests: off, every statement takes the general path; the count
// of statements the quick path ran.
void setQuickStatements(bool on);
long quickRuns();

// Converts text (len bytes) into a number between low and high as bs_num
// does; null when it does not fit.
char *numConvert(char *low, char *high, const char *text, size_t len);
// Converts the value in slot to a number: in place when its text is a heap
// copy, else into the work area. 0, or -1 with the error code set.
int toNumber(BAS_VALUE *slot);

// The operands of the text, date and system operators (bas_xtext.cpp).
// A text's length: its value item's length, or up to its terminator when
// that is 0.
size_t textLength(const BAS_VALUE &v);
// The top value popped into slot, converted to a number (toNumber) and
// taken as a whole number: its sign and the digits before its separator;
// more than 18 digits give kWholeHuge.
struct Whole {
  bool negative = false;
  uint64_t magnitude = 0;
};
inline constexpr uint64_t kWholeHuge = 1000000000000000000ull;
// False with the error code set when the conversion fails.
bool popWhole(BAS_VALUE *slot, Whole *w);
// Pushes n as the number "+n".
int pushCount(size_t n);

// The buffers an item operator works with: those of the object stack's
// topmost buffer set, else the interpreter state's.
struct Buffers {
  TLV_ADM *dial, *deflt, *local, *param;
};
// The buffer set of the object stack as last read, kept while the stack is
// the same and its stamp says nothing changed on it (every push, pop and
// buffer-id setter gives the stack a new stamp).
struct SeenBuffers {
  void *stack = nullptr;
  uint64_t stamp = 0;
  Buffers set{};
};
extern SeenBuffers g_seenBuffers;
// Reads the topmost buffer set of stack (stamp its stamp) into g_seenBuffers.
void readBuffers(void *stack, uint64_t stamp);
// Asked for every statement of the quick path: inline, the buffer set read
// again only when the stack changed.
inline Buffers buffers(const BAS_STATE *state) {
  void *stack = comGetVeqStack();
  Buffers b{};
  if (stack != nullptr) {
    const uint64_t stamp = stk_veq_stamp(static_cast<STK_VEQ *>(stack));
    if (stack != g_seenBuffers.stack || stamp != g_seenBuffers.stamp) readBuffers(stack, stamp);
    b = g_seenBuffers.set;
  }
  if (b.dial == nullptr) b.dial = state->dial;
  if (b.deflt == nullptr) b.deflt = state->sect;
  if (b.local == nullptr) b.local = state->step;
  return b;
}
// The data of an item named without a buffer (no '%' reference) as the
// item operators read it (comgdata; the data hook of a field buffer may
// answer): null when there is none, else *len is its length and *type the
// item's type.
const char *plainData(const char *name, const Buffers &b, size_t *len, uint16_t *type);
// The data of an item reference that may name its buffer (buffer.item),
// read as an item reference in an expression is (comgdata in mode 1): null
// when there is none, else *len is its length.
const char *referenceData(const char *name, const Buffers &b, size_t *len);
// Whether h is the default buffer of a data hook (comgdata asks the hook
// for an item of h before looking in h) when reads, or shows section fields, so that values stored into it go through
// the field-write hook, when stores: one look at h's type for both.
inline bool hookedBuffer(TLV_ADM *h, bool reads, bool stores) {
  // Buffer type bits under the data-hook mask equal to its type: comgdata
  // asks its data hook for an item of the buffer (as the default buffer)
  // first; the field-buffer bit: section fields are shown through it.
  constexpr uint16_t kDataHookMask = 0x000C, kDataHookType = 0x0008, kFieldBuffer = 0x0100;
  if (h == nullptr) return false;
  const uint16_t type = h->flags;  // what tlv_admBufType reads, without the call
  return (reads && (type & kDataHookMask) == kDataHookType) || (stores && (type & kFieldBuffer) != 0);
}
// Seam for tests: off, plainData and the stores of plain names into the
// default buffer walk the buffers on every lookup (comgdata, tlv_witem)
// instead of going through the places kept for the names.
void setNamedPlaces(bool on);
// Seam for tests: off, every jump walks the lines to its target instead of
// going to the line the same jump of the frame reached before.
void setKeptJumps(bool on);
// Resolves a '%' reference against those buffers (com_gfid): the final
// name, or the reference itself when a step cannot be resolved.
const char *resolve(const char *name, const Buffers &b);

// Text of at most inlineSize bytes in the object, longer in context memory.
template <size_t inlineSize>
class Temp {
 public:
  Temp() = default;
  Temp(const Temp &) = delete;
  Temp &operator=(const Temp &) = delete;
  ~Temp() { release(); }
  // Room for n bytes; null without memory.
  char *reserve(size_t n);
  char *data() { return p_; }

 private:
  void release();
  char local_[inlineSize];
  char *p_ = local_;
};

void *tempAlloc(size_t n);
void tempFree(void *p);

// Results written straight into the string heap (bas_xstk.cpp): room for
// n bytes where the next heap text starts, null when the block has no block
// memory or would have to grow for them (the caller then writes the text
// elsewhere and pushes a copy, which grows the block as pushCopy does);
// pushWritten then pushes the len bytes written there (len up to n) as a
// heap text, as pushCopy would have pushed them.
// Bytes the string heap keeps clear of the items after every push.
inline constexpr int32_t kHeapReserve = 256;
// Whether a heap text of n bytes fits without growing the block: the text,
// its terminator and the back-link word keep kHeapReserve bytes clear of
// the items.
inline bool heapFits(const BAS_XCTX &x, int32_t n) {
  return align2(align2(x.heapEnd + 4) + n + 1) + 2 + kHeapReserve <= x.sp;
}
inline char *heapRoom(int32_t n) {
  BAS_XCTX &x = xc();
  if (x.base == nullptr || !heapFits(x, n)) return nullptr;
  return reinterpret_cast<char *>(x.base + align2(x.heapEnd + 4));
}
int pushWritten(uint8_t type, size_t len);
// The work area over the free room between the string heap and the items
// (what bs_wa sets).
inline void setWorkArea(BAS_XCTX &x) {
  x.waStart = align2(x.heapEnd + 4);
  x.waEnd = x.sp;
}
// Pops the right operand, then the left one (popOperand), and sets the
// work area (bs_wa): what bs_dnpop does before it converts them.
void popOperands();

template <size_t N>
char *Temp<N>::reserve(size_t n) {
  release();
  p_ = n <= N ? local_ : static_cast<char *>(tempAlloc(n));
  return p_;
}
template <size_t N>
void Temp<N>::release() {
  if (p_ != nullptr && p_ != local_) tempFree(p_);
  p_ = local_;
}

}  // namespace basx

#include "veq/bas_ip.h"

namespace basx {

// popOperand inline for the evaluation's result: the top item of a stack
// with its block and no trace hook popped in place; every other case
// through popOperand. A context without its block has no items (sp is top:
// resetStack), so the item check covers the block's.
[[gnu::always_inline]] inline void popResult(BAS_XCTX &x, BAS_VALUE *slot) {
  if (x.sp >= x.top || (bas_root != nullptr && bas_root->hook[5] != nullptr)) [[unlikely]] {
    popOperand(slot);
    return;
  }
  BAS_VALUE v;
  std::memcpy(&v, x.base + x.sp + BAS_ITEM, sizeof v);
  x.sp += BAS_ITEM;
  if ((v.flags & BAS_VF_HEAP) != 0) {
    uint16_t link;
    std::memcpy(&link, x.base + align2(x.heapEnd), sizeof link);
    x.heapEnd -= link;
  }
  *slot = v;
}

// popOperands for the arithmetic and the numeric comparisons, inline: two
// items on a stack with its block and no trace hook popped at once; every
// other case through popOperands (a context without its block has no items,
// as for popResult).
[[gnu::always_inline]] inline void popTwo(BAS_XCTX &x) {
  if (x.sp + 2 * BAS_ITEM > x.top || (bas_root != nullptr && bas_root->hook[5] != nullptr)) [[unlikely]] {
    popOperands();
    return;
  }
  uint8_t *const base = x.base;
  BAS_VALUE r, l;
  std::memcpy(&r, base + x.sp + BAS_ITEM, sizeof r);
  std::memcpy(&l, base + x.sp + 2 * BAS_ITEM, sizeof l);
  x.sp += 2 * BAS_ITEM;
  int32_t heapEnd = x.heapEnd;
  uint16_t link;
  if ((r.flags & BAS_VF_HEAP) != 0) {
    std::memcpy(&link, base + align2(heapEnd), sizeof link);
    heapEnd -= link;
  }
  if ((l.flags & BAS_VF_HEAP) != 0) {
    std::memcpy(&link, base + align2(heapEnd), sizeof link);
    heapEnd -= link;
  }
  x.heapEnd = heapEnd;
  *x.right = r;
  *x.left = l;
  setWorkArea(x);
}

// Pushes, inline for the item, constant and arithmetic operators; the
// rare cases out of line (bas_xstk.cpp).
//
// The trace hook (hook 5, read from the context in place as bas_hook(5)
// gives it) is asked on every push and pop; callTrace runs it, out of the
// evaluation's kept buffer set (it runs code of its own).
[[gnu::noinline]] void callTrace(int push, int flags, int type, const char *text, int length);
[[gnu::always_inline]] inline void trace(int push, int flags, int type, const char *text, int length) {
  if (bas_root == nullptr || bas_root->hook[5] == nullptr) [[likely]]
    return;
  callTrace(push, flags, type, text, length);
}

// After a push: fewer than kHeapReserve bytes between heap and items grow
// the block (growForReserve: 0, or -1 with BAS_XE_STACK).
[[gnu::noinline]] int growForReserve();
[[gnu::always_inline]] inline int keepReserve(BAS_XCTX &x) {
  if (x.sp - x.heapEnd >= kHeapReserve) [[likely]]
    return 0;
  return growForReserve();
}

// Writes the item v at at as two words: flags, type and length (the rest
// of the word 0) as the item lays them out, then the text's address. A
// value built on the stack and copied would be written in pieces and read
// back whole, which the processor cannot pass on from the writes.
static_assert(offsetof(BAS_VALUE, flags) == 0 && offsetof(BAS_VALUE, type) == 1 &&
              offsetof(BAS_VALUE, length) == 2 && offsetof(BAS_VALUE, text) == 8 && sizeof(char *) == 8);
[[gnu::always_inline]] inline void storeItem(uint8_t *at, uint8_t flags, uint8_t type, uint16_t length,
                                             const char *text) {
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t head = uint64_t{flags} | uint64_t{type} << 8 | uint64_t{length} << 16;
    std::memcpy(at, &head, sizeof head);
    std::memcpy(at + 8, &text, sizeof text);
  } else {
    const BAS_VALUE v{flags, type, length, const_cast<char *>(text)};
    std::memcpy(at, &v, sizeof v);
  }
}

[[gnu::always_inline]] inline int pushItem(BAS_XCTX &x, BAS_VALUE v) {
  if (v.length == 0) v.flags |= BAS_VF_EMPTY;
  const int32_t sp = x.sp;
  storeItem(x.base + sp, v.flags, v.type, v.length, v.text);
  x.sp = sp - BAS_ITEM;
  trace(1, v.flags, v.type, v.text, v.length);
  return keepReserve(x);
}

// Moves n bytes from src to dst, which may overlap (a text popped from the
// heap lies where its copy goes): up to 16 bytes every byte is loaded
// before the first is stored, longer texts go to memmove.
[[gnu::always_inline]] inline void shortMove(uint8_t *dst, const char *src, size_t n) {
  if (n > 16) {
    std::memmove(dst, src, n);
    return;
  }
  if (n >= 8) {
    uint64_t a, b;
    std::memcpy(&a, src, 8);
    std::memcpy(&b, src + n - 8, 8);
    std::memcpy(dst, &a, 8);
    std::memcpy(dst + n - 8, &b, 8);
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, src, 4);
    std::memcpy(&b, src + n - 4, 4);
    std::memcpy(dst, &a, 4);
    std::memcpy(dst + n - 4, &b, 4);
  } else if (n > 0) {
    const char a = src[0], b = src[n / 2], c = src[n - 1];
    dst[0] = static_cast<uint8_t>(a);
    dst[n / 2] = static_cast<uint8_t>(b);
    dst[n - 1] = static_cast<uint8_t>(c);
  }
}

// Ends a heap text of n bytes written at the heap's next start: its
// terminator and back link, then its item.
[[gnu::always_inline]] inline int pushHeapText(BAS_XCTX &x, uint8_t type, int32_t n, uint8_t flags) {
  // Read once: the bytes written below could alias them for the compiler.
  uint8_t *const base = x.base;
  const int32_t end = x.heapEnd;
  const int32_t start = align2(end + 4);
  base[start + n] = '\0';
  const int32_t newEnd = start + n + 1;
  const auto link = static_cast<uint16_t>(newEnd - end);
  std::memcpy(base + align2(newEnd), &link, sizeof link);
  x.heapEnd = newEnd;
  return pushItem(x, BAS_VALUE{static_cast<uint8_t>(flags | BAS_VF_HEAP), type, static_cast<uint16_t>(n),
                               reinterpret_cast<char *>(base + start)});
}

// pushText and pushCopy where the context is still to be set up, the block
// is missing, the text too long or null, or the heap must grow first.
[[gnu::noinline]] int pushTextSlow(uint8_t type, const char *text, size_t len, uint8_t flags);
[[gnu::noinline]] int pushCopySlow(uint8_t type, const char *text, size_t len, uint8_t flags);

// pushText, pushCopy and pushWritten, inline.
[[gnu::always_inline]] inline int pushTextInline(uint8_t type, const char *text, size_t len, uint8_t flags = 0) {
  BAS_XCTX &x = g_xctx;
  if (x.cur == nullptr || x.base == nullptr || len > 0xFFFF || text == nullptr) [[unlikely]]
    return pushTextSlow(type, text, len, flags);
  return pushItem(x, BAS_VALUE{static_cast<uint8_t>(flags & ~BAS_VF_HEAP), type, static_cast<uint16_t>(len),
                               const_cast<char *>(text)});
}
[[gnu::always_inline]] inline int pushCopyInline(uint8_t type, const char *text, size_t len, uint8_t flags = 0) {
  BAS_XCTX &x = g_xctx;
  if (x.cur == nullptr || x.base == nullptr || len > 0xFFFF || text == nullptr ||
      !heapFits(x, static_cast<int32_t>(len))) [[unlikely]]
    return pushCopySlow(type, text, len, flags);
  shortMove(x.base + align2(x.heapEnd + 4), text, len);
  return pushHeapText(x, type, static_cast<int32_t>(len), flags);
}
[[gnu::always_inline]] inline int pushWrittenInline(uint8_t type, size_t len) {
  return pushHeapText(xc(), type, static_cast<int32_t>(len), 0);
}

// The buffer set of an evaluation, read once: while an evaluation (or an
// assignment's evaluation and store) runs, only its own operators run
// between two item operators, and none of them changes the object stack,
// so the set read by the first plain item reference holds for the next.
// Whatever may run other code (an operator the evaluation does not know
// as its own, a data or field hook, an access procedure of a written
// buffer, the trace hook, a nested evaluation) forgets it; outside an
// evaluation nothing is kept.
struct KnownBuffers {
  const BAS_STATE *state = nullptr;  // the state the set was read for; null: none kept
  bool open = false;                 // within an evaluation
  Buffers set{};
};
extern KnownBuffers g_known;
extern bool g_keepBuffers;  // setKeptBuffers
inline void forgetBuffers() { g_known.state = nullptr; }
// Seam for tests: off, every item operator reads the buffer set again (as
// buffers does).
void setKeptBuffers(bool on);
// Reads buffers(state) into the kept set, kept for state within an
// evaluation (out of line: the set is read once per evaluation).
[[gnu::noinline]] void knowBuffers(const BAS_STATE *state);
// buffers(state), read once per evaluation; the set stays as it is until
// the next call.
inline const Buffers &evaluationBuffers(const BAS_STATE *state) {
  if (g_known.state != state) [[unlikely]]
    knowBuffers(state);
  return g_known.set;
}
// Opens (open true) or closes the evaluation for its lifetime: nothing
// kept at its start and end, the enclosing state back afterwards.
class KeptWindow {
 public:
  explicit KeptWindow(bool open) : was_(g_known.open) {
    forgetBuffers();
    g_known.open = open;
  }
  ~KeptWindow() {
    forgetBuffers();
    g_known.open = was_;
  }
  KeptWindow(const KeptWindow &) = delete;
  KeptWindow &operator=(const KeptWindow &) = delete;

 private:
  bool was_;
};
// An evaluation (an enclosing one reads its set again afterwards).
struct EvaluationScope : KeptWindow {
  EvaluationScope() : KeptWindow(g_keepBuffers) {}
};
// Around code that may run other code (hooks, access procedures,
// operators that are not the evaluation's own): nothing kept there, and
// nothing kept from before afterwards.
struct OtherCode : KeptWindow {
  OtherCode() : KeptWindow(false) {}
};
// The assignment on the general path (bas_expr.cpp), out of line: the quick
// path's statements pay nothing for the evaluation it opens. The value
// expression is evaluated, then the target reference's operator stores it,
// in one evaluation (the store finds the buffer set the value's item
// references read).
[[gnu::noinline]] int generalAssign(BAS_STATE *state, int opcode);

}  // namespace basx

// The statement loop's direct step to a next line that is sound and holds a
// statement (bas_ipst.cpp); off, every line is stepped to and loaded the
// long way (the tests compare both).
namespace basx {
void setQuickLines(bool on);
// The loop going on with the frame's next statement itself while each
// goes on plainly; off, each is finished the long way (the tests compare).
void setStatementRuns(bool on);
// The goto behind the "then" of an if statement s whose condition the
// quick path found true, run at once as the statement loop would run it
// next (*rc its result); false when the loop is to run it itself (not a
// goto, short code, a replaced statement, the line debugger, a new
// exception record).
bool thenGoto(BAS_STATE *state, const uint8_t *s, int *rc);
long thenGotoRuns();  // how many ran so (for the tests)
// Behind the goto and its label, the statements that follow run in place
// too while the quick path takes them (numeric assignments and ifs, gotos,
// labels, rem and empty statements), as the loop would run them; off, only
// the goto and its label do (the tests compare both). The count of
// statements run so.
void setQuickRuns(bool on);
long quickRunStatements();
// The if statement s (opcode 8) whose condition was false: the statement
// behind "then" passed over in frame f, as bas_sift does.
int passThen(BAS_FRAME *f, const uint8_t *s);
// The jump of bas_sgoto in frame f (bas_jump.cpp); the goto statement s
// (whose header the caller checked) as bas_goto runs it.
int gotoLine(BAS_FRAME *f, uint16_t line);
int gotoStatement(BAS_FRAME *f, const uint8_t *s);
}  // namespace basx

// The quick path's kept decodings (bas_xquick.cpp): the statements it has
// decoded so far; a statement kept with its code is not decoded again while
// its bytes stay.
namespace basx {
long quickDecodes();
}  // namespace basx

// The long way's pushes of item values and constants: pushCopyInline and
// pushTextInline with the context's fields read once and written back once
// (the bytes stored into the heap could alias them for the compiler, which
// would read them again after every store); the same checks, bytes, items,
// trace call and growth, in the same order.
namespace basx {
// After a push of v that the trace hook is to see: the trace, then the
// growth keepReserve asks for.
[[gnu::noinline]] int tracedPush(const BAS_VALUE &v);
// (Offsets in 64 bits: the same values, addresses without widening each.)
// currentSet: the caller knows the context's current state to be set.
[[gnu::always_inline]] inline int pushCopyRead(uint8_t type, const char *text, size_t len, bool currentSet = false) {
  BAS_XCTX &x = g_xctx;
  uint8_t *const base = x.base;
  const int64_t end = x.heapEnd, sp = x.sp;
  const int64_t start = align2(end + 4);
  const auto n = static_cast<int64_t>(len);
  if ((!currentSet && x.cur == nullptr) || base == nullptr || len > 0xFFFF || text == nullptr ||
      align2(start + n + 1) + 2 + kHeapReserve > sp) [[unlikely]]
    return pushCopySlow(type, text, len, 0);
  shortMove(base + start, text, len);
  base[start + n] = '\0';
  const int64_t newEnd = start + n + 1;
  const auto link = static_cast<uint16_t>(newEnd - end);
  std::memcpy(base + align2(newEnd), &link, sizeof link);
  const auto flags = static_cast<uint8_t>(n == 0 ? BAS_VF_HEAP | BAS_VF_EMPTY : BAS_VF_HEAP);
  char *const copy = reinterpret_cast<char *>(base + start);
  storeItem(base + sp, flags, type, static_cast<uint16_t>(n), copy);
  x.heapEnd = static_cast<int32_t>(newEnd);
  x.sp = static_cast<int32_t>(sp - BAS_ITEM);
  if (bas_root != nullptr && bas_root->hook[5] != nullptr) [[unlikely]]
    return tracedPush(BAS_VALUE{flags, type, static_cast<uint16_t>(n), copy});
  if (sp - BAS_ITEM - newEnd >= kHeapReserve) [[likely]]
    return 0;
  return growForReserve();
}
[[gnu::always_inline]] inline int pushTextRead(uint8_t type, const char *text, size_t len) {
  BAS_XCTX &x = g_xctx;
  uint8_t *const base = x.base;
  const int32_t sp = x.sp;
  if (x.cur == nullptr || base == nullptr || len > 0xFFFF || text == nullptr) [[unlikely]]
    return pushTextSlow(type, text, len, 0);
  const auto flags = static_cast<uint8_t>(len == 0 ? BAS_VF_EMPTY : 0);
  storeItem(base + sp, flags, type, static_cast<uint16_t>(len), text);
  x.sp = sp - BAS_ITEM;
  if (bas_root != nullptr && bas_root->hook[5] != nullptr) [[unlikely]]
    return tracedPush(BAS_VALUE{flags, type, static_cast<uint16_t>(len), const_cast<char *>(text)});
  if (sp - BAS_ITEM - x.heapEnd >= kHeapReserve) [[likely]]
    return 0;
  return growForReserve();
}
}  // namespace basx
