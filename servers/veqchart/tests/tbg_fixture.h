// Chart requests built in the test's own process: a TLV image of named
// texts, as a client's buffer arrives at the server.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"

namespace tbgtest {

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
  const char *data() const { return reinterpret_cast<const char *>(h_->start); }

 private:
  TLV_ADM *h_ = nullptr;
};

// A bar chart of four values with labels.
inline Fields bars(const std::string &type = "bar") {
  return {{"header", "Sales"}, {"type", type},      {"indexend", "4"},  {"identities", ",q,sales"},
          {"q[1]", "Q1"},      {"q[2]", "Q2"},      {"q[3]", "Q3"},     {"q[4]", "Q4"},
          {"sales[1]", "120"}, {"sales[2]", "340"}, {"sales[3]", "260"}, {"sales[4]", "410"}};
}

inline Fields with(Fields f, const Fields &more) {
  for (const auto &m : more) {
    bool replaced = false;
    for (auto &x : f)
      if (x.first == m.first) x.second = m.second, replaced = true;
    if (!replaced) f.push_back(m);
  }
  return f;
}

}  // namespace tbgtest
