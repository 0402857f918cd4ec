// Random ruler texts: the first byte chooses whether the rest is a whole
// line to check or the two texts "ma" and "tp" (split at the first zero
// byte) to load into a ruler section outside any page; a loaded ruler is
// written back and loaded again. Nothing may read or write past a line.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_pb.h"
#include "veq/rle.h"
#include "veq/tlv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = [] {
    comOpenDll();
    rle_init();
    return true;
  }();
  if (!ready || size < 1 || size > 4000) return 0;
  const std::string rest(reinterpret_cast<const char *>(data) + 1, size - 1);
  if ((data[0] & 1) == 0) {
    std::string line(rest.c_str());
    Rle_Sect rec{};
    rec.len = static_cast<uint16_t>(line.size());
    rle_valid(line.data(), &rec, nullptr);
    return 0;
  }
  const size_t zero = rest.find('\0');
  const std::string ma = rest.substr(0, zero);
  const std::string tp = zero == std::string::npos ? std::string() : std::string(rest.c_str() + zero + 1);
  TLV_ADM *buf = tlv_open(nullptr, 9000, 0, nullptr, 0, nullptr);
  if (buf == nullptr) return 0;
  tlv_witem(buf, TLV_TEXT, "ma", static_cast<int32_t>(ma.size() + 1), ma.c_str());
  tlv_witem(buf, TLV_TEXT, "tp", static_cast<int32_t>(tp.size() + 1), tp.c_str());
  SSM_SD sd{};
  sd.type = SSM_RULER;
  if (rle_uded(&sd, buf) == 0) {
    TLV_ADM *out = tlv_open(nullptr, 2000, 0, nullptr, 0, nullptr);
    if (out != nullptr && rle_pded(&sd, out) == 0) rle_uded(&sd, out);
    if (out != nullptr) tlv_close(out);
    rle_receiv(nullptr, nullptr, &sd, nullptr);
  }
  rle_delete(&sd);
  tlv_close(buf);
  return 0;
}
