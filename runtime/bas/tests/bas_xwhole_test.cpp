// The general path's shortcuts against the plain decimal code: + - * and
// the numeric comparisons of whole numbers done in 64-bit integers, results
// written straight into the string heap, heap copies made without memmove
// and names read without memchr. Each is compared with the digit-by-digit
// arithmetic (setFastArithmetic(false)) on a table of edge operands and on
// random expressions of a printed seed: the value's bytes, its type and
// flags, the error and the value stack left behind are the same.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../bas_int.h"
#include "../bas_xint.h"
#include "bas_seed.h"
#include "bas_fixture.h"

namespace {

using WholeBas = bastest::Bas;

// What an evaluation leaves: the value with its type and flags (or the
// error), and where the value stack's heap and items ended.
struct WholeOutcome {
  std::string text;
  int type = 0, flags = 0, error = 0;
  int32_t heapEnd = 0, sp = 0;
  bool operator==(const WholeOutcome &o) const {
    return text == o.text && type == o.type && flags == o.flags && error == o.error && heapEnd == o.heapEnd &&
           sp == o.sp;
  }
};
std::string showOutcome(const WholeOutcome &o) {
  return "\"" + o.text + "\" type " + std::to_string(o.type) + " flags " + std::to_string(o.flags) + " error " +
         std::to_string(o.error) + " heap " + std::to_string(o.heapEnd) + " sp " + std::to_string(o.sp);
}

class WholeNumbers : public WholeBas {
 protected:
  WholeOutcome outcome(const std::vector<uint8_t> &c, bool fast) {
    basx::setFastArithmetic(fast);
    bs_sres();  // an evaluation that failed leaves its items
    WholeOutcome o;
    o.error = env.eval(c.data(), c.size());
    basx::setFastArithmetic(true);
    if (o.error == 0) {
      o.text.assign(env.state.result->text, env.state.result->length);
      o.type = env.state.result->type;
      o.flags = env.state.result->flags;
    }
    o.heapEnd = bas_xcur->heapEnd;
    o.sp = bas_xcur->sp;
    return o;
  }
  // Both paths on source: false (with a failure) when they differ.
  bool same(const std::string &source, const std::string &what) {
    const std::vector<uint8_t> c = code(source.c_str());
    const WholeOutcome plain = outcome(c, false), fast = outcome(c, true);
    EXPECT_TRUE(fast == plain) << source << " " << what << "\n  plain " << showOutcome(plain) << "\n  fast  "
                               << showOutcome(fast);
    return fast == plain;
  }
};

// Whole-number operands at the edges: signs, zeros (a negative one among
// them, which only the exact numbers take), leading zeros, 18 digits (the
// most the integers take) and 19, products just below and just above
// 2^63, texts that are no number and decimals beside them.
const char *const kWholeOperands[] = {
    "+0",   "-0",   "+000", "+1",   "-1",   "+7",   "-7",   "+0007", "-00012", "+10", "+99999", "-100000",
    "+3037000499", "+3037000500", "-3037000500", "+999999999999999999", "-999999999999999999",
    "+000000000000000001", "+1000000000000000000", "-9223372036854775807", "+9223372036854775808",
    "+4611686018427387904", "+2147483648", "+1.5", "-0.25", "+7.", "+1,0", "7", "", "abc", "+12-", "+1e5",
    "+ 1", "+:1", "+1/"};

const char *const kWholeSources[] = {"a+b", "a-b", "a*b", "a/b", "num(a)<num(b)", "num(a)=num(b)", "num(a)>=num(b)",
                                "num(a)<>num(b)", "num(a)>num(b)", "num(a)<=num(b)", "a<b", "a=b",
                                "a*b+a", "a-b*b", "(a+b)*(a-b)", "a*7+b", "-a*b", "abs(a)-abs(b)"};

TEST_F(WholeNumbers, EdgeOperandsGiveThePlainArithmeticsBytesAndStack) {
  std::vector<std::vector<uint8_t>> codes;
  for (const char *s : kWholeSources) codes.push_back(code(s));
  for (const char *ba2 : {"20", "2", "1"}) {
    env.custom("ba2", ba2);
    for (const char *a : kWholeOperands)
      for (const char *b : kWholeOperands) {
        set("a", a);
        set("b", b);
        for (size_t k = 0; k < codes.size(); ++k) {
          const WholeOutcome plain = outcome(codes[k], false), fast = outcome(codes[k], true);
          ASSERT_TRUE(fast == plain) << kWholeSources[k] << " a=\"" << a << "\" b=\"" << b << "\" ba2 " << ba2
                                     << "\n  plain " << showOutcome(plain) << "\n  fast  " << showOutcome(fast);
        }
      }
  }
  env.custom("ba2", nullptr);
  // Known values: the 64-bit edges, an overflow carried on exactly, a
  // product with a zero factor (the static zero, not a heap text), leading
  // zeros dropped, a comparison of texts that stays one.
  set("a", "+3037000500");
  set("b", "+999999999999999999");
  set("z", "-0");
  set("t", "+0007");
  expectValues({{"a*a", "+9223372037000250000"},
                {"b*b", "+999999999999999998000000000000000001"},
                {"b+b", "+1999999999999999998"},
                {"-b-b", "-1999999999999999998"},
                {"t*6", "+42"},
                {"t-t", "+0"},
                {"100000/7", "+14285.71428571428571428571"},
                {"num(z)<0", "+1"},
                {"num(t)=7", "+1"},
                {"t=\"7\"", "+0"}});
  EXPECT_EQ(value("t*0"), "+0");
  EXPECT_EQ(env.state.result->flags & BAS_VF_HEAP, 0) << "a product with a zero factor is the static zero";
  EXPECT_EQ(value("t+0"), "+7");
  EXPECT_NE(env.state.result->flags & BAS_VF_HEAP, 0) << "a sum is a heap text";
}

// A random operand: mostly whole numbers of 1 to 20 digits with either
// sign and leading zeros, sometimes a decimal, a negative zero or a text.
std::string wholeRandomOperand(std::mt19937_64 &rng) {
  auto digits = [&](size_t n) {
    std::string d;
    for (size_t i = 0; i < n; ++i) d += static_cast<char>('0' + rng() % 10);
    return d;
  };
  switch (rng() % 12) {
    case 0: return "-0";
    case 1: return "+" + digits(1 + rng() % 3) + "." + digits(1 + rng() % 4);
    case 2: return digits(1 + rng() % 5);  // a text without a sign
    case 3: return std::string(rng() % 2 != 0 ? "+" : "-") + "999999999999999999";
    default: {
      std::string t(1, rng() % 3 != 0 ? '+' : '-');
      t.append(rng() % 4 == 0 ? rng() % 3 : 0, '0');
      return t + digits(1 + rng() % (rng() % 3 == 0 ? 20 : 10));
    }
  }
}

// A random expression over the items a to f and small constants; a
// numeric comparison of two of them now and then.
std::string wholeRandomTerm(std::mt19937_64 &rng, int depth) {
  if (depth == 0 || rng() % 4 == 0) {
    if (rng() % 5 == 0) return std::to_string(rng() % 1000);
    return std::string(1, static_cast<char>('a' + rng() % 6));
  }
  static const char *const ops[] = {"+", "-", "*", "*", "+", "/"};
  return "(" + wholeRandomTerm(rng, depth - 1) + ops[rng() % 6] + wholeRandomTerm(rng, depth - 1) + ")";
}
std::string wholeRandomExpression(std::mt19937_64 &rng, int depth) {
  if (rng() % 4 != 0) return wholeRandomTerm(rng, depth);
  static const char *const cmp[] = {"<", "=", ">=", "<>", ">", "<="};
  const std::string item(1, static_cast<char>('a' + rng() % 6));
  return (rng() % 2 != 0 ? "num(" + item + ")" : item) + cmp[rng() % 6] + wholeRandomTerm(rng, depth - 1);
}

TEST_F(WholeNumbers, RandomExpressionsGiveThePlainArithmeticsBytesAndStack) {
  const uint64_t seed = bastest::testSeed();
  std::mt19937_64 rng(seed);
  for (int round = 0; round < 300; ++round) {
    std::string items;
    for (char n = 'a'; n <= 'f'; ++n) {
      const std::string v = wholeRandomOperand(rng);
      set(std::string(1, n).c_str(), v.c_str());
      items += std::string(1, n) + "=\"" + v + "\" ";
    }
    env.state.kind = BAS_KIND_EVAL;
    for (int k = 0; k < 8; ++k) {
      const std::string e = wholeRandomExpression(rng, 3);
      ASSERT_TRUE(same(e, items + "seed " + std::to_string(seed)));
    }
  }
}

// The value stack's own shortcuts, against what they stand for.
class HeapPushes : public WholeBas {
 protected:
  static std::string topText() {
    BAS_VALUE v = basx::itemAt(basx::topOff());
    return std::string(v.text, v.length);
  }
};

// A heap copy of a text that itself lies in the freed heap (popped just
// before, as an operator's operand is): every length up to 40, the copy over
// the same bytes and over bytes moved by one to nine places.
TEST_F(HeapPushes, CopiesOfPoppedHeapTextsKeepTheirBytes) {
  for (size_t n = 0; n <= 40; ++n)
    for (size_t shift = 0; shift < 10; ++shift) {
      bs_sres();
      std::string text;
      for (size_t i = 0; i < n + shift; ++i) text += static_cast<char>('A' + (i * 7 + n) % 26);
      ASSERT_EQ(bs_push(BAS_VF_HEAP, BAS_VT_TEXT, text.c_str(), 0), 0);
      BAS_VALUE popped{};
      ASSERT_EQ(bs_pop(&popped), 0);
      ASSERT_EQ(basx::pushCopy(BAS_VT_TEXT, popped.text + shift, n), 0);
      ASSERT_EQ(topText(), text.substr(shift)) << n << " bytes moved by " << shift;
    }
  bs_sres();
}

// Everything the value stack holds after a push: its size and offsets, the
// item, and the heap text with its terminator and back link.
struct PushedBytes {
  int32_t capacity, sp, heapEnd;
  std::vector<uint8_t> bytes;
  bool operator==(const PushedBytes &o) const {
    return capacity == o.capacity && sp == o.sp && heapEnd == o.heapEnd && bytes == o.bytes;
  }
};
PushedBytes pushedBytes() {
  const BAS_XCTX &x = *bas_xcur;
  PushedBytes s{x.capacity, x.sp, x.heapEnd, {}};
  BAS_VALUE v = basx::itemAt(basx::topOff());
  const auto *text = reinterpret_cast<const uint8_t *>(v.text);
  s.bytes.assign(text, text + v.length + 1);
  const uint8_t *link = x.base + basx::align2(x.heapEnd);
  s.bytes.insert(s.bytes.end(), link, link + 2);
  s.bytes.push_back(v.flags);
  s.bytes.push_back(v.type);
  s.bytes.push_back(static_cast<uint8_t>(v.length));
  s.bytes.push_back(static_cast<uint8_t>(text - x.base));
  return s;
}

// A result written into heapRoom and pushed with pushWritten is the push of
// a copy, byte for byte (the block grown or not as the copy grows it);
// heapRoom answers null only where the copy has to grow the block first.
// Each push starts from a new block of 400 bytes holding fill texts.
TEST_F(HeapPushes, WrittenResultsArePushedAsTheirCopies) {
  auto prepare = [&](int fill) {
    env.custom("ba1", "400");
    bs_sres();
    for (int i = 0; i < fill; ++i) ASSERT_EQ(bs_push(BAS_VF_HEAP, BAS_VT_TEXT, "f", 0), 0);
  };
  int written = 0;
  bool sawNone = false;
  for (int fill = 0; !sawNone && fill < 100; ++fill) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, size_t{20}, size_t{24}}) {
      const std::string text(n, static_cast<char>('0' + n % 10));
      prepare(fill);
      char *room = basx::heapRoom(24);
      if (room == nullptr) {
        const uint16_t before = bas_xcur->capacity;
        ASSERT_EQ(basx::pushCopy(BAS_VT_NUMBER, std::string(24, 'x').c_str(), 24), 0);
        ASSERT_NE(bas_xcur->capacity, before) << "no room at fill " << fill << ", yet the copy did not grow";
        sawNone = true;
        continue;
      }
      std::memcpy(room, text.data(), n);
      ASSERT_EQ(basx::pushWritten(BAS_VT_NUMBER, n), 0);
      const PushedBytes viaRoom = pushedBytes();
      prepare(fill);
      ASSERT_EQ(basx::pushCopy(BAS_VT_NUMBER, text.c_str(), n), 0);
      ASSERT_TRUE(pushedBytes() == viaRoom) << n << " bytes at fill " << fill;
      ++written;
    }
  }
  EXPECT_GT(written, 0);
  EXPECT_TRUE(sawNone) << "the fills reached a block without room";
  env.custom("ba1", nullptr);
}

