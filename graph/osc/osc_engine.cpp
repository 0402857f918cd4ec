// The message engine (anchor block, event queue, modal loop) and window
// classes.
//
// Events are kept in the queue as code + 1024, so that no event is 0,
// which the queue answers when it is empty.
#include <cstdint>

#include "veq/osc.h"

namespace {

constexpr int kEventBias = 1024;

}  // namespace

PM_HAB oscEngine::hab_ = 0;

bclSList &oscEngine::queue() {
  static bclSList q;
  return q;
}

PM_HAB oscEngine::Anchor(PM_HWND window) {
  PM_HAB hab = pm_queryAnchorBlock(window);
  if (!hab_ && hab) hab_ = hab;
  return hab;
}

int oscEngine::Dispatcher() {
  if (!hab_) return 1;
  for (;;) {
    if (!queue().empty()) {
      auto v = reinterpret_cast<intptr_t>(queue().get());
      return static_cast<int>(v - kEventBias);
    }
    PM_QMSG m;
    if (!pm_getMsg(hab_, &m, 0, 0, 0)) return 2;
    pm_dispatchMsg(hab_, &m);
  }
}

int oscEngine::Event(int code) {
  if (code == -kEventBias) return 0;
  intptr_t v = static_cast<intptr_t>(code) + kEventBias;
  return queue().append(reinterpret_cast<void *>(v));
}

oscWindowClass::oscWindowClass() : hab_(oscEngine::Hab()) {}

int oscWindowClass::Register() { return pm_registerClass(hab_, name_, proc_, style_, bytes_); }
