// A partner's random bytes through the APPC frame reader, and random item
// strings through an allocation's item reader: the first byte chooses.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sa_int.h"
#include "veq/sna_appc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    std::size_t at = 1;
    while (at < size) {
      veq::sna::appc_frame f;
      std::size_t used = 0;
      if (veq::sna::parse_appc(data + at, size - at, f, used) != veq::sna::appc_parse::ok) break;
      (void)veq::sna::encode_appc(f);
      at += used;
    }
    return 0;
  }
  const std::string s(reinterpret_cast<const char *>(data + 1), size - 1);
  const std::size_t cut = s.find('\n');
  const std::string local = s.substr(0, cut), partner = cut == std::string::npos ? "" : s.substr(cut + 1);
  scappc::conv_items it;
  // '@' names no file here: the inputs must not reach the file system.
  if (local.find('@') != std::string::npos || partner.find('@') != std::string::npos) return 0;
  const uint32_t e = scappc::read_items(local.c_str(), partner.c_str(), it);
  if (e) HANDLE_delete(e);
  return 0;
}