// What the trace hook saw of each push.
std::vector<std::string> g_pushesSeen;
void recordSeenPush(int push, int flags, int type, const char *text, int length) {
  g_pushesSeen.push_back(std::to_string(push) + " " + std::to_string(flags) + " " + std::to_string(type) + " " +
                     (text != nullptr ? std::string(text, static_cast<size_t>(length)) : "(none)"));
}
BAS_HOOK seenPushHook() { return reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(&recordSeenPush)); }

// The long way's pushes of item values (pushCopyRead) and constants
// (pushTextRead) leave the value stack as pushCopy and pushText leave it,
// and the trace hook sees the same: texts of every length up to 40 bytes at every fill
// level of a 400-byte block, up to fills where the push has to grow it
// first and where the reserve behind it does (the heap's end at every
// offset), with the trace hook set and not.
TEST_F(HeapPushes, ReadPushesAreThePushesTheyStandFor) {
  struct After {
    int32_t capacity, sp, heapEnd;
    int rc = 0;
    bool grew = false;
    std::vector<uint8_t> stack;  // the items with their texts, and the last back link
    std::vector<std::string> traced;
    bool operator==(const After &) const = default;
  };
  auto after = [] {
    const BAS_XCTX &x = *bas_xcur;
    After a{x.capacity, x.sp, x.heapEnd, 0, false, {}, g_pushesSeen};
    // The items, their text pointers as offsets (a grown block moves), each
    // heap text with its terminator; the bytes between texts are padding no
    // push writes.
    for (int32_t off = x.sp + BAS_ITEM; off <= x.top; off += BAS_ITEM) {
      BAS_VALUE v = basx::itemAt(off);
      const bool inBlock = basx::inBlock(v.text);
      const auto at = inBlock ? static_cast<uintptr_t>(reinterpret_cast<uint8_t *>(v.text) - x.base)
                              : reinterpret_cast<uintptr_t>(v.text);
      for (uintptr_t b : {uintptr_t{v.flags}, uintptr_t{v.type}, uintptr_t{v.length}, uintptr_t{inBlock}, at})
        a.stack.push_back(static_cast<uint8_t>(b)), a.stack.push_back(static_cast<uint8_t>(b >> 8));
      if (inBlock) a.stack.insert(a.stack.end(), v.text, v.text + v.length + 1);
    }
    if (x.heapEnd > 0) {  // a heap text's back link
      const uint8_t *link = x.base + basx::align2(x.heapEnd);
      a.stack.insert(a.stack.end(), link, link + 2);
    }
    return a;
  };
  std::string text;
  for (int i = 0; i < 40; ++i) text += static_cast<char>('a' + i % 26);
  auto run = [&](int fill, bool traced, bool copy, bool viaRead, size_t n) {
    env.custom("ba1", "400");
    bs_sres();
    // Fill texts of four and of one to four bytes: the heap's end at every
    // offset against the items.
    const std::string odd(static_cast<size_t>(fill % 4 + 1), 'e');
    for (int i = 0; i < fill; ++i)
      EXPECT_EQ(bs_push(BAS_VF_HEAP, BAS_VT_TEXT, i % 8 == 7 ? odd.c_str() : "fill", 0), 0);
    g_pushesSeen.clear();
    const int32_t before = bas_xcur->capacity;
    bas_proc(5, traced ? seenPushHook() : nullptr);
    int rc;
    const char *t = text.c_str();
    if (copy)
      rc = viaRead ? basx::pushCopyRead(BAS_VT_NUMBER, t, n) : basx::pushCopy(BAS_VT_NUMBER, t, n);
    else
      rc = viaRead ? basx::pushTextRead(BAS_VT_TEXT, t, n) : basx::pushText(BAS_VT_TEXT, t, n);
    bas_proc(5, nullptr);
    After a = after();
    a.rc = rc;
    a.grew = a.capacity != before;
    return a;
  };
  int grown = 0;
  for (int fill = 0; fill < 48; ++fill)
    for (bool traced : {false, true})
      for (bool copy : {true, false})
        for (size_t n = 0; n <= 40; ++n) {
          const After plain = run(fill, traced, copy, false, n);
          const After read = run(fill, traced, copy, true, n);
          ASSERT_TRUE(read == plain) << (copy ? "copy" : "text") << " of " << n << " bytes at fill " << fill
                                     << (traced ? ", traced" : "");
          if (plain.grew) ++grown;
        }
  EXPECT_GT(grown, 0) << "no push grew the block";
  env.custom("ba1", nullptr);
}

