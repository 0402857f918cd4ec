// Window procedures of list windows beyond clicks and sizes: the pointer
// shape over a window, list-box notifications, owner-drawn list entries,
// the primary frame's position, the subclasses of a list window's frame
// controls between parallel dialogues, and the primary window's paint
// with its guidance line.
#include <string>
#include <vector>

#include "veq/hoi_ddModQ.h"
#include "veq/osd.h"
#include "veq/pm_ctl.h"
#include "veq/pm_gpi.h"
#include "veq/skh.h"
#include "veq/skh_set.h"
#include "veq/vth_evme.h"
#include "veq/vth_pb.h"
#include "veq/vth_sipb.h"
#include "veq/vth_tdeb.h"
#include "vth_fixture.h"

namespace {

int g_dialop = 0, g_dialopArg = 0;
int recordDialop(int arg) {
  ++g_dialop;
  g_dialopArg = arg;
  return 0;
}

class VthWp : public VthTest {
 protected:
  void SetUp() override {
    VthTest::SetUp();
    if (HasFatalFailure()) return;
    vth_opwi_resetCascade();
    prim_ = vth_opls("Desk", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    ASSERT_NE(prim_, nullptr);
    ASSERT_NE(vth_opwi(prim_, 0, 0, 0, 0, 0, 30, 100), nullptr);
    arrow_ = pm_querySysPointer(SPTR_ARROW);
    pm_setPointer(arrow_);
  }
  void TearDown() override {
    pm_setPointer(arrow_);
    vth_evme_setCallbacks(nullptr, nullptr, nullptr);
    VthTest::TearDown();
  }
  VTH_LS *open(int32_t kind = VTH_KIND_TEXT) {
    VTH_LS *ls = vth_opls("List", 10, 20, 0, 0, kind, nullptr, 0, 0, 0);
    EXPECT_NE(ls, nullptr);
    if (ls != nullptr) {
      EXPECT_NE(vth_opwi(ls, 0, 0, 0, 0, 0, 10, 20), nullptr);
    }
    return ls;
  }
  // A list box with entries "a" to "e" in the window's client, entry
  // `selected` selected.
  static PM_HWND listBox(const VTH_LS *ls, uint32_t id, int32_t selected) {
    const PM_HWND box = pm_createWindow(ls->client, WC_LISTBOX, "", WS_VISIBLE, 0, 0, 100, 80, ls->client,
                                        PM_HWND_TOP, id, nullptr, nullptr);
    for (const char *t : {"a", "b", "c", "d", "e"})
      pm_sendMsg(box, LM_INSERTITEM, static_cast<PM_MP>(LIT_END), reinterpret_cast<PM_MP>(t));
    pm_sendMsg(box, LM_SELECTITEM, static_cast<PM_MP>(selected), 1);
    return box;
  }
  static PM_MP control(uint32_t id, uint32_t note) { return static_cast<PM_MP>(id | note << 16); }
  VTH_LS *prim_ = nullptr;
  PM_HPTR arrow_ = 0;
};

TEST_F(VthWp, PointerShapeOfTheWindowUnderThePointer) {
  VTH_LS *ls = open();
  const PM_HPTR wait = pm_querySysPointer(SPTR_WAIT);
  const PM_HPTR special = pm_querySysPointer(SPTR_ICONQUESTION);
  struct Case {
    int32_t primShape, shape;
    PM_HPTR special;
    PM_HPTR shown;
  };
  // The primary window's shape, while set, wins over the window's own; a
  // special pointer that was never loaded leaves the pointer alone.
  const Case cases[] = {{0, 3, 0, wait},        {0, 2, special, special}, {0, 2, 0, arrow_},
                        {3, 0, 0, wait},        {3, 2, special, wait},    {0, 0, 0, arrow_}};
  for (const Case &c : cases) {
    prim_->pointerShape = c.primShape;
    ls->pointerShape = c.shape;
    vth_glob()->specialPointer = c.special;
    pm_sendMsg(ls->client, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(pm_queryPointer(), c.shown) << c.primShape << " " << c.shape;
    // Back over a window without a shape, the pointer saved first returns.
    prim_->pointerShape = ls->pointerShape = 0;
    pm_sendMsg(prim_->client, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(pm_queryPointer(), arrow_);
    EXPECT_EQ(vth_glob()->pointerSaved, 0);
  }
  // The wait operation and the pointer moving agree on what was saved.
  vth_wait(1);
  pm_sendMsg(ls->client, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(pm_queryPointer(), wait);
  vth_wait(0);
  EXPECT_EQ(pm_queryPointer(), arrow_);
  pm_sendMsg(ls->client, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(pm_queryPointer(), arrow_);
}

TEST_F(VthWp, ListBoxNotifications) {
  VTH_LS *ls = open();
  listBox(ls, 5001, 2);
  listBox(ls, 6000, 1);
  // Enter in a list box confirms; in the pop-up list nothing is shown on
  // the selected line yet, so nothing is chosen; other notifications pass.
  pm_sendMsg(ls->client, WM_CONTROL, control(5001, LN_ENTER), 0);
  pm_sendMsg(ls->client, WM_CONTROL, control(6000, LN_ENTER), 0);
  pm_sendMsg(ls->client, WM_CONTROL, control(5001, LN_SELECT), 0);
  EXPECT_EQ(drainQueue(), "\x1c\x08\x18");
  // The pop-up list losing the focus closes it.
  ls->popupShown = 1;
  pm_sendMsg(ls->client, WM_CONTROL, control(6000, LN_KILLFOCUS), 0);
  vth_peek();
  EXPECT_EQ(ls->popupShown, 0);
  // Enter in a list box of the primary window: the selected entry alone
  // travels in the key FIFO.
  listBox(prim_, 5000, 3);
  int32_t v = 77;
  vth_fifo(1, &v);
  pm_sendMsg(prim_->client, WM_CONTROL, control(5000, LN_ENTER), 0);
  EXPECT_EQ(drainQueue(), "\x1c\x08\x18");
  ASSERT_EQ(vth_fifo(0, &v), 1);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(vth_fifo(0, &v), -1);
}

TEST_F(VthWp, ListEntriesTakeTheWindowsFontAndHeight) {
  // Without a font of its own a list-box window still has whole cells.
  VTH_LS *box = open(VTH_KIND_LISTBOX);
  EXPECT_EQ(box->face[0], '\0');
  EXPECT_GT(box->cellCx, 0);
  EXPECT_GT(box->cellCy, 0);
  ASSERT_EQ(vth_font(1, box, "System Monospaced,8@16", nullptr, 0), 1);
  VTH_LS *text = open();
  EXPECT_EQ(pm_sendMsg(box->client, WM_MEASUREITEM, 5000, 0), static_cast<PM_MR>(box->cellCy));
  EXPECT_EQ(pm_sendMsg(text->client, WM_MEASUREITEM, 5000, 0), 0);
  // The entry's presentation space draws in the window's font.
  for (VTH_LS *ls : {box, text}) {
    PM_HPS ps = pm_getPS(ls->client);
    PM_OWNERITEM item{};
    item.hps = ps;
    EXPECT_EQ(pm_sendMsg(ls->client, WM_DRAWITEM, 5000, reinterpret_cast<PM_MP>(&item)), 0);
    if (ls == box) {
      PM_FONTMETRICS m{};
      ASSERT_EQ(pm_gpiQueryFontMetrics(ps, &m), 1);
      EXPECT_STREQ(m.face, box->face);
      EXPECT_EQ(m.maxBaselineExt, box->fontHeight);
    } else {
      EXPECT_EQ(pm_gpiQueryCharSet(ps), LCID_DEFAULT);
    }
    pm_releasePS(ls->client, ps);
  }
}

TEST_F(VthWp, PrimaryFrameKeepsItsPositions) {
  PM_SWP before{};
  ASSERT_EQ(pm_queryWindowPos(prim_->frame, &before), 1);
  pm_setWindowPos(prim_->frame, 0, before.x + 40, before.y + 30, 0, 0, SWP_MOVE);
  EXPECT_EQ(prim_->frameX, before.x + 40);
  EXPECT_EQ(prim_->frameY, before.y + 30);
  pm_setWindowPos(prim_->frame, 0, before.x + 50, before.y + 30, 0, 0, SWP_MOVE);
  EXPECT_EQ(prim_->prevFrameX, before.x + 40);
  EXPECT_EQ(prim_->frameX, before.x + 50);
  // Minimised, the positions stay.
  pm_sendMsg(prim_->frame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_NE(pm_queryWindowStyle(prim_->frame) & WS_MINIMIZED, 0u);
  const int32_t x = prim_->frameX;
  pm_setWindowPos(prim_->frame, 0, x + 5, 5, 0, 0, SWP_MOVE);
  EXPECT_EQ(prim_->frameX, x);
}

TEST_F(VthWp, FrameControlsBetweenParallelDialogues) {
  vth_dial(1, 0);
  VTH_LS *other = open();
  vth_dial(2, 0);
  VTH_LS *below = open();
  VTH_LS *top = open();
  ASSERT_EQ(vth_lsTop(), top);
  for (VTH_LS *ls : {other, below, top}) {
    EXPECT_EQ(pm_queryWindowProc(pm_windowFromId(ls->frame, FID_TITLEBAR)), vth_wfrm_titleBar);
    EXPECT_EQ(pm_queryWindowProc(pm_windowFromId(ls->frame, FID_SYSMENU)), vth_wfrm_sysMenu);
    EXPECT_EQ(pm_queryWindowProc(pm_windowFromId(ls->frame, FID_MINMAX)), vth_wfrm_minmax);
  }
  EXPECT_EQ(pm_queryWindowProc(pm_windowFromId(prim_->frame, FID_TITLEBAR)) == vth_wfrm_titleBar, false);
  auto hit = [](PM_HWND w) { return static_cast<int32_t>(pm_sendMsg(w, WM_HITTEST, 0, 0)); };
  struct Case {
    VTH_LS *ls;
    int32_t frame, control;
  };
  // Another dialogue's frame answers 0 and its controls let the pointer
  // through; below the top window of the dialogue input is refused.
  const Case cases[] = {{other, 0, HT_TRANSPARENT}, {below, HT_ERROR, HT_ERROR}, {top, HT_NORMAL, HT_NORMAL}};
  for (const Case &c : cases) {
    EXPECT_EQ(hit(c.ls->frame), c.frame);
    for (uint32_t id : {FID_TITLEBAR, FID_SYSMENU, FID_MINMAX})
      EXPECT_EQ(hit(pm_windowFromId(c.ls->frame, id)), c.control) << std::hex << id;
  }
  // Button 1 on another dialogue's title bar switches to it and goes no further.
  g_dialop = 0;
  vth_evme_setCallbacks(nullptr, recordDialop, nullptr);
  const int queued = hoi_ddModQ_size(hoi_cddr()->paraQ);
  EXPECT_EQ(pm_sendMsg(pm_windowFromId(other->frame, FID_TITLEBAR), WM_BUTTON1DOWN, 0, 0), 1);
  EXPECT_EQ(g_dialop, 1);
  EXPECT_EQ(g_dialopArg, 1);
  EXPECT_EQ(hoi_ddModQ_size(hoi_cddr()->paraQ), queued + 1);
  pm_sendMsg(pm_windowFromId(top->frame, FID_TITLEBAR), WM_BUTTON1DOWN, 0, 0);
  EXPECT_EQ(g_dialop, 1);
}

TEST_F(VthWp, TheModalWindowKeepsTheFocusChain) {
  vth_dial(1, 0);
  VTH_LS *other = open();
  vth_dial(2, 0);
  VTH_LS *ls = open();
  auto chain = [](const VTH_LS *w, uint32_t code) {
    return static_cast<PM_HWND>(pm_sendMsg(w->frame, WM_QUERYFOCUSCHAIN, code, w->frame));
  };
  // Without a modal window the frames answer for themselves.
  vth_glob()->modalWin = nullptr;
  EXPECT_EQ(chain(ls, QFC_SELECTACTIVE), ls->frame);
  VTH_LS *modal = open(VTH_KIND_MSGBOX);
  vth_glob()->modalWin = modal;
  EXPECT_EQ(chain(ls, QFC_NEXTINCHAIN), modal->frame);
  EXPECT_EQ(chain(ls, QFC_SELECTACTIVE), modal->frame);
  // An enabled window asked for the active one answers for itself.
  EXPECT_EQ(chain(ls, QFC_ACTIVE), ls->frame);
  // Disabled: a refused activation is only forgotten; a window of another
  // dialogue switches to it; any other sounds the alarm for the modal one.
  pm_enableWindow(ls->frame, 0);
  pm_enableWindow(other->frame, 0);
  const int32_t alarms = pm_headlessAlarms();
  ls->activationRefused = 1;
  EXPECT_EQ(chain(ls, QFC_ACTIVE), ls->frame);
  EXPECT_EQ(ls->activationRefused, 0);
  EXPECT_EQ(pm_headlessAlarms(), alarms);
  const int queued = hoi_ddModQ_size(hoi_cddr()->paraQ);
  EXPECT_EQ(chain(other, QFC_ACTIVE), other->frame);
  EXPECT_EQ(hoi_ddModQ_size(hoi_cddr()->paraQ), queued + 1);
  EXPECT_EQ(chain(ls, QFC_ACTIVE), modal->frame);
  EXPECT_EQ(pm_headlessAlarms(), alarms + 1);
}

int g_menuEvents = 0, g_menuEventArg = 0;
int recordEvent(int arg) {
  ++g_menuEvents;
  g_menuEventArg = arg;
  return 0;
}

// Labels come in the ANSI set and are drawn in the PC code page: an
// action-bar entry, its items, a new title, the help item, a push button
// and a list line all hold the converted text.
TEST_F(VthWp, LabelsAreShownInThePcCodePage) {
  const PM_HWND bar = pm_createWindow(prim_->frame, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 0, 0, 0,
                                      prim_->frame, PM_HWND_TOP, FID_MENU, nullptr, nullptr);
  ASSERT_NE(bar, 0u);
  auto text = [](PM_HWND m, uint16_t id) {
    char t[32] = {};
    pm_sendMsg(m, MM_QUERYITEMTEXT, static_cast<PM_MP>(id | sizeof t << 16), reinterpret_cast<PM_MP>(t));
    return std::string(t);
  };
  // e acute is 0xE9 in the ANSI set and 0x82 in the PC code page; A umlaut
  // 0xC4 and 0x8E.
  VTH_MENU *sub = vth_adme(VTH_MENU_SUB, 0, nullptr, "Caf\xe9", nullptr, 0, 0);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(text(bar, sub->id), "Caf\x82");
  vth_rmme(VTH_MENU_PLACEHOLDER, sub);
  VTH_MENU *item = vth_adme(VTH_MENU_ITEM, 0, sub, "_\xc4nderung", nullptr, 'A', 0);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(text(sub->menu, item->id), "\x8enderung") << "the leading '_' still disables and goes";
  EXPECT_EQ(item->disabled, 1);
  ASSERT_EQ(vth_adme(1, 0, sub, "Kasse \xe9", nullptr, 0, 0), sub);
  EXPECT_EQ(text(bar, sub->id), "Kasse \x82");
  vth_adme(4000, 0, nullptr, "Hilfe \xc4", nullptr, 0, 0);
  const auto n = static_cast<int32_t>(pm_sendMsg(bar, MM_QUERYITEMCOUNT, 0, 0));
  const auto helpId = static_cast<uint16_t>(pm_sendMsg(bar, MM_ITEMIDFROMPOSITION, static_cast<PM_MP>(n - 1), 0));
  EXPECT_EQ(text(bar, helpId), "Hilfe \x8e");

  VTH_LS *ls = open();
  VTH_PB *b = vth_adpb(ls, nullptr, "~\xe9t\xe9\tF5", 4, 'a');
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->text, "~\x82t\x82");
  EXPECT_EQ(b->mnemonic, 0xE9) << "the mnemonic is the key as typed";
  vth_clpb(0, ls, nullptr);

  VTH_LS *list = vth_opls("Lines", 10, 20, 0, 0, VTH_KIND_LISTBOX, nullptr, 0, 0, 0);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(vth_oplb(0, list, 0, 0, 10, 20), nullptr);
  ASSERT_NE(list->listBox, 0u);
  vth_adlb(1, list, nullptr, 0);
  vth_adlb(3, list, "Konto \xc4", 0);
  char line[32] = {};
  pm_sendMsg(list->listBox, LM_QUERYITEMTEXT, static_cast<PM_MP>(0 | sizeof line << 16), reinterpret_cast<PM_MP>(line));
  EXPECT_STREQ(line, "Konto \x8e");
}

// A section's list box hides its borders outside the client; next to header
// or footer rows its border is inside, and the frame grows by one border for
// each, keeping its top edge. Sizing the frame later keeps whole list rows.
TEST_F(VthWp, ASectionListBoxGrowsItsFrameByABorderPerHeaderAndFooterAndBeginsUnderTheHeaderRows) {
  const int32_t by = pm_querySysValue(SV_CYSIZEBORDER);
  ASSERT_GT(by, 0);
  struct Case {
    int header, footer;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{0, 1}, Case{2, 1}}) {
    SCOPED_TRACE(testing::Message() << "header " << c.header << " footer " << c.footer);
    VTH_LS *ls = vth_opls("Lines", 12, 20, 0, 0, VTH_KIND_LISTBOX, nullptr, 0, 0, 0);
    ASSERT_NE(ls, nullptr);
    ASSERT_NE(vth_opwi(ls, 0, 0, 0, 2, 2, 12, 20), nullptr);
    PM_RECT before{};
    pm_queryWindowRect(ls->client, &before);
    PM_SWP frameBefore{};
    pm_queryWindowPos(ls->frame, &frameBefore);
    ls->headerRows = c.header;
    ls->footerRows = c.footer;
    ASSERT_NE(vth_oplb(0, ls, 2, 2, 12, 20), nullptr);
    PM_RECT after{};
    pm_queryWindowRect(ls->client, &after);
    // Next to header rows the frame also grows by the grid's top offset, so
    // that the list box begins where the last header row ends.
    const int32_t gap = ls->bottomOff + ls->frameMargin;
    const int32_t grow = (c.header > 0 ? by + gap : 0) + (c.footer > 0 ? by : 0);
    EXPECT_EQ(after.yTop - after.yBottom, before.yTop - before.yBottom + grow);
    PM_SWP frame{};
    pm_queryWindowPos(ls->frame, &frame);
    EXPECT_EQ(frame.y + frame.cy, frameBefore.y + frameBefore.cy) << "the top edge stays";
    PM_SWP box{};
    pm_queryWindowPos(ls->listBox, &box);
    const int32_t cell = ls->cellCy, height = after.yTop - after.yBottom;
    EXPECT_EQ(box.y, c.footer > 0 ? c.footer * cell : -by);
    EXPECT_EQ(box.y + box.cy, c.header > 0 ? height - c.header * cell - gap : height + by);
    if (c.header > 0) {
      EXPECT_EQ(box.y + box.cy, (ls->visLines - c.header) * cell + ls->remV + 1) << "under the header rows";
    }
    ASSERT_GT(ls->lbLineH, 0);
    // The frame sized by a row and a bit: whole list rows.
    pm_setWindowPos(ls->frame, PM_HWND_TOP, 0, 0, frame.cx, frame.cy + ls->lbLineH + 1, SWP_SIZE);
    PM_RECT sized{};
    pm_queryWindowRect(ls->client, &sized);
    const int32_t fixed = cell * (c.header + c.footer) + grow;
    EXPECT_EQ((sized.yTop - sized.yBottom - fixed) % ls->lbLineH, 0) << sized.yTop - sized.yBottom;
    EXPECT_GT(sized.yTop - sized.yBottom, height);
    vth_clls(ls);
  }
}

TEST_F(VthWp, ActionBarMenusQueueTheirSoftKeys) {
  // Without an action bar there are no menus.
  EXPECT_EQ(vth_adme(VTH_MENU_SUB, 0, nullptr, "Accounts", nullptr, 0, 0), nullptr);
  const PM_HWND bar = pm_createWindow(prim_->frame, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 0, 0, 0,
                                      prim_->frame, PM_HWND_TOP, FID_MENU, nullptr, nullptr);
  ASSERT_NE(bar, 0u);
  VTH_MENU *sub = vth_adme(VTH_MENU_SUB, 0, nullptr, "Accounts", nullptr, 0, 0);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->id, 2000);
  EXPECT_EQ(prim_->abPos, 1);
  auto count = [](PM_HWND m) { return static_cast<int32_t>(pm_sendMsg(m, MM_QUERYITEMCOUNT, 0, 0)); };
  auto text = [](PM_HWND m, uint16_t id) {
    char t[32] = {};
    pm_sendMsg(m, MM_QUERYITEMTEXT, static_cast<PM_MP>(id | sizeof t << 16), reinterpret_cast<PM_MP>(t));
    return std::string(t);
  };
  // A new submenu holds the placeholder; removing placeholders empties it.
  ASSERT_EQ(count(sub->menu), 1);
  EXPECT_EQ(text(sub->menu, 1), "******");
  vth_rmme(VTH_MENU_PLACEHOLDER, sub);
  EXPECT_EQ(count(sub->menu), 0);
  EXPECT_EQ(sub->nextPos, 1);
  VTH_MENU *open = vth_adme(VTH_MENU_ITEM, 0, sub, "Open", nullptr, 'A', 1);
  VTH_MENU *sep = vth_adme(VTH_MENU_ITEM, 0, sub, "", nullptr, 0, 0);
  VTH_MENU *closed = vth_adme(VTH_MENU_ITEM, 0, sub, "_Close", nullptr, 'B', 0);
  ASSERT_NE(open, nullptr);
  ASSERT_NE(sep, nullptr);
  ASSERT_NE(closed, nullptr);
  EXPECT_EQ((std::vector<int>{open->id, sep->id, closed->id}), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(text(sub->menu, 3), "Close");
  const auto attrs = [&](uint16_t id) {
    return static_cast<uint32_t>(pm_sendMsg(sub->menu, MM_QUERYITEMATTR, id, MIA_DISABLED | MIA_CHECKED));
  };
  EXPECT_EQ(attrs(1), MIA_CHECKED);
  EXPECT_EQ(attrs(3), MIA_DISABLED);
  EXPECT_EQ(vth_seme(prim_->menus, 3), closed);
  EXPECT_EQ(vth_seme(prim_->menus, 2000), sub);
  EXPECT_EQ(vth_seme(prim_->menus, 9), nullptr);
  // Choosing an item queues its soft key; highlighting or the separator
  // queues nothing; with an event callback it hears the menu event.
  const auto choose = [&](uint16_t id, uint32_t post) {
    pm_sendMsg(prim_->client, WM_MENUSELECT, static_cast<PM_MP>(id | post << 16), static_cast<PM_MP>(sub->menu));
  };
  choose(1, 0);
  choose(2, 1);
  choose(1, 1);
  EXPECT_EQ(drainQueue(), "\x1c\x04" "A");
  // A popup menu at the pointer owns the menu messages: the action bar's
  // items choose nothing meanwhile.
  prim_->popupShown = 3;
  choose(1, 1);
  EXPECT_EQ(drainQueue(), "");
  prim_->popupShown = 0;
  vth_glob()->menuEvent = 12;
  g_menuEvents = 0;
  vth_evme_setCallbacks(recordEvent, nullptr, nullptr);
  choose(3, 1);
  EXPECT_EQ(drainQueue(), "\x1c\x04" "B");
  EXPECT_EQ(g_menuEvents, 1);
  EXPECT_EQ(g_menuEventArg, 12);
  // Nothing hangs below an item; below a disabled submenu all is disabled.
  EXPECT_EQ(vth_adme(VTH_MENU_SUB, 0, closed, "More", nullptr, 0, 0), nullptr);
  VTH_MENU *off = vth_adme(VTH_MENU_SUB, 0, nullptr, "_Off", nullptr, 0, 0);
  ASSERT_NE(off, nullptr);
  VTH_MENU *under = vth_adme(VTH_MENU_ITEM, 0, off, "Any", nullptr, 'C', 0);
  ASSERT_NE(under, nullptr);
  EXPECT_EQ(under->disabled, 1);
  // At the end of the menu a submenu built from a soft-key bar goes back to
  // its placeholder; one of no bar keeps its items.
  SKH_BAR *keys = nullptr;
  ASSERT_EQ(skh_qinsSet(1, "MENUKEYS", nullptr, {}, &keys), 0);
  sub->bar = keys;
  pm_sendMsg(prim_->client, WM_MENUEND, 0, static_cast<PM_MP>(bar));
  ASSERT_EQ(count(sub->menu), 1);
  EXPECT_EQ(text(sub->menu, 1), "******");
  ASSERT_NE(sub->children, nullptr);
  EXPECT_EQ(sub->children->keyValue, VTH_MENU_PLACEHOLDER);
  EXPECT_EQ(count(off->menu), 2);  // its placeholder and "Any"
  sub->bar = nullptr;
  skh_qdel(keys);
  // Removing a submenu takes its entry off the action bar.
  EXPECT_EQ(count(bar), 2);
  vth_rmme(VTH_MENU_SUB, off);
  EXPECT_EQ(count(bar), 1);
  EXPECT_EQ(prim_->abPos, 1);
  EXPECT_EQ(prim_->menus, sub);
}

TEST_F(VthWp, SystemMenusShowTheSystemMenuBitmap) {
  ASSERT_EQ(vth_glob()->sysMenuBitmap, SBMP_SYSMENU);
  VTH_LS *ls = open();
  PM_MENUITEM top{};
  const PM_HWND bar = pm_windowFromId(ls->frame, FID_SYSMENU);
  ASSERT_NE(pm_sendMsg(bar, MM_QUERYITEM, static_cast<PM_MP>(SC_SYSMENU | 1u << 16), reinterpret_cast<PM_MP>(&top)), 0);
  EXPECT_NE(top.afStyle & MIS_BITMAP, 0);
  EXPECT_EQ(top.hItem, pm_querySysBitmap(SBMP_SYSMENU));
}

TEST_F(VthWp, RightButtonOnTheCurrentWindow) {
  VTH_LS *other = open();
  VTH_LS *ls = open();
  ASSERT_EQ(vth_glob()->current, ls);
  // Without a list box: key event 27 1 2; on another window nothing.
  pm_sendMsg(ls->client, WM_BUTTON2DOWN, 0, 0);
  pm_sendMsg(other->client, WM_BUTTON2DOWN, 0, 0);
  EXPECT_EQ(drainQueue(), "\x1b\x01\x02");
  // With one: its entry is confirmed as by Enter.
  ls->listBox = listBox(ls, 5000, 1);
  pm_sendMsg(ls->client, WM_BUTTON2DBLCLK, 0, 0);
  vth_peek();
  EXPECT_EQ(drainQueue(), "\x1c\x08\x18");
  ls->listBox = 0;
}

// The runtime's primary window is placed by its frame, never as a grid
// window: its paint still erases what a list window hidden or closed over
// it left there.
class VthPrimaryPaint : public VthTest {};

TEST_F(VthPrimaryPaint, TheAreaOfAHiddenOrClosedWindowIsErased) {
  vth_opwi_resetCascade();
  VTH_LS *prim = vth_opls("Desk", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
  ASSERT_NE(prim, nullptr);
  ASSERT_NE(pm_setWindowPos(prim->frame, PM_HWND_TOP, 0, 0, 800, 600, SWP_MOVE | SWP_SIZE | SWP_SHOW), 0);
  ASSERT_EQ(prim->positioned, 0);
  pm_updateWindow(prim->frame);
  const uint32_t background = pm_headlessPixel(prim->client, 400, 300) & 0xFFFFFF;
  EXPECT_EQ(background, 0xFFFFFFu);
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "closed" : "hidden");
    VTH_LS *ls = vth_opls("Box", 4, 30, 0, 0, VTH_KIND_TEXT, nullptr, 0, 0, 0);
    ASSERT_NE(ls, nullptr);
    ASSERT_NE(vth_opwi(ls, 0, 0, 0, 10, 20, 4, 30), nullptr);
    pm_updateWindow(prim->frame);
    PM_SWP at{};
    ASSERT_EQ(pm_queryWindowPos(ls->frame, &at), 1);
    ASSERT_EQ(pm_queryWindow(ls->frame, QW_PARENT), prim->client);
    // A point of the window's title bar, in the primary client.
    const int32_t x = at.x + at.cx / 2, y = at.y + at.cy - 6;
    ASSERT_NE(pm_headlessPixel(prim->client, x, y) & 0xFFFFFF, background);
    if (close)
      vth_clls(ls);
    else
      vth_clwi(ls);
    pm_updateWindow(prim->frame);
    EXPECT_EQ(pm_headlessPixel(prim->client, x, y) & 0xFFFFFF, background);
    if (!close) vth_clls(ls);
  }
}

// The guidance line on the runtime's primary window, placed by its frame:
// shown at its bottom when set, drawn again when the window repaints
// unless the paint hook answers that it painted, and again when its
// parallel dialogue becomes current.
int g_hookAnswer = 0, g_hookCalls = 0;
int paintHook(int) {
  ++g_hookCalls;
  return g_hookAnswer;
}

class VthGuidance : public VthTest {
 protected:
  void SetUp() override {
    VthTest::SetUp();
    if (HasFatalFailure()) return;
    vth_opwi_resetCascade();
    prim_ = vth_opls("Desk", 30, 100, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
    ASSERT_NE(prim_, nullptr);
    ASSERT_NE(pm_setWindowPos(prim_->frame, PM_HWND_TOP, 0, 0, 800, 600, SWP_MOVE | SWP_SIZE | SWP_SHOW), 0);
    ASSERT_EQ(prim_->positioned, 0);
    ASSERT_EQ(vth_dial_parallelStart(dd()->dialNo), 0);
    pm_updateWindow(prim_->frame);
    g_hookAnswer = g_hookCalls = 0;
  }
  void TearDown() override {
    vth_tdeb(70, nullptr);
    vth_dial_parallelEnd(dd()->dialNo);
    VthTest::TearDown();
  }
  // The pixels of the bottom strip of the primary client that hold text
  // (not white), as "x,y" from the bottom left; rows up to `rows` high.
  std::vector<std::string> inked(int32_t rows) const {
    std::vector<std::string> at;
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < prim_->cx; ++x)
        if ((pm_headlessPixel(prim_->client, x, y) & 0xFFFFFF) != 0xFFFFFF)
          at.push_back(std::to_string(x) + "," + std::to_string(y));
    return at;
  }
  int32_t strip() const { return prim_->cellCy + prim_->descender + 2; }
  void repaint() {
    pm_invalidateRect(prim_->client, nullptr, 0);
    pm_updateWindow(prim_->frame);
  }
  VTH_LS *prim_ = nullptr;
};

TEST_F(VthGuidance, TheTextStandsAtTheBottomOfAFramePlacedPrimary) {
  ASSERT_TRUE(inked(2 * strip()).empty());
  EXPECT_EQ(vth_guid("Account number of the customer", 0), 1);
  const std::vector<std::string> text = inked(2 * strip());
  ASSERT_FALSE(text.empty()) << "no guidance on the primary window";
  // Inside the strip, 2 pixels in and above the descender.
  EXPECT_EQ(inked(strip()), text);
  for (const std::string &p : text) {
    EXPECT_GE(std::stoi(p), 2) << p;
    EXPECT_GE(std::stoi(p.substr(p.find(',') + 1)), prim_->descender + 2 - 1) << p;
  }
  EXPECT_STREQ(vth_guidText(), "Account number of the customer");
  // A new text replaces the old one; an empty text erases the line.
  vth_guid("Amount", 0);
  EXPECT_NE(inked(strip()), text);
  EXPECT_LT(inked(strip()).size(), text.size());
  vth_guid("", 0);
  EXPECT_TRUE(inked(strip()).empty());
  EXPECT_STREQ(vth_guidText(), "");
}

// The text is converted by the primary window's character set: in the
// line set 'a' is the PC code page's 0xE1, which the normal set shows for
// the ANSI character that converts to it.
TEST_F(VthGuidance, TheTextIsConvertedByThePrimaryWindowsCharacterSet) {
  char ansi[2] = {};
  for (int c = 128; c < 256 && ansi[0] == 0; ++c)
    if (osd_char_ansiToPc(static_cast<unsigned char>(c)) == 0xE1) ansi[0] = static_cast<char>(c);
  ASSERT_NE(ansi[0], 0) << "no ANSI character converts to 0xE1";
  const uint32_t attr = prim_->attr;
  vth_guid(ansi, 0);
  const std::vector<std::string> converted = inked(strip());
  ASSERT_FALSE(converted.empty());
  vth_guid("a", 0);
  const std::vector<std::string> letter = inked(strip());
  EXPECT_NE(letter, converted);
  prim_->attr = (attr & ~0x1Fu) | 19;
  vth_guid("a", 0);
  EXPECT_EQ(inked(strip()), converted) << "the line set's 'a'";
  prim_->attr = attr;
  vth_guid("a", 0);
  EXPECT_EQ(inked(strip()), letter);
}

TEST_F(VthGuidance, ARepaintDrawsTheLineAgainUnlessThePaintHookPainted) {
  vth_guid("Amount of the withdrawal", 0);
  const std::vector<std::string> text = inked(strip());
  ASSERT_FALSE(text.empty());
  // Without a hook, and with one that answers 0: the line again.
  repaint();
  EXPECT_EQ(inked(strip()), text);
  vth_tdeb(70, paintHook);
  prim_->minmaxPending = 3;
  repaint();
  EXPECT_EQ(g_hookCalls, 1);
  EXPECT_EQ(inked(strip()), text);
  EXPECT_EQ(prim_->minmaxPending, 0);
  // A hook that answers that it painted stops the redraw: the erased area
  // stays as the hook left it.
  g_hookAnswer = 1;
  prim_->minmaxPending = 3;
  repaint();
  EXPECT_EQ(g_hookCalls, 2);
  EXPECT_TRUE(inked(strip()).empty());
  EXPECT_EQ(prim_->minmaxPending, 0);
  // The dialogue made current again shows its guidance again.
  ASSERT_EQ(vth_dial_parallelSwitch(dd()->dialNo), 0);
  EXPECT_EQ(inked(strip()), text);
}

}  // namespace
