// Shared by the TLV tests: a context with its packages, and a builder of
// item bytes by hand, independent of the writers under test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ctx_fixture.h"
#include "../com_pkg.h"
#include "../tlv_int.h"
#include "veq/tlv.h"

namespace tlvtest {

using Bytes = std::vector<uint8_t>;

// The seed of a test of random calls: VEQ_TEST_SEED when set, else a new
// one; printed so that a failure can be run again.
inline uint64_t testSeed() {
  const char *fixed = std::getenv("VEQ_TEST_SEED");
  const uint64_t seed = fixed != nullptr ? std::strtoull(fixed, nullptr, 10) : std::random_device{}();
  std::printf("seed %llu (VEQ_TEST_SEED repeats it)\n", static_cast<unsigned long long>(seed));
  return seed;
}

class Ctx : public veqtest::CtxTest {
 protected:
  int err() const { return tlvgerrno(ctx); }
  // An own-memory unnamed buffer.
  TLV_ADM *open(int32_t size = 0) {
    TLV_ADM *h = tlvopen(ctx, nullptr, size, 0, nullptr, 0, nullptr);
    EXPECT_NE(h, nullptr);
    return h;
  }
};

// Appends one item to b: header, name field (with a constructor's pad),
// value, and the pad byte behind an odd length.
inline void item(Bytes &b, uint16_t type, const std::string &name, const Bytes &value) {
  Bytes it = {static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), 0, 0};
  if (type & TLV_T_FID) {
    it.insert(it.end(), name.begin(), name.end());
    it.push_back(0);
    if ((type & TLV_T_CONSTR) && (name.size() % 2 == 0)) it.push_back(0);
  }
  it.insert(it.end(), value.begin(), value.end());
  const size_t len = it.size();
  it[2] = static_cast<uint8_t>(len >> 8);
  it[3] = static_cast<uint8_t>(len);
  if (len & 1) it.push_back(0);
  b.insert(b.end(), it.begin(), it.end());
}

inline Bytes text(const std::string &s) {
  Bytes v(s.begin(), s.end());
  v.push_back(0);
  return v;
}

inline Bytes used(TLV_ADM *h) { return Bytes(h->start, h->end); }

inline std::string textAt(const TLV_ITEMREF *ref) { return reinterpret_cast<const char *>(ref->value); }

}  // namespace tlvtest