// Names and constants up to 40 bytes, each with its NUL, at the end of the
// code or before more bytes; a name whose NUL lies beyond the code's end
// is none.
TEST_F(HeapPushes, OperandNamesEndAtTheirNulWithinTheCode) {
  for (size_t n = 0; n <= 40; ++n)
    for (bool more : {false, true}) {
      std::vector<uint8_t> c(n, 'n');
      c.push_back(0);
      if (more) c.insert(c.end(), {'x', 'y', 0});
      env.state.end = c.data() + c.size();
      BAS_STATE *prev = bas_xpbSetPB(&env.state);
      size_t len = 99;
      EXPECT_EQ(basx::operandName(c.data(), &len), reinterpret_cast<const char *>(c.data())) << n;
      EXPECT_EQ(len, n);
      env.state.end = c.data() + n;  // the NUL cut off
      EXPECT_EQ(basx::operandName(c.data(), &len), nullptr) << n;
      env.state.end = c.data();
      EXPECT_EQ(basx::operandName(c.data(), &len), nullptr) << n;
      bas_xpbSetPB(prev);
    }
}


// A plain name read first with its NUL, so that its place holds, then from
// the same code cut short at every length (the NUL or more cut off), with
// items whose names are the name, a part of it or longer: the error, the
// value and the current item are those of the plain walks.
TEST_F(HeapPushes, NamesCutByTheCodesEndReadAsThePlainWalks) {
  const char *items[][2] = {{"ab", "+5"}, {"a", "+6"}, {"abc", "+7"}};
  const char *names[] = {"ab", "a", "abc", "abcd"};
  for (const char *name : names)
    for (size_t keep = 1; keep <= std::strlen(name) + 2; ++keep) {
      std::string seen[2];
      for (const bool places : {false, true}) {
        basx::setNamedPlaces(places);
        tlv_dall(env.sect);
        for (const auto &it : items) set(it[0], it[1]);
        std::vector<uint8_t> c = {37};
        c.insert(c.end(), name, name + std::strlen(name) + 1);
        std::string &out = seen[places];
        for (int pass = 0; pass < 2; ++pass) {
          // The first pass reads the whole name; the second the code cut.
          const size_t size = pass == 0 ? c.size() : std::min(keep, c.size());
          const int err = env.eval(c.data(), size);
          out += std::to_string(err) + " ";
          if (err == 0) out += std::string(env.state.result->text, env.state.result->length) + " ";
          TLV_ITEM *cur = tlv_cur(env.sect);
          out += cur != nullptr ? reinterpret_cast<const char *>(cur + 4) : "-";
          out += "|";
        }
      }
      basx::setNamedPlaces(true);
      EXPECT_EQ(seen[1], seen[0]) << name << " cut to " << keep << " bytes";
    }
}

