// Speed of "obj2asc" through veqascii: requests per second in mode "field"
// on the sample data section, against the same conversion in process (the
// cost of the server hop) and xxd over the same object (an outside program
// over the same bytes), measured in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "../../veqtam/tests/tam_sample.h"
#include "veq/asc_conv.h"
#include "veq/bind.h"
#include "veq/upx.h"

namespace {

const std::string kObjects = ASC_OBJECTS;

// The sample ambassador, which starts veqascii from its capability entry.
class Server {
 public:
  Server() {
    char dir[] = "/tmp/ascbenchXXXXXX";
    if (mkdtemp(dir)) run_ = dir;
    setenv("VEQ_RUNDIR", run_.c_str(), 1);
    tam_ = std::make_unique<tamtest::SampleTam>("\\b\\asctam", "\\b\\ascsrv");
    comOpenDll();
    // The server's start is not measured.
    ok_ = tam_->ok() && upx_call("veqascii", "setup", "bas2graph", "0", nullptr) == 0;
  }
  ~Server() {
    upx_end();
    tam_.reset();
    if (!run_.empty()) std::system(("rm -rf '" + run_ + "'").c_str());
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  std::string run_;
  std::unique_ptr<tamtest::SampleTam> tam_;
};

// Made on first use and stopped before the program ends.
std::unique_ptr<Server> &serverPtr() {
  static std::unique_ptr<Server> s;
  return s;
}
Server &server() {
  if (!serverPtr()) serverPtr() = std::make_unique<Server>();
  return *serverPtr();
}

void BM_Veqascii_Obj2AscField(benchmark::State &state) {
  if (!server().ok()) return state.SkipWithError("no ambassador");
  size_t bytes = 0;
  for (auto _ : state) {
    if (upx_call("veqascii", "obj2asc:field", "out", "DS", kObjects.c_str(), "section", nullptr) != 0)
      return state.SkipWithError("obj2asc failed");
    const char *t = upx_gfld("retd", "out");
    if (!t) return state.SkipWithError("no text");
    bytes = std::strlen(t);
  }
  state.counters["text_bytes"] = double(bytes);
}

void BM_InProcess_Obj2Asc(benchmark::State &state) {
  comOpenDll();
  ASC_CONV cv;
  for (auto _ : state) {
    char *text = nullptr;
    uint32_t len = 0;
    if (asc_objtext('S', kObjects.c_str(), "section", &text, &len, &cv) != 0) return state.SkipWithError("failed");
    benchmark::DoNotOptimize(text);
    std::free(text);
  }
}

void BM_Xxd_Object(benchmark::State &state) {
  const std::string cmd = "xxd '" + kObjects + "/section.DS' > /dev/null";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) return state.SkipWithError("xxd failed");
}

}  // namespace

BENCHMARK(BM_Veqascii_Obj2AscField)->UseRealTime();
BENCHMARK(BM_InProcess_Obj2Asc)->UseRealTime();
BENCHMARK(BM_Xxd_Object)->UseRealTime();
int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  serverPtr().reset();
  benchmark::Shutdown();
}
