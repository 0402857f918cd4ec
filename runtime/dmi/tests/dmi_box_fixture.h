// Dialog boxes in a running model: boxes written with the dialog-box
// tests' writer (dbox_writer.h) into the object directory "boxes" of the
// test's object base, and a driver that acts as the operator: an object
// window whose timer the window manager gives only while nothing else
// waits, so each step of the script runs when the box waits for input.
// With the script done, the driver raises the exit event, which ends a
// forgotten wait instead of hanging the test.
#pragma once

#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dbox_writer.h"
#include "dmi_fixture.h"
#include "veq/dmi_dbox.h"
#include "veq/dmi_tdeb.h"
#include "veq/eui.h"
#include "veq/vth.h"
#include "veq/vth_evme.h"

namespace dmibox {

using dbxtest::fx_box;
using dbxtest::fx_entry;
using dbxtest::fx_frame;
using dbxtest::fx_proc;
using dbxtest::fx_push;
using dbxtest::fx_static;
using dbxtest::fx_text;

// A step of the script: it runs once its box (when it needs one) waits.
struct Act {
  std::function<void()> run;
  bool needsBox = true;
};
inline std::deque<Act> &script() {
  static std::deque<Act> s;
  return s;
}
inline int &idleTicks() {
  static int n = 0;
  return n;
}
inline int &exitsRaised() {
  static int n = 0;
  return n;
}

inline PM_MR driverProc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg != WM_TIMER) return pm_defWindowProc(h, msg, mp1, mp2);
  if (!script().empty()) {
    if (script().front().needsBox && dmi_dbox_getCurrentDbId() == nullptr) return 0;
    auto next = script().front();
    script().pop_front();
    next.run();
    return 0;
  }
  if (++idleTicks() > 20) {
    idleTicks() = 0;
    ++exitsRaised();
    dmi_e24_event(1);
  }
  return 0;
}

// Answers for the exit and cancel questions, taken in order (none left: 1).
inline std::deque<int> &answers() {
  static std::deque<int> a;
  return a;
}
inline int answer() {
  if (answers().empty()) return 1;
  const int a = answers().front();
  answers().pop_front();
  return a;
}

}  // namespace dmibox

class DmiBoxTest : public DmiTest {
 protected:
  void SetUp() override {
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    openModelDialogue();
    dmibox::script().clear();
    dmibox::answers().clear();
    dmibox::idleTicks() = 0;
    dmibox::exitsRaised() = 0;
    eui_setexit(dmibox::answer);
    eui_setcancel(dmibox::answer);
    PM_HAB hab = vth_glob()->hab;
    pm_registerClass(hab, "DmiDriver", dmibox::driverProc, 0, 0);
    driver_ = pm_createWindow(PM_HWND_OBJECT, "DmiDriver", "", 0, 0, 0, 0, 0, 0, PM_HWND_TOP, 0, nullptr, nullptr);
    ASSERT_NE(driver_, 0u);
    pm_startTimer(hab, driver_, 1, 1);
  }
  void TearDown() override {
    if (driver_ != 0) {
      pm_stopTimer(vth_glob()->hab, driver_, 1);
      pm_destroyWindow(driver_);
    }
    eui_setexit(nullptr);
    eui_setcancel(nullptr);
    dmibox::script().clear();
    DmiTest::TearDown();
  }

  // Writes a box object as boxes/<name>.DX.
  void writeBox(const std::string &name, const dbxtest::fx_box &box, const char *dir = "boxes") {
    dmitest::fs::create_directories(base_ / dir);
    const std::vector<uint8_t> packed = dbxtest::fx_pack(box);
    std::ofstream out(base_ / dir / (name + ".DX"), std::ios::binary);
    out.write(reinterpret_cast<const char *>(packed.data()), static_cast<std::streamsize>(packed.size()));
  }
  // A box with an entry field AMOUNT, an OK button whose select action is
  // the enter key and a Cancel button whose select action is the cancel key.
  static dbxtest::fx_box amountBox(std::vector<dbxtest::fx_attr> boxAttrs = {}) {
    dbxtest::fx_box b(dbxtest::fx_frame("Amount", 160, 60));
    b.attrs = std::move(boxAttrs);
    b.controls.push_back(dbxtest::fx_entry("AMOUNT", 10, 36));
    b.controls.push_back(dbxtest::fx_push("OK", "OK", 0, 10, 8, {dbxtest::fx_text(DBR_I_SELECT, "k8/5")}));
    b.controls.push_back(dbxtest::fx_push("CANCEL", "Cancel", 0, 70, 8, {dbxtest::fx_text(DBR_I_SELECT, "k3/24")}));
    return b;
  }
  void then(std::function<void()> f, bool needsBox = true) { dmibox::script().push_back({std::move(f), needsBox}); }
  // Types text and Enter into the box that has the focus.
  void type(const std::string &text) {
    then([] { dbr_ext_dBoxActivate(dmi_dbox_getCurrentDbId()); });
    then([text] {
      pm_headlessChars(text.c_str());
    });
  }
  void enter() {
    then([] {
      pm_headlessKey(KC_VIRTUALKEY | KC_SCANCODE | KC_CHAR, 0x1C, 0x0D, VK_NEWLINE);
      pm_headlessKey(KC_VIRTUALKEY | KC_SCANCODE | KC_CHAR | KC_KEYUP | KC_PREVDOWN, 0x1C, 0x0D, VK_NEWLINE);
    });
  }
  // A key of the keyboard (virtual key, scan code, character) and its release.
  void press(uint16_t vk, uint8_t scan, uint16_t ch, bool needsBox = true) {
    then(
        [vk, scan, ch] {
          const uint16_t flags = static_cast<uint16_t>(KC_VIRTUALKEY | KC_SCANCODE | (ch != 0 ? KC_CHAR : 0));
          pm_headlessKey(flags, scan, ch, vk);
          pm_headlessKey(static_cast<uint16_t>(flags | KC_KEYUP | KC_PREVDOWN), scan, ch, vk);
        },
        needsBox);
  }
  // Hands a key to the waiting box as the window handler does: a key record
  // and the key event (-3).
  void key(int type, int value) {
    then([type, value] {
      vth_evme_keyOp(type, value);
      dmi_e24_event(-3);
    });
  }

  PM_HWND driver_ = 0;
};
