// Program lines as the line debugger shows them (veq/bas_d00.h), and the
// field-name function it gives the unparser.
#include <cstdio>
#include <cstring>
#include <string>

#include "veq/bas_d00.h"
#include "veq/bas_ip.h"
#include "veq/bun.h"

namespace {

// The running frame's current statement, null outside a run.
const uint8_t *currentStatement() {
  if (bas_root == nullptr || bas_root->run == nullptr) return nullptr;
  BAS_RUN *run = bas_root->run;
  if (run->frames.next == &run->frames) return nullptr;
  return reinterpret_cast<BAS_FRAME *>(run->frames.next)->stmtStart;
}

}  // namespace

extern "C" {

char *bas_d10_line_to_src_n(const uint8_t *line, int32_t room, char *text, int size, int mode, uint16_t *start,
                            uint16_t *length, void *unparse) {
  if (text == nullptr || size <= 0) return text;
  text[0] = '\0';
  if (line == nullptr || room < 4 || size < 8) return text;
  const int32_t lineLength = std::min<int32_t>(line[0], room);
  uint16_t number = 0;
  std::memcpy(&number, line + 2, sizeof number);
  std::snprintf(text, static_cast<size_t>(size), " %5u ", static_cast<unsigned>(number));
  const int indent = static_cast<int8_t>(line[1]);
  for (int i = 0; i < indent; ++i) {
    const size_t n = std::strlen(text);
    if (n + 1 >= static_cast<size_t>(size)) break;
    text[n] = ' ';
    text[n + 1] = '\0';
  }
  const uint8_t *current = mode == 0 ? currentStatement() : nullptr;
  auto *ctx = static_cast<BUN_CTX *>(unparse);
  bool first = true;
  for (int32_t at = 4; at + 2 <= lineLength;) {
    const uint8_t *stm = line + at;
    const int32_t stmLength = stm[1];
    if (stmLength < 2 || stmLength > lineLength - at) break;
    const size_t pos = std::strlen(text);
    const bool remember = (mode == 1 && first) || (mode == 0 && stm == current);
    // The unparser reads the statement by its own length byte: a copy cut
    // to the line keeps it inside the line.
    uint8_t copy[256] = {};
    std::memcpy(copy, stm, static_cast<size_t>(stmLength));
    if (ctx == nullptr || bun_stm(copy, text, static_cast<uint16_t>(std::min(size, 0xFFFF)), ctx) > 3) {
      text[pos] = '\0';
      break;
    }
    if (remember) {
      const size_t n = std::strlen(text);
      if (start != nullptr) *start = static_cast<uint16_t>(pos);
      if (length != nullptr) *length = static_cast<uint16_t>(n > pos ? n - pos - 1 : 0);
    }
    first = false;
    at += stmLength;
  }
  const size_t n = std::strlen(text);
  if (n > 0) text[n - 1] = '\0';
  return text;
}

char *bas_d10_line_to_src(const uint8_t *line, char *text, int size, int mode, uint16_t *start,
                          uint16_t *length, void *unparse) {
  return bas_d10_line_to_src_n(line, line != nullptr ? line[0] : 0, text, size, mode, start, length, unparse);
}

const char *bas_d30_get_df_name(int) { return nullptr; }

}  // extern "C"
