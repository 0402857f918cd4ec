// The value stack and the evaluation loop: the block's size from "ba1" and
// its growth, the heap's limit, constants, the dot, nested evaluations, the
// opcodes without an operator and malformed code.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../bas_int.h"
#include "../bas_oper.h"
#include "bas_fixture.h"
#include "bas_seed.h"
#include "veq/bas_stmt.h"
#include "veq/bind.h"

namespace bas_xstk_test {

using bastest::append;
using bastest::bytes;
using Stack = bastest::Bas;

TEST_F(Stack, Ba1GivesTheBlockSize) {
  struct Size {
    const char *ba1;  // null: the key is missing
    int capacity;
  };
  const Size cases[] = {{nullptr, 4096}, {"0", 4096},     {"256", 4096},   {"-5", 4096},    {"abc", 4096},
                        {"257", 257},    {"300", 300},    {"65535", 65535}, {"70000", 65535}, {" 1000x", 1000}};
  for (const Size &c : cases) {
    env.custom("ba1", c.ba1);
    EXPECT_EQ(bas_xcur->capacity, c.capacity) << (c.ba1 ? c.ba1 : "(missing)");
    EXPECT_EQ(value("1+1"), "+2");
  }
}

TEST_F(Stack, ASmallBlockGrowsAtTheFirstPushThatLeavesLessThan256BytesFree) {
  env.custom("ba1", "300");
  BAS_STATE *prev = bas_xpbSetErr(&env.state);
  // 300 bytes: the first item leaves 270 bytes between heap and items.
  ASSERT_EQ(bs_push(0, BAS_VT_TEXT, "a", 1), 0);
  EXPECT_EQ(bas_xcur->capacity, 300);
  ASSERT_EQ(bs_push(BAS_VF_HEAP, BAS_VT_TEXT, "b", 0), 0);
  EXPECT_GT(bas_xcur->capacity, 300);
  EXPECT_EQ(bas_xcur->capacity % 16, 300 % 16) << "grown in steps of 16";
  BAS_VALUE v{};
  ASSERT_EQ(bs_pop(&v), 0);
  EXPECT_STREQ(v.text, "b");
  EXPECT_EQ(v.flags & BAS_VF_HEAP, BAS_VF_HEAP);
  ASSERT_EQ(bs_pop(&v), 0);
  EXPECT_STREQ(v.text, "a");
  EXPECT_EQ(bs_pop(&v), -1);
  EXPECT_STREQ(v.text, "a") << "a pop from an empty stack leaves the slot";
  bas_xpbSetPB(prev);
}

TEST_F(Stack, CopiedTextsEndWithError1WhenTheBlockWouldPass65535Bytes) {
  const std::string big(10000, 'x');
  set("big", big.c_str());
  std::vector<uint8_t> c;
  for (int i = 0; i < 6; ++i) {
    c.push_back(37);
    append(c, "big");
  }
  c.push_back(17);
  EXPECT_EQ(run(c), big) << "six copies fit";
  c.push_back(37);
  append(c, "big");
  EXPECT_EQ(run(c), "!error 1");
  EXPECT_LE(bas_xcur->capacity, BAS_BLOCK_MAX);
  bs_sres();
  EXPECT_EQ(value("2*3"), "+6");
}

TEST_F(Stack, EmptyConstantsAndEmptyExpressionsGiveEmptyTexts) {
  struct Empty {
    std::vector<uint8_t> code;
    const char *what;
  };
  const Empty cases[] = {{bytes({39, 0}), "text constant"},
                         {bytes({40, 0}), "numeric constant"},
                         {bytes({62, 0}), "text constant 62"},
                         {bytes({17, 34, 36, 41}), "markers only"},
                         {bytes({}), "no code"}};
  for (const Empty &c : cases) {
    ASSERT_EQ(env.eval(c.code.data(), c.code.size()), 0) << c.what;
    const BAS_VALUE *v = env.state.result;
    EXPECT_EQ(v->length, 0) << c.what;
    EXPECT_EQ(v->type, BAS_VT_TEXT) << c.what;
    EXPECT_EQ(v->flags & BAS_VF_EMPTY, BAS_VF_EMPTY) << c.what;
  }
  std::vector<uint8_t> n = {40};
  append(n, "+12");
  ASSERT_EQ(env.eval(n.data(), n.size()), 0);
  EXPECT_EQ(env.state.result->type, BAS_VT_NUMBER);
  EXPECT_EQ(env.state.result->length, 3);
}

TEST_F(Stack, TheEvaluationStopsOnADotAndBehindTheEndOpcode) {
  for (uint8_t dot : {76, 77}) {
    std::vector<uint8_t> c = {40};
    append(c, "+1");
    c.push_back(dot);
    c.push_back(40);
    append(c, "+2");
    ASSERT_EQ(env.eval(c.data(), c.size()), 0);
    EXPECT_EQ(env.state.cursor, c.data() + 4) << "on the dot";
    EXPECT_STREQ(env.state.result->text, "+1");
    // A dot where the code starts evaluates nothing: malformed, so that a
    // caller reading operands until the end does not read it again.
    const std::vector<uint8_t> alone = {dot, 40, '+', '2', 0};
    EXPECT_EQ(env.eval(alone.data(), alone.size()), BAS_XE_CODE) << "a dot alone";
    EXPECT_EQ(env.state.cursor, alone.data()) << "a dot alone";
  }
  std::vector<uint8_t> c = {40};
  append(c, "+1");
  c.push_back(1);
  c.push_back(40);
  append(c, "+2");
  ASSERT_EQ(env.eval(c.data(), c.size()), 0);
  EXPECT_EQ(env.state.cursor, c.data() + 5) << "behind the end opcode";
}

// An operator in place of the system variable that evaluates code of its
// own state, as a built-in function or hook does.
BAS_STATE g_inner;
std::vector<uint8_t> g_innerCode;
BAS_STATE *g_seen = nullptr;
int g_innerError = -1;

int nestedOperator(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  *cursor += 2;
  g_inner.cursor = g_innerCode.data();
  g_inner.end = g_innerCode.data() + g_innerCode.size();
  g_innerError = bas_expr(&g_inner);
  g_seen = bas_xcur->cur;
  return bs_push(BAS_VF_HEAP, BAS_VT_TEXT, "outer", 0);
}

TEST_F(Stack, ANestedEvaluationRestoresTheOuterStateAlsoWhenItFails) {
  BAS_OPER saved = bas_bo_tab[0];
  bas_bo_tab[0] = nestedOperator;
  for (const char *inner : {"1/0", "1+1"}) {
    g_innerCode = code(inner);
    g_seen = nullptr;
    const std::vector<uint8_t> outer = bytes({0, 0});
    EXPECT_EQ(run(outer), "outer") << inner;
    EXPECT_EQ(g_seen, &env.state) << inner;
    EXPECT_EQ(g_innerError, std::string(inner) == "1/0" ? 5 : 0);
  }
  bas_bo_tab[0] = saved;
  // An index expression is such a nested evaluation of the same state.
  set("a[7]", "seven");
  BAS_STATE other;
  BAS_STATE *prev = bas_xpbSetPB(&other);
  EXPECT_EQ(value("a[14/2]"), "seven");
  EXPECT_EQ(bas_xcur->cur, &other);
  EXPECT_EQ(value("a[1/0]"), "!error 5");
  EXPECT_EQ(bas_xcur->cur, &other);
  bas_xpbSetPB(prev);
}

// The operand slots keep the texts of the last operator's operands and the
// result after an evaluation; one in the work area (a text converted to a
// number, a result written there) makes its low mark (lowMark) keep room
// for it while a slot points there. An evaluation with none open around it
// starts with the slots empty, so that the texts of earlier evaluations
// keep no room (and how the statements before it filled the slots does not
// decide when the block grows); one opened within another keeps the slots
// as they are. The probe, in place of the system variable, sees them as
// the evaluation's first operator.
struct SlotsSeen {
  int filled = -1;  // slots with a text
  int32_t kept = -1;  // room the low mark keeps above the work area's start
};
SlotsSeen g_slotsSeen;

int slotProbe(const uint8_t **cursor, BAS_VALUE *, int, int, const uint8_t *) {
  *cursor += 2;
  g_slotsSeen.filled = 0;
  for (const BAS_VALUE &v : bas_xcur->slot) g_slotsSeen.filled += v.length != 0 ? 1 : 0;
  g_slotsSeen.kept = basx::lowMark() - bas_xcur->waStart;
  return bs_push(0, BAS_VT_TEXT, "probed", 6);
}

TEST_F(Stack, AnEvaluationOfItsOwnKeepsNoRoomForTheSlotsOfEarlierOnes) {
  const std::vector<uint8_t> converting = code("1 + \"7\""), probe = bytes({0, 0});
  BAS_OPER saved = bas_bo_tab[0];
  bas_bo_tab[0] = slotProbe;
  ASSERT_EQ(run(converting), "+8");
  ASSERT_GT(basx::lowMark(), bas_xcur->waStart) << "the result lies in the work area";
  g_slotsSeen = {};
  EXPECT_EQ(run(probe), "probed");
  EXPECT_EQ(g_slotsSeen.filled, 0) << "an evaluation of its own starts with the slots empty";
  EXPECT_EQ(g_slotsSeen.kept, 0);

  ASSERT_EQ(run(converting), "+8");
  BAS_STATE outer{};
  BAS_STATE *prev = bas_xpbSetPB(&outer);
  g_slotsSeen = {};
  EXPECT_EQ(run(probe), "probed");
  EXPECT_EQ(g_slotsSeen.filled, 2) << "an evaluation within another leaves the slots";
  EXPECT_GT(g_slotsSeen.kept, 0);
  bas_xpbSetPB(prev);
  bas_bo_tab[0] = saved;
}

TEST_F(Stack, OpcodesWithoutAnOperatorEndWithError7) {
  const int none[] = {49, 50, 64, 72, 73, 74, 75, 78, 79};
  for (int op : none) {
    std::vector<uint8_t> c = {40};
    append(c, "+1");
    c.push_back(40);
    append(c, "+2");
    c.push_back(static_cast<uint8_t>(op));
    EXPECT_EQ(run(c), "!error 7") << op;
  }
}

TEST_F(Stack, MalformedCodeEndsWithError2AndReadsNothingBeyondIt) {
  struct Bad {
    std::vector<uint8_t> code;
    const char *what;
  };
  const Bad cases[] = {
      {bytes({39, 'a', 'b'}), "text without NUL"},
      {bytes({40, '+', '1'}), "number without NUL"},
      {bytes({37, 'x'}), "name without NUL"},
      {bytes({60, 'x'}), "item-name constant without NUL"},
      {bytes({48, 'a', 0, 40, '+', '1', 0}), "index without end opcode"},
      {bytes({48, 'a', 0, 40, '+', '1', 0, 76, 1}), "index ending on a dot"},
      {bytes({52, 'a', '.', 'b', 0}), "index missing"},
      {bytes({65, 20, 0, 0, 0, 0, 'x', 0}), "hashed length past the code"},
      {bytes({65, 6, 0, 0, 0, 0, 'x', 0}), "hashed length inside its header"},
      {bytes({66, 8, 0, 0, 0, 0, 'x', 'y'}), "hashed name without NUL"},
      {bytes({67, 15, 40, 0, 0, 0, 0, 0, 0, 0, 0, 'b', 0, 'x', 0}), "item offset past the operand"},
      {bytes({67, 15, 5, 0, 0, 0, 0, 0, 0, 0, 0, 'b', 0, 'x', 0}), "item offset in the header"},
      {bytes({68, 9, 9, 0, 0, 0, 0, 'x', 0}), "unknown buffer code"},
      {bytes({0}), "system variable without its byte"},
      {bytes({35}), "field number missing"},
      {bytes({82}), "opcode 82"},
      {bytes({40, '+', '1', 0, 255}), "opcode 255"},
  };
  for (const Bad &c : cases) {
    // A copy of exactly the code's size, so that a read beyond it is seen.
    std::vector<uint8_t> exact(c.code);
    exact.shrink_to_fit();
    EXPECT_EQ(run(exact), "!error 2") << c.what;
  }
  EXPECT_EQ(value("1+2"), "+3");
}

TEST_F(Stack, WithoutItsFirstBlockEveryEvaluationFailsWithError1) {
  COM_DLL *own = comGetDllHandle();
  COM_DLL *bare = comxOpenDll();  // a context whose memory manager refuses
  ASSERT_NE(bare, nullptr);
  comSetDllHandle(bare);
  EXPECT_EQ(bs_all(), nullptr);
  comSetDllHandle(own);
  comxCloseDll(bare);
  EXPECT_EQ(value("1+1"), "!error 1");
  EXPECT_EQ(value("\"text\""), "!error 1");
  ASSERT_NE(bs_all(), nullptr);
  EXPECT_EQ(value("1+1"), "+2");
}

int g_pushes = 0, g_pops = 0;
std::string g_traced;
void traceHook(int push, int, int, const char *text, int length) {
  if (push == 1) {
    ++g_pushes;
    g_traced.assign(text, static_cast<size_t>(length));
  } else {
    ++g_pops;
  }
}

TEST_F(Stack, HookSlot5SeesEveryPushAndPop) {
  g_pushes = g_pops = 0;
  bas_proc(5, reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(traceHook)));
  EXPECT_EQ(value("1+2"), "+3");
  bas_proc(5, nullptr);
  EXPECT_EQ(g_pushes, 3);
  EXPECT_EQ(g_pops, 3);
  EXPECT_EQ(g_traced, "+3");
}

