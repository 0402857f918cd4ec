// Any key text: the mnemonic reader answers 0 or 2, and the steps it makes
// turn into String() commands that never leave their quotes.
#include <cstddef>
#include <cstdint>

#include "hl_int.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<veq::hllapi::hl_step> steps;
  const std::string_view in(reinterpret_cast<const char *>(data), size);
  const int rc = veq::hllapi::hl_parse_keys(in, steps);
  if (rc != 0 && rc != 2) __builtin_trap();
  for (const auto &s : steps) {
    if (!s.text) continue;
    const std::string cmd = veq::hllapi::hl_string_command(s.value);
    // The only unescaped quote is the closing one.
    for (std::size_t i = 8; i + 2 < cmd.size(); ++i) {
      if (cmd[i] == '\\') {
        ++i;
        continue;
      }
      if (cmd[i] == '"' || cmd[i] == '\n') __builtin_trap();
    }
  }
  return 0;
}
