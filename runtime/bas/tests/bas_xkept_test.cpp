// The buffer set an evaluation reads once (evaluationBuffers) against the
// plain path that reads it for every item operator (setKeptBuffers off):
// other code that changes the object stack's topmost buffer set in the
// middle of an evaluation (an operator put into the table, the trace hook)
// or of an assignment must be seen by every item reference behind it. A
// table of cases with the values the plain path gives, and random
// expressions and assignments of a printed seed, run both ways from equal
// buffers: values, errors, the buffers' bytes and current items.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "../bas_int.h"
#include "bas_seed.h"
#include "bas_fixture.h"
#include "veq/bas.h"
#include "veq/bas_stmt.h"
#include "veq/stk_veq.h"

// A namespace of its own: the tests of this folder are compiled together.
namespace xkept {

using KeptBuffers = bastest::Bas;

// Two default buffers of equal names and different values; other code
// switches between them by pushing a buffer set with the second one and
// popping it again.
struct Pair {
  TLV_ADM *first = nullptr, *second = nullptr;
  bool switched = false;
  TLV_ADM *dial = nullptr, *local = nullptr;
  void open(TLV_ADM *d, TLV_ADM *l) {
    dial = d;
    local = l;
    first = tlv_openUsr("keptfirst", 0, 512);
    second = tlv_openUsr("keptsecond", 0, 512);
    const char *const names[] = {"a", "b", "c", "x"};
    const char *const one[] = {"+1", "+10", "abc", "+0"};
    const char *const two[] = {"+100", "+1000", "+7.5", "-3"};
    for (int i = 0; i < 4; ++i) {
      tlv_witem(first, TLV_NUMBER, names[i], 0, one[i]);
      tlv_witem(second, TLV_NUMBER, names[i], 0, two[i]);
    }
    stk_veq_pushBufferSetNoParam(nullptr, dial, first, local, first);
  }
  void toggle() {
    if (switched)
      stk_veq_pop(nullptr);
    else
      stk_veq_pushBufferSetNoParam(nullptr, dial, second, local, second);
    switched = !switched;
  }
  void close() {
    if (switched) stk_veq_pop(nullptr);
    stk_veq_pop(nullptr);
    tlv_close(first);
    tlv_close(second);
    first = second = nullptr;
    switched = false;
  }
};
Pair g_pair;

// The operators that switch the set before they run (by opcode), and the
// pushes after which the trace hook switches it (counted from 1).
std::vector<int> g_switchingOps;
BAS_OPER g_saved[BAS_OPCOUNT];
std::vector<int> g_switchPushes;
int g_pushes = 0;

template <int Op>
int switching(const uint8_t **cursor, BAS_VALUE *v, int k, int f, const uint8_t *b) {
  g_pair.toggle();
  return g_saved[Op](cursor, v, k, f, b);
}
BAS_OPER switchingFor(int op) {
  switch (op) {
    case 19: return switching<19>;
    case 20: return switching<20>;
    case 22: return switching<22>;
    case 12: return switching<12>;
    case 14: return switching<14>;
    default: return nullptr;
  }
}

void traceHook(int push, int, int, const char *, int) {
  if (push == 0) return;
  ++g_pushes;
  for (int at : g_switchPushes)
    if (at == g_pushes) g_pair.toggle();
}
BAS_HOOK asHook(BAS_STACKTRACE f) { return reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(f)); }

// What one run gives: the value (or the error), and each buffer's bytes
// and current item.
struct Outcome {
  std::string value;
  std::string first, second;
  long firstCur = -1, secondCur = -1;
  bool operator==(const Outcome &) const = default;
};
std::string bytesOf(TLV_ADM *h) { return std::string(reinterpret_cast<const char *>(h->start), h->end - h->start); }
long currentOf(TLV_ADM *h) { return h->ref.item != nullptr ? static_cast<long>(h->ref.item - h->start) : -1; }

