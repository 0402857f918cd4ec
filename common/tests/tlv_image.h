// A TLV image (type 0xB456) of named texts, as a client's buffer arrives at
// a server: for tests that hand servers requests in their own process.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"

namespace veqtest {

using Fields = std::vector<std::pair<std::string, std::string>>;

class Image {
 public:
  explicit Image(const Fields &fields) {
    comOpenDll();
    h_ = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
    TLV_ADM *lvl = tlvloa(h_->ctx, h_, 0xB456, nullptr, nullptr);
    for (const auto &f : fields) tlv_witem(lvl, TLV_TEXT, f.first.c_str(), 0, f.second.c_str());
    tlv_lcl(lvl);
  }
  ~Image() { tlv_close(h_); }
  Image(const Image &) = delete;
  Image &operator=(const Image &) = delete;
  char *data() const { return reinterpret_cast<char *>(h_->start); }

 private:
  TLV_ADM *h_ = nullptr;
};

}  // namespace veqtest
