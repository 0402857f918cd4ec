// Program lines of random bytes as the line debugger shows them: every
// text stays inside its area, NUL-terminated, and nothing is read beyond
// the line's bytes, whatever the length, indent and statement bytes say.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "veq/bas_d00.h"
#include "veq/bun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static BUN_CTX *ctx = bun_open(nullptr, bas_d30_get_df_name);
  if (size < 1) return 0;
  const int area = 8 + data[0] % 300;
  const std::vector<uint8_t> line(data + 1, data + size);
  for (int mode = 0; mode <= 1; ++mode) {
    std::vector<char> text(static_cast<size_t>(area) + 1, '\x7F');
    uint16_t start = 0xFFFF, length = 0xFFFF;
    bas_d10_line_to_src_n(line.data(), static_cast<int32_t>(line.size()), text.data(), area, mode, &start,
                          &length, ctx);
    if (text[static_cast<size_t>(area)] != '\x7F') __builtin_trap();  // written past the area
    if (std::memchr(text.data(), '\0', static_cast<size_t>(area)) == nullptr) __builtin_trap();
  }
  // The whole-line form reads as many bytes as the line's length byte says:
  // a copy of that length.
  if (!line.empty()) {
    std::vector<uint8_t> whole(line);
    whole.resize(line[0] + 1u, 0);
    char text[257];
    bas_d10_line_to_src(whole.data(), text, sizeof text, 1, nullptr, nullptr, ctx);
  }
  return 0;
}