// Evaluates source (target empty), or assigns it to target as the
// assignment statement does, with the given operators switching and
// the trace hook switching after the given pushes.
Outcome runOnce(BasEnv &env, const std::string &source, const std::string &target, const std::vector<int> &ops,
                const std::vector<int> &pushes, bool kept) {
  basx::setKeptBuffers(kept);
  g_pair.open(env.dial, env.local);
  std::vector<uint8_t> c;
  Outcome o;
  if (bas_cexp(source.c_str(), c) != 0) {
    o.value = "!compile";
  } else {
    if (!target.empty()) {
      std::vector<uint8_t> t;
      EXPECT_EQ(bas_cexp(target.c_str(), t), 0) << target;
      c.push_back(1);  // the value's end, then the target as the statement holds them
      c.insert(c.end(), t.begin(), t.end());
    }
    g_switchingOps = ops;
    for (int op : ops) {
      g_saved[op] = bas_bo_tab[op];
      bas_bo_tab[op] = switchingFor(op);
    }
    g_switchPushes = pushes;
    g_pushes = 0;
    if (!pushes.empty()) bas_proc(5, asHook(traceHook));
    BAS_STATE &st = env.state;
    st.cursor = c.data();
    st.end = c.data() + c.size();
    st.kind = BAS_KIND_EVAL;
    int err;
    if (target.empty()) {
      err = bas_expr(&st);
      o.value = err != 0 ? "!error " + std::to_string(err) : std::string(st.result->text, st.result->length);
    } else {
      err = bas_aass(&st, nullptr, 0);
      o.value = "!stored " + std::to_string(err);
    }
    bas_proc(5, nullptr);
    for (int op : ops) bas_bo_tab[op] = g_saved[op];
  }
  o.first = bytesOf(g_pair.first);
  o.second = bytesOf(g_pair.second);
  o.firstCur = currentOf(g_pair.first);
  o.secondCur = currentOf(g_pair.second);
  g_pair.close();
  basx::setKeptBuffers(true);
  return o;
}

struct SwitchCase {
  const char *source;
  const char *target;  // "" to evaluate only
  std::vector<int> ops;
  std::vector<int> pushes;
  const char *value;  // what the plain path gives
};

TEST_F(KeptBuffers, ItemsBehindOtherCodeAreReadFromTheSetItLeft) {
  const SwitchCase cases[] = {
      // Nothing switches: the first set throughout.
      {"a + b + a", "", {}, {}, "+12"},
      // The first '+' switches to the second set: the second a is its.
      {"a + b + a", "", {19}, {}, "+111"},
      // Both '+' switch: the second a read in the second set, then back.
      {"a + b * a + b", "", {19}, {}, "+1011"},
      {"a * 2 - b", "", {22}, {}, "-998"},
      {"a & b & c", "", {14}, {}, "+1+10+7.5"},
      // A comparison's operands read after the trace hook switched.
      {"a + b < b", "", {12}, {3}, "+1"},
      // The trace hook switches after the first push (a's value).
      {"a + b", "", {}, {1}, "+1001"},
      {"a + b + c", "", {}, {1, 3}, nullptr},
      // Assignments: the store goes into the set the value left.
      {"a + 1", "x", {}, {}, "!stored 0"},
      {"a + 1", "x", {19}, {}, "!stored 0"},
      {"b - a", "x", {20}, {1}, "!stored 0"},
      {"a + b + a", "x", {19}, {2}, "!stored 0"},
  };
  for (const SwitchCase &c : cases) {
    const std::string label = std::string(c.source) + " -> " + c.target;
    const Outcome plain = runOnce(env, c.source, c.target, c.ops, c.pushes, false);
    const Outcome kept = runOnce(env, c.source, c.target, c.ops, c.pushes, true);
    if (c.value != nullptr) {
      EXPECT_EQ(plain.value, c.value) << label;
    }
    EXPECT_EQ(kept.value, plain.value) << label;
    EXPECT_EQ(kept.first, plain.first) << label;
    EXPECT_EQ(kept.second, plain.second) << label;
    EXPECT_EQ(kept.firstCur, plain.firstCur) << label;
    EXPECT_EQ(kept.secondCur, plain.secondCur) << label;
  }
  // Where the plain path stores: x = a + 1 with the '+' switching goes
  // into the second buffer, with a read in the first.
  const Outcome o = runOnce(env, "a + 1", "x", {19}, {}, true);
  EXPECT_NE(o.second.find("+2"), std::string::npos);
  EXPECT_EQ(o.first.find("+2"), std::string::npos);
}

