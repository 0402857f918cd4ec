// Menus in a frame: the action bar and its submenus driven by keys and by
// the mouse, item attributes, popup menus and accelerator tables (offered to
// the focus window first and passed up through the windows that carry a
// table); each way ends in WM_COMMAND with the item's id at the frame's
// client.
#include "dlg_tmpl.h"
#include "pm_fixture.h"
#include "veq/pm_ctl.h"

namespace {

constexpr uint16_t kFile = 100, kOpen = 101, kSave = 102, kRecent = 103, kRecent1 = 104, kEdit = 200,
                   kCopy = 201;

class MenuTest : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    uint32_t fcf = FCF_TITLEBAR | FCF_BORDER;
    frame = pm_createStdWindow(PM_HWND_DESKTOP, 0, &fcf, "Rec", "Menus", 0, 1, &client);
    ASSERT_NE(frame, 0u);
    pm_setWindowPos(frame, 0, 100, 100, 400, 300, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
    bar = pm_createWindow(frame, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 0, 0, 0, frame,
                          PM_HWND_TOP, FID_MENU, nullptr, nullptr);
    ASSERT_NE(bar, 0u);
    file = pull();
    recent = pull();
    edit = pull();
    add(recent, kRecent1, "~First");
    add(file, kOpen, "~Open\tCtrl+O");
    add(file, kSave, "~Save");
    add(file, 0, nullptr, MIS_SEPARATOR);
    add(file, kRecent, "~Recent", MIS_TEXT | MIS_SUBMENU, recent);
    add(edit, kCopy, "~Copy");
    add(bar, kFile, "~File", MIS_TEXT | MIS_SUBMENU, file);
    add(bar, kEdit, "~Edit", MIS_TEXT | MIS_SUBMENU, edit);
    pm_sendMsg(frame, WM_FORMATFRAME, 0, 0);
    pm_setFocus(client);
    drain();
  }
  PM_HWND pull() {
    return pm_createWindow(PM_HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, frame, PM_HWND_TOP, 0,
                           nullptr, nullptr);
  }
  void add(PM_HWND m, uint16_t id, const char *text, uint16_t style = MIS_TEXT, PM_HWND sub = 0) {
    PM_MENUITEM mi{static_cast<int16_t>(MIT_END), style, 0, id, sub, 0};
    ASSERT_GE(static_cast<int32_t>(pm_sendMsg(m, MM_INSERTITEM, reinterpret_cast<PM_MP>(&mi),
                                              reinterpret_cast<PM_MP>(text))),
              0);
  }
  // Dispatches what is queued, passing each message through the
  // accelerator translation as an application's loop does.
  void pump() {
    PM_QMSG m;
    while (pm_peekMsg(hab, &m, 0, 0, 0, PM_REMOVE)) {
      pm_translateAccel(hab, 0, 0, &m);
      pm_dispatchMsg(hab, &m);
    }
  }
  void vkey(uint16_t vk, uint16_t extra = 0) {
    pm_headlessKey(static_cast<uint16_t>(KC_VIRTUALKEY | extra), 0, 0, vk);
    pump();
  }
  void ch(char c, uint16_t extra = 0) {
    pm_headlessKey(static_cast<uint16_t>(KC_CHAR | extra), 0, static_cast<uint8_t>(c), 0);
    pump();
  }
  // Clicks at the middle of the item's rectangle.
  void click(PM_HWND m, uint16_t id) {
    PM_RECT r{};
    ASSERT_TRUE(pm_sendMsg(m, MM_QUERYITEMRECT, id, reinterpret_cast<PM_MP>(&r)));
    PM_POINT p{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
    pm_mapWindowPoints(m, PM_HWND_DESKTOP, &p, 1);
    pm_headlessMouse(WM_BUTTON1DOWN, p.x, p.y, 0);
    pump();
    pm_headlessMouse(WM_BUTTON1UP, p.x, p.y, 0);
    pump();
  }
  std::vector<std::pair<uint32_t, PM_MP>> commands() {
    std::vector<std::pair<uint32_t, PM_MP>> out;
    for (auto &s : pm_seen_of(WM_COMMAND))
      if (s.hwnd == client) out.push_back({static_cast<uint32_t>(s.mp1 & 0xFFFF), s.mp2});
    return out;
  }
  PM_HWND frame = 0, client = 0, bar = 0, file = 0, recent = 0, edit = 0;
};

using cmds = std::vector<std::pair<uint32_t, PM_MP>>;
constexpr PM_MP kByKey = CMDSRC_MENU, kByMouse = CMDSRC_MENU | 1u << 16;

TEST_F(MenuTest, F10CursorKeysAndEnterChooseFromASubmenu) {
  vkey(VK_F10);
  EXPECT_EQ(pm_queryFocus(), bar);
  EXPECT_EQ(static_cast<uint16_t>(pm_sendMsg(bar, MM_QUERYSELITEMID, 0, 0)), kFile);
  vkey(VK_DOWN);  // opens File
  EXPECT_TRUE(pm_isWindowVisible(file));
  vkey(VK_DOWN);  // Open -> Save
  vkey(VK_DOWN);  // skips the separator -> Recent
  vkey(VK_RIGHT);  // opens Recent
  EXPECT_TRUE(pm_isWindowVisible(recent));
  vkey(VK_ENTER);
  EXPECT_EQ(commands(), (cmds{{kRecent1, kByKey}}));
  EXPECT_FALSE(pm_isWindowVisible(file));
  EXPECT_FALSE(pm_isWindowVisible(recent));
  EXPECT_EQ(pm_queryFocus(), client);  // focus back where it was
}

TEST_F(MenuTest, MnemonicsRightArrowAndEscape) {
  vkey(VK_F10);
  ch('e');  // Edit opens
  EXPECT_TRUE(pm_isWindowVisible(edit));
  vkey(VK_LEFT);  // the neighbour on the bar: File opens instead
  EXPECT_FALSE(pm_isWindowVisible(edit));
  EXPECT_TRUE(pm_isWindowVisible(file));
  vkey(VK_ESC);  // closes File, bar still in menu mode
  EXPECT_FALSE(pm_isWindowVisible(file));
  EXPECT_EQ(pm_queryFocus(), bar);
  vkey(VK_ESC);  // leaves menu mode
  EXPECT_EQ(pm_queryFocus(), client);
  EXPECT_TRUE(commands().empty());
  // A lone Alt starts menu mode too; mnemonics choose.
  vkey(VK_ALT, KC_KEYUP | KC_LONEKEY);
  EXPECT_EQ(pm_queryFocus(), bar);
  ch('f');
  ch('s');
  EXPECT_EQ(commands(), (cmds{{kSave, kByKey}}));
}

TEST_F(MenuTest, MouseClicksOpenAndChoose) {
  click(bar, kFile);
  EXPECT_TRUE(pm_isWindowVisible(file));
  click(file, kOpen);
  EXPECT_EQ(commands(), (cmds{{kOpen, kByMouse}}));
  EXPECT_FALSE(pm_isWindowVisible(file));
  // The owner heard the choice first, with the menu that holds the item, and
  // the end of the menu before the command.
  std::vector<uint32_t> order;
  PM_MP selected = 0, from = 0;
  {
    std::lock_guard lk(pm_seen_mu());
    for (auto &s : pm_seen_log()) {
      if (s.hwnd != client) continue;
      if (s.msg == WM_MENUSELECT) selected = s.mp1, from = s.mp2;
      if (s.msg == WM_MENUSELECT || s.msg == WM_MENUEND || s.msg == WM_COMMAND) order.push_back(s.msg);
    }
  }
  EXPECT_EQ(order, (std::vector<uint32_t>{WM_MENUSELECT, WM_MENUEND, WM_COMMAND}));
  EXPECT_EQ(selected, static_cast<PM_MP>(kOpen | 1u << 16));
  EXPECT_EQ(from, static_cast<PM_MP>(file));
  // A click outside the open menus ends menu mode without a command.
  click(bar, kEdit);
  EXPECT_TRUE(pm_isWindowVisible(edit));
  pm_headlessMouse(WM_BUTTON1DOWN, 300, 150, 0);
  pump();
  EXPECT_FALSE(pm_isWindowVisible(edit));
  EXPECT_EQ(commands().size(), 1u);
}

TEST_F(MenuTest, DisabledItemsSendNothingAndAttributesAreKept) {
  ASSERT_TRUE(pm_sendMsg(bar, MM_SETITEMATTR, kSave | 1u << 16, MIA_DISABLED | MIA_DISABLED << 16));
  ASSERT_TRUE(pm_sendMsg(bar, MM_SETITEMATTR, kOpen | 1u << 16, MIA_CHECKED | MIA_CHECKED << 16));
  EXPECT_EQ(pm_sendMsg(bar, MM_QUERYITEMATTR, kOpen | 1u << 16, MIA_CHECKED | MIA_DISABLED), MIA_CHECKED);
  EXPECT_EQ(pm_sendMsg(file, MM_ISITEMVALID, kSave, 0), 0u);
  int32_t alarms = pm_headlessAlarms();
  vkey(VK_F10);
  ch('f');
  ch('s');
  EXPECT_TRUE(commands().empty());
  EXPECT_EQ(pm_headlessAlarms(), alarms + 1);
  vkey(VK_ESC);
  vkey(VK_ESC);
  // Items, texts and positions.
  char buf[32];
  EXPECT_EQ(pm_sendMsg(bar, MM_QUERYITEMTEXT, kOpen | sizeof buf << 16, reinterpret_cast<PM_MP>(buf)), 12u);
  EXPECT_STREQ(buf, "~Open\tCtrl+O");
  EXPECT_EQ(static_cast<int16_t>(pm_sendMsg(file, MM_ITEMPOSITIONFROMID, kRecent, 0)), 3);
  EXPECT_EQ(static_cast<int16_t>(pm_sendMsg(file, MM_ITEMPOSITIONFROMID, 999, 0)), MIT_NONE);
  EXPECT_EQ(pm_sendMsg(file, MM_DELETEITEM, kSave, 0), 3u);
  EXPECT_EQ(pm_sendMsg(file, MM_QUERYITEMCOUNT, 0, 0), 3u);
}

// Injects Down and Enter when the popup's own loop runs WM_USER: injected
// keys go to the focus window of the moment, which is then the popup.
PM_WNDPROC g_client_proc = nullptr;
PM_MR inject_proc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_USER) {
    pm_headlessKey(KC_VIRTUALKEY, 0, 0, VK_DOWN);
    pm_headlessKey(KC_VIRTUALKEY, 0, 0, VK_ENTER);
    return 0;
  }
  return g_client_proc(h, msg, mp1, mp2);
}

