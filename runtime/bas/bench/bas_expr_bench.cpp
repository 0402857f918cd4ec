// Expressions per second: a + b, a * b and a / b on operands of 30 digits
// (20 integer, 10 decimal) kept with 20 decimals, through bas_expr, against
// the same loop in one Regina REXX program (NUMERIC DIGITS 50, run through
// RexxStart; the empty loop is measured too) and against GMP integers
// scaled by 10^20.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <string>
#include <vector>

#include "bas_cexp.h"
#include "bas_env.h"

#include "bas_rexx.h"

namespace {

const char *const kA = "12345678901234567890.1234567890";
const char *const kB = "98765432109876543210.9876543210";

void veq(benchmark::State &state, const char *expression) {
  BasEnv env;
  if (!env.open(nullptr, "20")) {
    state.SkipWithError("no runtime");
    return;
  }
  tlv_witem(env.sect, TLV_NUMBER, "a", 0, (std::string("+") + kA).c_str());
  tlv_witem(env.sect, TLV_NUMBER, "b", 0, (std::string("+") + kB).c_str());
  std::vector<uint8_t> code;
  if (bas_cexp(expression, code) != 0) {
    state.SkipWithError("does not compile");
    env.close();
    return;
  }
  for (auto _ : state) {
    int err = env.eval(code.data(), code.size());
    benchmark::DoNotOptimize(err);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::string(env.state.result->text, env.state.result->length));
  env.close();
}

void BM_VeqAdd(benchmark::State &state) { veq(state, "a + b"); }
void BM_VeqMul(benchmark::State &state) { veq(state, "a * b"); }
void BM_VeqDiv(benchmark::State &state) { veq(state, "a / b"); }

constexpr int kRexxLoop = 20000;

void rexx(benchmark::State &state, const char *statement) {
  const std::string program = std::string("parse arg n\nnumeric digits 50\na = ") + kA + "\nb = " + kB +
                              "\nc = 0\ndo n\n" + statement + "\nend\nreturn c\n";
  std::string last;
  for (auto _ : state) {
    if (!basbench::rexxRun(program, std::to_string(kRexxLoop), &last)) {
      state.SkipWithError("RexxStart failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRexxLoop);
  state.SetLabel(last);
}

void BM_RexxAdd(benchmark::State &state) { rexx(state, "c = a + b"); }
void BM_RexxMul(benchmark::State &state) { rexx(state, "c = a * b"); }
void BM_RexxDiv(benchmark::State &state) { rexx(state, "c = a / b"); }
void BM_RexxLoopOnly(benchmark::State &state) { rexx(state, "nop"); }

// GMP: a and b times 10^20 as integers; the product and the quotient keep
// 20 decimals, cut like the evaluator's.
struct Gmp {
  mpz_t a, b, c, scale;
  Gmp() {
    mpz_inits(a, b, c, scale, nullptr);
    mpz_ui_pow_ui(scale, 10, 20);
    mpz_set_str(a, "1234567890123456789012345678900000000000", 10);
    mpz_set_str(b, "9876543210987654321098765432100000000000", 10);
  }
  ~Gmp() { mpz_clears(a, b, c, scale, nullptr); }
};

template <typename Op>
void gmp(benchmark::State &state, Op op) {
  Gmp g;
  for (auto _ : state) {
    op(g);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_GmpAdd(benchmark::State &state) {
  gmp(state, [](Gmp &g) { mpz_add(g.c, g.a, g.b); });
}
void BM_GmpMul(benchmark::State &state) {
  gmp(state, [](Gmp &g) {
    mpz_mul(g.c, g.a, g.b);
    mpz_tdiv_q(g.c, g.c, g.scale);
  });
}
void BM_GmpDiv(benchmark::State &state) {
  gmp(state, [](Gmp &g) {
    mpz_mul(g.c, g.a, g.scale);
    mpz_tdiv_q(g.c, g.c, g.b);
  });
}

BENCHMARK(BM_VeqAdd);
BENCHMARK(BM_VeqMul);
BENCHMARK(BM_VeqDiv);
BENCHMARK(BM_RexxAdd);
BENCHMARK(BM_RexxMul);
BENCHMARK(BM_RexxDiv);
BENCHMARK(BM_RexxLoopOnly);
BENCHMARK(BM_GmpAdd);
BENCHMARK(BM_GmpMul);
BENCHMARK(BM_GmpDiv);

}  // namespace

BENCHMARK_MAIN();
