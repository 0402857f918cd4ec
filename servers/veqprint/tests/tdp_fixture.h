// Test helpers of veqprint: TLV images (0xB456) of named items.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/tlv.h"
#include "veq/tlv_levl.h"

namespace tdptest {

// A TLV image of named texts (or numbers: type TLV_NUMBER).
class Image {
 public:
  struct Item {
    std::string name, value;
    uint16_t type = TLV_TEXT;
  };
  using Items = std::vector<Item>;
  explicit Image(const Items &items) {
    top_ = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
    TLV_ADM *lvl = tlvloa(top_->ctx, top_, 0xB456, nullptr, nullptr);
    for (const Item &i : items) tlv_wapp(lvl, i.type, i.name.c_str(), 0, i.value.c_str());
    tlv_lcl(lvl);
  }
  ~Image() { tlv_close(top_); }
  Image(const Image &) = delete;
  Image &operator=(const Image &) = delete;
  char *data() const { return reinterpret_cast<char *>(top_->start); }

 private:
  TLV_ADM *top_;
};

}  // namespace tdptest
