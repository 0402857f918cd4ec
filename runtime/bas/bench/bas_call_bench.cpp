// Declared calls per second: the test library's t_cds (char, double,
// short) from a VEQ-Basic expression, against the call builder's dco_func
// and a direct C call; and a graph loop of 10,000 passes over a BASIC node
// against the same loop in line byte code.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bas_cexp.h"
#include "bas_env.h"
#include "dco_testlib.h"
#include "veq/bas_ip.h"
#include "veq/bpa.h"
#include "veq/dco_call.h"

namespace {

std::vector<uint8_t> graph(const std::string &text) {
  BPA_CTX *ctx = bpa_open(nullptr, BPA_KIND_SUBR, nullptr, nullptr, -1);
  uint8_t *out = nullptr;
  uint32_t len = 0;
  std::vector<uint8_t> b;
  if (bpa_graph(ctx, text.c_str(), &out, &len, 0, 0) == 0) b.assign(out, out + len);
  bpa_free(out);
  bpa_close(ctx);
  return b;
}

int runCode(BasEnv &env, const std::vector<uint8_t> &code) {
  BasicParamBlock pb{};
  pb.dial = env.dial;
  pb.sect = env.sect;
  pb.step = env.local;
  pb.codeStart = code.data();
  pb.codeEnd = code.data() + code.size();
  return bas_ip(&pb);
}

const std::string kDecl = std::string("<7>\n<0>\n<201>cds\n<203>") + DCOTEST_LIB +
                          "\n<202>t_cds\n<207>cdecl\n<204>\n<401>double\n<400>ByVal\n</204>\n<208>\n"
                          "<1>\n<302>char\n<301>ByVal\n</1>\n<1>\n<302>double\n<301>ByVal\n</1>\n"
                          "<1>\n<302>short\n<301>ByVal\n</1>\n</208>\n</0>\n</7>\n";

void BM_VeqExpressionCall(benchmark::State &state) {
  BasEnv env;
  if (!env.open(nullptr, nullptr)) {
    state.SkipWithError("no runtime");
    return;
  }
  const std::vector<uint8_t> g = graph("<1024 A>\n" + kDecl + "</1024>\n");
  std::vector<uint8_t> code;
  if (g.empty() || runCode(env, g) != 0 || bas_cexp("cds(\"A\", 2.5, 8)", code) != 0) {
    state.SkipWithError("no declaration");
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

void BM_DcoFunc(benchmark::State &state) {
  DCO_DESC c{}, d{}, s{}, r{};
  c.kind = DCO_CHAR;
  c.value.c = 'A';
  c.next = &d;
  d.kind = DCO_DOUBLE;
  d.value.d = 2.5;
  d.next = &s;
  s.kind = DCO_SHORT;
  s.value.s = 8;
  r.kind = DCO_DOUBLE;
  for (auto _ : state) {
    int16_t st = dco_func(reinterpret_cast<void *>(&t_cds), DCO_CDECL, 4, &r, &c);
    benchmark::DoNotOptimize(st);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_DirectCall(benchmark::State &state) {
  char a = 'A';
  double b = 2.5;
  short s = 8;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    double v = t_cds(a, b, s);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}

constexpr int kPasses = 10000;

void loop(benchmark::State &state, bool asGraph) {
  BasEnv env;
  if (!env.open(nullptr, nullptr)) {
    state.SkipWithError("no runtime");
    return;
  }
  std::vector<uint8_t> code;
  if (asGraph) {
    code = graph("<1024 A>\n<4>\n<0>\n<100 b>\nn = 0\n</0>\n</4>\n<1>\n<0>\n<101 b>\nn < " + std::to_string(kPasses) +
                 "\n</0>\n<4>\n<0>\n<100 b>\nn = n + 1\n</0>\n</4>\n</1>\n</1024>\n");
  } else {
    bas_clines(("10 n = 0\n20 n = n + 1\n30 if n < " + std::to_string(kPasses) + " then 20").c_str(), code);
  }
  if (code.empty()) {
    state.SkipWithError("does not compile");
    env.close();
    return;
  }
  for (auto _ : state) {
    int st = runCode(env, code);
    benchmark::DoNotOptimize(st);
  }
  state.SetItemsProcessed(state.iterations() * kPasses);
  env.close();
}

void BM_GraphLoop(benchmark::State &state) { loop(state, true); }
void BM_LineLoop(benchmark::State &state) { loop(state, false); }

}  // namespace

BENCHMARK(BM_VeqExpressionCall);
BENCHMARK(BM_DcoFunc);
BENCHMARK(BM_DirectCall);
BENCHMARK(BM_GraphLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
