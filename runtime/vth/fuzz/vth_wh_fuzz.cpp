// Creator window requests from random bytes on the headless window manager:
// each record of the input is one request (code, window id, line, column,
// sizes, attribute, mode) with its text or display stream. Windows are
// opened, resized, closed and written outside their lines and columns; the
// line stores must stay inside their bounds. Key reading waits for the
// keyboard and is left out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_serv.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"
#include "veq/vth_wh.h"

namespace {

KOZ_PB *g_pb = nullptr;

bool start() {
  setenv("VEQ_DISPLAY", "headless", 1);
  if (comOpenDll() == nullptr || hoi_pball(&g_pb, 512) != 0) return false;
  KOZ_PB *mainPb = nullptr;
  if (hoi_pball(&mainPb, 0) != 0 || hoi_ddstart(mainPb) != 0) return false;
  hoi_cddr()->customizing = tlv_openUsr("customizing", 0, 2048);
  hoi_cddr()->curr = tlv_openUsr("curr", 0, 4096);
  if (vth_pmin() < 0 || vth_init(hoi_cddr()->cur) != 0) return false;
  VTH_LS *prim = vth_opls("fuzz", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
  return prim != nullptr && vth_opwi(prim, 0, 0, 0, 0, 0, 30, 100) != nullptr;
}

struct Reader {
  const uint8_t *p;
  size_t n, at = 0;
  uint8_t u8() { return at < n ? p[at++] : 0; }
  uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
  uint32_t u32() { return static_cast<uint32_t>(u16()) | static_cast<uint32_t>(u16()) << 16; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = start();
  if (!ready) return 0;
  static const int kCodes[] = {11, 12, 13, 21, 22, 23, 24, 31, 32, 41, 41, 41, 42, 51, 99};
  Reader in{data, size};
  int opened = 0;
  for (int n = 0; n < 64 && in.at < in.n; ++n) {
    const int code = kCodes[in.u8() % (sizeof kCodes / sizeof kCodes[0])];
    if (code == 11 && ++opened > 6) continue;
    const int16_t id = static_cast<int16_t>(static_cast<int8_t>(in.u8()));
    hoi_sr(9, 0x10, &g_pb);
    hoi_pbput16(g_pb, HOI_MAIN_FUN, 0x4005);
    hoi_pbput32(g_pb, HOI_SUB_FUN, 0x80000000u);
    hoi_pbput16(g_pb, HOI_RC, static_cast<uint16_t>(code));
    hoi_pbput32(g_pb, HOI_ZDL_TASK_ID, static_cast<uint16_t>(id));
    const uint32_t attr = in.u32();
    std::memcpy(g_pb->bytes + HOI_ZDL_TASK_ID + 4, &attr, 4);
    hoi_pbput16(g_pb, HOI_CUR_ROW, in.u16());
    hoi_pbput16(g_pb, HOI_CUR_COL, in.u16());
    hoi_pbput16(g_pb, HOI_SEC_LEN, in.u16());
    hoi_pbput16(g_pb, HOI_SEC_WIDTH, in.u16());
    const uint8_t mode = in.u8();
    hoi_pbput16(g_pb, HOI_EXIT_NO, mode & 1);
    size_t len = in.u8() * 8u;
    if (len > in.n - in.at) len = in.n - in.at;
    hoi_pbput16(g_pb, HOI_SEC_MLEN, static_cast<uint16_t>(mode & 2 ? 0xFFFF : len));
    if (code == 41 && len > 0) {
      TLV_ADM *t = tlv_open(nullptr, static_cast<int32_t>(len) + 64, 0, nullptr, 0, nullptr);
      TLV_ITEMREF *ref = t != nullptr ? tlv_wnid(t, mode & 4 ? 0xC715 : 0xC407, static_cast<int32_t>(len), in.p + in.at) : nullptr;
      if (ref != nullptr) hoi_sr(3, 0xC0, &g_pb, ref->item, 0, 0);
      if (t != nullptr) tlv_close(t);
    } else if (code == 23 && len > 0) {
      std::string title(reinterpret_cast<const char *>(in.p + in.at), len);
      hoi_sr(3, 0x80, &g_pb, title.c_str(), 0xC714, 0);
    }
    in.at += len;
    // The service routine leaves its own function in the block: the
    // request's main function and code come last.
    hoi_pbput16(g_pb, HOI_MAIN_FUN, 0x4005);
    hoi_pbput32(g_pb, HOI_SUB_FUN, 0x80000000u);
    hoi_pbput16(g_pb, HOI_RC, static_cast<uint16_t>(code));
    vth_whacc(g_pb, hoi_bopen(&g_pb));
    // A redisplay of any range of the window.
    if (VTH_WHWIN *w = vth_whfind(1 + (mode >> 4) % 3)) {
      vth_whre(vth_whls(w), static_cast<int16_t>(in.u16()), static_cast<int16_t>(in.u16()), static_cast<int16_t>(in.u16()),
               static_cast<int16_t>(in.u16()), reinterpret_cast<intptr_t>(w), 0, 0);
    }
  }
  vth_whcloseAll();
  return 0;
}
