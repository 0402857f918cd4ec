// Fuzz target: a data section's image turned into printer text. The input
// is the object in memory form; document data comes from nowhere, so every
// field prints empty. Nothing may read outside the object, and the text
// never grows past four bytes per image position.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dpf.h"
#include "dpf_dima.h"
#include "veq/bind.h"

using namespace veq::tdp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool opened = comOpenDll() != nullptr;
  if (!opened) return 0;
  const std::vector<uint8_t> section(data, data + size);
  std::string text;
  int lines = 0;
  if (dpf_dima(section, text, lines) == 0 && size >= 18) {
    const std::size_t room = static_cast<std::size_t>(data[16] ? data[16] : 1) * (data[17] ? data[17] : 1) * 4 + 10;
    if (text.size() > room) __builtin_trap();
  }
  return 0;
}
