// Fuzz target: a chart request's buffer read by TbgReadData. The first byte
// chooses the form: even, the rest is the buffer's bytes as they arrive
// (the runtime has checked the buffer's own length against what arrived,
// so that length is made to fit; what is inside is left as it came); odd, the rest is name=value lines made into a buffer, so that the
// reader's checks (ranges, series, sums) are reached often.
#include <string>

#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/tbg.h"
#include "veq/tlv_levl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool opened = (comOpenDll(), true);
  (void)opened;
  if (size == 0) return 0;
  TBG_CHART chart;
  if ((data[0] & 1) == 0) {
    if (size - 1 < 4 || size - 1 > 0xFFFF) return 0;
    std::string image(reinterpret_cast<const char *>(data + 1), size - 1);
    image[2] = static_cast<char>(image.size() >> 8);
    image[3] = static_cast<char>(image.size());
    TbgReadData(image.data(), chart);
    return 0;
  }
  TLV_ADM *img = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
  TLV_ADM *lvl = img ? tlvloa(img->ctx, img, 0xB456, nullptr, nullptr) : nullptr;
  if (!lvl) return 0;
  const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  for (size_t p = 0; p < text.size();) {
    size_t nl = text.find('\n', p);
    if (nl == std::string::npos) nl = text.size();
    const std::string line = text.substr(p, nl - p);
    const size_t eq = line.find('=');
    if (eq != std::string::npos && eq > 0 && line.find('\0') == std::string::npos)
      tlv_witem(lvl, TLV_TEXT, line.substr(0, eq).c_str(), 0, line.c_str() + eq + 1);
    p = nl + 1;
  }
  tlv_lcl(lvl);
  TbgReadData(reinterpret_cast<const char *>(img->start), chart);
  tlv_close(img);
  return 0;
}
