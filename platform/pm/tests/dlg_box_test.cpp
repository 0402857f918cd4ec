// Dialogs from templates driven by injected keys: focus order, the entry
// field's limit, list notifications, default and cancel buttons, mnemonics,
// the modal loop's result; dialog units.
#include <cstring>

#include "dlg_tmpl.h"
#include "pm_fixture.h"
#include "veq/pm_ctl.h"

namespace {

constexpr uint16_t kStatic = 10, kEntry = 11, kList = 12, kCheck = 13;

struct dlg_log {
  std::vector<std::pair<uint32_t, uint32_t>> controls;  // (id, notification)
  int initdlg = 0;
  PM_HWND init_focus = 0;
  void *init_params = nullptr;
};
dlg_log g_log;

PM_MR test_dlg_proc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  switch (msg) {
    case WM_INITDLG: {
      ++g_log.initdlg;
      g_log.init_focus = static_cast<PM_HWND>(mp1);
      g_log.init_params = reinterpret_cast<void *>(mp2);
      for (const char *t : {"Alpha", "Beta", "Gamma", "Delta"})
        pm_sendDlgItemMsg(hwnd, kList, LM_INSERTITEM, static_cast<PM_MP>(static_cast<uint16_t>(LIT_END)),
                          reinterpret_cast<PM_MP>(t));
      return 0;
    }
    case WM_CONTROL:
      g_log.controls.push_back({static_cast<uint32_t>(mp1 & 0xFFFF), static_cast<uint32_t>(mp1 >> 16)});
      return 0;
  }
  return pm_defDlgProc(hwnd, msg, mp1, mp2);
}

std::vector<uint8_t> sample_template() {
  PM_ENTRYFDATA ef{sizeof(PM_ENTRYFDATA), 8, 0, 0};
  std::vector<uint8_t> efd(sizeof ef);
  std::memcpy(efd.data(), &ef, sizeof ef);
  return dlg_tmpl_build({
      {WCN_FRAME, "Sample", WS_VISIBLE | FS_DLGBORDER, 20, 20, 200, 140, 100, 6,
       dlg_tmpl_u32(FCF_TITLEBAR | FCF_DLGBORDER)},
      {WCN_STATIC, "~Name:", WS_VISIBLE | SS_TEXT | WS_GROUP, 6, 110, 40, 10, kStatic},
      {WCN_ENTRYFIELD, "", WS_VISIBLE | WS_TABSTOP | WS_GROUP | ES_MARGIN, 50, 110, 80, 10, kEntry,
       0, efd},
      {WCN_LISTBOX, "", WS_VISIBLE | WS_TABSTOP | WS_GROUP, 6, 40, 120, 60, kList},
      {WCN_BUTTON, "~Save", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 140, 80, 50, 12,
       kCheck},
      {WCN_BUTTON, "OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT, 6, 6, 40,
       14, static_cast<uint16_t>(DID_OK)},
      {WCN_BUTTON, "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 56, 6, 40, 14,
       static_cast<uint16_t>(DID_CANCEL)},
  });
}

class DlgTest : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    g_log = dlg_log{};
    tmpl = sample_template();
  }
  PM_HWND make(PM_HWND owner = 0) {
    PM_HWND d = pm_createDlg(PM_HWND_DESKTOP, owner, test_dlg_proc, tmpl.data(), tmpl.size(), &g_log);
    drain();
    return d;
  }
  void vkey(uint16_t vk, uint16_t extra = 0, uint16_t ch = 0) {
    pm_headlessKey(static_cast<uint16_t>(KC_VIRTUALKEY | extra | (ch ? KC_CHAR : 0)), 0, ch, vk);
    drain();
  }
  void chars(const char *s) {
    pm_headlessChars(s);
    drain();
  }
  uint32_t focus_id() { return pm_queryWindowId(pm_queryFocus()); }
  int count_of(uint32_t id, uint32_t code) {
    int n = 0;
    for (auto &c : g_log.controls) n += c.first == id && c.second == code;
    return n;
  }
  std::vector<uint8_t> tmpl;
};

