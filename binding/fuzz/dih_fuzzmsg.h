// Fuzz helper: bytes as the transport hands a received message to the
// server that reads it. The message is the first item of a buffer of
// exactly those bytes (so a sanitizer sees any read past them); it is taken
// only when its header passes the checks the transport makes (a constructor
// whose length lies between its header and the bytes received), and it is
// opened as the message level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "veq/bind.h"
#include "veq/tlv.h"
#include "veq/tlv_levl.h"

namespace dihfuzz {

class Message {
 public:
  Message(const uint8_t *data, std::size_t size) {
    static COM_DLL *ctx = comOpenDll();
    size &= ~std::size_t{1};  // buffers have an even size
    if (size < 4 || size > 65535) return;
    const uint16_t type = static_cast<uint16_t>(data[0] << 8 | data[1]);
    const std::size_t len = static_cast<std::size_t>(data[2] << 8 | data[3]);
    if (!(type & TLV_T_CONSTR) || len < 4 || len > size) return;
    mem_.assign(data, data + size);
    father_ = tlvopen(ctx, mem_.data(), static_cast<int32_t>(size), static_cast<int32_t>(len), nullptr, 0,
                      nullptr);
    if (father_) level_ = tlvlow(ctx, father_, type, nullptr, nullptr);
  }
  ~Message() {
    if (level_) tlv_close(level_);
    if (father_) tlv_close(father_);
  }
  Message(const Message &) = delete;
  Message &operator=(const Message &) = delete;
  TLV_ADM *father() const { return father_; }
  TLV_ADM *level() const { return level_; }

 private:
  std::vector<uint8_t> mem_;
  TLV_ADM *father_ = nullptr;
  TLV_ADM *level_ = nullptr;
};

}  // namespace dihfuzz