// The loop runs the constants and the end of expression in place while
// their table entries are bo_const and bo_end; with other entries (here
// forwarders to the same operators) it calls them. Both ways give the same
// error, cursor, result, stack, heap, block, end flag and trace calls.
struct Outcome {
  int error;
  ptrdiff_t cursor;
  std::string text;
  int type, flags;
  int32_t sp, heapEnd;
  int capacity, endSeen;
  bool curBack;  // the context's current state as before
  std::string traced;
  bool operator==(const Outcome &) const = default;
};
std::string g_log;
void logHook(int push, int flags, int type, const char *text, int length) {
  g_log += push == 1 ? "+" : "-";
  if (push == 1) g_log += std::to_string(flags) + "/" + std::to_string(type) + ":" + std::string(text, length);
  g_log += ";";
}
BAS_OPER g_forwarded[BAS_OPCOUNT];
int forwarder(const uint8_t **cursor, BAS_VALUE *v, int kind, int flags, const uint8_t *b) {
  return g_forwarded[**cursor](cursor, v, kind, flags, b);
}

class InPlace : public bastest::Bas {
 protected:
  Outcome evaluate(const std::vector<uint8_t> &code, bool viaTable, bool traced) {
    const int ops[] = {1, 39, 40, 62};
    if (viaTable)
      for (int op : ops) {
        g_forwarded[op] = bas_bo_tab[op];
        bas_bo_tab[op] = forwarder;
      }
    if (traced) bas_proc(5, reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(logHook)));
    g_log.clear();
    // The same block at the start of both ways: a new one of "ba1" bytes
    // (a block that grew stays grown).
    EXPECT_NE(bs_all(), nullptr);
    bas_xcur->endSeen = 0;
    const std::vector<uint8_t> exact(code);  // a read beyond the code is seen
    const BAS_STATE *before = bas_xcur->cur;
    Outcome o{};
    o.error = env.eval(exact.data(), exact.size());
    o.cursor = env.state.cursor - exact.data();
    if (o.error == 0) {
      o.text.assign(env.state.result->text, env.state.result->length);
      o.type = env.state.result->type;
      o.flags = env.state.result->flags;
    }
    o.sp = bas_xcur->sp;
    o.heapEnd = bas_xcur->heapEnd;
    o.capacity = bas_xcur->capacity;
    o.endSeen = bas_xcur->endSeen;
    o.curBack = bas_xcur->cur == before;
    if (traced) bas_proc(5, nullptr);
    o.traced = g_log;
    if (viaTable)
      for (int op : ops) bas_bo_tab[op] = g_forwarded[op];
    return o;
  }
  void expectSame(const std::vector<uint8_t> &code, const std::string &what) {
    for (bool traced : {false, true}) {
      const Outcome inPlace = evaluate(code, false, traced), called = evaluate(code, true, traced);
      EXPECT_EQ(inPlace.error, called.error) << what;
      EXPECT_EQ(inPlace.cursor, called.cursor) << what;
      EXPECT_EQ(inPlace.text, called.text) << what;
      EXPECT_EQ(inPlace.type, called.type) << what;
      EXPECT_EQ(inPlace.flags, called.flags) << what;
      EXPECT_EQ(inPlace.sp, called.sp) << what;
      EXPECT_EQ(inPlace.heapEnd, called.heapEnd) << what;
      EXPECT_EQ(inPlace.capacity, called.capacity) << what;
      EXPECT_EQ(inPlace.endSeen, called.endSeen) << what;
      EXPECT_TRUE(inPlace.curBack) << what;
      EXPECT_TRUE(called.curBack) << what;
      EXPECT_EQ(inPlace.traced, called.traced) << what << (traced ? " (traced)" : "");
    }
  }
};

