// Objects of the small servers in the object directories, read and written
// through the object-file handler (veq/bind_fih.h) as whole byte blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "veq/usk.h"

namespace veq::usk {

// Largest object a server builds: what one object buffer holds.
inline constexpr size_t kObjectMax = 65520;

// Reads the object of kind `letter` (its content as the handler gives it,
// converted to processor order where the handler does that) into out.
// 0; 45 the handler cannot be opened; 51 no memory; otherwise the code of
// the directory test or of the read. *sub, when not null, gets the
// handler's sub-code of a failed read.
int readObject(int letter, const char *dir, const char *name, std::vector<uint8_t> &out, int32_t *sub = nullptr);
// Writes obj as the object: 0, 45, 51 or the handler's code (with *sub).
int writeObject(int letter, const char *dir, const char *name, const std::vector<uint8_t> &obj,
                int32_t *sub = nullptr);
// Deletes the object: 0, 45 or the handler's code (with *sub).
int deleteObject(int letter, const char *dir, const char *name, int32_t *sub = nullptr);

// "read" of a server that prints its objects as text lines: reads the
// object of kind `letter`, prints it into text ("hex" presentation or not)
// and points the result slot at it. 0; the reading's code; 1 when print
// finds no table in the object (print's own 1); 51 for a text longer than a
// reply item holds.
int readAsText(int letter, USK_VALUE dir, USK_VALUE name, USK_VALUE presentation,
               int (*print)(const uint8_t *, size_t, bool, std::string &), std::string &text, USK_VALUE *slot);
// The failing lines of a "write" as its result (cut to what a reply item
// holds): 2.
int failedLines(std::string &errors, USK_VALUE *slot);

}  // namespace veq::usk
