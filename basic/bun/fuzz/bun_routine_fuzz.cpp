// Fuzz target of the line printers: arbitrary bytes as a routine through
// bun_routine (area size from the first two bytes), as one line through
// bun_line and as an expression through bun_expr. Every input must give a
// known result and a NUL-terminated text inside its area; the sanitizers
// catch any read past the code or write past the area.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "veq/bun.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool knownCode(int rc) { return rc <= 3 || rc == 16 || rc == 27 || rc == 51 || rc == 92; }

int noHook(BUN_HOOKMSG *msg, BUN_CTX *) { return msg->text[0]; }
const char *name(int n) { return n & 1 ? "field" : nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const uint16_t room = uint16_t(data[0] << 8 | data[1]);
  // The code in an area of its own, so that a read past it is seen.
  const std::vector<uint8_t> code(data + 2, data + size);
  if (code.empty()) return 0;
  BUN_HOOKS hooks{};
  hooks.statement = hooks.operand = hooks.oper = hooks.bufref = noHook;
  BUN_CTX *ctx = bun_open((room & 1) ? &hooks : nullptr, (room & 2) ? name : nullptr);
  check(ctx != nullptr);

  std::vector<char> out(room ? room : 1);
  const uint8_t *begin = code.data(), *end = code.data() + code.size();
  int rc = bun_routine(begin, end, out.data(), room, ctx);
  check(knownCode(rc));
  if (room) check(std::memchr(out.data(), 0, room) != nullptr);

  if (code[0] >= 1 && code[0] <= code.size()) {
    std::vector<uint8_t> l(code.begin(), code.begin() + code[0]);
    char text[400];
    rc = bun_line(l.data(), text, sizeof text, ctx);
    check(knownCode(rc));
  }
  const uint8_t *p = begin;
  char text[400] = "";
  rc = bun_expr(&p, end, text, sizeof text, ctx);
  check(knownCode(rc));
  check(p >= begin && p <= end);
  check(bun_close(ctx) == 0);
  return 0;
}