TEST_F(InPlace, ConstantsAndTheEndGiveWhatTheirOperatorsGive) {
  struct Code {
    std::vector<uint8_t> code;
    const char *what;
  };
  std::vector<uint8_t> sum = {40};
  append(sum, "+1");
  sum.push_back(40);
  append(sum, "+2");
  sum.push_back(19);
  std::vector<uint8_t> ended = sum;
  ended.push_back(1);
  ended.push_back(40);
  append(ended, "+9");
  std::vector<uint8_t> texts = {39};
  append(texts, "abc");
  texts.push_back(62);
  append(texts, "defghijklmnopqrstuvwxyz");
  texts.push_back(14);  // concatenation: an operator called from the table
  const Code cases[] = {
      {sum, "1 + 2"},
      {ended, "behind the end opcode"},
      {texts, "texts 39 and 62, concatenated"},
      {bytes({40, '+', '7', 0, 1}), "a number, then the end"},
      {bytes({39, 0}), "an empty text"},
      {bytes({40, 0}), "an empty number"},
      {bytes({62, 0, 1}), "an empty text 62 and the end"},
      {bytes({1}), "the end alone"},
      {bytes({1, 40, '+', '1', 0}), "the end first"},
      {bytes({40}), "a constant without its text"},
      {bytes({39, 'a', 'b'}), "a text without its NUL"},
      {bytes({40, '+', '1', 0, 40, '+', '2'}), "a second number without its NUL"},
      {bytes({40, '+', '1', 0, 76}), "a number and a dot"},
      {bytes({76, 40, '+', '1', 0}), "a dot first"},
  };
  for (const Code &c : cases) expectSame(c.code, c.what);
}

