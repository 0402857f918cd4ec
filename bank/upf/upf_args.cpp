// Request arguments: texts and buffers of the request in hand and the text
// items of a buffer. A buffer parameter is a TLV image whose items are
// read with bounds: a value without its NUL inside the item ends at the
// item's end.
#include <cstring>

#include "upf_int.h"
#include "veq/bind.h"
#include "veq/tlv_levl.h"

namespace veq::upf {

bool is_image(const char *p) {
  const auto *b = reinterpret_cast<const unsigned char *>(p);
  return b && b[0] == 0xB4 && b[1] == 0x56;
}

namespace {

// The value of the item a reference names, as a text that ends inside it.
std::string valueOf(const TLV_ITEMREF *ref) {
  const int32_t total = tlv_length(ref->item);
  const int32_t off = static_cast<int32_t>(ref->value - ref->item);
  const std::size_t room = total > off ? static_cast<std::size_t>(total - off) : 0;
  const auto *v = reinterpret_cast<const char *>(ref->value);
  return std::string(v, strnlen(v, room));
}

// A read handle on the items of an image (null for an image of its header
// only, or a broken one).
TLV_ADM *openImage(const char *image) {
  const auto *b = reinterpret_cast<const unsigned char *>(image);
  if ((b[2] << 8 | b[3]) <= 4) return nullptr;
  return tlviopen(comGetDllHandle(), nullptr, const_cast<TLV_ITEM *>(b), nullptr, 0, nullptr);
}

}  // namespace

int image_item(const char *image, const char *name, std::string &out) {
  out.clear();
  if (!is_image(image)) return 90;
  TLV_ADM *h = name ? openImage(image) : nullptr;
  if (!h) return 95;
  int rc = 95;
  if (TLV_ITEMREF *ref = tlv_sitem(h, TLV_BYTES, name)) {
    out = valueOf(ref);
    rc = 0;
  }
  tlv_close(h);
  return rc;
}

image_index::image_index(const char *image) : image_(is_image(image)) {
  TLV_ADM *h = image_ ? openImage(image) : nullptr;
  if (!h) return;
  for (TLV_ITEMREF *ref = tlv_sstart(h); ref; ref = tlv_snext(h)) {
    if (!tlv_typeFid(ref->item)) continue;
    const auto *name = reinterpret_cast<const char *>(ref->item + 4);
    const std::size_t room = static_cast<std::size_t>(ref->value - ref->item) - 4;
    items_.emplace(std::string(name, strnlen(name, room)), valueOf(ref));  // the first of a name
  }
  tlv_close(h);
}

int image_index::find(const std::string &name, std::string &out) const {
  out.clear();
  if (!image_) return 90;
  const auto it = items_.find(name);
  if (it == items_.end()) return 95;
  out = it->second;
  return 0;
}

namespace {

char *param(int index) {
  const framework &f = fw();
  if (index < 0 || index >= f.argc || !f.argv) return nullptr;
  return f.argv[index];
}

}  // namespace
}  // namespace veq::upf

using namespace veq::upf;

int upf_messages = 1;

char *upf_get_string(int index) {
  char *p = param(index);
  if (!p || is_image(p)) {
    if (upf_messages) upf_log(1, "upf_get_string: The index doesn't point to a string.\n");
    return nullptr;
  }
  return p;
}

char *upf_get_buffer(int index) {
  char *p = param(index);
  if (!p || !is_image(p)) {
    if (upf_messages) upf_log(1, "upf_get_buffer: The index doesn't point to a VEQ buffer\n");
    return nullptr;
  }
  return p;
}

int upf_unpack_item(const char *buffer, const char *item, std::string &out) {
  const int rc = image_item(buffer, item, out);
  if (rc == 0) upf_log(5, "upf_unpack_item: %s = %s\n", item, out.c_str());
  else if (upf_messages) upf_log(2, "upf_unpack_item: error when getting field = %s\n", item ? item : "");
  return rc;
}

int upf_get_field(int index, const char *item, std::string &out) {
  out.clear();
  const char *p = param(index);
  if (!p || !is_image(p)) return 2;
  return image_item(p, item, out) == 0 ? 0 : 1;
}

int upf_unpack_list(const char *buffer, std::vector<std::pair<std::string, std::string>> &out) {
  out.clear();
  if (!is_image(buffer)) return 90;
  TLV_ADM *h = openImage(buffer);
  if (!h) return 0;
  for (TLV_ITEMREF *ref = tlv_sstart(h); ref; ref = tlv_snext(h)) {
    if (!tlv_typeFid(ref->item)) continue;
    const auto *name = reinterpret_cast<const char *>(ref->item + 4);
    const std::size_t room = static_cast<std::size_t>(ref->value - ref->item) - 4;
    std::string n(name, strnlen(name, room));
    if (n.size() >= 2 && n[0] == '#' && static_cast<unsigned char>(n[1]) < 32) continue;
    out.emplace_back(std::move(n), valueOf(ref));
  }
  tlv_close(h);
  return 0;
}
