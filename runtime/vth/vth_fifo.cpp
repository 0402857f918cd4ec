// Small services of the window handler: the key FIFO of 32-bit values that
// travels beside the key events, the wait pointer, the timer of the primary
// window.
// Interface: veq/vth.h.
#include <cstring>
#include <vector>

#include "veq/vth.h"

namespace {

constexpr size_t kFifoStep = 20;

struct Fifo {
  std::vector<int32_t> values;  // first value at index 0
  bool allocated = false;
};
Fifo g_fifo;

}  // namespace

extern "C" {

int vth_fifo(int op, int32_t *value) {
  if (op == 5) {
    g_fifo = Fifo{};
    return 1;
  }
  if (!g_fifo.allocated) {
    try {
      g_fifo.values.reserve(kFifoStep);
    } catch (...) {
      return -1;
    }
    g_fifo.allocated = true;
  }
  auto &v = g_fifo.values;
  if (value == nullptr || op == 2) {
    v.clear();
    return 1;
  }
  switch (op) {
    case 0:
      if (v.empty()) return -1;
      *value = v.front();
      v.erase(v.begin());
      return 1;
    case 1:
      try {
        if (v.size() == v.capacity()) v.reserve(v.capacity() + kFifoStep);
        v.push_back(*value);
      } catch (...) {
        return -1;
      }
      return 1;
    case 3:
      if (v.empty()) return -1;
      *value = v[0];
      return 1;
    case 4:
      if (v.size() < 2) return -1;
      *value = v[1];
      return 1;
    default:
      return -1;
  }
}

size_t vth_fifoCapacity(void) { return g_fifo.values.capacity(); }

int vth_wait(int flag) {
  VTH_GLOB *g = vth_glob();
  if (g == nullptr || g->primary == nullptr) return 1;
  if (flag != 0) {
    if (g->pointerSaved == 0) {
      g->primary->pointerShape = 3;
      g->savedPointer = pm_queryPointer();
      g->pointerSaved = 1;
      pm_setPointer(pm_querySysPointer(SPTR_WAIT));
    }
  } else if (g->pointerSaved != 0) {
    g->primary->pointerShape = 0;
    pm_setPointer(g->savedPointer);
    g->pointerSaved = 0;
    g->savedPointer = 0;
  }
  return 1;
}

int vth_timer(int op, uint32_t id, uint32_t ms) {
  VTH_GLOB *g = vth_glob();
  if (op != 0 && op != 1) return -1;
  if (g == nullptr || g->primary == nullptr) return 0;
  if (op == 1)
    pm_startTimer(g->hab, g->primary->client, id, ms);
  else
    pm_stopTimer(g->hab, g->primary->client, id);
  return 0;
}

}  // extern "C"
