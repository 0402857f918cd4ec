// The seed of a test of random inputs, shared by the interpreter's tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace bastest {

// VEQ_TEST_SEED when set, else a new one; printed so that a failure can be
// run again.
inline uint64_t testSeed() {
  const char *fixed = std::getenv("VEQ_TEST_SEED");
  const uint64_t seed = fixed != nullptr ? std::strtoull(fixed, nullptr, 10) : std::random_device{}();
  std::printf("seed %llu (VEQ_TEST_SEED repeats it)\n", static_cast<unsigned long long>(seed));
  return seed;
}

}  // namespace bastest
