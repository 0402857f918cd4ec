// Clipboard transfer (veq/ddc.h) on the window layer's clipboard.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/ddc.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"

namespace {

bool g_open = false;  // the program holds the clipboard open

// The thread's anchor block with its message queue (the clipboard belongs
// to a thread that has one); both made when missing.
PM_HAB hab() {
  PM_HAB h = pm_queryThreadHab();
  if (h == 0) h = pm_initialize();
  if (h != 0) pm_createMsgQueue(h, 0);  // 0 when the thread has one already
  return h;
}

// The clipboard form of the data.
std::vector<uint8_t> clipForm(uint32_t format, const uint8_t *data, size_t size) {
  std::vector<uint8_t> out;
  if (format == CF_TEXT) {
    size_t n = 0;
    while (n < size && data[n] != 0) ++n;  // up to its terminator
    out.reserve(n + n / 8 + 1);
    for (size_t i = 0; i < n; ++i) {
      if (data[i] == '\n') out.push_back('\r');
      out.push_back(data[i]);
    }
    return out;
  }
  out.reserve(size + 2);
  out.push_back(static_cast<uint8_t>(size >> 8));
  out.push_back(static_cast<uint8_t>(size & 0xFF));
  out.insert(out.end(), data, data + size);
  return out;
}

}  // namespace

extern "C" {

int ddc_OpenClip(void) {
  if (g_open) return 1;
  if (pm_clipOpen(hab()) == 0) return 0;
  g_open = true;
  return 1;
}

int ddc_CloseClip(void) {
  if (pm_clipClose(hab()) == 0) return 0;
  g_open = false;
  return 1;
}

int ddc_EmptyClip(void) { return g_open && pm_clipEmpty(hab()) != 0 ? 1 : 0; }

int ddc_CopyClip(uint32_t format, const void *data, size_t size) {
  if (data == nullptr && size != 0) return 0;
  if (format != CF_TEXT && size > 0xFFFF) return 0;
  const std::vector<uint8_t> block = clipForm(format, static_cast<const uint8_t *>(data), size);
  const PM_HAB h = hab();
  if (g_open) return pm_clipSetData(h, static_cast<PM_ATOM>(format), block.data(), block.size());
  if (pm_clipOpen(h) == 0) return 0;
  int rc = pm_clipEmpty(h);
  if (rc != 0) rc = pm_clipSetData(h, static_cast<PM_ATOM>(format), block.data(), block.size());
  pm_clipClose(h);
  return rc;
}

void *ddc_PasteClip(uint32_t format, size_t *size) {
  if (size != nullptr) *size = 0;
  const PM_HAB h = hab();
  const bool wasOpen = g_open;
  if (!wasOpen && pm_clipOpen(h) == 0) return nullptr;
  const int64_t have = pm_clipQueryData(h, static_cast<PM_ATOM>(format), nullptr, 0);
  if (have < 0) {
    if (!wasOpen) pm_clipClose(h);  // nothing of the format: left as it was
    return nullptr;
  }
  std::vector<uint8_t> block(static_cast<size_t>(have) + 1);
  const int64_t got = pm_clipQueryData(h, static_cast<PM_ATOM>(format), block.data(), block.size());
  pm_clipClose(h);
  g_open = false;
  if (got < 0) return nullptr;
  block.resize(static_cast<size_t>(got < have ? got : have));
  if (format == CF_TEXT) {
    std::string text;
    for (uint8_t c : block) {
      if (c == 0) break;
      if (c != '\r') text += static_cast<char>(c);
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    if (size != nullptr) *size = text.size() + 1;
    return copy;
  }
  if (block.size() < 2) return nullptr;
  const size_t length = static_cast<size_t>(block[0] << 8 | block[1]);
  if (length > block.size() - 2) return nullptr;  // the length passes the block
  void *copy = std::malloc(length > 0 ? length : 1);
  if (copy == nullptr) return nullptr;
  if (length > 0) std::memcpy(copy, block.data() + 2, length);
  if (size != nullptr) *size = length;
  return copy;
}

}  // extern "C"
