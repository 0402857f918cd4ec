// HKR's decoders on any bytes: the first byte chooses
//   0 the send decoding in place (never longer than its input),
//   1 the receive escaping, which the send decoding must undo exactly,
//   2 the section reader: the rest is a configuration file, read in mode 0
//     and in mode 1 with keys of the file's own lines.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hkr_int.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const uint8_t kind = data[0] % 3;
  std::vector<unsigned char> in(data + 1, data + size);
  if (kind == 0) {
    const std::size_t n = hkr::send_decode(in.data(), in.size());
    if (n > in.size()) std::abort();
  } else if (kind == 1) {
    bool zero = false;
    const std::string e = hkr::receive_escape(in.data(), in.size(), zero);
    std::vector<unsigned char> back(e.begin(), e.end());
    back.resize(hkr::send_decode(back.data(), back.size()));
    if (back != in) std::abort();
  } else {
    static const std::string path = "/tmp/hkr_fuzz" + std::to_string(getpid()) + ".cfg";
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(in.data(), 1, in.size(), f);
      std::fclose(f);
    }
    for (int mode : {0, 1}) {
      if (hkr::openconf(path.c_str(), "S", mode) == 0) {
        for (const char *key : {"LUNAME", "HOSTNAME", "TIMER_REC", "TIMER_RECV", "", "%%"}) hkr::readconf(key);
        hkr::closeconf();
      }
    }
    std::remove((path + std::to_string(getpid())).c_str());
  }
  return 0;
}
