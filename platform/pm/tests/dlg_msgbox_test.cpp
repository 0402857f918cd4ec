// Message boxes driven by keys injected from inside their modal loop: the
// button pressed is the result; Enter takes the default button, Escape
// Cancel, letters the buttons' mnemonics.
#include <cstring>

#include "pm_fixture.h"
#include "veq/pm_ctl.h"

namespace {

// Keys to inject when the box's loop runs the WM_USER posted before it.
struct pending {
  uint16_t flags, ch, vk;
};
std::vector<pending> g_keys;

PM_MR driver_proc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_USER) {
    for (auto &k : g_keys) pm_headlessKey(k.flags, 0, k.ch, k.vk);
    return 0;
  }
  return pm_defWindowProc(h, msg, mp1, mp2);
}

class MsgBoxTest : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    ASSERT_TRUE(pm_registerClass(hab, "MbDriver", driver_proc, 0, 16));
    owner = pm_createWindow(PM_HWND_DESKTOP, "MbDriver", "", WS_VISIBLE, 0, 0, 100, 100, 0, PM_HWND_TOP, 1,
                            nullptr, nullptr);
  }
  uint32_t run(uint32_t style, std::vector<pending> keys) {
    g_keys = std::move(keys);
    pm_postMsg(owner, WM_USER, 0, 0);
    return pm_messageBox(PM_HWND_DESKTOP, owner, "Save the changes?", "Question", 0, style);
  }
  PM_HWND owner = 0;
};

const pending kEnter{KC_VIRTUALKEY | KC_CHAR, '\r', VK_ENTER};
const pending kEsc{KC_VIRTUALKEY, 0, VK_ESC};

TEST_F(MsgBoxTest, ButtonsAnswerToKeys) {
  struct {
    uint32_t style;
    std::vector<pending> keys;
    uint32_t want;
  } cases[] = {
      {MB_OK, {kEnter}, MBID_OK},
      {MB_OK, {kEsc}, MBID_OK},  // the only button
      {MB_OKCANCEL, {kEsc}, MBID_CANCEL},
      {MB_YESNO, {kEnter}, MBID_YES},
      {MB_YESNO | MB_DEFBUTTON2, {kEnter}, MBID_NO},
      {MB_YESNO, {kEsc, {KC_CHAR, 'n', 0}}, MBID_NO},  // no Cancel: Escape does nothing
      {MB_YESNOCANCEL | MB_DEFBUTTON3, {kEnter}, MBID_CANCEL},
      {MB_ABORTRETRYIGNORE, {{KC_CHAR, 'i', 0}}, MBID_IGNORE},
      {MB_RETRYCANCEL, {{KC_CHAR | KC_ALT, 'R', 0}}, MBID_RETRY},
  };
  for (auto &c : cases) {
    EXPECT_EQ(run(c.style, c.keys), c.want) << std::hex << c.style;
    EXPECT_TRUE(pm_isWindowEnabled(owner));
  }
}

TEST_F(MsgBoxTest, UnknownButtonSetIsAnError) {
  EXPECT_EQ(pm_messageBox(PM_HWND_DESKTOP, owner, "x", "y", 0, 0x000F), MBID_ERROR);
}

}  // namespace