TEST_F(DlgTest, CreatesControlsInTemplateOrderAndSendsInitDlg) {
  PM_HWND d = make();
  ASSERT_NE(d, 0u);
  EXPECT_EQ(g_log.initdlg, 1);
  EXPECT_EQ(g_log.init_params, &g_log);
  EXPECT_EQ(pm_queryWindowId(g_log.init_focus), kEntry);  // first tab stop
  EXPECT_EQ(focus_id(), kEntry);
  EXPECT_TRUE(pm_isWindowVisible(d));
  std::vector<uint32_t> ids;
  for (PM_HWND w = pm_queryWindow(d, QW_TOP); w; w = pm_queryWindow(w, QW_NEXT))
    if (pm_queryWindowId(w) < FID_SYSMENU) ids.push_back(pm_queryWindowId(w));
  EXPECT_EQ(ids, (std::vector<uint32_t>{kStatic, kEntry, kList, kCheck, DID_OK, DID_CANCEL}));
  EXPECT_EQ(pm_sendDlgItemMsg(d, kList, LM_QUERYITEMCOUNT, 0, 0), 4u);
  // Positions are dialog units converted with the controls' font.
  PM_SIZE box{};
  ASSERT_TRUE(pm_ctlQueryCharBox(&box));
  PM_SWP swp{};
  pm_queryWindowPos(pm_windowFromId(d, kList), &swp);
  EXPECT_EQ(swp.x, 6 * box.cx / 4);
  EXPECT_EQ(swp.y, 40 * box.cy / 8);
  EXPECT_EQ(swp.cx, 120 * box.cx / 4);
  pm_destroyWindow(d);
}

TEST_F(DlgTest, TabAndShiftTabWalkTheTabStopsInOrder) {
  PM_HWND d = make();
  ASSERT_NE(d, 0u);
  std::vector<uint32_t> fwd, back;
  for (int i = 0; i < 5; ++i) {
    vkey(VK_TAB);
    fwd.push_back(focus_id());
  }
  EXPECT_EQ(fwd, (std::vector<uint32_t>{kList, kCheck, DID_OK, DID_CANCEL, kEntry}));
  for (int i = 0; i < 5; ++i) {
    vkey(VK_BACKTAB, KC_SHIFT);
    back.push_back(focus_id());
  }
  EXPECT_EQ(back, (std::vector<uint32_t>{DID_CANCEL, DID_OK, kCheck, kList, kEntry}));
  // Tab with Shift held counts as Shift+Tab too.
  vkey(VK_TAB, KC_SHIFT);
  EXPECT_EQ(focus_id(), DID_CANCEL);
  // Disabled controls are skipped.
  pm_enableWindow(pm_windowFromId(d, kCheck), 0);
  vkey(VK_BACKTAB, KC_SHIFT);
  vkey(VK_BACKTAB, KC_SHIFT);
  EXPECT_EQ(focus_id(), kList);
  pm_destroyWindow(d);
}

TEST_F(DlgTest, TypingFillsTheEntryUpToItsLimit) {
  PM_HWND d = make();
  ASSERT_NE(d, 0u);
  chars("abcdefghijk");
  char buf[32];
  pm_queryDlgItemText(d, kEntry, buf, sizeof buf);
  EXPECT_STREQ(buf, "abcdefgh");
  EXPECT_EQ(focus_id(), kEntry);  // letters in an entry field are no mnemonics
  pm_destroyWindow(d);
}

TEST_F(DlgTest, CursorKeysMoveTheListSelectionAndNotify) {
  PM_HWND d = make();
  ASSERT_NE(d, 0u);
  vkey(VK_TAB);
  ASSERT_EQ(focus_id(), kList);
  EXPECT_EQ(count_of(kList, LN_SETFOCUS), 1);
  auto sel = [&] {
    return static_cast<int16_t>(pm_sendDlgItemMsg(d, kList, LM_QUERYSELECTION,
                                                  static_cast<uint16_t>(LIT_FIRST), 0));
  };
  EXPECT_EQ(sel(), LIT_NONE);
  vkey(VK_DOWN);
  EXPECT_EQ(sel(), 1);
  vkey(VK_DOWN);
  EXPECT_EQ(sel(), 2);
  vkey(VK_UP);
  EXPECT_EQ(sel(), 1);
  vkey(VK_END);
  EXPECT_EQ(sel(), 3);
  vkey(VK_DOWN);  // at the end: stays
  EXPECT_EQ(sel(), 3);
  EXPECT_EQ(count_of(kList, LN_SELECT), 4);
  EXPECT_EQ(focus_id(), kList);  // the list kept the cursor keys
  pm_destroyWindow(d);
}

TEST_F(DlgTest, EnterInTheListNotifiesAndPressesTheDefaultButton) {
  PM_HWND d = make();
  ASSERT_NE(d, 0u);
  vkey(VK_TAB);
  vkey(VK_DOWN);
  pm_headlessKey(KC_VIRTUALKEY | KC_CHAR, 0, '\r', VK_ENTER);
  EXPECT_EQ(pm_processDlg(d), DID_OK);
  EXPECT_EQ(count_of(kList, LN_ENTER), 1);
  EXPECT_FALSE(pm_isWindowVisible(d));
  pm_destroyWindow(d);
}

TEST_F(DlgTest, EnterOnAFocusedPushButtonEndsWithItsId) {
  PM_HWND d = make();
  ASSERT_NE(d, 0u);
  vkey(VK_BACKTAB, KC_SHIFT);
  ASSERT_EQ(focus_id(), DID_CANCEL);
  pm_headlessKey(KC_VIRTUALKEY | KC_CHAR, 0, '\r', VK_ENTER);
  EXPECT_EQ(pm_processDlg(d), DID_CANCEL);
  pm_destroyWindow(d);
}

