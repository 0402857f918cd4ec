// Entry point of libveqpmx11.so, the X11 back end loaded by veqpm when a
// process first opens a display (pm_x11load.cpp). The back end reports input
// through the core's functions, which veqpm keeps to itself: the core hands
// them over at the load and the back_* functions here call through them.
#include <string>

#include "pm_back.h"

namespace veq::pm {
namespace {

const back_calls *g_core = nullptr;  // set once by the entry, before any back end exists

}  // namespace

void back_mouse(uint32_t msg, int32_t x, int32_t y, uint16_t kc) { g_core->mouse(msg, x, y, kc); }
void back_key(uint16_t flags, uint8_t repeat, uint8_t scan, uint16_t ch, uint16_t vk) {
  g_core->key(flags, repeat, scan, ch, vk);
}
void back_configure(PM_HWND hwnd, const PM_RECT &rect) { g_core->configure(hwnd, rect); }
void back_close(PM_HWND hwnd) { g_core->close(hwnd); }
void back_activate(PM_HWND hwnd, bool active) { g_core->activate(hwnd, active); }
void back_expose(PM_HWND hwnd, const PM_RECT *rect) { g_core->expose(hwnd, rect); }

}  // namespace veq::pm

extern "C" __attribute__((visibility("default"))) veq::pm::backend *pm_x11Open(
    const veq::pm::back_calls *calls, std::string *error) {
  veq::pm::g_core = calls;
  return veq::pm::x11_open(*error).release();
}
