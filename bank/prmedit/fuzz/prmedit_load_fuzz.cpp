// Fuzz target: any bytes as a printer-parameter file, loaded by
// LoadPRMEDITParams; what loads is saved and loaded again, and must come
// back as the same bytes but for the record's link. The forms loaded, with
// any values in their fields, are written as the teller-printer parameter
// file for every printer: its arithmetic must hold for all of them.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "veq/prmedit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string dir = [] {
    const char *t = std::getenv("TMPDIR");
    return std::string(t && *t ? t : "/tmp") + "/prmedit_fuzz." + std::to_string(getpid());
  }();
  const std::string in = dir + ".in", out = dir + ".out", ini = dir + ".ini", warn = dir + ".warn";
  std::FILE *f = std::fopen(in.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (LoadPRMEDITParams(in.c_str()) == 0 && SavePRMEDITParams(out.c_str(), 0) == 0) {
    if (LoadPRMEDITParams(out.c_str()) != 0) std::abort();
    int32_t changes = -1;
    HuboCambios(&changes);
    if (changes != 0) std::abort();
    int32_t warned = -1;
    const int rc = SavePRNSRVParams(ini.c_str(), warn.c_str(), &warned, 1, 1, 1, 1);
    if (rc != 0 && rc != 13) std::abort();
    if (rc == 0 && warned != 0 && warned != 1) std::abort();
  }
  DestroyPblocks();
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::remove(ini.c_str());
  std::remove(warn.c_str());
  return 0;
}
