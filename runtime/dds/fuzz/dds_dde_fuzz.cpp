// Fuzz target: DDE segments as another program may write them, read by the
// segment reader and dispatched by the DDE server. The first byte picks the
// message; the rest is the segment's bytes (header, offsets and all). The
// server must answer or drop it, never read outside the segment.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dds.h"
#include "veq/pm.h"
#include "veq/pm_dde.h"
#include "veq/tlv_levl.h"

namespace {

PM_HAB g_hab = 0;
PM_HWND g_client = 0, g_server = 0;

PM_MR clientProc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg >= WM_DDE_FIRST && msg <= WM_DDE_LAST) {
    if (msg == WM_DDE_INITIATEACK && !g_server) g_server = static_cast<PM_HWND>(mp1);
    pm_ddeFree(static_cast<PM_DDESEG>(mp2));
    return 0;
  }
  return pm_defWindowProc(h, msg, mp1, mp2);
}

void drain() {
  PM_QMSG m;
  while (pm_peekMsg(g_hab, &m, 0, 0, 0, PM_REMOVE)) pm_dispatchMsg(g_hab, &m);
}

bool setUp() {
  setenv("VEQ_DISPLAY", "headless", 1);
  if (!comOpenDll()) return false;
  g_hab = pm_initialize();
  if (!g_hab || !pm_createMsgQueue(g_hab, 0)) return false;
  pm_registerClass(g_hab, "FuzzClient", clientProc, 0, 0);
  g_client = pm_createWindow(PM_HWND_OBJECT, "FuzzClient", "", 0, 0, 0, 0, 0, 0, PM_HWND_BOTTOM, 0, nullptr, nullptr);
  TLV_ADM *m = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
  TLV_ADM *outer = tlv_loa(m, 0xD408, nullptr, nullptr);
  TLV_ADM *app = tlv_loa(outer, 0xDC06, "Fuzz", nullptr);
  tlv_witem(app, TLV_TEXT, "dn", 0, "declare");
  tlv_witem(app, TLV_TEXT, "sc", 0, "local");
  TLV_ADM *t = tlv_loa(app, 0xDC07, "T", nullptr);
  tlv_witem(t, TLV_TEXT, "EUR", 0, "1.08");
  tlv_lcl(t);
  tlv_lcl(app);
  tlv_lcl(outer);
  int rc = dds_topic(m);
  tlv_close(m);
  if (rc != 0) return false;
  pm_ddeInitiate(g_client, "Fuzz", "T");
  return g_server != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = setUp();
  if (!ready || size < 1) return 0;
  static const uint32_t kMsgs[] = {WM_DDE_REQUEST, WM_DDE_ADVISE, WM_DDE_UNADVISE, WM_DDE_POKE, WM_DDE_EXECUTE};
  uint32_t msg = kMsgs[data[0] % 5];
  const uint8_t *bytes = data + 1;
  size_t n = size - 1;
  // A segment of exactly n bytes (at least a header), overwritten with the
  // input.
  size_t len = n > 14 ? n - 14 : 0;
  std::string filler(len, 'x');
  PM_DDESEG seg = pm_ddeAlloc("", 0, 1, len ? filler.data() : nullptr, static_cast<uint32_t>(len));
  if (!seg) return 0;
  PM_DDEINFO in;
  if (!pm_ddeRead(seg, &in)) {
    pm_ddeFree(seg);
    return 0;
  }
  auto *start = const_cast<uint8_t *>(reinterpret_cast<const uint8_t *>(in.item)) - 12;
  std::memcpy(start, bytes, n < 12 + 1 + len + 1 ? n : 12 + 1 + len + 1);
  if (pm_ddeParse(start, 12 + 1 + len + (len ? 1 : 0), &in) && in.data &&
      (in.data < start || in.data + in.dataSize > start + 14 + len))
    std::abort();
  if (!pm_ddePost(g_server, g_client, msg, seg)) pm_ddeFree(seg);
  drain();
  return 0;
}
