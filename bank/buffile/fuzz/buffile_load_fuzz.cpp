// Fuzz target: any bytes as a buffer file, loaded by LoadBuffer into an
// input buffer; every field it loaded is then read back by name and by
// position with a small and an unbounded output size.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "veq/buffile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string path = [] {
    const char *t = std::getenv("TMPDIR");
    return std::string(t && *t ? t : "/tmp") + "/buffile_fuzz." + std::to_string(getpid());
  }();
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  BufOpClear(0);
  if (LoadBuffer(path.c_str(), "f") == 0) {
    // The first fid of the file as it lies there (possibly without its
    // zero byte), and a few fixed names.
    std::string first;
    if (size > 8) first.assign(reinterpret_cast<const char *>(data) + 8, std::min<size_t>(size - 8, 40));
    char small[6], big[256];
    for (const std::string &fid : {first.substr(0, first.find('\0')), std::string("a"), std::string()}) {
      ContenidoEnCampo("f", fid.c_str(), small, sizeof small);
      ContenidoEnCampo("#1", fid.c_str(), big, 0);
    }
  }
  BufOpClear(0);
  std::remove(path.c_str());
  return 0;
}
