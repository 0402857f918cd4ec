// A model set object from a file: the validity check on its top item and
// the reading into a graph must end with a result or a close-down, never
// overrun. The runtime double stands in for the runtime.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cre_double.h"
#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/zev.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4 || size > 65520) return 0;
  comOpenDll();
  static cre::Double *runtime = new cre::Double;
  koz_set_callback(cre::Double::callback());
  runtime->requests.clear();
  // An odd first byte: the rest as the items inside a model set's top item,
  // so that the reading sees headers and steps more often.
  std::vector<uint8_t> obj;
  if ((data[0] & 1) != 0 && size + 3 <= 65520) {
    const size_t len = size - 1 + 4;
    obj = {0xB4, 0x5E, uint8_t(len >> 8), uint8_t(len)};
    obj.insert(obj.end(), data + 1, data + size);
    size = obj.size();
  } else {
    obj.assign(data, data + size);
  }
  // The filing hands the check an object whose top item lies within what
  // was read.
  if (size_t(obj[2] << 8 | obj[3]) <= size) {
    int valid = 0;
    dmm_51_valid_obj_format(obj.data(), &valid);
  }
  dmm_hdr = tlv_open(nullptr, 128, 0, nullptr, 0, nullptr);
  TLV_ADM *h = tlv_open(nullptr, int32_t(size), 0, nullptr, 0, nullptr);
  if (dmm_hdr == nullptr || h == nullptr) {
    if (h != nullptr) tlv_close(h);
    zev::reset();
    return 0;
  }
  if (tlv_wall(h, int32_t(size), obj.data()) != 0) {
    zev_loaded = h;
    try {
      dmm_50_unpack();
    } catch (const ZEV_CLOSE &) {
    }
  } else {
    tlv_close(h);
  }
  zev::reset();
  return 0;
}
