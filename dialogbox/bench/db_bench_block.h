// The creation block of the benchmarks' boxes: the interpreter's callbacks
// answer plainly (no key conversion, no shortcut, no tab pages, every key
// allowed); getData answers through the given function.
#pragma once

#include "veq/bind.h"
#include "veq/dbr.h"

namespace dbbench {

inline void nothing(int) {}
inline int no_key(const uint8_t *, int n, uint8_t *) { return n; }
inline int no_shortcut(int, int, int, int, int) { return 0; }
inline DbrBox *no_box() { return nullptr; }
inline void no_tooltip() {}
inline void no_tab(void *) {}
inline int no_page(void *, PM_HWND, TLV_ADM *, const char *) { return 0; }
inline int zero() { return 0; }
inline int allowed(int, int) { return 1; }
inline int top(DbrBox *) { return 1; }

inline DbrInitBlock block(SDP_ADM *h, TLV_ADM *data, TLV_ADM *curr, DBR_GETDATA getData) {
  DbrInitBlock b{};
  b.packed = h;
  b.data = data;
  b.curr = curr;
  b.x = b.y = -1;
  b.parent = PM_HWND_DESKTOP;
  b.clientKey = comGetDllHandle();
  b.getData = getData;
  b.getIndirectData = getData;
  b.dlgMessage = nothing;
  b.keyConvert = no_key;
  b.shortcut = no_shortcut;
  b.getCurrentDbrId = no_box;
  b.toolTipRemove = no_tooltip;
  b.tabExit = no_tab;
  b.tabCreateBox = no_page;
  b.isSoftkey = zero;
  b.isProtkey = allowed;
  b.isToplevelEventDB = top;
  return b;
}

}  // namespace dbbench
