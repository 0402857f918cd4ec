// A subroutine set object from a file: the validator on its top item and
// the unpacking into the model must end with a result, never overrun.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/zav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4 || size > 65520) return 0;
  comOpenDll();
  // An odd first byte: the rest as the items inside a set's top item, so
  // that the unpacking sees descriptions and lines more often.
  std::vector<uint8_t> obj;
  if ((data[0] & 1) != 0 && size + 3 <= 65520) {
    const size_t len = size - 1 + 4;
    obj = {0xB4, 0x55, uint8_t(len >> 8), uint8_t(len)};
    obj.insert(obj.end(), data + 1, data + size);
    size = obj.size();
  } else {
    obj.assign(data, data + size);
  }
  // The filing hands the validator an object whose top item lies within
  // what was read.
  if (size_t(obj[2] << 8 | obj[3]) <= size) {
    int valid = 0;
    zav_s06_valid_obj_format(obj.data(), &valid);
  }
  if (zav_odescr_bid == nullptr) {
    zav_odescr_bid = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
    tlv_witem(zav_odescr_bid, 0xCE00, "fr", 2, "1");
    tlv_witem(zav_odescr_bid, 0xCE00, "vn", 2, "1");
  }
  TLV_ADM *h = tlv_open(nullptr, int32_t(size), 0, nullptr, 0, nullptr);
  if (h == nullptr) return 0;
  if (tlv_wall(h, int32_t(size), obj.data()) != 0) zav_s05_unpack(h);
  zav_s08_delete();
  tlv_close(h);
  return 0;
}
