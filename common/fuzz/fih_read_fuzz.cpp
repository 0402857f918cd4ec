// Fuzz target: object files as a damaged or forged file may deliver them.
// The first byte chooses the type letter and the permission bits, the rest
// is the file. It is read through fihRead (length checks, unprotecting,
// conversion to processor order) and, as it stands, unprotected once more
// straight from a buffer; nothing may read or write outside the buffer.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "veq/com.h"
#include "veq/fih.h"

namespace {

struct Setup {
  COM_DLL *ctx = nullptr;
  std::string dir, file, envPath;
  char *env[2] = {};
  Setup() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "fihfuzz-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    std::string objs = dir + "/objs";
    mkdir(objs.c_str(), 0700);
    file = objs + "/f.";
    envPath = "VEQ_PATH=" + dir;
    env[0] = envPath.data();
    ctx = comxOpenDll();
    comOpenAll(ctx);
    comSetenviron(ctx, env);
    int32_t *st = nullptr;
    fihOpen(ctx, &st);
  }
};

const char kLetters[] = "IKVXSCFMU";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup s;
  if (size < 1 || size > 65535) return 0;
  int letter = kLetters[data[0] % (sizeof kLetters - 1)];
  char type[3];
  fih_cwtyp(letter, type);
  fihsperm(s.ctx, (data[0] >> 4) & 3);
  std::string path = s.file + type;
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  }
  uint8_t *b = nullptr;
  if (fihBufAlloc(s.ctx, 0, &b) != 0) return 0;
  int32_t *st = nullptr;
  fihRead(s.ctx, &st, letter, "f", "objs", &b);
  // The same bytes, unprotected straight from a buffer of their own size.
  if (size - 1 <= 65535 && fihBufRealloc(s.ctx, static_cast<uint16_t>(size - 1), &b) == 0) {
    std::memcpy(b, data + 1, size - 1);
    int32_t prot = 0;
    fihsperm(s.ctx, 3);
    fihuprobj(s.ctx, letter, &b, &prot);
  }
  fihBufFree(s.ctx, &b);
  std::remove(path.c_str());
  return 0;
}
