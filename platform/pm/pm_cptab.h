// PC code pages 437 and 850 against Unicode (internal to veqpm).
#pragma once

#include <cstdint>

namespace veq::pm {

// The code point of byte b in PC code page cp (437 or 850; bytes below 0x80
// are ASCII); 0 for another code page.
uint32_t cp_pc_unicode(int32_t cp, uint8_t b);
// The byte of code point u in PC code page cp; -1 when the code page has
// no such character or is not 437 or 850.
int cp_pc_byte(int32_t cp, uint32_t u);

}  // namespace veq::pm
