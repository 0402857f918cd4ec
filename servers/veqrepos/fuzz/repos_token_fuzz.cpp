// Fuzz target: the command-file tokeniser over any bytes, as the shell's
// standard input.
#include <cstdint>
#include <cstdio>
#include <string>

#include "dd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  FILE *in = fmemopen(text.data(), text.size() ? text.size() : 1, "r");
  if (!in) return 0;
  if (text.empty()) std::fgetc(in);
  ddos_set_streams(in, nullptr, nullptr);
  ddos_open_inp(0, nullptr);
  ddos_tok t;
  for (int i = 0; i < 100000; ++i) {
    ddos_token(t);
    if (t.status == 1) break;
  }
  ddos_close_all_inp();
  ddos_set_streams(nullptr, nullptr, nullptr);
  std::fclose(in);
  return 0;
}
