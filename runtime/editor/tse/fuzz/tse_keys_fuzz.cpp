// Fuzz target: random keys through the key loop of a text of every
// structure (paragraphs, a centred and an indented line, a hard line end,
// tabs, fill cells, attributes, a reference, an expanded value, a line-
// drawing line). The input's bytes are keys: a byte of 32 or more is a
// character, a smaller one a key type followed by its value. The model
// checker runs before every key; the loop ends with the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "veq/tse.h"

using namespace veq::tse;

namespace {

const uint8_t *g_data = nullptr;
size_t g_size = 0, g_at = 0;

int next_key(uint8_t *type, uint8_t *value) {
  if (const std::string bad = tse_check(); !bad.empty()) {
    std::fprintf(stderr, "model fault before key %zu: %s\n", g_at, bad.c_str());
    std::abort();
  }
  if (g_at >= g_size) {
    *type = 8;
    *value = 5;  // transmit: the loop ends
    return 0;
  }
  const uint8_t b = g_data[g_at++];
  if (b >= 32) return b;
  *type = b;
  *value = g_at < g_size ? static_cast<uint8_t>(g_data[g_at++] & 0x7F) : 0;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096) return 0;
  static const std::string kText =
      "\x1f" "2Head\x1fH\nab\x1f" "5\ncd \x1e ef\x1d gh\x1fH\n\x1f" "3004ind\x1f" "9x\x1fH\n"
      "xy\x1f" "3002mark\x1fH\nv \x1f" "1Name\x1f= w \x1fM\x1f" "1N\x1f=val\x1f" "1N\x1f=\x1fQ z\x1fS003\x1fH\n"
      "a \x81\x82x\x1fH\n\x1f" "2Centre\x1fH\nlast\x1f" "8" "12.5\x1f" "i";
  Tse_Text t;
  if (!t.ok()) return 0;
  tse_read_text(0, kText);
  D->insert = 1;
  g_data = data;
  g_size = size;
  g_at = 0;
  tse_key_source = next_key;
  edit();
  tse_key_source = nullptr;
  if (!tse_check().empty()) std::abort();
  // What the keys left is stored text that reads back.
  const std::string once = tse_write_text(0, E->text_len - 3);
  Tse_Text again;
  if (!again.ok()) return 0;
  tse_read_text(0, once);
  if (!tse_check().empty()) std::abort();
  return 0;
}