TEST_F(DlgTest, EscapeEndsWithCancelAndReenablesTheOwner) {
  PM_HWND owner = top(0, 0, 300, 300);
  PM_HWND d = make(owner);
  ASSERT_NE(d, 0u);
  chars("xy");
  pm_headlessKey(KC_VIRTUALKEY, 0, 0, VK_ESC);
  // The owner is disabled during the loop: a procedure sees it so.
  EXPECT_EQ(pm_processDlg(d), DID_CANCEL);
  EXPECT_TRUE(pm_isWindowEnabled(owner));
  pm_destroyWindow(d);
  pm_destroyWindow(owner);
}

TEST_F(DlgTest, MnemonicsFocusOrPressTheirControl) {
  PM_HWND d = make();
  ASSERT_NE(d, 0u);
  vkey(VK_TAB);  // list box
  // Alt+S presses the check box.
  pm_headlessKey(KC_CHAR | KC_ALT, 0, 's', 0);
  drain();
  EXPECT_EQ(focus_id(), kCheck);
  EXPECT_EQ(pm_sendDlgItemMsg(d, kCheck, BM_QUERYCHECK, 0, 0), 1u);
  // A letter alone works where the focus control takes no characters; the
  // static text hands the focus to the entry field after it.
  chars("n");
  EXPECT_EQ(focus_id(), kEntry);
  pm_destroyWindow(d);
}

TEST_F(DlgTest, DlgBoxRunsModallyAndCloseMeansCancel) {
  // The dialog posts itself WM_CLOSE from WM_INITDLG: pm_dlgBox returns the
  // cancel id and destroys the dialog.
  static PM_HWND seen = 0;
  auto proc = [](PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) -> PM_MR {
    if (msg == WM_INITDLG) {
      seen = h;
      pm_postMsg(h, WM_CLOSE, 0, 0);
    }
    return pm_defDlgProc(h, msg, mp1, mp2);
  };
  EXPECT_EQ(pm_dlgBox(PM_HWND_DESKTOP, 0, proc, tmpl.data(), tmpl.size(), nullptr), DID_CANCEL);
  EXPECT_FALSE(pm_isWindow(0, seen));
}

TEST_F(DlgTest, MalformedTemplatesAreRefused) {
  std::vector<uint8_t> t = tmpl;
  // Too short, an item count running past the end, an offset outside.
  EXPECT_EQ(pm_createDlg(PM_HWND_DESKTOP, 0, test_dlg_proc, t.data(), 20, nullptr), 0u);
  t[PM_DLGT_HEAD + 2] = 50;
  EXPECT_EQ(pm_createDlg(PM_HWND_DESKTOP, 0, test_dlg_proc, t.data(), t.size(), nullptr), 0u);
  t = tmpl;
  t[PM_DLGT_HEAD + PM_DLGT_ITEM + 10] = 0xF0;  // text offset of item 1
  t[PM_DLGT_HEAD + PM_DLGT_ITEM + 11] = 0xFF;
  EXPECT_EQ(pm_createDlg(PM_HWND_DESKTOP, 0, test_dlg_proc, t.data(), t.size(), nullptr), 0u);
  EXPECT_EQ(pm_dlgBox(PM_HWND_DESKTOP, 0, test_dlg_proc, t.data(), t.size(), nullptr), DID_ERROR);
}

TEST_F(DlgTest, DialogUnitsUseTheFontBoxAndTruncateTowardZero) {
  PM_SIZE box{};
  ASSERT_TRUE(pm_ctlQueryCharBox(&box));
  struct {
    int32_t ux, uy;
  } cases[] = {{10, 10}, {-10, -10}, {0, 0}, {3, 5}, {-3, -5}, {400, 300}};
  for (auto c : cases) {
    PM_POINT p{c.ux, c.uy};
    ASSERT_TRUE(pm_mapDlgPoints(0, &p, 1, 1));
    EXPECT_EQ(p.x, c.ux * box.cx / 4) << c.ux;
    EXPECT_EQ(p.y, c.uy * box.cy / 8) << c.uy;
    // Symmetric around zero: -u maps to minus the image of u.
    PM_POINT q{-c.ux, -c.uy};
    pm_mapDlgPoints(0, &q, 1, 1);
    EXPECT_EQ(q.x, -p.x);
    EXPECT_EQ(q.y, -p.y);
  }
  PM_POINT px{box.cx * 10, box.cy * 10};
  ASSERT_TRUE(pm_mapDlgPoints(0, &px, 1, 0));
  EXPECT_EQ(px.x, 40);
  EXPECT_EQ(px.y, 80);
  EXPECT_FALSE(pm_mapDlgPoints(0, nullptr, 1, 1));
}

}  // namespace
