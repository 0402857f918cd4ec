// Speed of veqrload through the sample capability directory, which the
// ambassador starts with veqrepos (dictionary "sample", SQLite) and veqsql;
// the dictionary gets the loader's metadata first (udlmeta.inp):
//   BM_Load_New        "VEQ_ENTER" of the sample dialogue model set through
//                      the ambassador, each time under a new component, so
//                      that its objects are new to the dictionary; items
//                      are entries.
//   BM_Load_Unchanged  the same entry again, unchanged: the loader reads and
//                      compares and sends nothing.
//   BM_Direct_Put      the "obje_put" requests the first entry sent, each
//                      time under a new component, sent straight to
//                      veqrepos with upx_call: the repository's share of
//                      BM_Load_New; the difference is the analysis and the
//                      comparison.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../../veqsql/bench/bench_setup.h"
#include "../../veqtam/tests/tam_sample.h"
#include "veq/bind.h"
#include "veq/udl.h"
#include "veq/upx.h"

namespace {

benchsetup::Dirs &dirs() {
  static benchsetup::Dirs d("/tmp/udlbenchXXXXXX");
  static const bool made = std::system(("mkdir -p '" + d.root + "/run' '" + d.root + "/db' '" + d.root +
                                        "/app/samples' && cp '" + VEQ_STAGE + "/objects/samples/teller.DM' '" +
                                        d.root + "/app/samples/'")
                                           .c_str()) == 0;
  (void)made;
  return d;
}

std::string samples() { return dirs().root + "/app/samples"; }

struct Setup {
  std::unique_ptr<tamtest::SampleTam> tam;
  bool ok = false;
  Setup() {
    setenv("VEQ_RUNDIR", (dirs().root + "/run").c_str(), 1);
    setenv("VEQ_DBDIR", (dirs().root + "/db").c_str(), 1);
    setenv("VEQ_DBBACKEND", "sqlite", 1);
    setenv("VEQ_DCTIMEOUT", ",30", 1);
    comOpenDll();
    tam = std::make_unique<tamtest::SampleTam>("\\b\\udltam", "\\b\\udlsrv");
    if (!tam->ok()) return;
    const std::string meta = std::string(VEQ_SOURCE_DIR) + "/servers/udl/sample/udlmeta.inp";
    if (std::system(("env -u UPS_PORT '" + std::string(VEQREPOS) + "' sample -l0 x < '" + meta + "' >/dev/null 2>&1")
                        .c_str()) != 0)
      return;
    ok = upx_call("veqrload", "OPEN", "SYNC", "sample", nullptr) == 0;
  }
  ~Setup() {
    upx_call("sample", "dict_lock", nullptr);
    upx_call("sample", "dict_remove", nullptr);
    upx_end();
    tam.reset();
  }
};

std::unique_ptr<Setup> &holder() {
  static std::unique_ptr<Setup> s;
  return s;
}
bool ready() {
  if (!holder()) holder() = std::make_unique<Setup>();
  return holder()->ok;
}

int enter(const std::string &component) {
  const std::string spec = component + "::teller";
  return upx_call("veqrload", "VEQ_ENTER", "SYNC", samples().c_str(), spec.c_str(), "DM", nullptr);
}

int fresh = 0;

void BM_Load_New(benchmark::State &state) {
  if (!ready()) return state.SkipWithError("no ambassador or no dictionary");
  for (auto _ : state)
    if (enter("n" + std::to_string(++fresh)) != 0) return state.SkipWithError("VEQ_ENTER failed");
  state.SetItemsProcessed(state.iterations());
}

void BM_Load_Unchanged(benchmark::State &state) {
  if (!ready()) return state.SkipWithError("no ambassador or no dictionary");
  if (enter("same") != 0) return state.SkipWithError("VEQ_ENTER failed");
  for (auto _ : state)
    if (enter("same") != 0) return state.SkipWithError("VEQ_ENTER failed");
  state.SetItemsProcessed(state.iterations());
}

// The puts of one entry of the sample model, recorded by the loader's own
// analysis in this process (every object new).
std::vector<std::pair<std::string, veq::udl::UdlParam>> &recorded() {
  static std::vector<std::pair<std::string, veq::udl::UdlParam>> puts;
  return puts;
}
int record(const std::string &, const std::string &function, const std::vector<veq::udl::UdlParam> &params,
           veq::udl::UdlReply &) {
  if (function == "obje_put" && params.size() == 2) recorded().emplace_back(params[0].text, params[1]);
  return function == "obje_get" ? 229 : 0;
}

std::string renamed(std::string v, const std::string &component) {
  if (v.rfind("app::", 0) == 0) v = component + v.substr(3);
  return v;
}

void BM_Direct_Put(benchmark::State &state) {
  if (!ready()) return state.SkipWithError("no ambassador or no dictionary");
  if (recorded().empty()) {
    veq::udl::udl_set_caller(&record);
    veq::udl::udl_state().server = "sample";
    veq::udl::udl_set_sink([](const std::string &, const std::string &) {});
    veq::udl::udl_set_early([] {});
    std::string dir = samples();
    char *argv[] = {const_cast<char *>("veqrload"), const_cast<char *>("VEQ_ENTER"), const_cast<char *>("SYNC"),
                    dir.data(), const_cast<char *>("app::teller"), const_cast<char *>("DM"), nullptr};
    veq::udl::udl_enter(6, argv, nullptr, 0);
    veq::udl::udl_set_caller(nullptr);
    veq::udl::udl_state().server.clear();
    if (recorded().empty()) return state.SkipWithError("nothing recorded");
  }
  for (auto _ : state) {
    const std::string component = "d" + std::to_string(++fresh);
    for (const auto &[mode, fields] : recorded()) {
      for (const auto &kv : fields.items) upx_pfld(3, kv.first.c_str(), renamed(kv.second, component).c_str());
      if (upx_call("sample", "obje_put", mode.c_str(), nullptr) != 0) return state.SkipWithError("obje_put failed");
    }
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_Load_New)->UseRealTime()->Iterations(20);
BENCHMARK(BM_Load_Unchanged)->UseRealTime()->Iterations(20);
BENCHMARK(BM_Direct_Put)->UseRealTime()->Iterations(20);
int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  holder().reset();
  return 0;
}
