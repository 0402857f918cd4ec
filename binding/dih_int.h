// Helpers shared by the modules of the data interchange handler.
#pragma once

#include <cstdint>

#include "veq/dih.h"

namespace dih {

constexpr int32_t kPiece = 2048;  // largest piece read, and written after the first

// Moves the father buffer f onto `size` bytes holding its first `used`
// bytes: its own memory is resized, caller memory is copied into new memory
// of the buffer's context. The buffer then owns its memory. 0, or -1 when
// memory fails (f unchanged).
int resize(TLV_ADM *f, uint32_t size, uint32_t used);
// Reopens bid as the write level of the message (the father's first item)
// of type `type`; false when that is no constructor.
bool reopenLevel(DIH_CB *cb, TLV_ADM *f, uint16_t type);

}  // namespace dih
