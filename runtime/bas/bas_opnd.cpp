// Services of the data statements (bas_opnd.h).
#include "bas_opnd.h"

#include <cstring>

#include "bas_int.h"
#include "veq/bas_var.h"
#include "veq/bind_fih.h"
#include "veq/bind_tlv.h"
#include "veq/bind_tbid.h"
#include "veq/tlv_levl.h"

namespace basst {

int publish(int rc) {
  bas_sbasrc(rc);
  return 0;
}

void storeText(BAS_STATE *state, const std::string &reference, const std::string &text) {
  const basx::Buffers b = basx::buffers(state);
  bs_ua_df(BAS_IT_TEXT, reference.c_str(), text.c_str(), b.local, b.deflt, b.dial, state->hook[1]);
}

ObjBuf::ObjBuf(size_t size) {
  if (size <= 0xFFFF && fih_BufAlloc(static_cast<uint16_t>(size), &p) != 0) p = nullptr;
}
ObjBuf::~ObjBuf() {
  if (p != nullptr) fih_BufFree(&p);
}
size_t ObjBuf::size() {
  int16_t cell = 0;
  fih_BufSize(&p, &cell);
  return static_cast<uint16_t>(cell);
}

Image::~Image() {
  if (items != nullptr) tlv_close(items);
  if (whole_ != nullptr) tlv_close(whole_);
}

bool Image::open(uint8_t *data, size_t size) {
  if (data == nullptr || size < 4 || ((data[0] << 8) | data[1]) != 0xB456) return false;
  const size_t length = static_cast<size_t>((data[2] << 8) | data[3]);
  if (length < 4 || length > size) return false;
  whole_ = tlv_open(data, static_cast<int32_t>(length), static_cast<int32_t>(length), nullptr, 0, nullptr);
  items = whole_ != nullptr ? tlv_iopen(whole_, data, nullptr, 0, nullptr) : nullptr;
  return items != nullptr;
}

std::vector<uint8_t> imageOf(TLV_ADM *h) {
  tlv_opt(h);
  const int32_t used = tlv_admEffSize(h);
  if (used <= 0 || used > 0xFFFB) return {};
  const size_t total = static_cast<size_t>(used) + 4;
  std::vector<uint8_t> image(total);
  image[0] = 0xB4;
  image[1] = 0x56;
  image[2] = static_cast<uint8_t>(total >> 8);
  image[3] = static_cast<uint8_t>(total & 0xFF);
  std::memcpy(image.data() + 4, tlv_admBufStart(h), static_cast<size_t>(used));
  return image;
}

}  // namespace basst