// The reading of whole-number texts against a plain one, a byte at a time:
// every length up to 21 bytes (the reading takes 2 to 19), texts of digits
// with either sign, a wrong or missing one, and one byte replaced by every
// value at every place, on random digits of a printed seed. Each text is
// the whole of a block of its own length, so that a read past its end (or
// before its start) leaves the block, which the sanitizer builds report.
std::optional<int64_t> plainWhole(const std::string &t) {
  if (t.size() < 2 || t.size() > basx::kWholeDigits + 1 || (t[0] != '+' && t[0] != '-')) return std::nullopt;
  int64_t m = 0;
  for (size_t i = 1; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    m = m * 10 + (t[i] - '0');
  }
  if (t[0] == '-' && m == 0) return std::nullopt;  // a negative zero: left to the exact numbers
  return t[0] == '-' ? -m : m;
}

TEST(WholeTexts, AreReadAsThePlainReadingReadsThem) {
  const uint64_t seed = bastest::testSeed();
  std::mt19937_64 rng(seed);
  auto expectRead = [&](const std::string &t) {
    std::unique_ptr<char[]> block(new char[t.size() + (t.empty() ? 1 : 0)]);
    std::memcpy(block.get(), t.data(), t.size());
    int64_t v = 42;
    const std::optional<int64_t> want = plainWhole(t);
    const bool taken = basx::wholeRead(block.get(), t.size(), v);
    std::string shown;
    for (const char c : t) shown += (c >= ' ' && c <= '~') ? std::string(1, c) : "\\x" + std::to_string(c & 0xFF);
    EXPECT_EQ(taken, want.has_value()) << '"' << shown << "\" seed " << seed;
    if (taken && want) {
      EXPECT_EQ(v, *want) << '"' << shown << "\" seed " << seed;
    }
    return !HasFailure();
  };
  for (size_t len = 0; len <= 21; ++len) {
    for (int round = 0; round < 6; ++round) {
      std::string t(len, '0');
      for (char &c : t) c = static_cast<char>('0' + rng() % 10);
      if (len > 0) t[0] = "+-+-7 "[round];
      if (round == 1 && len > 1) t.replace(1, std::string::npos, len - 1, '0');  // a negative zero
      if (round == 2 && len > 1) t.replace(1, std::string::npos, len - 1, '9');  // the largest of the length
      ASSERT_TRUE(expectRead(t));
      for (size_t at = 0; at < len; ++at)
        for (int b = 0; b < 256; ++b) {
          std::string u = t;
          u[at] = static_cast<char>(b);
          ASSERT_TRUE(expectRead(u)) << " byte " << b << " at " << at;
        }
    }
  }
}

// The short copy of texts into items and their kept entries: every length
// up to 100 bytes (beyond the longest text) from and to every alignment
// within a word of sixteen, against a byte-by-byte copy: the n bytes copied,
// none before or after them touched.
TEST(ShortCopies, CopyTheirBytesAndNoOthers) {
  constexpr size_t kMost = 100, kRoom = kMost + 64;
  uint8_t from[kRoom], to[kRoom], want[kRoom];
  for (size_t i = 0; i < kRoom; ++i) from[i] = static_cast<uint8_t>(i * 37 + 11);
  for (size_t n = 0; n <= kMost; ++n)
    for (size_t src = 0; src < 16; ++src)
      for (size_t dst = 0; dst < 16; ++dst) {
        std::memset(to, 0xA5, sizeof to);
        std::memcpy(want, to, sizeof want);
        for (size_t i = 0; i < n; ++i) want[dst + i] = from[src + i];
        basx::shortCopy(to + dst, from + src, n);
        ASSERT_EQ(std::memcmp(to, want, sizeof to), 0) << n << " bytes from " << src << " to " << dst;
      }
}

}  // namespace
