// Shared by the fuzz targets of the text readers.
#pragma once

#include <cstdlib>

namespace ascfuzz {

inline void check(bool ok) {
  if (!ok) std::abort();
}

// The codes a conversion may answer: success, the compiler's syntax
// errors, malformed code, no memory, a refused input, an area too small.
inline bool known(int rc) { return rc <= 17 || rc == 27 || rc == 51 || rc == 90 || rc == 92; }

}  // namespace ascfuzz
