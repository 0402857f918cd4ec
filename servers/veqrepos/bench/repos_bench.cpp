// Speed of veqrepos: "datt_get" requests per second through the dictionary
// "sample" of the sample capability directory, which the ambassador starts
// (with veqsql preloaded at its first request). The reference, measured in
// the same run: "noop" requests to echosrv, the bare cost of a call.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "../../veqtam/tests/tam_sample.h"
#include "veq/bind.h"
#include "veq/upx.h"

namespace {

class Setup {
 public:
  Setup() {
    char dir[] = "/tmp/reposbenchXXXXXX";
    if (mkdtemp(dir)) root_ = dir;
    std::system(("mkdir -p '" + root_ + "/run' '" + root_ + "/db'").c_str());
    setenv("VEQ_RUNDIR", (root_ + "/run").c_str(), 1);
    setenv("VEQ_DBDIR", (root_ + "/db").c_str(), 1);
    setenv("VEQ_DCTIMEOUT", ",30", 1);
    comOpenDll();
    tam_ = std::make_unique<tamtest::SampleTam>("\\b\\repostam", "\\b\\repossrv");
  }
  ~Setup() {
    upx_end();
    tam_.reset();
    if (!root_.empty()) std::system(("rm -rf '" + root_ + "'").c_str());
  }
  bool ok() const { return tam_ && tam_->ok(); }

 private:
  std::string root_;
  std::unique_ptr<tamtest::SampleTam> tam_;
};

// Made on first use and ended in main, before the process's exit handlers
// close the common-library context.
std::unique_ptr<Setup> &holder() {
  static std::unique_ptr<Setup> s;
  return s;
}
Setup &setup() {
  if (!holder()) holder() = std::make_unique<Setup>();
  return *holder();
}

void BM_Repos_DattGet(benchmark::State &state) {
  if (!setup().ok()) return state.SkipWithError("no ambassador");
  if (upx_call("sample", "datt_get", "retd", nullptr) != 0) return state.SkipWithError("datt_get failed");
  for (auto _ : state)
    if (upx_call("sample", "datt_get", "retd", nullptr) != 0) return state.SkipWithError("datt_get failed");
  state.SetItemsProcessed(state.iterations());
}

void BM_Echosrv_Noop(benchmark::State &state) {
  if (!setup().ok()) return state.SkipWithError("no ambassador");
  if (upx_call("echosrv", "noop", nullptr) != 0) return state.SkipWithError("noop failed");
  for (auto _ : state)
    if (upx_call("echosrv", "noop", nullptr) != 0) return state.SkipWithError("noop failed");
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_Repos_DattGet)->UseRealTime();
BENCHMARK(BM_Echosrv_Noop)->UseRealTime();
int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  holder().reset();
  return 0;
}
