// Presentation spaces: in memory, of a paint cycle, of a window, and lent.
#include "osc_int.h"
#include "veq/osc.h"

oscMemoryPS::oscMemoryPS(long height) {
  hps_ = pm_gpiCreateMemoryPS();
  height_ = static_cast<int32_t>(height);
}

oscMemoryPS::~oscMemoryPS() {
  if (hps_) pm_gpiDestroyPS(hps_);
}

oscPaintPS::oscPaintPS(PM_HWND window, bclRect &update) : window_(window) {
  height_ = static_cast<int32_t>(osc_windowHeight(window));
  PM_RECT r{};
  hps_ = pm_beginPaint(window, &r);
  if (!hps_) return;
  pm_gpiFillRect(hps_, &r, CLR_BACKGROUND);
  update.Rect(r.xLeft, height_ - r.yTop, r.xRight, height_ - r.yBottom);
}

oscPaintPS::~oscPaintPS() {
  if (hps_) pm_endPaint(window_, hps_);
}

oscStandardPS::oscStandardPS(PM_HWND window) : window_(window) {
  hps_ = pm_getPS(window);
  if (!hps_) return;
  height_ = static_cast<int32_t>(osc_windowHeight(window));
  pm_gpiSetBackColor(hps_, static_cast<int32_t>(oscColor(*this, SystemColor(SYSCLR_WINDOW)).Index()));
}

oscStandardPS::~oscStandardPS() {
  if (hps_) pm_releasePS(window_, hps_);
}
