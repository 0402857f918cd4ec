// The keyboard stream: WM_CHAR messages to queue bytes in the focus states
// of a window, shortcut labels, the key buffer with its numeric filter,
// the step between dialogue steps, and the message loop's end by WM_QUIT.
#include "vth_key_fixture.h"
#include "veq/pm_ctl.h"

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

// An action bar with one pull-down of two items (2000, 2001) on the frame.
PM_HWND menuBar(VTH_LS *ls) {
  PM_HWND bar = pm_createWindow(ls->frame, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 0, 0, 0, ls->frame, PM_HWND_TOP,
                                FID_MENU, nullptr, nullptr);
  PM_HWND pull = pm_createWindow(PM_HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, ls->frame, PM_HWND_TOP, 0, nullptr, nullptr);
  for (uint16_t id : {2000, 2001}) {
    PM_MENUITEM mi{static_cast<int16_t>(MIT_END), MIS_TEXT, 0, id, 0, 0};
    pm_sendMsg(pull, MM_INSERTITEM, reinterpret_cast<PM_MP>(&mi), reinterpret_cast<PM_MP>("Item"));
  }
  PM_MENUITEM top{static_cast<int16_t>(MIT_END), MIS_TEXT | MIS_SUBMENU, 0, 100, pull, 0};
  pm_sendMsg(bar, MM_INSERTITEM, reinterpret_cast<PM_MP>(&top), reinterpret_cast<PM_MP>("~File"));
  return bar;
}

TEST_F(VthKb, LeftAndRightPastTheMenusEndsMoveMenuModeToTheOtherWindow) {
  VTH_LS *prim = window(VTH_KIND_PRIMARY, 10, 40);
  ASSERT_NE(prim, nullptr);
  const PM_HWND bar = menuBar(win_), primBar = menuBar(prim);
  vth_keys().reading = win_;
  vth_tpls(win_);  // the reading window heads the window list
  const struct {
    int32_t state;
    uint16_t selected;  // pull-down item in state 4
    int vk, ch;
    int result;
  } cases[] = {
      {VTH_FOCUS_ACTIONBAR, 0, VK_RIGHT, 0, 1},  {VTH_FOCUS_ACTIONBAR, 0, VK_LEFT, 0, 1},
      {VTH_FOCUS_PULLDOWN, 2000, VK_LEFT, 0, 1}, {VTH_FOCUS_PULLDOWN, 2000, VK_RIGHT, 0, 0},
      {VTH_FOCUS_PULLDOWN, 2001, VK_RIGHT, 0, 1}, {VTH_FOCUS_PULLDOWN, 2001, VK_LEFT, 0, 0},
      {VTH_FOCUS_ACTIONBAR, 0, VK_DOWN, 0, 0},   {VTH_FOCUS_ACTIONBAR, 0, 0, 'x', 0},
  };
  for (bool fromPrimary : {false, true}) {
    VTH_LS *from = fromPrimary ? prim : win_, *to = fromPrimary ? win_ : prim;
    const PM_HWND fromBar = fromPrimary ? primBar : bar, toBar = fromPrimary ? bar : primBar;
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(fromPrimary ? "primary" : "window") + " state " + std::to_string(c.state) + " item " +
                   std::to_string(c.selected) + " vk " + std::to_string(c.vk));
      pm_sendMsg(bar, MM_ENDMENUMODE, 0, 0);
      pm_sendMsg(primBar, MM_ENDMENUMODE, 0, 0);
      vth_keys().menuMovePass = 0;
      win_->inputState = prim->inputState = VTH_FOCUS_GRID;
      from->inputState = c.state;
      pm_sendMsg(fromBar, MM_STARTMENUMODE, 0, 0);
      if (c.state == VTH_FOCUS_PULLDOWN) {
        PM_MENUITEM top{};
        pm_sendMsg(fromBar, MM_SELECTITEM, 100, 0);
        pm_sendMsg(fromBar, MM_QUERYITEM, 100, reinterpret_cast<PM_MP>(&top));
        pm_sendMsg(top.hwndSubMenu, MM_SELECTITEM, c.selected, 0);
      }
      const uint32_t flags = c.vk != 0 ? KC_VIRTUALKEY : KC_CHAR;
      PM_QMSG m = charMsg(flags, 1, 0, c.ch, c.vk);
      m.hwnd = fromBar;  // the menu in menu mode has the focus
      EXPECT_EQ(vth_ihok(vth_glob()->hab, &m), c.result);
      if (c.result == 1) {
        EXPECT_EQ(pm_queryFocus(), toBar) << "menu mode in the other window";
        EXPECT_EQ(to->inputState, VTH_FOCUS_ACTIONBAR);
        EXPECT_EQ(from->inputState, VTH_FOCUS_GRID);
        EXPECT_EQ(vth_char(to, &m, nullptr, nullptr, nullptr), 0) << "the same key again passes once";
        EXPECT_EQ(pm_queryFocus(), toBar);
      } else {
        EXPECT_EQ(from->inputState, c.state);
      }
      EXPECT_EQ(drainQueue(), "") << "menu keys write nothing";
    }
  }
}

TEST_F(VthKb, AWindowWithAListBoxTakesPlainCharactersOnTheirRelease) {
  const struct {
    bool listBox;
    uint32_t flags;
    int ch, vk;
    std::string queued;
  } cases[] = {
      {false, KC_CHAR, 'a', 0, "a"},
      {false, KC_KEYUP, 'a', 0, ""},
      {true, KC_CHAR, 'a', 0, ""},                       // the press loses its character
      {true, KC_KEYUP, 'a', 0, "a"},                     // the release becomes the character
      {true, KC_CHAR | KC_SHIFT, 'A', 0, ""},
      {true, KC_KEYUP | KC_SHIFT, 'A', 0, "A"},
      {true, KC_VIRTUALKEY, 0, VK_F1, std::string("\x1b\x02\x20", 3)},  // virtual keys as they are
      {true, KC_CHAR | KC_CTRL, 'm', 0, std::string("\x1b\x10\x0d", 3)},  // so are Ctrl and Alt
  };
  const PM_HWND box = pm_createWindow(win_->client, WC_LISTBOX, "", 0, 0, 0, 10, 10, win_->client, PM_HWND_TOP, 5000,
                                      nullptr, nullptr);
  ASSERT_NE(box, 0u);
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.listBox) + " flags " + std::to_string(c.flags) + " ch " + std::to_string(c.ch));
    win_->listBox = c.listBox ? box : 0;
    const PM_QMSG m = charMsg(c.flags, 1, 0, c.ch, c.vk);
    pm_sendMsg(win_->client, WM_CHAR, m.mp1, m.mp2);
    EXPECT_EQ(drainQueue(), c.queued);
  }
  win_->listBox = 0;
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

TEST_F(VthKb, KeyReadsMarkTheRootExceptWhileTheDebuggersRead) {
  HOI_ROOT *root = hoi_cddr();
  root->keyboardRead = 0;
  uint8_t type = 0, value = 0;
  vth_buinh();
  vth_altbuf("b", 0, 0);
  EXPECT_EQ(vth_kgchar(win_, -1, 0, nullptr, nullptr, &type, &value), 'b');
  EXPECT_EQ(root->keyboardRead, 0) << "a debugger's read";
  vth_buenb();
  vth_keybuf("a", 0, 0);
  EXPECT_EQ(vth_kgchar(win_, -1, 0, nullptr, nullptr, &type, &value), 'a');
  EXPECT_EQ(root->keyboardRead, 1);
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
