// prt_mres and prt_iden: results of a server function.
#include <cstdio>

#include "veq/bind_misc.h"
#include "veq/usk.h"

extern "C" {

int prt_mres(USK_VALUE value, char *area, int kind, const char *bufname, const char *item) {
  char own[16];
  const char *text;
  switch (kind) {
    case USK_R_NONE: return 0;
    case USK_R_NUMBER: {
      char *dest = area ? area : own;
      const int32_t n = static_cast<int32_t>(value);
      std::snprintf(dest, 12, n >= 0 ? "+%d" : "%d", n);
      text = dest;
      break;
    }
    case USK_R_TEXT:
      text = reinterpret_cast<const char *>(value);
      if (!text || !*text) return 90;
      break;
    default: return 90;
  }
  if (bufname) return veq_pack(0x201, UPS_T_TEXT, text, item, bufname);
  return veq_pack(1, UPS_T_TEXT, text, item, nullptr);
}

int prt_iden(USK_VALUE *slot) {
  static const char *const names[] = {"family",  "product", "platform", "release", "turnover",
                                      "gendate", "gentime", "gensys",   "crtxt1",  "descr"};
  for (int i = 0; i < 10; ++i) {
    const char *v = veq_ident(i + 1);
    veq_pack(1, UPS_T_TEXT, v ? v : "", names[i], nullptr);
  }
  if (slot) *slot = 0;
  return 3;
}

}  // extern "C"
