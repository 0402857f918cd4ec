// The card reader's device library and its enabling (veq/vth_bcr.h).
#include "veq/vth_bcr.h"

#include <memory>
#include <new>

#include "veq/hoi_cust.h"
#include "veq/osd.h"
#include "veq/vth.h"

namespace {

constexpr int32_t kBufferSize = 256;

struct CardReader {
  OSD_HMODULE lib = nullptr;
  VTH_BCROPEN open = nullptr;
  VTH_BCRCLOSE close = nullptr;
  VTH_BCRSELTRACK selTrack = nullptr;
  VTH_BCRENABLE enable = nullptr;
  VTH_BCRDISABLE disable = nullptr;
  uint32_t device = 0;
  int track = 0;
  int mode = 0;  // 0 keyboard allowed, 1 blocked
  std::unique_ptr<uint8_t[]> buffer;
  int32_t size = 0, count = 0;
  int reading = 0;
};

CardReader g_bcr;

template <typename F>
bool lookUp(const char *name, F *out) {
  *out = reinterpret_cast<F>(osd_lib_getFunc(g_bcr.lib, name));
  return *out != nullptr;
}

void unload() {
  if (g_bcr.lib != nullptr) osd_lib_free(g_bcr.lib);
  g_bcr.lib = nullptr;
  g_bcr.open = nullptr;
  g_bcr.close = nullptr;
  g_bcr.selTrack = nullptr;
  g_bcr.enable = nullptr;
  g_bcr.disable = nullptr;
}

void closeDevice() {
  if (g_bcr.device != 0 && g_bcr.close != nullptr) g_bcr.close(g_bcr.device);
  g_bcr.device = 0;
}

void guidance(const char *text) { vth_guid(text != nullptr ? text : "", 0); }

}  // namespace

extern "C" {

int vth_bcld(int mode) {
  if (mode == 0) {
    if (g_bcr.lib != nullptr) {
      vth_bcdisable();
      unload();
    }
    return 0;
  }
  if (g_bcr.lib != nullptr) return 0;
  g_bcr.lib = osd_lib_load("BCRWIN.DLL");
  if (g_bcr.lib == nullptr) return -1;
  if (!lookUp("bcrOpen", &g_bcr.open) || !lookUp("bcrClose", &g_bcr.close) ||
      !lookUp("bcrSelTrack", &g_bcr.selTrack) || !lookUp("bcrEnable", &g_bcr.enable) ||
      !lookUp("bcrDisable", &g_bcr.disable)) {
    unload();
    return -1;
  }
  return 0;
}

int vth_bcenable(int track, int flag) {
  if (g_bcr.lib == nullptr) {
    if (const int rc = vth_bcld(1); rc != 0) return rc;
  }
  // A device still open from an earlier enable is given back first, so
  // that no handle is lost.
  if (g_bcr.device != 0) {
    g_bcr.disable(g_bcr.device);
    closeDevice();
  }
  uint16_t result = 0;
  g_bcr.device = g_bcr.open(&result);
  if (g_bcr.device == 0) return 42;
  if (const uint16_t rc = g_bcr.selTrack(g_bcr.device, static_cast<uint16_t>(track)); rc != 0) {
    closeDevice();
    return rc;
  }
  g_bcr.buffer.reset();
  if (const uint16_t rc = g_bcr.enable(g_bcr.device); rc != 0) {
    closeDevice();
    return rc;
  }
  // Without its read buffer the reader cannot be used: the device is given
  // back (reading was enabled already) and the caller hears of it.
  g_bcr.buffer.reset(new (std::nothrow) uint8_t[kBufferSize]);
  if (g_bcr.buffer == nullptr) {
    g_bcr.disable(g_bcr.device);
    closeDevice();
    return 51;
  }
  g_bcr.track = track;
  g_bcr.mode = flag != 0 ? 0 : 1;
  guidance(hoi_custom(flag != 0 ? "vt7" : "vt6"));
  g_bcr.size = kBufferSize;
  g_bcr.count = 0;
  return 0;
}

int vth_bcdisable(void) {
  g_bcr.reading = 0;
  if (g_bcr.lib != nullptr && g_bcr.device != 0) {
    g_bcr.disable(g_bcr.device);
    closeDevice();
    g_bcr.track = 0;
    g_bcr.mode = 0;
    guidance("");
  }
  g_bcr.buffer.reset();
  g_bcr.size = 0;
  g_bcr.count = 0;
  return 0;
}

int vth_bcactive(void) { return g_bcr.device != 0 ? 1 : 0; }
int vth_bcblocks(void) { return g_bcr.device != 0 && g_bcr.mode == 1 ? 1 : 0; }
int vth_bctrack(void) { return g_bcr.track; }
int32_t vth_bcbufsize(void) { return g_bcr.size; }

}  // extern "C"
