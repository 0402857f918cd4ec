// Objects of the small servers in the object directories, read and written
// through the object-file handler (veq/bind_fih.h) as whole byte blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

}  // namespace veq::usk