std::string randomTerm(std::mt19937_64 &rng, int depth) {
  static const char *const leaves[] = {"a", "b", "c", "x", "1", "7", "2.5", "nosuch"};
  if (depth == 0 || rng() % 3 == 0) return leaves[rng() % 8];
  static const char *const ops[] = {" + ", " - ", " * ", " & ", " < "};
  const std::string e = randomTerm(rng, depth - 1) + ops[rng() % 5] + randomTerm(rng, depth - 1);
  return rng() % 2 != 0 ? "(" + e + ")" : e;
}

TEST_F(KeptBuffers, RandomExpressionsAndAssignmentsReadAndStoreAsThePlainPath) {
  std::mt19937_64 rng(bastest::testSeed());
  static const int kSwitchable[] = {19, 20, 22, 12, 14};
  for (int i = 0; i < 400; ++i) {
    const std::string source = randomTerm(rng, 1 + static_cast<int>(rng() % 4));
    const std::string target = rng() % 3 == 0 ? (rng() % 2 != 0 ? "x" : "a") : "";
    std::vector<int> ops, pushes;
    for (int op : kSwitchable)
      if (rng() % 4 == 0) ops.push_back(op);
    for (int n = static_cast<int>(rng() % 3); n > 0; --n) pushes.push_back(1 + static_cast<int>(rng() % 8));
    const Outcome plain = runOnce(env, source, target, ops, pushes, false);
    const Outcome kept = runOnce(env, source, target, ops, pushes, true);
    ASSERT_EQ(kept, plain) << source << " -> " << target << " (" << ops.size() << " switching operators, "
                           << pushes.size() << " switching pushes): " << kept.value << " against " << plain.value;
  }
}

// The set an evaluation reads (knowBuffers, into the kept set) against
// buffers(state) read the plain way, with the object stack's topmost set
// changed in between by pushes, pops and setters (each gives the stack a
// new stamp), sets with members left null (the state's buffers stand in)
// and states of their own buffers; kept only within an evaluation.
struct SetStep {
  const char *label;
  void (*change)(TLV_ADM *one, TLV_ADM *two);
};

bool sameSet(const basx::Buffers &a, const basx::Buffers &b) {
  return a.dial == b.dial && a.deflt == b.deflt && a.local == b.local && a.param == b.param;
}

// The set read off the object stack's topmost frame, nothing kept.
basx::Buffers stackSet(const BAS_STATE *st) {
  basx::Buffers b{};
  if (void *stack = comGetVeqStack()) {
    STK_VEQ_FRAME *set = stk_veq_topBuffer(static_cast<STK_VEQ *>(stack));
    b = {stk_veq_dialBufId(set), stk_veq_cDefBufId(set), stk_veq_cLocBufId(set), stk_veq_paramBufId(set)};
  }
  if (b.dial == nullptr) b.dial = st->dial;
  if (b.deflt == nullptr) b.deflt = st->sect;
  if (b.local == nullptr) b.local = st->step;
  return b;
}

void expectKnownAsRead(const BAS_STATE *st, const char *label) {
  const basx::Buffers plain = stackSet(st);
  const bool open = basx::g_known.open;
  for (bool kept : {false, true}) {
    basx::g_known.open = kept;
    basx::forgetBuffers();
    basx::knowBuffers(st);
    EXPECT_TRUE(sameSet(basx::g_known.set, plain)) << label << (kept ? " (kept)" : "");
    EXPECT_TRUE(sameSet(basx::buffers(st), plain)) << label;
    EXPECT_EQ(basx::g_known.state, kept ? st : nullptr) << label;
    // Read again from what it keeps: the same set.
    EXPECT_TRUE(sameSet(basx::evaluationBuffers(st), plain)) << label;
  }
  basx::forgetBuffers();
  basx::g_known.open = open;
}

