// Fuzz target: CambiaBase and ConverChar of any bytes: the first two bytes
// are the two bases (as signed numbers, so that bad bases come too), the
// rest the text of both calls.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/baseconv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const int from = static_cast<int8_t>(data[0]), to = static_cast<int8_t>(data[1]);
  std::string text(reinterpret_cast<const char *>(data) + 2, size - 2);
  text.resize(std::strlen(text.c_str()));
  std::string number = text;
  char out[33];
  if (CambiaBase(from, to, number.data(), out) == 0 && std::strlen(out) > 32) std::abort();
  std::vector<char> packed(text.size() / 2 + 2), nulls(text.size() * 6 + 2);
  if (ConverChar(text.c_str(), packed.data(), nulls.data()) == 0 && std::strlen(packed.data()) > (text.size() + 1) / 2)
    std::abort();
  return 0;
}
