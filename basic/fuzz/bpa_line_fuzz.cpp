// Fuzz target of the compiler: arbitrary source lines through bpa_line (all
// program kinds, numbered and label form), bpa_routine and bpa_expr. Every
// input must give a result code with its error position inside the text,
// and byte code that keeps to the line format.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bpa.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool knownCode(int rc) { return rc == 0 || rc == 3 || (rc >= 4 && rc <= 17) || rc == 51 || rc == 92; }

int noLabel(BPA_HOOKREC *, BPA_CTX *) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const int sel = data[0];
  const int kinds[] = {1, 2, 5, 6};
  const std::string raw(reinterpret_cast<const char *>(data + 1), size - 1);
  const std::string text(raw.c_str());  // a source line ends at its first NUL

  BPA_HOOKS hooks{};
  hooks.label = noLabel;
  const BPA_FIELD fields[] = {{"amount", 0}, {"name", 1}, {"tab", 1}, {nullptr, 0}};
  uint16_t format = 0;
  BPA_CTX *ctx = bpa_open((sel & 8) ? &hooks : nullptr, kinds[sel & 3], &format, fields, (sel >> 4) % 3 - 1);
  check(ctx != nullptr);
  bpa_remrem((sel >> 6) & 1, ctx);

  // One line, numbered form.
  uint8_t line[256];
  const char *cur = text.c_str();
  int rc = bpa_line(&cur, line, ctx);
  check(knownCode(rc));
  check(cur >= text.c_str() && cur <= text.c_str() + text.size());
  check(line[0] >= 4 && line[0] <= 255);
  if (rc == 0) {
    // The statements fill the line exactly.
    size_t at = 4;
    while (at < line[0]) {
      check(line[at + 1] >= 2);
      at += line[at + 1];
    }
    check(at == line[0]);
  }
  check(format >= 1 && format <= 8);

  // The same text as a routine (lines split at '\n'), in a small area.
  uint8_t out[1024];
  uint16_t cap = uint16_t(256 + (sel & 0x30) * 16);
  uint16_t outSize = cap;
  rc = bpa_routine(text.c_str(), out, &outSize, ctx);
  check(knownCode(rc));
  check(outSize <= cap);
  bpa_remove_label_list(ctx);

  // The raw bytes as an expression and as a condition.
  for (int flags : {1, 2}) {
    const char *e = raw.data();
    int type = -1;
    uint8_t code[512];
    uint16_t len = sizeof code;
    rc = bpa_expr(&e, raw.data() + raw.size(), flags, &type, code, &len, ctx);
    check(knownCode(rc));
    check(e >= raw.data() && e <= raw.data() + raw.size());
    check(len <= sizeof code);
  }
  check(bpa_close(ctx) == 0);
  return 0;
}
