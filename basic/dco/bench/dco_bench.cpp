// Calls per second of the (char, double, short) function: through the call
// builder, as a bare libffi call with a prepared call interface, and as a
// direct C call, in the same run.
#include <benchmark/benchmark.h>
#include <ffi.h>

#include "dco_testlib.h"
#include "veq/dco_call.h"

namespace {

void BM_Direct(benchmark::State &state) {
  // Through a volatile pointer, so the call is not folded away.
  double (*volatile f)(char, double, short) = t_cds;
  char c = 'A';
  double d = 0.5;
  short s = -3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(c);
    benchmark::DoNotOptimize(d);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(f(c, d, s));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Direct);

void BM_BareFfiCall(benchmark::State &state) {
  ffi_cif cif;
  ffi_type *types[] = {&ffi_type_sint8, &ffi_type_double, &ffi_type_sint16};
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, 3, &ffi_type_double, types) != FFI_OK) {
    state.SkipWithError("ffi_prep_cif");
    return;
  }
  char c = 'A';
  double d = 0.5;
  short s = -3;
  void *values[] = {&c, &d, &s};
  double r = 0;
  for (auto _ : state) {
    ffi_call(&cif, reinterpret_cast<void (*)()>(t_cds), &r, values);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareFfiCall);

void BM_DcoFunc(benchmark::State &state) {
  DCO_DESC c{}, d{}, s{}, r{};
  c.kind = DCO_CHAR;
  c.value.c = 'A';
  c.next = &d;
  d.kind = DCO_DOUBLE;
  d.value.d = 0.5;
  d.next = &s;
  s.kind = DCO_SHORT;
  s.value.s = -3;
  r.kind = DCO_DOUBLE;
  for (auto _ : state) {
    if (dco_func(reinterpret_cast<void *>(t_cds), DCO_CDECL, 4, &r, &c) != DCO_CALLED) {
      state.SkipWithError("dco_func");
      return;
    }
    benchmark::DoNotOptimize(r.value.d);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DcoFunc);

}  // namespace

BENCHMARK_MAIN();
