// The keyboard stream: WM_CHAR messages to queue bytes in the focus states
// of a window, shortcut labels, the key buffer with its numeric filter,
// the step between dialogue steps, and the message loop's end by WM_QUIT.
#include "vth_key_fixture.h"

namespace {

class VthKb : public VthKeyTest {
 protected:
  void SetUp() override {
    VthKeyTest::SetUp();
    win_ = window(VTH_KIND_TEXT, 10, 40);
    ASSERT_NE(win_, nullptr);
  }
  int key(uint32_t flags, int repeat, int scan, int ch, int vk) {
    const PM_QMSG m = charMsg(flags, repeat, scan, ch, vk);
    return vth_char(win_, &m, nullptr, nullptr, nullptr);
  }
  VTH_LS *win_ = nullptr;
};

TEST_F(VthKb, HeldKeysRawKeysAndTheNumericPad) {
  win_->inputState = VTH_FOCUS_GRID;
  EXPECT_EQ(key(KC_CHAR, 5, 0x1E, 'a', 0), 1);
  EXPECT_EQ(drainQueue(), "aaaaa");
  EXPECT_EQ(key(KC_VIRTUALKEY | KC_SCANCODE, 5, 0x3C, 0, VK_F2), 1);
  EXPECT_EQ(drainQueue(), std::string("\x1b\x02\x21\x1b\x02\x21\x1b\x02\x21\x1b\x02\x21\x1b\x02\x21", 15));
  EXPECT_EQ(key(KC_VIRTUALKEY | KC_SHIFT, 1, 0x2A, 0, VK_SHIFT), 0);
  EXPECT_EQ(drainQueue(), "") << "Shift alone writes nothing";
  EXPECT_EQ(key(KC_VIRTUALKEY | KC_SHIFT, 1, 0x3B, 0, VK_F1), 1);
  EXPECT_EQ(drainQueue(), std::string("\x1b\x0a\x20", 3));
  EXPECT_EQ(key(KC_CHAR | KC_SCANCODE, 1, 0x4C, '5', 0), 1) << "numeric-pad 5 with Num Lock";
  EXPECT_EQ(drainQueue(), std::string("\x1b\x02\xb5", 3));
  EXPECT_EQ(key(KC_SCANCODE, 1, 0x4C, 0, 0), 1) << "numeric-pad 5 without Num Lock: the scan code";
  EXPECT_EQ(drainQueue(), std::string("\x1b\x03\x4c", 3));
  EXPECT_EQ(key(KC_CHAR | KC_CTRL, 1, 0x32, 'm', 0), 1);
  EXPECT_EQ(drainQueue(), std::string("\x1b\x10\x0d", 3));
  EXPECT_EQ(key(KC_VIRTUALKEY, 1, 0x3A, 0, VK_CAPSLOCK), 0);
  EXPECT_EQ(drainQueue(), "");
}

TEST_F(VthKb, ModifierOutBytesAreClearedByTheKeyAlone) {
  uint8_t shift = 1, alt = 1, ctrl = 1;
  PM_QMSG m = charMsg(KC_VIRTUALKEY | KC_SHIFT, 1, 0x2A, 0, VK_SHIFT);
  vth_char(win_, &m, &shift, &alt, &ctrl);
  EXPECT_EQ(shift, 0);
  m = charMsg(KC_VIRTUALKEY | KC_ALT, 1, 0x38, 0, VK_ALT);
  vth_char(win_, &m, &shift, &alt, &ctrl);
  EXPECT_EQ(alt, 1) << "Alt pressed keeps its byte";
  m = charMsg(KC_VIRTUALKEY | KC_KEYUP, 1, 0x38, 0, VK_ALT);
  vth_char(win_, &m, &shift, &alt, &ctrl);
  EXPECT_EQ(alt, 0);
  EXPECT_EQ(ctrl, 1);
}

TEST_F(VthKb, ShortcutLabels) {
  EXPECT_STREQ(vth_scut(1, 0, 0, 0, 33), "\tShift+F2");
  EXPECT_STREQ(vth_scut(0, 1, 1, 'x', 0), "\tAlt+Ctrl+X");
  EXPECT_STREQ(vth_scut(1, 1, 0, 0, 55), "\tCtrl+Shift+F24");
  EXPECT_STREQ(vth_scut(1, 0, 0, '{', 0), "\t[") << "a to ~ lose bit 5; Shift is not shown";
}

// Which keys each focus state takes (1), leaves (0), and what it queues.
struct FocusCase {
  int32_t state;
  uint32_t flags;
  int scan, ch, vk;
  int result;
  std::string queued;
};

TEST_F(VthKb, FocusStatesDecideWhatReachesTheKeyStream) {
  const std::vector<FocusCase> cases = {
      // 6: a control has the focus.
      {6, KC_CHAR, 0x1C, 13, 0, 1, ""},
      {6, KC_CHAR, 0x1E, 'a', 0, 0, "a"},
      {6, KC_VIRTUALKEY, 0x1C, 0, VK_ENTER, 1, ""},
      {6, KC_VIRTUALKEY, 0x61, 0, VK_UP, 1, ""},
      {6, KC_VIRTUALKEY, 0x3B, 0, VK_F1, 1, std::string("\x1b\x02\x20", 3)},
      {6, KC_VIRTUALKEY | KC_SHIFT, 0x61, 0, VK_UP, 1, std::string("\x1b\x0a\x16", 3)},
      {6, KC_CHAR | KC_SCANCODE, 0x4C, '5', 0, 1, std::string("\x1b\x02\xb5", 3)},
      {6, KC_CHAR | KC_SCANCODE, 0x5A, 13, 0, 1, ""},
      {6, KC_VIRTUALKEY, 0x01, 0, VK_ESC, 0, ""},
      {6, KC_VIRTUALKEY, 0x68, 0, VK_INSERT, 0, ""},
      // 2: the push-button row.
      {2, KC_CHAR, 0x1C, 13, 0, 1, ""},
      {2, KC_CHAR, 0x1E, 'a', 0, 0, ""},
      {2, KC_VIRTUALKEY, 0x64, 0, VK_RIGHT, 1, ""},
      {2, KC_VIRTUALKEY, 0x68, 0, VK_INSERT, 1, std::string("\x1b\x02\x1a", 3)},
      {2, KC_VIRTUALKEY, 0x3B, 0, VK_F1, 1, std::string("\x1b\x02\x20", 3)},
      {2, KC_VIRTUALKEY, 0x2A, 0, VK_SHIFT, 1, ""},
      // 5: an open drop-down list.
      {5, KC_CHAR, 0x1C, 13, 0, 1, ""},
      {5, KC_VIRTUALKEY, 0x61, 0, VK_UP, 1, ""},
      {5, KC_VIRTUALKEY, 0x3D, 0, VK_F3, 1, std::string("\x1b\x02\x22", 3)},
      {5, KC_CHAR, 0x1E, 'a', 0, 0, ""},
      {5, KC_VIRTUALKEY, 0x01, 0, VK_ESC, 1, ""},
  };
  for (const FocusCase &c : cases) {
    SCOPED_TRACE("state " + std::to_string(c.state) + " ch " + std::to_string(c.ch) + " vk " +
                 std::to_string(c.vk));
    win_->inputState = c.state;
    EXPECT_EQ(key(c.flags, 1, c.scan, c.ch, c.vk), c.result);
    EXPECT_EQ(drainQueue(), c.queued);
  }
}

TEST_F(VthKb, KeyBufferFiltersNumericFieldsAndRefusesWhatDoesNotFit) {
  char text[16] = {};
  VTH_FIELD f{};
  f.text = text;
  f.bufSize = sizeof text;
  f.maxLength = 8;
  f.flags = VTH_FLD_NUMERIC | VTH_FLD_COMMA;
  VTH_READER r{};
  r.field = &f;
  vth_keys().editing = &r;
  const int64_t rc = vth_keybuf("-12,5", 0, 0);
  EXPECT_EQ(rc & 0xFFFFFFFF, 5);
  EXPECT_EQ(rc >> 32, 5);
  f.flags = VTH_FLD_NUMERIC;  // decimal point
  vth_keybuf("+3.x", 3, 1);
  VTH_GLOB *g = vth_glob();
  EXPECT_EQ(std::string(reinterpret_cast<char *>(g->keyBuf), static_cast<size_t>(vth_keybufCount())),
            std::string("12,5-3.\x03\x01", 9));
  vth_keys().editing = nullptr;
  // Full: nothing of a text that does not fit is written.
  const std::string big(static_cast<size_t>(g->keyBufLimit), 'x');
  EXPECT_EQ(vth_keybuf(big.c_str(), 0, 0), 0);
  EXPECT_EQ(vth_keybufCount(), 9);
  // Between steps the buffer feeds the queue one entry at a time.
  vth_evkb();
  EXPECT_EQ(drainQueue(), "1");
  std::string moved;
  for (int i = 0; i < 7; ++i) {
    vth_evkb();
    vth_evkb();  // a byte waits in the queue: only the pending mark is set
    moved += drainQueue();
  }
  EXPECT_EQ(moved, std::string("2,5-3.\x1c\x03\x01", 9));
  EXPECT_EQ(vth_keybufCount(), 0);
}

TEST_F(VthKb, QuitWhileAFieldWaitsEndsTheInputWithTheExitKey) {
  char text[8] = {};
  VTH_FIELD f{};
  f.text = text;
  f.bufSize = sizeof text;
  f.maxLength = 5;
  const uint8_t items[] = {0xC4, 8, 0, 4};  // every key of type 8 ends the input
  pm_postQueueMsg(vth_glob()->hab, WM_QUIT, 0, 0);
  ASSERT_EQ(vth_kadr(win_, &f, -1, sizeof items, items, nullptr), 1);
  EXPECT_EQ(f.keyType, 8);
  EXPECT_EQ(f.keyValue, 15);
}

}  // namespace
