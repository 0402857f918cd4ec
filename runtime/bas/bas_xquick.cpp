// The quick path of numeric statements. An assignment, or the condition of
// an if-then, whose expression holds only plain item names, numeric
// constants, + - * / and the numeric comparisons is computed in the exact
// numbers of the fast path (bas_xfix.cpp) without the value stack: the
// operands are read in place, the intermediate results are never written
// as texts, and only the value to store is written, in the canonical form
// the general path gives it.
//
// The general path takes the whole statement over, from its start, where
// anything could differ: an operator of the table replaced (test doubles,
// hooks), the stack-trace hook, a field buffer (its hooks), a name with
// '%', '#', '!' or '$', an operand that is empty or not a number the fast
// path reads, a step that does not fit, a value stack short of room (the
// general path would grow it). Until the store nothing changes but the
// current item of the buffers read, which the general path sets again in
// the same order, so handing over late gives the same end state.
//
// Expressions of whole numbers (no division, every operand an integer text
// of bas_xint.h) are computed in 64-bit integers first; where an operand or
// a result does not fit, the exact numbers compute the statement again.
//
// A run of statements (quickRunStart; the statement loop's run of quick
// statements behind a quick if, bas_ipst.cpp) proves what every statement
// checks once and takes it as proven while nothing but the run's own code
// has run: the buffer set, the hooks and the room of the value stack once
// per generation of the run, each statement's code and the operators of
// the table it stands for once per generation. Whatever may run other code
// or change a buffer from outside (a lookup through the package, a store
// through tlv_pwitem, the signal published) starts a new generation, in
// which everything is proven again.
#include <bit>
#include <cstring>
#include <type_traits>

#include "bas_int.h"
#include "bas_oper.h"
#include "bas_xint.h"
#include "veq/bas_ip.h"
#include "veq/tlv.h"

namespace basx {
uint64_t g_quickRunGen = 1;
}  // namespace basx

