// Fuzz target: the buffer and DDE step's hot-link list. Every link taken
// must keep the limits of its names, and hold no blank in them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "veq/dmi_e21.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string list(reinterpret_cast<const char *>(data), size);
  auto resolve = [](const std::string &ref) { return ref.size() > 3 ? ref.substr(1) : std::string(); };
  for (const DMI_HOTLINK &l : dmi_e21_links(list, resolve)) {
    if (l.field.empty() || l.field.size() > 30 || l.item.size() > 30 || l.format.size() > 30) std::abort();
    if (l.structure && l.decl.empty()) std::abort();
    for (const std::string *s : {&l.field, &l.item, &l.format, &l.decl, &l.buffer})
      if (s->find_first_of(" \t\n") != std::string::npos) std::abort();
  }
  return 0;
}
