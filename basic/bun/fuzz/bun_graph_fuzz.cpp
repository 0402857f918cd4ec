// Fuzz target of the graph printer: arbitrary bytes as a graph program
// through bun_graph (conversion flag from the first byte). Every input must
// give a known result; a success a NUL-terminated text, a failure none.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "veq/bun.h"
#include "veq/sdp.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool knownCode(int rc) { return rc == 0 || rc == 16 || rc == 27 || rc == 51 || rc == 90 || rc == 92; }

int noHook(BUN_HOOKMSG *msg, BUN_CTX *) { return msg->code; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 9) return 0;  // the first item's header with its longest length field
  const int sel = data[0];
  std::vector<uint8_t> graph(data + 1, data + size);
  // The printer trusts the first item's length to lie in the caller's
  // memory (as every SDP reader does); inputs that claim more are skipped.
  if (sdp_length(graph.data()) > graph.size() || sdp_length(graph.data()) < 4) return 0;
  BUN_HOOKS hooks{};
  hooks.operand = noHook;
  BUN_CTX *ctx = bun_open((sel & 2) ? &hooks : nullptr, nullptr);
  check(ctx != nullptr);
  char *text = reinterpret_cast<char *>(ctx);
  const int rc = bun_graph(ctx, graph.data(), &text, sel & 1);
  check(knownCode(rc));
  if (rc == 0) {
    check(text != nullptr && std::strlen(text) > 0);
  } else {
    check(text == nullptr);
  }
  bun_free(text);
  check(bun_close(ctx) == 0);
  return 0;
}
