// Chart requests built in the test's own process: a TLV image of named
// texts, as a client's buffer arrives at the server.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "../../../common/tests/tlv_image.h"

namespace tbgtest {

using veqtest::Fields;
using veqtest::Image;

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
