// vthct: writes a key conversion table object from a key list.
//   vthct <key list> <object file>
// The key list takes the text form of the key-table server (vth_ctw.h); the
// object file is named <NAME>.CT in an object directory.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vth_ctw.h"
#include "veq/usage.h"

namespace {

const char *const kUsage[] = {
    "usage: vthct <key list> <object file>",
    "    writes the key conversion table object <object file> (NAME.CT in an object",
    "    directory that exists) from the key list (as samples/keytables/*.keys)",
    nullptr,
};

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "vthct")) return 0;
  if (argc != 3) return veq_usageFail(kUsage, 2);
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "vthct: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<uint8_t> object;
  std::string error;
  if (!vth_ctwrite(text.str(), object, error)) {
    std::fprintf(stderr, "vthct: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char *>(object.data()), static_cast<std::streamsize>(object.size()));
  if (!out) {
    std::fprintf(stderr, "vthct: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%s: %zu bytes\n", argv[2], object.size());
  return 0;
}
