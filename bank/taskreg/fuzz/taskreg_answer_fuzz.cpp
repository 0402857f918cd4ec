// The answer file's reading and the option list's search on any bytes: the
// name stays four characters and a NUL, the search never reads past its
// input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "veq/taskreg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  char name[5] = "ABCD";
  tr_answer_name(reinterpret_cast<const char *>(data), size, name);
  if (name[4] != '\0' || std::strlen(name) > 4) __builtin_trap();
  const std::string text(reinterpret_cast<const char *>(data), size);
  const std::size_t cut = size ? data[0] % (size + 1) : 0;
  const std::string found = tr_matching_lines(text.substr(cut), text.substr(0, cut % 8));
  if (found.size() > text.size() + text.size()) __builtin_trap();
  return 0;
}
