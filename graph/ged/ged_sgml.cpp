// gedSgml: graph contents between packets and their tagged text form
// ("ASCII-SDP"), through the graph mode of the shared ASCII-SDP writer and
// reader (veq/asc.h).
#include <cstdlib>
#include <cstring>

#include "veq/asc.h"
#include "veq/ged.h"
#include "veq/sdp.h"

namespace {

constexpr uint32_t kPacketStart = 16384;

// A copy of n bytes and a NUL; none without memory. Texts live on the
// general heap: a graph's text outgrows the largest block of the module's
// memory manager (128 KB) long before a graph is large.
char *copySgml(const char *text, size_t n) {
  auto *t = static_cast<char *>(std::malloc(n + 1));
  if (!t) return nullptr;
  std::memcpy(t, text, n);
  t[n] = 0;
  return t;
}

}  // namespace

gedSgml::gedSgml(const char *text) { SgmlToSdp(text); }

gedSgml::gedSgml(const SDP_ITEM *item) { SdpToSgml(item); }

gedSgml::~gedSgml() {
  if (packet_) sdp_close(packet_);
  std::free(text_);
}

int gedSgml::SgmlToSdp(const char *text) {
  if (packet_) sdp_close(packet_);
  packet_ = nullptr;
  std::free(text_);
  text_ = nullptr;
  length_ = 0;
  if (!text || text[0] != '<') return 0;
  const size_t n = std::strlen(text);
  text_ = copySgml(text, n);
  if (!text_) return 0;
  length_ = static_cast<long>(n) + 1;
  packet_ = sdp_open(nullptr, kPacketStart);
  if (!packet_) return 0;
  // What the reading appended stays, wherever it stopped.
  asc_graphRead(text_, static_cast<uint32_t>(n), packet_);
  return 1;
}

int gedSgml::SdpToSgml(const SDP_ITEM *item) {
  std::free(text_);
  text_ = nullptr;
  length_ = 0;
  if (!item) return 0;
  uint32_t n = 0;
  if (!asc_graphText(item, sdp_length(item), &text_, &n)) return 0;
  length_ = static_cast<long>(n);
  return 1;
}
