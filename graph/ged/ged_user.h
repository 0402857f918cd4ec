// The host's user data that graph steps and graph fields carry: a buffer
// of `length` bytes from the object heap.
#pragma once

#include <cstdint>

// Replaces `data` by a copy of `length` bytes at `from`; no buffer when the
// length is not positive or there is nothing to copy.
void gedUserCopy(uint8_t *&data, int32_t length, const void *from);

// Resizes `data` of `length` bytes to `size` (a negative size counts as
// 0): its first bytes kept, the rest zero; a missing buffer stays missing.
void gedUserResize(uint8_t *&data, int32_t &length, int32_t size);
