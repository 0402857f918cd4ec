// The key names a definition may use in place of a code (cts_pars reads
// them, cts_objt prints them); the table is in cts_objt.cpp.
#pragma once

#include <cstdint>

namespace veq::cts {

struct KeyName {
  const char *name;
  uint8_t code;
};
extern const KeyName kKeyNames[];
extern const int kKeyNameCount;

}  // namespace veq::cts
