// Set-up of the control tests: a visible "Rec" window as parent and owner
// of the controls, injected keys and clicks, and lookups of what the owner
// heard (WM_CONTROL, WM_COMMAND).
#pragma once

#include "pm_fixture.h"
#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"

class CtlTest : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    owner = top(100, 100, 400, 300);
    ASSERT_NE(owner, 0u);
  }
  // A control below its earlier siblings (template order).
  PM_HWND make(const char *cls, const char *text, uint32_t style, int32_t x, int32_t y,
               int32_t cx, int32_t cy, uint32_t id, void *ctlData = nullptr) {
    return pm_createWindow(owner, cls, text, style | WS_VISIBLE, x, y, cx, cy, owner,
                           PM_HWND_BOTTOM, id, ctlData, nullptr);
  }
  void vkey(uint16_t vk, uint16_t flags = 0) {
    pm_headlessKey(static_cast<uint16_t>(KC_VIRTUALKEY | flags), 0, 0, vk);
    drain();
  }
  void type(const char *s) {
    pm_headlessChars(s);
    drain();
  }
  // Press and release button 1 at (x, y) of the window.
  void click(PM_HWND w, int32_t x, int32_t y) {
    PM_POINT p{x, y};
    pm_mapWindowPoints(w, PM_HWND_DESKTOP, &p, 1);
    pm_headlessMouse(WM_BUTTON1DOWN, p.x, p.y, 0);
    drain();
    pm_headlessMouse(WM_BUTTON1UP, p.x, p.y, 0);
    drain();
  }
  // WM_CONTROL notifications `code` from control `id` that the owner heard.
  size_t heard(uint32_t id, uint32_t code) {
    size_t n = 0;
    for (auto &s : pm_seen_of(WM_CONTROL))
      if (s.hwnd == owner && s.mp1 == PM_MP(id | code << 16)) ++n;
    return n;
  }
  std::vector<pm_seen> commands() {
    std::vector<pm_seen> out;
    for (auto &s : pm_seen_of(WM_COMMAND))
      if (s.hwnd == owner) out.push_back(s);
    return out;
  }
  void forget() {
    std::lock_guard lk(pm_seen_mu());
    pm_seen_log().clear();
  }
  // The RGB (0xRRGGBB) of a pixel of the window after painting.
  uint32_t pixel(PM_HWND w, int32_t x, int32_t y) {
    pm_updateWindow(owner);
    return pm_headlessPixel(w, x, y) & 0xFFFFFFu;
  }
  static uint32_t rgb_of(int32_t colour) {
    PM_HPS ps = pm_gpiCreateMemoryPS();
    uint32_t v = static_cast<uint32_t>(pm_gpiQueryRGBColor(ps, 0, colour));
    pm_gpiDestroyPS(ps);
    return v & 0xFFFFFFu;
  }
  std::string text_of(PM_HWND w) {
    char buf[600];
    pm_queryWindowText(w, buf, sizeof buf);
    return buf;
  }
  PM_HWND owner = 0;
};