TEST_F(MenuTest, PopupMenuRunsUntilChosen) {
  PM_HWND pop = pull();
  add(pop, 301, "~Alpha");
  add(pop, 302, "~Beta");
  g_client_proc = pm_subclassWindow(client, inject_proc);
  pm_postMsg(client, WM_USER, 0, 0);
  EXPECT_EQ(pm_popupMenu(client, client, pop, 10, 10, 0, PU_KEYBOARD), 1);
  pump();
  EXPECT_EQ(commands(), (cmds{{302, kByKey}}));
  EXPECT_FALSE(pm_isWindowVisible(pop));
  pm_subclassWindow(client, g_client_proc);
  pm_destroyWindow(pop);
}

TEST_F(MenuTest, AcceleratorKeysBecomeCommands) {
  PM_ACCEL table[] = {
      {AF_CHAR | AF_CONTROL, 'O', kOpen},
      {AF_VIRTUALKEY, VK_F5, 500},
      {AF_VIRTUALKEY | AF_SHIFT, VK_F5, 501},
      {AF_VIRTUALKEY | AF_SYSCOMMAND | AF_ALT, VK_F9, SC_MINIMIZE},
  };
  PM_HACCEL acc = pm_createAccelTable(hab, table, 4);
  ASSERT_NE(acc, 0u);
  ASSERT_TRUE(pm_setAccelTable(hab, acc, frame));
  EXPECT_EQ(pm_queryAccelTable(hab, frame), acc);
  pm_headlessKey(KC_CHAR | KC_CTRL, 0, 0x0F, 0);  // Ctrl+O as a control character
  pump();
  vkey(VK_F5);
  vkey(VK_F5, KC_SHIFT);
  vkey(VK_F6);  // not in the table
  ch('o');      // a plain 'o' is no accelerator
  EXPECT_EQ(commands(), (cmds{{kOpen, CMDSRC_ACCELERATOR}, {500, CMDSRC_ACCELERATOR}, {501, CMDSRC_ACCELERATOR}}));
  // A copy of the entries: the count always, at most max entries.
  PM_ACCEL copy[4] = {};
  EXPECT_EQ(pm_copyAccelTable(acc, nullptr, 0), 4);
  EXPECT_EQ(pm_copyAccelTable(acc, copy, 2), 4);
  EXPECT_EQ(copy[1].cmd, table[1].cmd);
  EXPECT_EQ(copy[2].cmd, 0);
  EXPECT_TRUE(pm_destroyAccelTable(acc));
  EXPECT_EQ(pm_copyAccelTable(acc, copy, 4), 0);
  EXPECT_EQ(pm_queryAccelTable(hab, frame), 0u);
  EXPECT_FALSE(pm_destroyAccelTable(acc));
}