TEST_F(InPlace, RandomCodeGivesWhatTheOperatorsGive) {
  std::mt19937_64 rng(bastest::testSeed());
  auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
  const char *const texts[] = {"", "+1", "-25", "+0,5", "abc", "+123456789012345678901", "x y", "+7"};
  const uint8_t others[] = {1, 14, 19, 20, 21, 22, 8, 12, 17, 76, 44, 18};
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> code;
    const size_t pieces = 1 + pick(8);
    for (size_t i = 0; i < pieces; ++i) {
      if (pick(3) != 0) {
        const uint8_t ops[] = {39, 40, 62};
        code.push_back(ops[pick(3)]);
        const char *t = texts[pick(sizeof texts / sizeof *texts)];
        code.insert(code.end(), t, t + std::strlen(t));
        if (i + 1 < pieces || pick(4) != 0) code.push_back(0);  // the last may lack its NUL
      } else {
        code.push_back(others[pick(sizeof others)]);
      }
    }
    std::string what = "code";
    for (uint8_t b : code) what += " " + std::to_string(b);
    expectSame(code, what);
  }
}

// The assignment on the general path: its value's errors, a target that is
// none, and a store, each leaving the context's current state as before.
TEST_F(InPlace, AnAssignmentLeavesTheCurrentStateAsItFoundIt) {
  basx::setQuickStatements(false);
  struct Assignment {
    std::vector<uint8_t> code;
    int error;
    const char *stored;  // item x afterwards
    const char *what;
  };
  std::vector<uint8_t> good = {40};
  append(good, "+5");
  good.push_back(1);
  good.push_back(37);
  append(good, "x");
  std::vector<uint8_t> noTarget = {40};
  append(noTarget, "+6");
  noTarget.push_back(1);
  noTarget.push_back(40);
  append(noTarget, "+7");
  std::vector<uint8_t> nothingBehind = {40};
  append(nothingBehind, "+8");
  nothingBehind.push_back(1);
  const Assignment cases[] = {
      {good, 0, "+5", "x = 5"},
      {noTarget, BAS_E_CODE, "+5", "a constant as the target"},
      {nothingBehind, BAS_E_CODE, "+5", "no target"},
      {bytes({40, '+', '9'}), BAS_XE_CODE, "+5", "a value without its NUL"},
      {bytes({49, 1, 37, 'x', 0}), BAS_XE_NOTIMPL, "+5", "an opcode without an operator"},
  };
  for (const Assignment &c : cases) {
    const BAS_STATE *before = bas_xcur->cur;
    env.state.kind = BAS_KIND_EVAL;
    env.state.cursor = c.code.data();
    env.state.end = c.code.data() + c.code.size();
    EXPECT_EQ(bas_aass(&env.state, nullptr, 0), c.error) << c.what;
    EXPECT_EQ(bas_xcur->cur, before) << c.what;
    EXPECT_EQ(env.state.kind, BAS_KIND_EVAL) << c.what;
    EXPECT_EQ(item(env.sect, "x"), c.stored) << c.what;
  }
  basx::setQuickStatements(true);
}

}  // namespace bas_xstk_test
