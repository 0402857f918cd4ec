// The runtime's bridge record and the exception-stack pointer reached
// through it.
#include <atomic>

#include "veq/bind_rtb.h"

namespace {
std::atomic<const COM_RTBRIDGE *> g_bridge{nullptr};
}  // namespace

extern "C" {

void comSetRtBridge(const COM_RTBRIDGE *bridge) { g_bridge.store(bridge); }

const COM_RTBRIDGE *comGetRtBridge(void) { return g_bridge.load(); }

void *com_getExceptStack(void) {
  const COM_RTBRIDGE *b = comGetRtBridge();
  void **cell = b && b->exceptStackCell ? b->exceptStackCell() : nullptr;
  return cell ? *cell : nullptr;
}

void com_setExceptStack(void *value) {
  const COM_RTBRIDGE *b = comGetRtBridge();
  void **cell = b && b->exceptStackCell ? b->exceptStackCell() : nullptr;
  if (cell) *cell = value;
}

}  // extern "C"
