// Fuzz target: any bytes as a PR50 configuration file, imported by
// LoadPR50Params; what imports is written again by SavePR50Params and
// imported once more.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "veq/prmedit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string base = [] {
    const char *t = std::getenv("TMPDIR");
    return std::string(t && *t ? t : "/tmp") + "/prmedit_pr50_fuzz." + std::to_string(getpid());
  }();
  const std::string in = base + ".in", out = base + ".out";
  std::FILE *f = std::fopen(in.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (LoadPR50Params(in.c_str()) == 0 && SavePR50Params(out.c_str()) == 0) LoadPR50Params(out.c_str());
  DestroyPblocks();
  std::remove(in.c_str());
  std::remove(out.c_str());
  return 0;
}
