// Set-up of the graph control tests: the "VeqGraphControl" class registered
// as the library does when it is loaded, a dialog (a recording "Rec"
// window) whose child control gets what the dialog-box runtime sends, and
// a plug-in host whose callback block answers as the runtime's does.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ged_ctl_int.h"
#include "ged_default.h"
#include "pm_fixture.h"
#include "veq/bam.h"
#include "veq/bind.h"
#include "veq/ged.h"
#include "veq/ged_ctl.h"
#include "veq/pm_ctl.h"

extern "C" int veq_module_init(void);

namespace gedctl {

constexpr uint32_t kControlId = 42;

// The runtime's procedures: exit 1, cancel 2, menu 3, click 4 (or none),
// double click 5, help 15; the window procedure remembers the window.
struct RunHost {
  PM_HWND window = 0;
  int windowCalls = 0;
  std::vector<int> calls;  // the procedures called, by number
};
inline RunHost *&runHost() {
  static RunHost *h = nullptr;
  return h;
}
inline intptr_t called(int n) {
  if (runHost()) runHost()->calls.push_back(n);
  return n;
}
inline GTC_CB runtimeBlock(bool clicks = true) {
  GTC_CB b{};
  b.window = [](GTC_HOST, uint32_t hwnd) -> intptr_t {
    if (runHost()) {
      runHost()->window = hwnd;
      ++runHost()->windowCalls;
    }
    return 0;
  };
  b.exit = [](GTC_HOST) { return called(1); };
  b.cancel = [](GTC_HOST) { return called(2); };
  b.menu = [](GTC_HOST) { return called(3); };
  if (clicks)
    b.click = [](GTC_HOST) { return called(4); };
  else
    b.click = [](GTC_HOST) { return intptr_t(0); };
  b.dclick = [](GTC_HOST) { return called(5); };
  b.help = [](GTC_HOST) { return called(15); };
  b.unpack = [](GTC_HOST, SDP_ADM *, SDP_ITEM *, intptr_t) -> GTC_DATA { return 500; };
  b.create = [](GTC_HOST, uint16_t nid) -> GTC_DATA { return 600 + nid; };
  b.copy = [](GTC_HOST, GTC_DATA d) -> GTC_DATA { return d + 1000; };
  // Data procedures that must never be called without their data.
  b.pack = [](GTC_HOST, GTC_DATA, SDP_ADM *p) -> intptr_t {
    if (!p) ADD_FAILURE() << "pack called without a packet";
    return 0;
  };
  return b;
}

// The sample's graph as tagged text: a head, two processing steps, a
// condition with a nested step, and an iteration.
inline const char *sampleText() {
  return "<1024 A>\n"
         "\t<1>\n\t\t<0 +>\n\t\t\t<3 +>\n\t\t\t\t<1>first\n\t\t\t</3>\n\t\t</0>\n\t</1>\n"
         "\t<4>\n\t\t<0 +>\n\t\t\t<3 +>\n\t\t\t\t<1>second\n\t\t\t</3>\n\t\t</0>\n\t</4>\n"
         "\t<2 +>\n\t\t<0 +>\n\t\t\t<3 +>\n\t\t\t\t<1>check\n\t\t\t</3>\n\t\t</0>\n"
         "\t\t<4>\n\t\t\t<0 +>\n\t\t\t\t<3 +>\n\t\t\t\t\t<1>inner\n\t\t\t\t</3>\n\t\t\t</0>\n\t\t</4>\n\t</2>\n"
         "\t<1>\n\t\t<0 +>\n\t\t\t<3 +>\n\t\t\t\t<1>last\n\t\t\t</3>\n\t\t</0>\n\t</1>\n"
         "</1024>\n";
}

class ControlTest : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    if (HasFatalFailure()) return;
    setenv("VEQ_LIBPATH", (std::string(VEQ_STAGE_DIR) + "/lib").c_str(), 1);
    ASSERT_NE(comOpenDll(), nullptr);
    ASSERT_EQ(veq_module_init(), 0);
    dialog = top(10, 10, 520, 360);
    ASSERT_NE(dialog, 0u);
    oscEngine::Anchor(dialog);
    runHost() = &rh;
  }
  void TearDown() override {
    if (control) pm_destroyWindow(control);
    if (dialog) pm_destroyWindow(dialog);
    bam_cleanUp();
    runHost() = nullptr;
    unsetenv("VEQ_LIBPATH");
    PmTest::TearDown();
  }
  // The control as a dialog box makes it: created, then its selection
  // scope, the bitmap context and the description.
  PM_HWND makeControl(bool customize = true) {
    control = pm_createWindow(dialog, GED_CONTROL_CLASS, "", WS_VISIBLE, 10, 10, 480, 320, dialog, PM_HWND_TOP,
                              kControlId, nullptr, nullptr);
    EXPECT_NE(control, 0u);
    send(GEDM_SETSELSCOPE, 0, 0);
    send(GEDM_SETBITMAPCONTEXT, 0, 0);
    if (customize) send(GEDM_CUSTOMIZE, 0, reinterpret_cast<PM_MP>(gedDefaultDescription().c_str()));
    return control;
  }
  PM_MR send(uint32_t msg, PM_MP mp1, PM_MP mp2) { return pm_sendMsg(control, msg, mp1, mp2); }
  long sendL(uint32_t msg, PM_MP mp1 = 0, PM_MP mp2 = 0) { return static_cast<int32_t>(send(msg, mp1, mp2)); }
  // The sample inserted in its tagged text form.
  long insertSample() {
    send(GEDM_SETDATAFORMAT, 1, 0);
    const long rc = sendL(GEDM_INSERT, 0, reinterpret_cast<PM_MP>(sampleText()));
    send(GEDM_SETDATAFORMAT, 0, 0);
    return rc;
  }
  gedWindow *window() {
    gedAdm *a = GedControlOf(control);
    return a ? a->window : nullptr;
  }
  gedGraph &graph() { return *window()->Graph(); }
  // The WM_COMMAND notifications the dialog got: (id, code).
  std::vector<std::pair<int, int>> notes() {
    std::vector<std::pair<int, int>> out;
    for (const pm_seen &s : pm_seen_of(WM_COMMAND))
      if (s.hwnd == dialog) out.emplace_back(static_cast<int>(s.mp1 & 0xFFFF), static_cast<int>(s.mp1 >> 16));
    return out;
  }
  void clearSeen() {
    std::lock_guard lk(pm_seen_mu());
    pm_seen_log().clear();
  }
  // A press and release of button 1 at a client point (top-down).
  void click(PM_HWND w, long x, long y, uint16_t kc = 0) {
    PM_RECT r{};
    pm_queryWindowRect(w, &r);
    PM_POINT p{static_cast<int32_t>(x), static_cast<int32_t>((r.yTop - r.yBottom) - y)};
    pm_mapWindowPoints(w, PM_HWND_DESKTOP, &p, 1);
    pm_headlessMouse(WM_BUTTON1DOWN, p.x, p.y, kc);
    pm_headlessMouse(WM_BUTTON1UP, p.x, p.y, kc);
    drain();
  }
  // One key as WM_CHAR: a virtual key without a character, or a character.
  void key(PM_HWND w, uint16_t vk, uint8_t scan = 0, uint16_t flags = 0, bool character = false) {
    const uint16_t kc = static_cast<uint16_t>((character ? KC_CHAR : KC_VIRTUALKEY) | KC_SCANCODE | flags);
    const PM_MP mp1 = static_cast<PM_MP>(kc) | (PM_MP(1) << 16) | (static_cast<PM_MP>(scan) << 24);
    const PM_MP mp2 = static_cast<PM_MP>(vk) << 16;
    pm_sendMsg(w, WM_CHAR, mp1, mp2);
  }

  // Holds (or lets go of) Shift, Ctrl or Alt as the keyboard does.
  void hold(uint16_t vk, bool down) {
    pm_headlessKey(static_cast<uint16_t>(KC_VIRTUALKEY | (down ? 0 : KC_KEYUP)), 0, 0, vk);
    drain();
  }

  RunHost rh;
  PM_HWND dialog = 0, control = 0;
};

}  // namespace gedctl
