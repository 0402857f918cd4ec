// Fuzz target: a line-layout format and an object name, split at the first
// NUL; both line builders must give at most 200 characters and never write
// past the line.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string all(reinterpret_cast<const char *>(data), size);
  const std::size_t cut = all.find('\0');
  const std::string format = all.substr(0, cut);
  const std::string name = cut == std::string::npos ? "" : all.substr(cut + 1);
  const std::vector<std::optional<std::string>> forms{name, std::nullopt, std::string(" ")};
  const std::string a = ddob_generate(format, "type", name, name, static_cast<long>(size) - 100);
  const std::string b = ddob_generate_layout(format, "type", name, forms, static_cast<long>(size));
  if (a.size() > 200 || b.size() > 200) std::abort();
  return 0;
}
