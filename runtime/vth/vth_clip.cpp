// The window handler's clipboard, least form: one block and its format held
// in the process. Interface: veq/vth_clip.h.
#include "veq/vth_clip.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

struct Clipboard {
  std::vector<uint8_t> data;
  int format = VTH_CB_TEXT;
};

Clipboard g_clip;  // the process's clipboard

}  // namespace

extern "C" {

int vth_cbput(int format, const void *data, int32_t length, void *) {
  if (format < VTH_CB_TEXT || format > VTH_CB_TLV || length < 0 || (length > 0 && data == nullptr))
    return 0;
  g_clip.data.clear();
  try {
    const auto *bytes = static_cast<const uint8_t *>(data);
    g_clip.data.assign(bytes, bytes + length);
  } catch (const std::bad_alloc &) {
    g_clip.data = {};
    return 0;
  }
  g_clip.format = format;
  return 1;
}

int vth_cbget(int *format, void *buffer, int32_t size, int32_t *needed) {
  const auto have = static_cast<int32_t>(g_clip.data.size());
  if (needed != nullptr) *needed = have;
  if (have == 0 || buffer == nullptr || size < have) return -1;
  std::memcpy(buffer, g_clip.data.data(), static_cast<size_t>(have));
  if (format != nullptr) *format = g_clip.format;
  return 1;
}

}  // extern "C"