TEST_F(KeptBuffers, TheEvaluationsSetIsTheSetTheBuffersReadGives) {
  TLV_ADM *one = tlv_openUsr("knownone", 0, 128), *two = tlv_openUsr("knowntwo", 0, 128);
  const SetStep steps[] = {
      {"the fixture's set", [](TLV_ADM *, TLV_ADM *) {}},
      {"a set of two buffers", [](TLV_ADM *a, TLV_ADM *b) { stk_veq_pushBufferSetNoParam(nullptr, a, b, a, b); }},
      {"its dialogue buffer set", [](TLV_ADM *, TLV_ADM *b) { stk_veq_setDialId(nullptr, b); }},
      {"its default buffer set", [](TLV_ADM *a, TLV_ADM *) { stk_veq_setCurrDefaultId(nullptr, a); }},
      {"its local buffer set", [](TLV_ADM *, TLV_ADM *b) { stk_veq_setCurrLocalId(nullptr, b); }},
      {"a set without buffers",
       [](TLV_ADM *, TLV_ADM *) { stk_veq_pushBufferSetNoParam(nullptr, nullptr, nullptr, nullptr, nullptr); }},
      {"that set popped", [](TLV_ADM *, TLV_ADM *) { stk_veq_pop(nullptr); }},
      {"a set with only a default buffer",
       [](TLV_ADM *a, TLV_ADM *) { stk_veq_pushBufferSetNoParam(nullptr, nullptr, a, nullptr, a); }},
      {"popped again", [](TLV_ADM *, TLV_ADM *) { stk_veq_pop(nullptr); }},
      {"the two buffers' set popped", [](TLV_ADM *, TLV_ADM *) { stk_veq_pop(nullptr); }},
  };
  BAS_STATE other = env.state;
  other.dial = two;
  other.sect = one;
  other.step = nullptr;
  for (const SetStep &step : steps) {
    step.change(one, two);
    expectKnownAsRead(&env.state, step.label);
    expectKnownAsRead(&other, step.label);
  }
  tlv_close(one);
  tlv_close(two);
}

TEST_F(KeptBuffers, RandomChangesOfTheSetAreSeenByTheEvaluationsRead) {
  std::mt19937_64 rng(bastest::testSeed());
  TLV_ADM *bufs[] = {tlv_openUsr("knownr1", 0, 128), tlv_openUsr("knownr2", 0, 128), nullptr};
  BAS_STATE states[2] = {env.state, env.state};
  states[1].dial = bufs[1];
  states[1].sect = bufs[0];
  states[1].step = nullptr;
  int pushed = 0;
  auto pick = [&] { return bufs[rng() % 3]; };
  // The setters change only sets pushed here.
  for (int i = 0; i < 600; ++i) {
    switch (rng() % 6) {
      case 0:
        if (pushed < 8) {
          TLV_ADM *d = pick(), *s = pick();
          stk_veq_pushBufferSetNoParam(nullptr, d, s, pick(), s);
          ++pushed;
        }
        break;
      case 1:
        if (pushed > 0) {
          stk_veq_pop(nullptr);
          --pushed;
        }
        break;
      case 2: if (pushed > 0) stk_veq_setDialId(nullptr, pick()); break;
      case 3: if (pushed > 0) stk_veq_setCurrDefaultId(nullptr, pick()); break;
      case 4: if (pushed > 0) stk_veq_setCurrLocalId(nullptr, pick()); break;
      default: break;  // nothing changed: what was read holds
    }
    expectKnownAsRead(&states[rng() % 2], ("step " + std::to_string(i)).c_str());
  }
  for (; pushed > 0; --pushed) stk_veq_pop(nullptr);
  tlv_close(bufs[0]);
  tlv_close(bufs[1]);
}

}  // namespace xkept