namespace {

constexpr int kMaxSteps = 16;    // opcodes of an expression taken
constexpr int kDepth = 8;        // values held at once
constexpr size_t kXquickMaxText = 64;  // longest operand text taken
// Free bytes of the value stack the general path needs at most for such an
// expression (kDepth items, heap copies of up to kFixText bytes, the 256
// bytes it keeps clear): with them it never grows the block.
constexpr int32_t kRoom = 2048;
// Statements whose decoding is kept: by their place in the code, checked
// against a copy of their bytes on every use. Statements are at least 2
// bytes apart, so those of up to 1 KB of code have a slot each.
constexpr int kCached = 512;
constexpr size_t kMaxCode = 96;

bool g_on = true;
long g_runs = 0;     // statements run on the quick path
long g_decodes = 0;  // statements decoded

// The generation of the run of statements going on (quickRunStart), moved
// on by whatever may have run other code (basx::g_quickRunGen); the
// generation in which the run's frame and buffer set were proven, with them.
uint64_t &g_runGen = basx::g_quickRunGen;
uint64_t g_envGen = 0;
const BAS_FRAME *g_envFrame = nullptr;
basx::Buffers g_runBuffers{};
// Something may have run other code or changed a buffer from outside: a
// run proves everything again.
[[gnu::always_inline]] inline void runMoved() { ++g_runGen; }

// Text of the last value stored.
char g_text[basx::kFixText];

enum class Kind : uint8_t { Item, Number, Arith, Compare, Pass };

struct KnownItem;
// The item an operand's (or target's) place led to and its entry, in the
// generation gen of kept items (g_live): while that generation lasts they
// are taken as found (0: none).
struct Placed {
  uint64_t gen = 0;
  uint8_t *item = nullptr;
  KnownItem *k = nullptr;
};

// A name of an item (or the text of a constant), with where the default
// buffer held the item last (kept with the decoding) and the item that
// place led to.
struct Named {
  const char *text = nullptr;
  size_t len = 0;
  uint64_t word = 0, mask = 0;  // the name as nameWordOf makes it
  mutable TLV_PLACE place{};
  mutable Placed placed{};
};

struct Step {
  Kind kind;
  uint8_t op;
  BAS_OPER fn;       // the table's operator the step stands for
  Named name;        // Item: the name; Number: the constant's text
  basx::Fix number;  // Number: the constant read
  int64_t whole;     // Number: the constant as a whole number, when it is one
};

// The first 8 bytes of a name of len characters (its NUL and zeros behind
// a shorter one) and the mask of the bytes the name and its NUL take of
// them (0 for a longer name).
void nameWordOf(const char *name, size_t len, uint64_t &word, uint64_t &mask) {
  word = 0;
  mask = 0;
  if (len < 8) {
    std::memcpy(&word, name, len);
    mask = ~uint64_t{0} >> (8 * (7 - len));
  }
}

// The constant f as a whole number of bas_xint.h; false when it is none.
bool wholeOf(const basx::Fix &f, int64_t &v) {
  if (f.dec != 0 || f.mag >= 1000000000000000000u || (f.sign == '-' && f.mag == 0)) return false;
  v = f.sign == '-' ? -static_cast<int64_t>(f.mag) : static_cast<int64_t>(f.mag);
  return true;
}

// The name (or number) behind the opcode at p, within end; null when its
// NUL is missing. Names and numbers are short: a loop of their own.
const char *operandAt(const uint8_t *p, const uint8_t *end, size_t *len) {
  for (const uint8_t *q = p + 1; q < end; ++q) {
    if (*q == 0) {
      *len = static_cast<size_t>(q - (p + 1));
      return reinterpret_cast<const char *>(p + 1);
    }
  }
  return nullptr;
}

bool plainName(const char *name, size_t len) {
  const char c = name[0];
  return len > 0 && c != '%' && c != '#' && c != '!' && c != '$';
}

// A plain item reference: one of the operand forms "name NUL" the item
// operators read from the default buffer.
bool plainItemOp(uint8_t op) {
  switch (op) {
    case 37: case 38: case 42: case 63: case 70: case 71: return true;
    default: return false;
  }
}

BAS_OPER arithmetic(uint8_t op) { return op == 19 ? bo_add : op == 20 ? bo_sub : op == 21 ? bo_div : bo_mul; }

// A step of an expression of whole numbers: an operand pushed, or an
// operator on the two values on top, or on the top value and a constant
// (a constant followed by its operator, taken as one step).
struct Whole {
  enum : uint8_t { Item, Number, Arith, ArithK, Compare, CompareK } kind;
  char sym;        // Arith: '+', '-' or '*'
  uint8_t holds;   // Compare: bit c + 1 set when the comparison holds for outcome c
  int64_t k;       // Number, ArithK, CompareK: the constant
  int item;        // Item: its step (the name, and the place it was found last)
  // CompareK: the comparison holds for v when v - lo (as unsigned numbers)
  // is at most span, or, when outside is 1, when it is more (withinOf).
  uint64_t lo = 0, span = 0;
  uint8_t outside = 0;
};

// The range of numbers v for which the comparison of holds (bit c + 1 for
// outcome c of v against k) holds, as Whole::lo, span and outside give it.
// k is a whole number of bas_xint.h, so k - 1 and k + 1 do not overflow.
void withinOf(Whole &w) {
  const auto k = static_cast<uint64_t>(w.k);
  constexpr uint64_t kLeast = uint64_t{1} << 63;  // the least int64_t
  uint64_t hi = 0;
  w.outside = 0;
  switch (w.holds) {
    case 0b001: w.lo = kLeast, hi = k - 1; break;  // v < k
    case 0b011: w.lo = kLeast, hi = k; break;      // v <= k
    case 0b010: w.lo = k, hi = k; break;           // v = k
    case 0b101: w.lo = k, hi = k, w.outside = 1; break;
    case 0b110: w.lo = k, hi = kLeast - 1; break;      // v >= k
    case 0b100: w.lo = k + 1, hi = kLeast - 1; break;  // v > k
    default:  // never (0) or always (7)
      w.lo = 0, hi = ~uint64_t{0}, w.outside = w.holds == 0 ? 1 : 0;
      break;
  }
  w.span = hi - w.lo;
}

// The outcome of the comparison w (CompareK) for v: 1 when it holds.
[[gnu::always_inline]] inline int64_t comparedWith(const Whole &w, int64_t v) {
  return (static_cast<uint64_t>(v) - w.lo <= w.span) ^ w.outside;
}

// An operator of the table the expression stands for.
struct Check {
  uint8_t op;
  BAS_OPER fn;
};

// A statement's expression decoded, and for an assignment its target.
struct Expr {
  Step steps[kMaxSteps];
  int count = 0;
  Whole wholes[kMaxSteps];  // for whole numbers
  int wholeCount = 0;
  Check checks[kMaxSteps];  // each operator once (up to 4: the first repeated up to 4)
  int checkCount = 0;
  bool itemAndConstant = false;  // whole numbers: an item and a constant operator on it
  // Whole numbers: two items, the second maybe with a constant operator on
  // it, then an operator on both.
  bool itemPair = false;
  // Exact numbers: two items, the second with a constant operator on it,
  // then an operator on both (s + i / 7); the steps of the items and the
  // constant, and the two operators.
  bool fixPair = false;
  uint8_t pairX = 0, pairY = 0;
  basx::Fix pairK{};  // the constant
  char outer = 0, inner = 0;
  bool quick = false;              // the quick path can take it
  bool items = false;              // reads an item
  bool ended = false;              // ends with opcode 1
  bool whole = false;              // whole numbers may compute it
  const uint8_t *after = nullptr;  // behind the expression
  const uint8_t *behind = nullptr;  // assignment: behind its target
  Named target;                    // assignment: the target name
};

// The steps for whole numbers and the operators to check, from the steps
// decoded.
void wholeSteps(Expr &e) {
  for (int i = 0; i < e.count; ++i) {
    const Step &s = e.steps[i];
    bool known = false;
    for (int j = 0; j < e.checkCount; ++j) known = known || e.checks[j].op == s.op;
    if (!known) e.checks[e.checkCount++] = Check{s.op, s.fn};
    Whole *last = e.wholeCount > 0 ? &e.wholes[e.wholeCount - 1] : nullptr;
    const bool afterConstant = last != nullptr && last->kind == Whole::Number;
    switch (s.kind) {
      case Kind::Pass: break;
      case Kind::Number: e.wholes[e.wholeCount++] = Whole{Whole::Number, 0, 0, s.whole, 0}; break;
      case Kind::Item: e.wholes[e.wholeCount++] = Whole{Whole::Item, 0, 0, 0, i}; break;
      case Kind::Arith: {
        const char sym = s.op == 19 ? '+' : s.op == 20 ? '-' : '*';
        if (afterConstant)
          *last = Whole{Whole::ArithK, sym, 0, last->k, 0};
        else
          e.wholes[e.wholeCount++] = Whole{Whole::Arith, sym, 0, 0, 0};
        break;
      }
      case Kind::Compare: {
        uint8_t holds = 0;
        for (int c = -1; c <= 1; ++c)
          if (basx::comparisonHolds(s.op, 8, c)) holds = static_cast<uint8_t>(holds | 1u << (c + 1));
        if (afterConstant) {
          *last = Whole{Whole::CompareK, 0, holds, last->k, 0};
          withinOf(*last);
        }
        else
          e.wholes[e.wholeCount++] = Whole{Whole::Compare, 0, holds, 0, 0};
        break;
      }
    }
  }
}

// Whether the steps decoded are an item, an item, a constant and two
// arithmetic operators, the passes between them aside (Expr::fixPair).
void fixPairOf(Expr &e) {
  static constexpr Kind kShape[] = {Kind::Item, Kind::Item, Kind::Number, Kind::Arith, Kind::Arith};
  static constexpr char kOps[] = {'+', '-', '/', '*'};
  int at[5] = {};
  int n = 0;
  for (int i = 0; i < e.count; ++i) {
    if (e.steps[i].kind == Kind::Pass) continue;
    if (n == 5 || e.steps[i].kind != kShape[n]) return;
    at[n++] = i;
  }
  if (n != 5) return;
  e.fixPair = true;
  e.pairX = static_cast<uint8_t>(at[0]);
  e.pairY = static_cast<uint8_t>(at[1]);
  e.pairK = e.steps[at[2]].number;
  e.inner = kOps[e.steps[at[3]].op - 19];
  e.outer = kOps[e.steps[at[4]].op - 19];
}

// Decodes the expression code from p to end (and the target behind it);
// quick stays false when an opcode is one the quick path leaves to the
// general one.
void scan(const uint8_t *p, const uint8_t *end, bool assignment, Expr &e) {
  e = Expr{};
  // The values held after each step: an operator needs two below it, no
  // more than kDepth are held, and the outcome is one operator's.
  int depth = 0;
  bool whole = true, outcome = false;
  while (p < end) {
    const uint8_t op = *p;
    if (e.count == kMaxSteps) return;
    Step &s = e.steps[e.count++];
    s.op = op;
    s.kind = Kind::Pass;
    if (op == 1 || op == 17 || op == 34 || op == 36 || op == 41) {
      s.fn = op == 1 ? bo_end : bo_skip;
      ++p;
      if (op == 1) {
        e.ended = true;
        break;
      }
    } else if (op >= 19 && op <= 22) {
      s.kind = Kind::Arith;
      s.fn = arithmetic(op);
      whole = whole && op != 21;  // a quotient has decimals
      ++p;
    } else if (op >= 8 && op <= 13) {
      s.kind = Kind::Compare;
      s.fn = bo_ncmp;
      ++p;
    } else if (op == 40 || plainItemOp(op)) {
      Named &t = s.name;
      t.text = operandAt(p, end, &t.len);
      if (t.text == nullptr || t.len == 0 || t.len > kXquickMaxText) return;
      if (op == 40) {
        s.kind = Kind::Number;
        s.fn = bo_const;
        if (!basx::fixRead(t.text, t.len, s.number)) return;
        whole = whole && wholeOf(s.number, s.whole);
      } else {
        s.kind = Kind::Item;
        s.fn = bo_ua_df;
        if (!plainName(t.text, t.len)) return;
        nameWordOf(t.text, t.len, t.word, t.mask);
        e.items = true;
      }
      p += t.len + 2;
    } else {
      return;
    }
    if (s.kind == Kind::Arith || s.kind == Kind::Compare) {
      if (depth < 2) whole = false;
      --depth;
      outcome = true;
    } else if (s.kind != Kind::Pass) {
      if (++depth > kDepth) whole = false;
      outcome = false;
    }
  }
  e.whole = whole && depth == 1 && outcome;
  if (e.whole) {
    wholeSteps(e);
    for (int j = e.checkCount; j < 4; ++j) e.checks[j] = e.checks[0];
    e.itemAndConstant = e.wholeCount == 2 && e.wholes[0].kind == Whole::Item &&
                        (e.wholes[1].kind == Whole::ArithK || e.wholes[1].kind == Whole::CompareK);
    const Whole *w = e.wholes;
    const Whole &last = e.wholes[e.wholeCount - 1];
    const bool secondK = e.wholeCount == 4 && (w[2].kind == Whole::ArithK || w[2].kind == Whole::CompareK);
    e.itemPair = (e.wholeCount == 3 || secondK) && w[0].kind == Whole::Item && w[1].kind == Whole::Item &&
                 (last.kind == Whole::Arith || last.kind == Whole::Compare);
  }
  fixPairOf(e);
  e.after = p;
  if (assignment) {
    if (!e.ended || p >= end || !plainItemOp(*p)) return;
    Named &t = e.target;
    t.text = operandAt(p, end, &t.len);
    if (t.text == nullptr || !plainName(t.text, t.len)) return;
    nameWordOf(t.text, t.len, t.word, t.mask);
    e.behind = p + t.len + 2;
  }
  e.quick = true;
}

// The decoded statements, with a copy of the bytes they were decoded from.
struct Cached {
  const uint8_t *at = nullptr, *end = nullptr;
  bool assignment = false;
  // The generation of the run (g_runGen) in which the bytes were found the
  // same and the operators the table's, by whether the statement was
  // decoded as an assignment (1) or a condition (0): taken so while it
  // lasts.
  uint64_t provenGen[2] = {};
  uint8_t bytes[kMaxCode];
  Expr expr;
};
Cached g_cache[kCached];

// Whether the n bytes at a and b are the same. Statements are short: up
// to 16 bytes are two (overlapping) words, up to 8 two half words.
[[gnu::always_inline]] inline bool sameBytes(const uint8_t *a, const uint8_t *b, size_t n) {
  auto word = [](const uint8_t *p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  auto half = [](const uint8_t *p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  if (n >= 8) {
    for (; n > 16; n -= 8, a += 8, b += 8)
      if (word(a) != word(b)) return false;
    return word(a) == word(b) && word(a + n - 8) == word(b + n - 8);
  }
  if (n >= 4) return half(a) == half(b) && half(a + n - 4) == half(b + n - 4);
  for (; n > 0; --n)
    if (*a++ != *b++) return false;
  return true;
}

// Decodes the expression at [at, end) into c (kept when short).
[[gnu::noinline]] const Expr &decodeAgain(Cached &c, const uint8_t *at, const uint8_t *end, bool assignment) {
  const auto size = static_cast<size_t>(end - at);
  ++g_decodes;
  if (size > kMaxCode) {
    static Expr g_long;  // decoded on every use
    scan(at, end, assignment, g_long);
    return g_long;
  }
  c.at = at;
  c.end = end;
  c.assignment = assignment;
  c.provenGen[0] = c.provenGen[1] = 0;
  std::memcpy(c.bytes, at, size);
  scan(at, end, assignment, c.expr);
  return c.expr;
}

// The decoding of the expression at [at, end): from the cache when its
// bytes there are still the same, else decoded.
[[gnu::always_inline]] inline const Expr &decode(const uint8_t *at, const uint8_t *end, bool assignment) {
  const auto size = static_cast<size_t>(end - at);
  Cached &c = g_cache[(reinterpret_cast<uintptr_t>(at) >> 1) % kCached];
  if (size <= kMaxCode && c.at == at && c.end == end && c.assignment == assignment && sameBytes(c.bytes, at, size))
    return c.expr;
  return decodeAgain(c, at, end, assignment);
}

// Whether every operator the decoded expression stands for is the table's
// (and, for an assignment, the target's operator).
bool tableAsBuilt(const Expr &e, bool assignment) {
  for (int i = 0; i < e.count; ++i)
    if (bas_bo_tab[e.steps[i].op] != e.steps[i].fn) return false;
  return !assignment || bas_bo_tab[*e.after] == bo_ua_df;
}

// decode within a run, when the generation in which the statement's bytes
// were found the same and its operators the table's lasts: the statement
// (quick) taken as it was decoded without its bytes compared. Null else.
[[gnu::always_inline]] inline bool provenSo(const Cached &c, const uint8_t *at, const uint8_t *end,
                                            bool assignment) {
  return c.provenGen[assignment] == g_runGen && c.at == at && c.end == end;
}
[[gnu::always_inline]] inline const Expr *provenInRun(const uint8_t *at, const uint8_t *end, bool assignment) {
  const Cached &c = g_cache[(reinterpret_cast<uintptr_t>(at) >> 1) % kCached];
  if (provenSo(c, at, end, assignment)) [[likely]]
    return &c.expr;
  return nullptr;
}
// provenInRun through the entry kept (the one it answered from last for
// the statement, or null): an entry holds the statement at `at` only in
// the slot of `at`, so one whose place is `at` is the entry provenInRun
// looks at, and its checks are provenInRun's.
[[gnu::always_inline]] inline const Expr *provenKept(const void *kept, const uint8_t *at, const uint8_t *end,
                                                     bool assignment) {
  const auto *c = static_cast<const Cached *>(kept);
  if (c != nullptr && provenSo(*c, at, end, assignment)) [[likely]]
    return &c->expr;
  return nullptr;
}
// The entry provenInRun answers from for the statement at `at`.
const void *keptFor(const uint8_t *at) { return &g_cache[(reinterpret_cast<uintptr_t>(at) >> 1) % kCached]; }
// decode within a run, the statement not taken by provenInRun: decoded (or
// its bytes compared) and its operators checked; *proven when they are the
// table's, for provenInRun to take it in the rest of the generation.
[[gnu::noinline]] const Expr &decodeInRun(const uint8_t *at, const uint8_t *end, bool assignment, bool *proven) {
  Cached &c = g_cache[(reinterpret_cast<uintptr_t>(at) >> 1) % kCached];
  const Expr &e = decode(at, end, assignment);
  *proven = &e == &c.expr && e.quick && tableAsBuilt(e, assignment);
  if (*proven) c.provenGen[assignment] = g_runGen;
  return e;
}

// Whether the general path would run this expression just as the quick
// one: its hooks as built in, room on the value stack.
[[gnu::always_inline]] inline bool usable(const BAS_STATE *state) {
  if (!g_on || !basx::fastArithmetic() || state->kind != BAS_KIND_EVAL) return false;
  if (bas_root != nullptr && bas_root->hook[5] != nullptr) return false;  // the stack trace sees every push
  const BAS_XCTX &x = basx::xc();
  return x.base != nullptr && x.sp - x.heapEnd >= kRoom;
}

// The value of a plain item found in the default buffer, the lookup
// going straight to the place it found the item last while nothing there
// has moved since; *room is what the item holds from the value on. Null
// when the item is not there or its value lies outside it.
const uint8_t *defaultValue(const char *name, TLV_PLACE *place, const basx::Buffers &b, size_t *room,
                            const uint8_t **item) {
  if (b.deflt == nullptr) return nullptr;
  const TLV_ITEMREF *ref = tlv_psitem(b.deflt, name, place);
  if (ref == nullptr) return nullptr;
  const uint8_t *end = ref->item + ((ref->item[2] << 8) | ref->item[3]);
  if (ref->value > end) return nullptr;
  *room = static_cast<size_t>(end - ref->value);
  *item = ref->item;
  return ref->value;
}

// Numbers kept beside the texts they were read from or written as, by the
// address of the value in its item: the whole numbers of bas_xint.h, and
// the exact numbers. An entry only ever answers for the bytes it holds: its
// number is taken while the item's value is that text byte for byte, its
// NUL included, inside the item (then the first NUL is where it was and the
// text reads as it did), whichever item or buffer it is in now. So a value
// written in place, which leaves the item where it was and its buffer's
// stamp as it was, or an item moved away, is read anew.
template <class Number, size_t kLongest>
struct Known {
  uint8_t len = 0;  // 0: none kept
  char text[kLongest + 1];
  Number value;
};
// Values of items lie at even addresses; 64 entries keep the numbers of
// the items in 128 bytes of a buffer apart.
constexpr int kKnown = 64;
using KnownWhole = Known<int64_t, basx::kWholeDigits + 1>;
using KnownFix = Known<basx::Fix, kXquickMaxText>;
KnownWhole g_wholes[kKnown];
KnownFix g_fixes[kKnown];

template <class K>
K &knownAt(K (&known)[kKnown], const uint8_t *value) {
  return known[(reinterpret_cast<uintptr_t>(value) >> 1) % kKnown];
}

// Keeps value beside the text of len bytes (no NUL among them) at `at`;
// nothing for a text longer than the entries hold.
template <class Number, size_t kLongest>
[[gnu::always_inline]] inline void keep(Known<Number, kLongest> (&known)[kKnown], const uint8_t *at,
                                        const char *text, size_t len, const Number &value) {
  if (len == 0 || len > kLongest) return;
  auto &k = knownAt(known, at);
  k.len = static_cast<uint8_t>(len);
  basx::shortCopy(k.text, text, len);
  k.text[len] = '\0';
  k.value = value;
}

// Items of the default buffer kept whole (header, name, value and the
// value's NUL) with the numbers their values read as, by the item's
// address: written so by the quick path's store or read so by its lookup.
// An entry answers for an operand or a target only through its place:
// while the place holds for the buffer's handle and stamp (and the buffer
// still keeps places), the item at the place's offset is the one the
// lookup through the place would check, and when its bytes are the
// entry's and the entry's name is the one looked up, every check of the
// place passes as it did and the value is the same text, so its number is
// taken, or a value written in place, without the lookup.
constexpr size_t kItemBytes = 64;
constexpr uint8_t kHasWhole = 1, kHasFix = 2;
struct KnownItem {
  const uint8_t *at = nullptr;
  uint8_t len = 0;  // 0: none kept
  uint8_t valueAt = 0;
  uint8_t has = 0;  // kHasWhole, kHasFix
  // kHasWhole or kHasFix when the value bytes are not those of the item:
  // the quick path stored a value in place and kept its number only. The
  // value is then the text that number is written as (wholeWrite,
  // fixWriteNormal); it is written into the bytes (settleBytes) before
  // they are compared.
  uint8_t unwritten = 0;
  uint8_t bytes[kItemBytes];
  int64_t whole = 0;
  basx::Fix fix{};
  uint64_t gen = 0;  // the generation (Seen) its bytes were last found the item's in; 0: none
  // The generation (g_live) of the last store in place that wrote the value
  // into the bytes too. The stores after it in the same generation keep the
  // number only: the bytes are written from it once, when the next
  // generation compares them, instead of on every store; a store that is
  // the only one of its generation writes them straight away.
  uint64_t storedGen = 0;
};
KnownItem g_items[kKnown];

// The buffer whose kept items were checked last, its change stamp and write
// count (TLV_ADM::writes) then, and the generation of the entries checked
// since: while the buffer's stamp and count are still these, nothing has
// written an item of it, so an entry found holding its item's bytes in this
// generation holds them still and is taken without comparing them again.
// The quick path's own writes through a place go into the entry of the item
// written and keep the count in step; anything else that writes or hands out
// a pointer moves the count on, and the next check starts a new generation,
// in which each entry is compared byte by byte once.
struct Seen {
  const TLV_ADM *h = nullptr;
  uint64_t stamp = 0, writes = 0;
  uint64_t gen = 1;
};
Seen g_seen;

[[gnu::always_inline]] inline bool seenUnchanged(const TLV_ADM *h) {
  return g_seen.h == h && g_seen.writes == h->writes && g_seen.stamp == h->stamp;
}
// A new generation for h, unless h is unchanged since the last.
void seeNow(const TLV_ADM *h) {
  if (!seenUnchanged(h)) g_seen = Seen{h, h->stamp, h->writes, g_seen.gen + 1};
}
// The generation whose entries the statement running takes as they are:
// the one of its default buffer when that is unchanged since, found once
// when the statement starts (checksFor); kNoGeneration, which no entry
// has, once anything that may count a write ran (a lookup of the package).
constexpr uint64_t kNoGeneration = ~uint64_t{0};
uint64_t g_live = kNoGeneration;
[[gnu::always_inline]] inline void checksFor(const TLV_ADM *h) {
  g_live = h != nullptr && seenUnchanged(h) ? g_seen.gen : kNoGeneration;
}
// Counts a write of the quick path into an item of h, as the package counts
// its own (h has no father: placedItem sees to that); the count stays in
// step when h was unchanged before. The items the quick path makes current
// are not counted: nothing is handed out (no caller reads the current item
// but through the package, which counts what it hands out).
[[gnu::always_inline]] inline void countWrite(TLV_ADM *h, bool synced) {
  ++h->writes;
  if (synced) g_seen.writes = h->writes;
}

KnownItem &itemAt(const uint8_t *item) { return g_items[(reinterpret_cast<uintptr_t>(item) >> 1) % kKnown]; }

// The exact number of the text whose whole number is v: what fixRead reads
// from a text wholeRead takes, an integer of at most 19 digits, leading
// zeros passed over.
[[gnu::always_inline]] inline basx::Fix fixOfWhole(int64_t v) {
  const uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  return basx::Fix{m, 0, basx::digitsOf(m), v < 0 ? '-' : '+'};
}

// The kinds of kept number a number of this kind is taken from: an exact
// number also from a whole one.
constexpr uint8_t hasFor(const int64_t *) { return kHasWhole; }
constexpr uint8_t hasFor(const basx::Fix *) { return kHasFix | kHasWhole; }
void numberOf(const KnownItem &k, int64_t &v) { v = k.whole; }
[[gnu::always_inline]] inline void numberOf(const KnownItem &k, basx::Fix &v) { v = (k.has & kHasFix) != 0 ? k.fix : fixOfWhole(k.whole); }
void setNumber(KnownItem &k, const int64_t &v) { k.whole = v; }
void setNumber(KnownItem &k, const basx::Fix &v) { k.fix = v; }

// Keeps the item at `item` (value at `value`, its NUL inside the item) with
// the numbers of kinds `has` its value reads as.
void keepItem(const uint8_t *item, const uint8_t *value, uint8_t has, int64_t whole, const basx::Fix &fix) {
  const uint32_t len = (item[2] << 8) | item[3];
  KnownItem &k = itemAt(item);
  if (len > kItemBytes || len < 4) {
    if (k.at == item) k.len = 0;
    return;
  }
  k.at = item;
  k.len = static_cast<uint8_t>(len);
  k.unwritten = 0;
  k.storedGen = 0;
  k.gen = 0;  // compared once before it is taken
  k.valueAt = static_cast<uint8_t>(value - item);
  k.has = has;
  k.whole = whole;
  k.fix = fix;
  basx::shortCopy(k.bytes, item, len);
}
// Brings the value bytes of entry k up to the value the quick path stored
// in place last (KnownItem::unwritten): the text its number is written as,
// its NUL included, where that store wrote it.
[[gnu::noinline]] void settleBytes(KnownItem &k) {
  char text[basx::kFixText];
  const size_t n = k.unwritten == kHasWhole ? basx::wholeWrite(k.whole, text) : basx::fixWriteNormal(k.fix, text);
  basx::shortCopy(k.bytes + k.valueAt, text, n + 1);
  k.unwritten = 0;
}
[[gnu::always_inline]] inline void settled(KnownItem &k) {
  if (k.unwritten != 0) [[unlikely]]
    settleBytes(k);
}
// Keeps the number v read from an item's value, beside what the entry kept
// for the same bytes already.
template <class Number>
void keepRead(const uint8_t *item, const uint8_t *value, const Number &v) {
  const uint32_t len = (item[2] << 8) | item[3];
  KnownItem &k = itemAt(item);
  if (k.at == item) settled(k);
  if (k.at == item && k.len == len && sameBytes(item, k.bytes, len)) {
    setNumber(k, v);
    k.has = static_cast<uint8_t>(k.has | (std::is_same_v<Number, int64_t> ? kHasWhole : kHasFix));
    return;
  }
  if constexpr (std::is_same_v<Number, int64_t>)
    keepItem(item, value, kHasWhole, v, basx::Fix{});
  else
    keepItem(item, value, kHasFix, 0, v);
}

// Whether the item kept in k is named name (len characters; word and mask
// as nameWordOf makes them).
[[gnu::always_inline]] inline bool namedSo(const KnownItem &k, const char *name, size_t len, uint64_t word,
                                           uint64_t mask) {
  if (mask != 0 && std::endian::native == std::endian::little) {
    uint64_t kept;
    std::memcpy(&kept, k.bytes + 4, sizeof kept);
    return ((kept ^ word) & mask) == 0;
  }
  return sameBytes(k.bytes + 4, reinterpret_cast<const uint8_t *>(name), len + 1);
}

// Whether entry k still holds the bytes of its item in h: taken when it was
// found so in this generation and h is unchanged since, else compared (and
// then of this generation).
[[gnu::noinline]] bool keptAgain(KnownItem &k, const TLV_ADM *h) {
  settled(k);
  if (!sameBytes(k.at, k.bytes, k.len)) return false;
  seeNow(h);
  g_live = k.gen = g_seen.gen;
  return true;
}
[[gnu::always_inline]] inline bool stillKept(KnownItem &k, const TLV_ADM *h) {
  return k.gen == g_live || keptAgain(k, h);
}

// An item and the entry it is kept in (KnownItem); none: both null.
struct Found {
  uint8_t *item = nullptr;
  KnownItem *k = nullptr;
};

// The item at h's place of the name n when it is kept (KnownItem) as it
// lies there now and named so: the item the place's checks would pass.
// None else. When it answers, h is the buffer of the generation (Seen),
// unchanged.
[[gnu::noinline]] Found placedItemAgain(const Named &n, TLV_ADM *h) {
  const TLV_PLACE &pl = n.place;
  const size_t len = n.len;
  if (h == nullptr || pl.h != h || pl.stamp != h->stamp || h->father != nullptr ||
      (h->flags & (TLV_F_CALLERMEM | TLV_F_INDEXED | TLV_F_READLEVEL)) != 0)
    return Found{};
  uint8_t *item = h->start + pl.offset;
  KnownItem &k = itemAt(item);
  if (k.at != item || k.len == 0 || pl.offset + size_t{k.len} > static_cast<size_t>(h->end - h->start) ||
      len + 5 > k.len || !stillKept(k, h) || !namedSo(k, n.text, len, n.word, n.mask))
    return Found{};
  n.placed = Placed{g_live, item, &k};
  return Found{item, &k};
}
[[gnu::always_inline]] inline Found placedItem(const Named &n, TLV_ADM *h) {
  // Found so in this generation, and the entry is still of it (an entry
  // made again for another item in its slot is of none).
  const Placed &seen = n.placed;
  if (seen.gen == g_live && seen.k->gen == g_live) [[likely]] {
    return Found{seen.item, seen.k};
  }
  return placedItemAgain(n, h);
}

// The number of step s's item through its place and the item kept there
// (KnownItem); the item is made current as the lookup through the place
// makes it.
template <class Number>
[[gnu::always_inline]] inline bool placedNumber(const Step &s, TLV_ADM *h, Number &v) {
  const auto [item, k] = placedItem(s.name, h);
  if (k == nullptr) return false;
  if ((k->has & hasFor(&v)) == 0) return false;
  h->ref.item = item;
  h->ref.value = item + k->valueAt;
  h->cursor = item;
  numberOf(*k, v);
  return true;
}

// The number of the plain item of step s as read(text, len, v) reads the
// text found (false when there is none or read takes none): in the default
// buffer its value with its NUL inside the item, read straight from there,
// or the number kept beside that text; anything else (an item of the
// dialogue buffer, a value without its NUL) through plainData, which then
// finds the same or goes on to the next buffer. The lookup leaves the same
// current item either way.
// other(value, room, v), when given, is asked next: a number kept for the
// same text in another table.
template <class Number, size_t kLongest, class Read, class Other>
[[gnu::noinline]] bool lookedUpNumber(const Step &s, const basx::Buffers &b, Known<Number, kLongest> (&known)[kKnown],
                                      Read read, Number &v, Other other) {
  size_t room = 0;
  const uint8_t *item = nullptr;
  g_live = kNoGeneration;  // the lookup counts the item it finds
  runMoved();              // and may run other code (a data hook of another buffer)
  if (const uint8_t *value = defaultValue(s.name.text, &s.name.place, b, &room, &item)) {
    const auto &k = knownAt(known, value);
    if (k.len != 0 && room > k.len && sameBytes(value, reinterpret_cast<const uint8_t *>(k.text), k.len + 1u)) {
      v = k.value;
      keepRead(item, value, v);
      return true;
    }
    if (other(value, room, v)) {
      keepRead(item, value, v);
      return true;
    }
    if (const void *nul = std::memchr(value, 0, room)) {
      const auto len = static_cast<size_t>(static_cast<const uint8_t *>(nul) - value);
      const auto *text = reinterpret_cast<const char *>(value);
      if (!read(text, len, v)) return false;
      keep(known, value, text, len, v);
      keepRead(item, value, v);
      return true;
    }
  }
  size_t len = 0;
  uint16_t type = 0;  // not needed: the text is read as a number either way
  const char *text = basx::plainData(s.name.text, b, &len, &type);
  runMoved();
  return text != nullptr && read(text, len, v);
}
// The number, through the item kept at the operand's place when it is
// there as kept, else looked up (*moved, when given, then set: the lookup
// may have run other code, quickRunMoved).
template <class Number, size_t kLongest, class Read, class Other>
[[gnu::always_inline]] inline bool itemNumber(const Step &s, const basx::Buffers &b,
                                              Known<Number, kLongest> (&known)[kKnown], Read read, Number &v,
                                              Other other, bool *moved = nullptr) {
  if (placedNumber(s, b.deflt, v)) [[likely]]
    return true;
  if (moved != nullptr) *moved = true;
  // Into a number of its own: v, whose address is not taken, may then be
  // held in a register.
  Number looked;
  if (!lookedUpNumber(s, b, known, read, looked, other)) return false;
  v = looked;
  return true;
}

[[gnu::always_inline]] inline bool readWhole(const char *text, size_t len, int64_t &v) {
  return basx::wholeRead(text, len, v);
}
bool xquickReadFix(const char *text, size_t len, basx::Fix &v) { return len <= kXquickMaxText && basx::fixRead(text, len, v); }

// No other table asked.
template <class Number>
bool noOther(const uint8_t *, size_t, Number &) {
  return false;
}

// The exact number of a text whose whole number is kept (an item the
// whole numbers wrote or read last, read now by an expression with a
// quotient): what fixRead reads from a text wholeRead takes, an integer
// of at most 19 digits, leading zeros passed over.
bool wholeKeptAsFix(const uint8_t *value, size_t room, basx::Fix &v) {
  const KnownWhole &k = knownAt(g_wholes, value);
  if (k.len == 0 || room <= k.len || !sameBytes(value, reinterpret_cast<const uint8_t *>(k.text), k.len + 1u))
    return false;
  v = fixOfWhole(k.value);
  return true;
}

// The store of text (n bytes and its NUL) as a value of type into the
// assignment's target, through its place and the item kept there, when the
// write through the place would write the value in place and do nothing
// more: the item is the target's as kept, outside the protected area, a
// text of that same type with room for the text, and the buffer has no
// access procedure to tell. False when the write is left to tlv_pwitem.
// The entry of the item then keeps the number of kind kHas (kHasWhole:
// whole, kHasFix: exact; the text is the one that number is written as),
// and the text too when kHas is 0 or the store is the first in place of
// its generation (KnownItem::storedGen). The write is counted
// (TLV_ADM::writes).
template <uint8_t kHas>
[[gnu::always_inline]] inline bool placedStore(const Expr &e, TLV_ADM *h, uint16_t type, const char *text, size_t n,
                                               int64_t whole, const basx::Fix *exact) {
  const auto [item, k] = placedItem(e.target, h);
  if (k == nullptr || item < h->protEnd || h->accessProcs.next != &h->accessProcs) return false;
  if (((k->bytes[0] << 8) | k->bytes[1]) != type || ((type >> 8) & 7) < TLV_DT_NUMTEXT ||
      size_t{k->len} - k->valueAt < n + 1)
    return false;
  uint8_t *value = item + k->valueAt;
  // In step with the generation when the statement's checks still hold:
  // nothing but the quick path's own reads ran since they found h unchanged.
  const bool synced = g_live != kNoGeneration;
  basx::shortCopy(value, text, n + 1);
  KnownItem &written = *k;
  written.has = kHas;
  if constexpr (kHas == kHasWhole)
    written.whole = whole;
  else if constexpr (kHas == kHasFix)
    written.fix = *exact;
  if (kHas != 0 && written.storedGen == g_live) [[likely]] {
    written.unwritten = kHas;
  } else {
    basx::shortCopy(written.bytes + written.valueAt, text, n + 1);
    written.unwritten = 0;
    written.storedGen = g_live;
  }
  countWrite(h, synced);
  h->flags |= TLV_F_CHANGED;
  h->ref.item = item;
  h->ref.value = value;
  h->cursor = item;
  return true;
}

// The store placedStore leaves to the package, the number written kept
// beside its text where it now lies (kinds as for placedStore).
[[gnu::noinline]] void storeThroughPackage(const Expr &e, TLV_ADM *h, uint16_t type, size_t n, uint8_t has,
                                           int64_t whole, const basx::Fix *exact) {
  runMoved();  // the package writes (it may move the buffer, call its access procedures)
  const TLV_ITEMREF *ref = tlv_pwitem(h, type, e.target.text, static_cast<int32_t>(n + 1), g_text, &e.target.place);
  runMoved();
  if (ref != nullptr && has == kHasWhole) {
    keep(g_wholes, ref->value, g_text, n, whole);
    keepItem(ref->item, ref->value, kHasWhole, whole, basx::Fix{});
  } else if (ref != nullptr && has == kHasFix) {
    keep(g_fixes, ref->value, g_text, n, *exact);
    keepItem(ref->item, ref->value, kHasFix, 0, *exact);
  }
}

// The value of g_text (n bytes) stored into the assignment's target, the
// number kept of kind kHas: in place, else through the package.
template <uint8_t kHas>
[[gnu::always_inline]] inline void storeValue(const Expr &e, TLV_ADM *h, size_t n, int64_t whole,
                                              const basx::Fix *exact) {
  const auto type = static_cast<uint16_t>(BAS_VT_NUMBER << 8);
  if (!placedStore<kHas>(e, h, type, g_text, n, whole, exact)) [[unlikely]]
    storeThroughPackage(e, h, type, n, kHas, whole, exact);
}

// Evaluates an expression of whole numbers into value; false when an
// operand or a result is no whole number of bas_xint.h (or the general path
// is to take the statement: evaluate() then finds that again). The caller
// has seen that no data hook answers for the default buffer.
// Whether the operators the expression stands for are still the table's
// (a replaced operator is called: the general path takes the statement).
[[gnu::always_inline]] inline bool operatorsAsBuilt(const Expr &e) {
  if (e.checkCount <= 4) {
    const Check *c = e.checks;  // four, the first repeated behind fewer
    return ((bas_bo_tab[c[0].op] != c[0].fn) | (bas_bo_tab[c[1].op] != c[1].fn) | (bas_bo_tab[c[2].op] != c[2].fn) |
            (bas_bo_tab[c[3].op] != c[3].fn)) == 0;
  }
  for (int i = 0; i < e.checkCount; ++i)
    if (bas_bo_tab[e.checks[i].op] != e.checks[i].fn) return false;
  return true;
}

// The commonest expression of whole numbers, an item and a constant
// operator on it (a counter stepped or tested), inline in the statement:
// as evaluateWhole computes it.
[[gnu::always_inline]] inline bool evaluateCounter(const Expr &e, const basx::Buffers &b, int64_t &value,
                                                  bool proven) {
  int64_t v;
  if ((!proven && !operatorsAsBuilt(e)) || !itemNumber(e.steps[e.wholes[0].item], b, g_wholes, readWhole, v, noOther<int64_t>))
    return false;
  const Whole &w = e.wholes[1];
  if (w.kind == Whole::CompareK) {
    value = comparedWith(w, v);
    return true;
  }
  return basx::wholeCompute(w.sym, v, w.k, value);
}

// The pair of items (Expr::itemPair: s + i * 7, a < b), inline: as
// evaluateWhole computes it, the items read in the same order.
[[gnu::always_inline]] inline bool evaluatePair(const Expr &e, const basx::Buffers &b, int64_t &value, bool proven) {
  int64_t x, y;
  if ((!proven && !operatorsAsBuilt(e)) ||
      !itemNumber(e.steps[e.wholes[0].item], b, g_wholes, readWhole, x, noOther<int64_t>) ||
      !itemNumber(e.steps[e.wholes[1].item], b, g_wholes, readWhole, y, noOther<int64_t>))
    return false;
  const Whole *w = &e.wholes[2];
  if (e.wholeCount == 4) {
    if (w->kind == Whole::CompareK)
      y = comparedWith(*w, y);
    else if (!basx::wholeCompute(w->sym, y, w->k, y))
      return false;
    ++w;
  }
  if (w->kind == Whole::Compare) {
    value = (w->holds >> ((x > y) - (x < y) + 1)) & 1;
    return true;
  }
  return basx::wholeCompute(w->sym, x, y, value);
}

[[gnu::noinline]] bool evaluateWhole(const Expr &e, const basx::Buffers &b, int64_t &value, bool proven) {
  if (!proven && !operatorsAsBuilt(e)) return false;
  int64_t stack[kDepth];
  int n = 0;
  for (int i = 0; i < e.wholeCount; ++i) {
    const Whole &w = e.wholes[i];
    switch (w.kind) {
      case Whole::Item: {
        if (!itemNumber(e.steps[w.item], b, g_wholes, readWhole, stack[n], noOther<int64_t>)) return false;
        ++n;
        break;
      }
      case Whole::Number: stack[n++] = w.k; break;
      case Whole::Arith:
        --n;
        if (!basx::wholeCompute(w.sym, stack[n - 1], stack[n], stack[n - 1])) return false;
        break;
      case Whole::ArithK:
        if (!basx::wholeCompute(w.sym, stack[n - 1], w.k, stack[n - 1])) return false;
        break;
      case Whole::Compare:
        --n;
        stack[n - 1] = (w.holds >> ((stack[n - 1] > stack[n]) - (stack[n - 1] < stack[n]) + 1)) & 1;
        break;
      case Whole::CompareK:
        stack[n - 1] = comparedWith(w, stack[n - 1]);
        break;
    }
  }
  value = stack[0];
  return true;
}

// The value of an expression whole numbers may compute, as evaluateWhole
// computes it; false as it gives false. proven: the run found the
// operators the table's in this generation (decodeInRun), as they are
// still when the evaluation starts.
[[gnu::always_inline]] inline bool wholeOutcome(const Expr &e, const basx::Buffers &b, int64_t &value,
                                                bool proven) {
  if (!e.whole) return false;
  if (e.itemAndConstant) return evaluateCounter(e, b, value, proven);
  if (e.itemPair) return evaluatePair(e, b, value, proven);
  int64_t v;  // as in itemNumber
  if (!evaluateWhole(e, b, v, proven)) return false;
  value = v;
  return true;
}

// Evaluates the steps; the last operator leaves the one value. *value, when given,
// is its outcome as the number its written text reads as, and *readable, when given, whether fixRead
// reads that text (fixNormal). False to leave the statement to the general
// path. The caller has seen that no data hook answers for the default buffer.
// proven as for wholeOutcome: each operator is taken as the table's while
// the generation it was proven in lasts (a lookup of an operand may run
// other code, which may replace one).
bool evaluate(const Expr &e, const basx::Buffers &b, basx::Fix *value, bool *readable,
              bool proven) {
  basx::Fix stack[kDepth];
  bool held[kDepth];
  int n = 0;
  bool result = false;  // the top value is the outcome of an operator
  const uint64_t gen = g_runGen;
  for (int i = 0; i < e.count; ++i) {
    const Step &s = e.steps[i];
    if (!(proven && g_runGen == gen) && bas_bo_tab[s.op] != s.fn) return false;  // a replaced operator is called
    switch (s.kind) {
      case Kind::Pass: break;
      case Kind::Number:
        if (n == kDepth) return false;
        stack[n] = s.number;
        held[n++] = true;
        result = false;
        break;
      case Kind::Item: {
        if (n == kDepth) return false;
        if (!itemNumber(s, b, g_fixes, xquickReadFix, stack[n], wholeKeptAsFix)) return false;
        held[n++] = true;
        result = false;
        break;
      }
      case Kind::Arith:
      case Kind::Compare: {
        if (n < 2 || !held[n - 2] || !held[n - 1]) return false;
        const basx::Fix &l = stack[n - 2], &r = stack[n - 1];
        if (s.kind == Kind::Arith) {
          static constexpr char kOps[] = {'+', '-', '/', '*'};
          // Computed and normalised in one (fixCompute, then fixNormal).
          if (!basx::fixStep(kOps[s.op - 19], l, r, stack[n - 2], held[n - 2])) return false;
        } else {
          int c = 0;
          if (!basx::fixCompareOf(l, r, &c)) return false;
          // The comparison's outcome, normalised as a number.
          const basx::FixOut out{'+', basx::comparisonHolds(s.op, 8, c) ? 1u : 0u, 0, 0, false};
          held[n - 2] = basx::fixNormal(out, stack[n - 2]);
        }
        --n;
        result = true;
        break;
      }
    }
  }
  if (n != 1 || !result) return false;
  if (value != nullptr) *value = stack[0];
  if (readable != nullptr) *readable = held[0];
  return true;
}

// Whether the operators of steps [from, to) are the table's.
bool stepsAsBuilt(const Expr &e, int from, int to) {
  for (int i = from; i < to; ++i)
    if (bas_bo_tab[e.steps[i].op] != e.steps[i].fn) return false;
  return true;
}

// The exact numbers' pair (Expr::fixPair), inline: as evaluate computes
// it, the items read in the same order and the operators after a read
// that may have run other code checked as evaluate checks them.
[[gnu::always_inline]] inline bool evaluateFixPair(const Expr &e, const basx::Buffers &b, basx::Fix *value,
                                                  bool *readable) {
  // Only a lookup may run other code (one through the place runs none).
  bool moved = false;
  basx::Fix x, y;
  if (!itemNumber(e.steps[e.pairX], b, g_fixes, xquickReadFix, x, wholeKeptAsFix, &moved)) return false;
  if (moved && !stepsAsBuilt(e, e.pairX + 1, e.pairY + 1)) return false;
  if (!itemNumber(e.steps[e.pairY], b, g_fixes, xquickReadFix, y, wholeKeptAsFix, &moved)) return false;
  if (moved && !stepsAsBuilt(e, e.pairY + 1, e.count)) return false;
  // Into *value itself when it is given: a copy would read the number
  // whole right after its fields were written one by one, and wait for
  // those stores to reach the cache.
  basx::Fix f;
  bool held = false;
  if (!basx::fixStepPair(e.outer, x, e.inner, y, e.pairK, value != nullptr ? *value : f, held))
    return false;
  if (readable != nullptr) *readable = held;
  return true;
}

// The value of an expression the exact numbers compute, as evaluate gives
// it: the pair inline while the run has proven its operators.
[[gnu::always_inline]] inline bool evaluateExact(const Expr &e, const basx::Buffers &b,
                                                basx::Fix *value, bool *readable, bool proven) {
  if (e.fixPair && proven) return evaluateFixPair(e, b, value, readable);
  return evaluate(e, b, value, readable, proven);
}

// The evaluator's context, which is set up: every statement the quick
// path takes was found usable (through xc(), which sets it up) before it,
// or in a run in its generation, and once set up the context stays so (its
// current state is only ever set to a state or given back as it was by
// the evaluation that set it, none of which ends inside a statement).
[[gnu::always_inline]] inline BAS_XCTX &setUp() { return basx::g_xctx; }

// What the general path leaves behind an expression whose last operator
// took the values below it: the work area over the free room.
[[gnu::always_inline]] inline void settle(BAS_STATE *state) {
  basx::setWorkArea(setUp());
  state->error = 0;
}

}  // namespace

namespace basx {

void setQuickStatements(bool on) { g_on = on; }
long quickRuns() { return g_runs; }
long quickDecodes() { return g_decodes; }

namespace {

// The assignment of the decoded expression e with the buffer set b, once
// the checks of quickAssign (or of the run) passed; proven as for
// wholeOutcome.
[[gnu::always_inline]] inline bool assignDecoded(BAS_STATE *state, int *err, const Expr &e, const Buffers &b,
                                                bool proven) {
  // What the general path leaves behind: the value stored as the result.
  auto result = [state](size_t n) {
    BAS_XCTX &x = setUp();
    *x.left = BAS_VALUE{0, BAS_VT_NUMBER, static_cast<uint16_t>(n), g_text};
    state->result = x.left;
    x.endSeen = 1;
    settle(state);
  };
  // The number written is kept beside its text: the whole number when
  // wholeRead takes the text (up to kWholeDigits digits: a result may have
  // more), else the exact number fixRead reads from it. A value written in
  // place through the item kept for it is kept there only: its place
  // answers the next read, and a lookup that finds the item elsewhere reads
  // the text once and keeps its number then.
  if (int64_t whole = 0; wholeOutcome(e, b, whole, proven)) {
    const size_t n = wholeWrite(whole, g_text);
    result(n);
    if (b.deflt != nullptr) {
      if (n <= basx::kWholeDigits + 1) [[likely]]
        storeValue<kHasWhole>(e, b.deflt, n, whole, nullptr);
      else
        storeValue<0>(e, b.deflt, n, 0, nullptr);
    }
  } else {
    Fix exact;  // set by evaluate, read only after it
    bool readable = false;
    if (!evaluateExact(e, b, &exact, &readable, proven)) return false;
    const size_t n = fixWriteNormal(exact, g_text);  // the outcome normalised once, for its number and its text
    result(n);
    if (b.deflt != nullptr) {
      if (readable) [[likely]]
        storeValue<kHasFix>(e, b.deflt, n, 0, &exact);
      else
        storeValue<0>(e, b.deflt, n, 0, nullptr);
    }
  }
  state->cursor = e.behind;
  *err = 0;
  ++g_runs;
  return true;
}

// The condition of the decoded expression e, as assignDecoded.
[[gnu::always_inline]] inline bool conditionDecoded(BAS_STATE *state, bool *holds, const Expr &e, const Buffers &b,
                                                   bool proven) {
  if (int64_t whole = 0; wholeOutcome(e, b, whole, proven)) {
    *holds = whole != 0;
  } else {
    Fix value{};
    if (!evaluateExact(e, b, &value, nullptr, proven)) return false;
    // Only "+0" is false: a written outcome is that exactly when its
    // magnitude, cut to the decimals kept, is zero.
    *holds = value.mag != 0;
  }
  if (e.ended) setUp().endSeen = 1;
  settle(state);
  state->cursor = e.after;
  ++g_runs;
  return true;
}

// What quickAssign and quickCondition check before the expression, proven
// once per generation of a run: the state usable, its buffer set, a
// default buffer without a data hook or field buffer (so hookedBuffer
// holds for neither reads nor stores) and not over the run's code (which
// its values written in place would change). False when that does not
// hold: the statement is then taken as outside a run, and the generation
// ends.
[[gnu::always_inline]] inline bool runProven(const BAS_FRAME *f) {
  const BAS_STATE *state = &f->state;
  if (g_envGen == g_runGen && g_envFrame == f) [[likely]] {
    // Nothing since but the run's own code: the checks would find the
    // buffer as the run left it.
    if (g_live == kNoGeneration) checksFor(g_runBuffers.deflt);
    return true;
  }
  if (!usable(state)) {
    runMoved();
    return false;
  }
  const Buffers b = buffers(state);
  const TLV_ADM *h = b.deflt;
  if (h == nullptr || hookedBuffer(b.deflt, true, true) || (h->start < f->codeEnd && f->codeStart < h->limit)) {
    runMoved();
    return false;
  }
  g_runBuffers = b;
  g_envGen = g_runGen;
  g_envFrame = f;
  checksFor(b.deflt);
  return true;
}

}  // namespace

bool quickAssign(BAS_STATE *state, int *err) {
  if (!usable(state)) return false;
  const Expr &e = decode(state->cursor, state->end, true);
  if (!e.quick || bas_bo_tab[*e.after] != bo_ua_df) return false;
  const Buffers b = buffers(state);
  // Items of the default buffer answered by its data hook, or stored
  // through the field-write hook.
  if (hookedBuffer(b.deflt, e.items, true)) return false;
  checksFor(b.deflt);
  return assignDecoded(state, err, e, b, false);
}

bool quickCondition(BAS_STATE *state, bool *holds) {
  if (!usable(state)) return false;
  const Expr &e = decode(state->cursor, state->end, false);
  if (!e.quick) return false;
  const Buffers b = buffers(state);
  if (hookedBuffer(b.deflt, e.items, false)) return false;  // the data hook may answer
  checksFor(b.deflt);
  return conditionDecoded(state, holds, e, b, false);
}

void quickRunStart() { runMoved(); }

void quickRunMoved() { runMoved(); }

namespace {

// The statements of a run not answered through the entry kept
// (provenForFrame), runProven holding: through provenInRun, else decoded
// and proven (decodeInRun); *kept is then the entry they were proven in,
// or stays as it was.
[[gnu::noinline]] bool assignInRunAgain(BAS_STATE *state, const void **kept) {
  int err = 0;  // assignDecoded's result is 0 whenever it runs the statement
  if (const Expr *e = provenInRun(state->cursor, state->end, true)) {
    *kept = keptFor(state->cursor);
    return assignDecoded(state, &err, *e, g_runBuffers, true);
  }
  bool proven = false;
  const Expr &e = decodeInRun(state->cursor, state->end, true, &proven);
  if (!e.quick || (!proven && bas_bo_tab[*e.after] != bo_ua_df)) return false;
  if (proven) *kept = keptFor(state->cursor);
  return assignDecoded(state, &err, e, g_runBuffers, proven);
}
[[gnu::noinline]] int conditionInRunAgain(BAS_STATE *state, const void **kept) {
  bool holds = false;
  if (const Expr *e = provenInRun(state->cursor, state->end, false)) {
    *kept = keptFor(state->cursor);
    if (!conditionDecoded(state, &holds, *e, g_runBuffers, true)) return -1;
    return holds ? 1 : 0;
  }
  bool proven = false;
  const Expr &e = decodeInRun(state->cursor, state->end, false, &proven);
  if (proven) *kept = keptFor(state->cursor);
  if (!e.quick || !conditionDecoded(state, &holds, e, g_runBuffers, proven)) return -1;
  return holds ? 1 : 0;
}
// Outside a run's proof: as quickAssign and quickCondition.
[[gnu::noinline]] bool assignOutsideRun(BAS_STATE *state) {
  int err = 0;
  return quickAssign(state, &err);
}
[[gnu::noinline]] int conditionOutsideRun(BAS_STATE *state) {
  bool holds = false;
  if (!quickCondition(state, &holds)) return -1;
  return holds ? 1 : 0;
}

// The statement through the entry kept (provenKept), when runProven holds
// for f without its checks: an entry proven in this generation was proven
// after runProven held in it (decodeInRun runs only then), and g_envGen,
// which only runProven sets, to the generation it proves in, is then still
// this one; so runProven holds while f is the frame it proved last (one
// proven for another frame in the same generation takes g_envFrame). Null
// else. runProven's checksFor when g_live is kNoGeneration is not made
// again: the run's proof made it in this generation, and in it g_live only
// moves to the generation of an entry found holding its bytes (keptAgain),
// which checksFor would keep, or back to kNoGeneration by a lookup, which
// ends the generation; so checksFor would find g_live as it is.
[[gnu::always_inline]] inline const Expr *provenForFrame(const BAS_FRAME *f, const void *kept, bool assignment) {
  const Expr *e = provenKept(kept, f->state.cursor, f->state.end, assignment);
  if (e == nullptr || g_envFrame != f) [[unlikely]]
    return nullptr;
  return e;
}

}  // namespace

bool quickAssignInRun(BAS_FRAME *f, const void **kept) {
  BAS_STATE *state = &f->state;
  if (const Expr *e = provenForFrame(f, *kept, true)) [[likely]] {
    int err = 0;
    return assignDecoded(state, &err, *e, g_runBuffers, true);
  }
  if (!runProven(f)) return assignOutsideRun(state);
  return assignInRunAgain(state, kept);
}

int quickConditionInRun(BAS_FRAME *f, const void **kept) {
  BAS_STATE *state = &f->state;
  if (const Expr *e = provenForFrame(f, *kept, false)) [[likely]] {
    bool holds = false;
    if (!conditionDecoded(state, &holds, *e, g_runBuffers, true)) return -1;
    return holds ? 1 : 0;
  }
  if (!runProven(f)) return conditionOutsideRun(state);
  return conditionInRunAgain(state, kept);
}

}  // namespace basx
