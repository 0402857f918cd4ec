// One cash withdrawal of the sample branch application, headless, from the
// last key (Enter on the typed form) to the redisplayed form with the host's
// answer, against the sum of the server round trips of the same calls made
// by a plain client through upx_call (branch_calls), in one run.
//
// Each iteration runs samples/branch/run.sh on this build with a key script
// of its own (the account, Tab, Tab past the value date, the amount, Enter,
// Enter): dmidemo notes the time of every wait (DMIDEMO_TIMES), and after
// the session branch_calls makes the transaction's fifteen calls against
// the same ambassador (BRANCH_CALLS). The reported (manual) time is the
// transaction's, from the wait that took Enter to the next wait;
// `round_trips_ms` is the sum of the plain client's round trips and
// `x_target` the median transaction over the median sum (the target is
// within 3). Both include the start of the single-usage servers HOSTTRN and
// HKRSIM that each client's first call causes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_spawn.h"

#ifndef BRANCH_RUN
#define BRANCH_RUN ""
#endif

namespace {

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_Withdrawal(benchmark::State &state) {
  const std::string self = benchspawn::selfDir();
  char tmpl[] = "/tmp/branchbench.XXXXXX";
  if (!mkdtemp(tmpl)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string dir = tmpl, keys = dir + "/bench.keys", times = dir + "/times", calls = dir + "/calls";
  std::ofstream(keys) << "text:79927398713\ntab\ntab\ntext:250.00\nenter\nenter\n";
  std::vector<double> trans, trips;
  for (auto _ : state) {
    std::remove(times.c_str());
    std::remove(calls.c_str());
    const std::string cmd = "DMIDEMO_TIMES='" + times + "' BRANCH_KEYS='" + keys + "' BRANCH_CALLS='" + self +
                            "branch_calls' BRANCH_CALLS_OUT='" + calls + "' bash '" BRANCH_RUN "' '" + self +
                            "..' > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("the session failed");
      break;
    }
    std::map<int, long long> at;
    std::ifstream t(times);
    int n = 0;
    long long ns = 0;
    while (t >> n >> ns) at[n] = ns;
    long long sum = 0;
    std::ifstream c(calls);
    for (std::string key; c >> key;)
      if (key == "round_trips_ns") c >> sum;
    // Waits: 1 the form, 2 the account typed, 3 in the value date, 4 in the
    // amount, 5 the amount typed (Enter given), 6 the form with the answer.
    if (!at.count(5) || !at.count(6) || sum <= 0) {
      state.SkipWithError("no times from the session");
      break;
    }
    const double s = static_cast<double>(at[6] - at[5]) / 1e9;
    trans.push_back(s);
    trips.push_back(static_cast<double>(sum) / 1e9);
    state.SetIterationTime(s);
  }
  std::system(("rm -rf '" + dir + "'").c_str());
  const double mt = median(trans), mr = median(trips);
  state.counters["round_trips_ms"] = mr * 1e3;
  state.counters["x_target"] = mr > 0 ? mt / mr : 0;
}
BENCHMARK(BM_Withdrawal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace

BENCHMARK_MAIN();