// The dialog's procedure and its entry field's subclass record what they
// get; the entry field keeps every key from the tables while `g_keep` is set.
std::vector<std::pair<PM_HWND, uint32_t>> g_route;  // (window, WM_COMMAND id or WM_TRANSLATEACCEL)
bool g_keep = false;
PM_WNDPROC g_entry_base = nullptr;
PM_MR route_dlg_proc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_COMMAND) {
    g_route.push_back({h, static_cast<uint32_t>(mp1 & 0xFFFF)});
    return 0;
  }
  return pm_defDlgProc(h, msg, mp1, mp2);
}
PM_MR route_entry_proc(PM_HWND h, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  if (msg == WM_TRANSLATEACCEL) {
    g_route.push_back({h, WM_TRANSLATEACCEL});
    if (g_keep) return 0;
  }
  return g_entry_base(h, msg, mp1, mp2);
}

TEST_F(MenuTest, TranslateAccelTravelsFromTheFocusUpToTheTables) {
  constexpr uint16_t kSaveBox = 12, kField = 11;
  std::vector<uint8_t> t = dlg_tmpl_build({
      {WCN_FRAME, "Inner", WS_VISIBLE | FS_DLGBORDER, 10, 10, 160, 80, 50, 2, dlg_tmpl_u32(FCF_DLGBORDER)},
      {WCN_ENTRYFIELD, "", WS_VISIBLE | WS_TABSTOP | ES_MARGIN, 6, 50, 80, 10, kField},
      {WCN_BUTTON, "~Save", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 6, 20, 60, 12, kSaveBox},
  });
  PM_HWND dlg = pm_createDlg(client, client, route_dlg_proc, t.data(), t.size(), nullptr);
  ASSERT_NE(dlg, 0u);
  PM_HWND field = pm_windowFromId(dlg, kField);
  g_entry_base = pm_subclassWindow(field, route_entry_proc);
  PM_ACCEL outer[] = {{AF_VIRTUALKEY | AF_CONTROL, VK_F6, 601}, {AF_VIRTUALKEY | AF_CONTROL, VK_F7, 701}};
  PM_ACCEL inner[] = {{AF_VIRTUALKEY | AF_CONTROL, VK_F6, 602}, {AF_CHAR | AF_ALT, 'S', 603}};
  PM_HACCEL to = pm_createAccelTable(hab, outer, 2), ti = pm_createAccelTable(hab, inner, 2);
  ASSERT_TRUE(pm_setAccelTable(hab, to, frame));
  ASSERT_TRUE(pm_setAccelTable(hab, ti, dlg));
  struct key_case {
    const char *what;
    bool keep;
    uint16_t flags, ch, vk;
    std::vector<std::pair<PM_HWND, uint32_t>> route;  // what the dialog and the field heard
    cmds at_client;
  };
  const key_case cases[] = {
      {"the dialog's own table first", false, KC_VIRTUALKEY | KC_CTRL, 0, VK_F6,
       {{field, WM_TRANSLATEACCEL}, {dlg, 602}}, {}},
      {"up to the frame's table", false, KC_VIRTUALKEY | KC_CTRL, 0, VK_F7,
       {{field, WM_TRANSLATEACCEL}}, {{701, CMDSRC_ACCELERATOR}}},
      {"a control's mnemonic stays a key", false, KC_CHAR | KC_ALT, 's', 0,
       {{field, WM_TRANSLATEACCEL}}, {}},
      {"the focus window keeps the key", true, KC_VIRTUALKEY | KC_CTRL, 0, VK_F6,
       {{field, WM_TRANSLATEACCEL}}, {}},
  };
  for (const key_case &k : cases) {
    SCOPED_TRACE(k.what);
    pm_setFocus(field);
    drain();
    g_route.clear();
    g_keep = k.keep;
    {
      std::lock_guard lk(pm_seen_mu());
      pm_seen_log().clear();
    }
    pm_headlessKey(k.flags, 0, k.ch, k.vk);
    pump();
    EXPECT_EQ(g_route, k.route);
    EXPECT_EQ(commands(), k.at_client);
  }
  // Alt+S reached the dialog as a key: its mnemonic pressed the check box.
  EXPECT_EQ(pm_sendMsg(pm_windowFromId(dlg, kSaveBox), BM_QUERYCHECK, 0, 0), 1u);
  pm_destroyAccelTable(to);
  pm_destroyAccelTable(ti);
}

}  // namespace
