// Soft keys on the screen, headless: menu bars as action-bar entries with
// their items and nested submenus, push buttons under a list window, list
// boxes and the drop-down list behind a combo button, the tool bar's
// labels, dimming and the dialogue switch.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../skh_bar.h"
#include "skh_setfile.h"
#include "veq/bind.h"
#include "veq/bind_fih.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/vth_key.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_func.h"
#include "veq/pm_ctl.h"
#include "veq/skh.h"
#include "veq/skh_set.h"
#include "veq/tlv.h"
#include "veq/vth.h"
#include "veq/vth_pb.h"
#include "veq/vth_pm.h"
#include "veq/vth_sipb.h"
#include "veq/vth_tbar.h"

namespace {

using namespace skhtest;

class SkhDisp : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    root_ = std::filesystem::path(run ? run : "/tmp") /
            ("skhdisp-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    setenv("VEQ_PATH", root_.c_str(), 1);
    setenv("VEQ_SYSPATH", root_.c_str(), 1);
    setenv("VEQ_DISPLAY", "headless", 1);
    unsetenv("VEQ_PRIVATE");
    unsetenv("VEQ_OPT");
    setenv("VEQ_PWIN", "S{cb,sf,sm,me}", 1);  // a primary window with an action bar
    com_fwopt(nullptr);
    // A menu set: a key with only a secondary action, one with both, a
    // hidden key, a disabled key behind a group mark, a level switch.
    writeSet(root_, "D", "MENU",
             levels({cat({key(0, "Cash", "", "", "T", "cash"), key(1, "Both", "T", "one", "T", "two"),
                          key(2, "@Hidden", "", "", "T", "x"), key(3, "_Off", "", "", "T", "off", "g"),
                          key(4, "More", "", "", "s", "2")}),
                     cat({key(0, "Deep", "", "", "T", "deep")})}));
    writeSet(root_, "D", "KEEP", levels({key(0, "Kept", "", "", "T", "k")}));
    writeSet(root_, "D", "BTN",
             levels({cat({key(0, "~Pay", "", "", "T", "pay"), key(1, "_Never", "", "", "T", "n"),
                          key(2, "@Hidden", "", "", "T", "h"), key(3, "Go", "", "", "k", "8/5")})}));
    writeSet(root_, "D", "BTN2", levels({key(0, "~Other", "", "", "T", "o")}));
    writeSet(root_, "D", "LIST",
             levels({cat({key(0, "Savings account", "", "", "T", "s"), key(1, "@Hidden", "", "", "T", "h"),
                          key(2, "Cheque", "", "", "T", "c")})}));
    writeSet(root_, "D", "TB", levels({cat({key(0, "One", "", "", "T", "1"), key(1, "", "", "", "T", "2"),
                                             key(2, "Three\\tF3", "", "", "T", "3")})}));
    ASSERT_NE(comOpenDll(), nullptr);
    int32_t *st = nullptr;
    ASSERT_EQ(fih_Open(&st), 0);
    ASSERT_EQ(hoi_pball(&pb_, 0), 0);
    ASSERT_EQ(hoi_ddstart(pb_), 0);
    curr_ = tlv_open(nullptr, 1024, 0, "curr", 0, nullptr);
    ASSERT_NE(curr_, nullptr);
    hoi_cddr()->globalCurr = curr_;
    hoi_cddr()->curr = curr_;
    ASSERT_EQ(vth_pmin(), 1);
    ASSERT_EQ(hoi_func(0, 0, &pb_), 0);
    ASSERT_EQ(hoi_func(2, 0, &pb_), 0);
    VTH_GLOB *g = vth_glob();
    ASSERT_NE(g, nullptr);
    if (g->primary == nullptr) {
      ASSERT_EQ(vth_open(hoi_cddr()->cur), 0);
    }
    prim_ = vth_glob()->primary;
    ASSERT_NE(prim_, nullptr);
    if (pm_windowFromId(prim_->frame, FID_MENU) == 0)
      pm_createWindow(prim_->frame, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 0, 0, 0, prim_->frame, PM_HWND_TOP,
                      FID_MENU, nullptr, nullptr);
    ASSERT_NE(pm_windowFromId(prim_->frame, FID_MENU), 0u) << "the primary window has an action bar";
  }
  void TearDown() override {
    skh_setOptT(-1);
    skh_cld(0);
    for (VTH_LS *ls : lists_) vth_clls(ls);
    hoi_func(1, 0, &pb_);
    hoi_ddend();
    hoi_pbfree(&pb_);
    tlv_close(curr_);
    comCloseDll();
    std::filesystem::remove_all(root_);
    unsetenv("VEQ_PWIN");
  }
  SKH_BAR *insert(const char *name, int level = 1) {
    SKH_BAR *bar = nullptr;
    EXPECT_EQ(skh_qins(level, name, "D", &bar), 0) << name;
    return bar;
  }
  VTH_LS *listWindow(int32_t kind) {
    VTH_LS *ls = vth_opls("List", 10, 40, 0, 0, kind, nullptr, 0, 0, 0);
    EXPECT_NE(ls, nullptr);
    if (ls == nullptr) return nullptr;
    lists_.push_back(ls);
    if (kind != VTH_KIND_LISTBOX) vth_opwi(ls, 0, 0, 0, 2, 2, 10, 40);
    return ls;
  }
  static std::vector<int> keyValues(VTH_MENU *node) {
    std::vector<int> v;
    for (VTH_MENU *c = node != nullptr ? node->children : nullptr; c != nullptr; c = c->next) v.push_back(c->keyValue);
    return v;
  }
  static std::string itemText(PM_HWND menu, uint16_t id) {
    char t[64] = {};
    pm_sendMsg(menu, MM_QUERYITEMTEXT, static_cast<PM_MP>(id | sizeof t << 16), reinterpret_cast<PM_MP>(t));
    return t;
  }
  PM_HWND actionBar() const { return pm_windowFromId(prim_->frame, FID_MENU); }
  // The action-bar entry of a bar, or null.
  VTH_MENU *entryOf(SKH_BAR *bar) const {
    for (VTH_MENU *n = prim_->menus; n != nullptr; n = n->next)
      if (n->bar == bar) return n;
    return nullptr;
  }
  static std::string drain() {
    std::string bytes;
    for (int b; (b = vth_pmkb(0, nullptr, 0, 0)) >= 0;) bytes += static_cast<char>(b);
    return bytes;
  }
  std::filesystem::path root_;
  KOZ_PB *pb_ = nullptr;
  TLV_ADM *curr_ = nullptr;
  VTH_LS *prim_ = nullptr;
  std::vector<VTH_LS *> lists_;
};

TEST_F(SkhDisp, AMenuBarIsAnActionBarEntryWhoseKeysBecomeItems) {
  SKH_BAR *bar = insert("MENU");
  ASSERT_EQ(skh_qkind(bar), 1);
  ASSERT_EQ(skh_displ(), 0);
  VTH_MENU *node = entryOf(bar);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(skh_qshown(bar), 1);
  EXPECT_EQ(itemText(actionBar(), node->id), "MENU1") << "no level label: the set's name and level";
  // Before it is built the submenu holds the placeholder only.
  ASSERT_EQ(keyValues(node), std::vector<int>{VTH_MENU_PLACEHOLDER});
  EXPECT_EQ(itemText(node->menu, node->children->id), "******");
  ASSERT_EQ(skh_qaab(prim_, node, bar), 0);
  // '@' gives no item; both actions give 'b' and 'B'; the group mark a
  // separator (value 0) before the disabled key.
  EXPECT_EQ(keyValues(node), (std::vector<int>{'a', 'b', 'B', 0, 'd', 'e'}));
  VTH_MENU *off = node->children->next->next->next->next;
  EXPECT_EQ(off->disabled, 1);
  EXPECT_EQ(itemText(node->menu, off->id), "Off");
  VTH_MENU *more = off->next;
  EXPECT_EQ(more->kind, VTH_MENU_SUB);
  EXPECT_EQ(skh_qansw(), bar) << "building makes the bar answering";
  // Nested submenus: the "s" key's level gives the submenu's items; the bar
  // is back on its own level afterwards.
  ASSERT_EQ(vth_sumenu(prim_, node, 0), 0);
  EXPECT_EQ(keyValues(more), std::vector<int>{'a'});
  EXPECT_EQ(more->level, 2);
  int level = 0;
  skh_qline(0, bar, &level);
  EXPECT_EQ(level, 1);
  // Depth 7 or more builds nothing.
  vth_rmme(0, more);
  ASSERT_EQ(vth_sumenu(prim_, more, 7), 0);
  EXPECT_TRUE(keyValues(more).empty());
  // Choosing an item queues its key event.
  pm_sendMsg(prim_->client, WM_MENUSELECT, static_cast<PM_MP>(node->children->next->next->id | 1u << 16),
             static_cast<PM_MP>(node->menu));
  EXPECT_EQ(drain(), "\x1c\x04" "B");
  // Deleting the bar takes its entry off.
  ASSERT_EQ(skh_qdel(bar), 0);
  EXPECT_EQ(prim_->menus, nullptr);
}

TEST_F(SkhDisp, ASubmenuIsBuiltWhenItOpensAndADropDownMenuPopsUp) {
  SKH_BAR *bar = insert("MENU");
  skh_displ();
  VTH_MENU *node = entryOf(bar);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(keyValues(node), std::vector<int>{VTH_MENU_PLACEHOLDER});
  // Opening it builds it: the placeholder is gone by the time it shows.
  pm_sendMsg(prim_->client, WM_INITMENU, static_cast<PM_MP>(node->id), static_cast<PM_MP>(node->menu));
  EXPECT_EQ(keyValues(node), (std::vector<int>{'a', 'b', 'B', 0, 'd', 'e'}));
  EXPECT_EQ(skh_qansw(), bar);

  VTH_LS *ls = listWindow(VTH_KIND_TEXT);
  const PM_RECT rect{40, 100, 140, 116};
  EXPECT_EQ(skh_qddl(ls, &rect), 1) << "no drop-down bar";
  SKH_BAR *dm = nullptr;
  ASSERT_EQ(skh_gact(ls, -1, 1, 0, "D", "MENU>dm", &dm), 0);
  ASSERT_EQ(skh_qkind(dm), 32);
  skh_displ();
  ASSERT_EQ(skh_qddl(ls, &rect), 0);
  VTH_MENU *popup = ls->popupNode;
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->kind, VTH_MENU_POPUP);
  EXPECT_EQ(vth_glob()->popupNode, popup);
  EXPECT_EQ(ls->popupShown, 2);
  EXPECT_EQ(keyValues(popup), (std::vector<int>{'a', 'b', 'B', 0, 'd', 'e'}));
  // It opens at the rectangle's bottom edge and its right edge less the
  // cell height (at most 15).
  PM_POINT pts[2] = {{rect.xLeft, rect.yBottom}, {rect.xRight, rect.yTop}};
  pm_mapWindowPoints(ls->client, PM_HWND_DESKTOP, pts, 2);
  int32_t x = 0, y = 0;
  vth_acme_lastPoint(&x, &y);
  EXPECT_EQ(x, pts[1].x - std::min<int32_t>(ls->cellCy, 15));
  EXPECT_EQ(y, pts[0].y);
  // The nested "s" key's submenu is built ahead.
  VTH_MENU *more = popup->children;
  while (more != nullptr && more->keyValue != 'e') more = more->next;
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(keyValues(more), std::vector<int>{'a'});
  // Choosing an item of the popup queues its event.
  drain();
  pm_sendMsg(prim_->client, WM_MENUSELECT, static_cast<PM_MP>(popup->children->id | 1u << 16),
             static_cast<PM_MP>(popup->menu));
  EXPECT_EQ(drain(), "\x1c\x04" "a");
  // Closing it: the bar back home, the popup gone.
  vth_rmme(0, popup);
  EXPECT_EQ(ls->popupNode, nullptr);
  EXPECT_EQ(vth_glob()->popupNode, nullptr);
  EXPECT_EQ(ls->popupShown, 0);
  int level = 0;
  skh_qline(0, dm, &level);
  EXPECT_EQ(level, 1);
  // Deleting the bar while its popup is open closes the popup.
  ASSERT_EQ(skh_qddl(ls, &rect), 0);
  ASSERT_NE(ls->popupNode, nullptr);
  ASSERT_EQ(skh_qdel(dm), 0);
  EXPECT_EQ(ls->popupNode, nullptr);
  EXPECT_EQ(vth_glob()->popupNode, nullptr);
}

int hookA(int) { return 11; }
int hookB(int) { return 12; }
int hookSwitch(PM_MP) { return 13; }

TEST_F(SkhDisp, EventHookSettersGiveThePreviousValue) {
  const VTH_EVPROC oldCb = vth_evme_callBack(hookA);
  EXPECT_EQ(vth_evme_callBack(hookB), hookA);
  EXPECT_EQ(vth_evme_callBack(oldCb), hookB);
  const VTH_EVPROC oldOp = vth_evme_dialopBack(hookA);
  EXPECT_EQ(vth_evme_dialopBack(oldOp), hookA);
  const VTH_SWPROC oldSw = vth_evme_switchBack(hookSwitch);
  EXPECT_EQ(vth_evme_switchBack(oldSw), hookSwitch);
  for (int32_t (*set)(int32_t) : {vth_evme_exit, vth_evme_menu, vth_evme_toolBar, vth_evme_activDB}) {
    const int32_t old = set(77);
    EXPECT_EQ(set(old), 77);
  }
  EXPECT_EQ(vth_drme(1234), 1234);
  EXPECT_EQ(vth_dlgmsg(5), vth_glob());
  EXPECT_EQ(vth_glob()->dlgMsg, 5);
}

TEST_F(SkhDisp, RetitlingDisablingAndAHelpItem) {
  SKH_BAR *bar = insert("MENU");
  skh_displ();
  VTH_MENU *node = entryOf(bar);
  ASSERT_NE(node, nullptr);
  const auto disabled = [&] {
    return static_cast<uint32_t>(pm_sendMsg(actionBar(), MM_QUERYITEMATTR, static_cast<PM_MP>(node->id), MIA_DISABLED));
  };
  EXPECT_EQ(vth_adme(VTH_ADME_DISABLE, 0, nullptr, nullptr, bar, 0, 0), node);
  EXPECT_EQ(disabled(), MIA_DISABLED);
  EXPECT_EQ(vth_adme(VTH_ADME_ENABLE, 0, nullptr, nullptr, bar, 0, 0), node);
  EXPECT_EQ(disabled(), 0u);
  EXPECT_EQ(vth_adme(VTH_ADME_TEXT, 0, node, "_Renamed", bar, 'x', 0), node);
  EXPECT_EQ(itemText(actionBar(), node->id), "Renamed");
  EXPECT_EQ(disabled(), MIA_DISABLED);
  const auto count = [&] { return static_cast<int>(pm_sendMsg(actionBar(), MM_QUERYITEMCOUNT, 0, 0)); };
  const int before = count();
  EXPECT_EQ(vth_adme(VTH_ADME_HELP, 0, nullptr, "Help", nullptr, 0, 0), nullptr);
  EXPECT_EQ(count(), before + 1);
  EXPECT_EQ(static_cast<int>(pm_sendMsg(actionBar(), MM_ITEMIDFROMPOSITION, static_cast<PM_MP>(before), 0)), 0)
      << "the help item is last with id 0";
  EXPECT_EQ(vth_qyme(node, 0), bar);
  EXPECT_EQ(vth_qyme(node, 1), nullptr);
  EXPECT_EQ(vth_qyme(node, 2), nullptr);
  // Reloading a shown menu bar keeps its entry, retitled, with the
  // placeholder back.
  ASSERT_EQ(skh_qaab(prim_, node, bar), 0);
  ASSERT_EQ(skh_qexc(1, "KEEP", "D", bar), 0);
  EXPECT_EQ(entryOf(bar), node);
  EXPECT_EQ(itemText(actionBar(), node->id), "KEEP1");
  EXPECT_EQ(keyValues(node), std::vector<int>{VTH_MENU_PLACEHOLDER});
}

TEST_F(SkhDisp, AnEmptiedBarLeavesTheScreenAndAReloadShowsItAgain) {
  SKH_BAR *bar = insert("MENU");
  skh_displ();
  ASSERT_NE(entryOf(bar), nullptr);
  ASSERT_EQ(skh_qempty(bar), 0);
  EXPECT_EQ(entryOf(bar), nullptr);
  EXPECT_EQ(skh_qisempty(bar), 1);
  skh_displ();
  EXPECT_EQ(entryOf(bar), nullptr) << "an empty bar is not shown";
  ASSERT_EQ(skh_qexc(1, "KEEP", "D", bar), 0);
  skh_displ();
  ASSERT_NE(entryOf(bar), nullptr);
  EXPECT_EQ(itemText(actionBar(), entryOf(bar)->id), "KEEP1");
}

TEST_F(SkhDisp, TheKeptBarStaysLastAndOptionTRemovesDimmedEntries) {
  SKH_BAR *kept = insert("KEEP");
  skh_qtype(kept, 0x8000, nullptr, -1);
  skh_displ();
  SKH_BAR *later = insert("MENU");
  skh_displ();
  ASSERT_NE(prim_->menus, nullptr);
  VTH_MENU *last = prim_->menus;
  while (last->next != nullptr) last = last->next;
  EXPECT_EQ(last->bar, kept) << "the kept bar's entry stays last";
  EXPECT_EQ(prim_->menus->bar, later);
  // Without option t dimming disables the entry; with it the entry goes and
  // the next display adds it again.
  ASSERT_EQ(skh_dimm(later, 1), 0);
  EXPECT_EQ(skh_qdimmed(later), 1);
  EXPECT_NE(entryOf(later), nullptr);
  ASSERT_EQ(skh_dimm(later, 0), 1) << "the old state";
  EXPECT_EQ(skh_qdimmed(later), 0);
  skh_setOptT(1);
  ASSERT_EQ(skh_dimm(later, 1), 0);
  EXPECT_EQ(entryOf(later), nullptr);
  EXPECT_EQ(skh_qshown(later), 0);
  skh_displ();
  EXPECT_NE(entryOf(later), nullptr);
}

TEST_F(SkhDisp, PushButtonsUnderAListWindow) {
  VTH_LS *ls = listWindow(VTH_KIND_TEXT);
  ASSERT_NE(ls, nullptr);
  EXPECT_EQ(vth_sipb(ls), 0) << "no push-button bar yet";
  SKH_BAR *bar = nullptr, *other = nullptr;
  ASSERT_EQ(skh_gact(ls, -1, 0, 0, "D", "BTN>pb", &bar), 0);
  ASSERT_EQ(skh_gact(ls, -1, 0, 0, "D", "BTN2>pb", &other), 0);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(skh_qkind(bar), 4);
  PM_SWP before{};
  pm_queryWindowPos(ls->frame, &before);
  skh_displ();
  // The first button grows the window by the rows the buttons take.
  PM_SWP after{};
  pm_queryWindowPos(ls->frame, &after);
  EXPECT_EQ(after.cy, before.cy + ls->buttonRows * ls->cellCy);
  // '@' gives no button: Pay, Never, Go and the other bar's Other.
  ASSERT_EQ(vth_pbCount(ls), 4);
  VTH_PB *pay = vth_pbFirst(ls), *never = pay->next, *go = never->next, *oth = go->next;
  EXPECT_STREQ(pay->text, "~Pay");
  EXPECT_EQ(pay->mnemonic, 'P');
  EXPECT_EQ(pay->keyValue, 'a');
  EXPECT_EQ(go->keyValue, 'd');
  EXPECT_EQ(never->permDisabled, 1);
  EXPECT_EQ(pm_isWindowEnabled(never->hwnd), 0);
  EXPECT_EQ(pay->x, 2);
  EXPECT_EQ(never->x, pay->x + pay->cx + 2);
  EXPECT_GT(ls->buttonRows, 0);
  const VTH_LS *p = vth_glob()->primary;
  const int32_t d = p->cellCy - p->descender;
  EXPECT_EQ(vth_sipb(ls), ((d / 2) + d + 2) / ls->cellCy + 1);
  // Dimming one bar's buttons leaves the other's alone; undimming keeps the
  // '_' button disabled.
  ASSERT_EQ(skh_dimm(bar, 1), 0);
  EXPECT_EQ(pm_isWindowEnabled(pay->hwnd), 0);
  EXPECT_NE(pm_isWindowEnabled(oth->hwnd), 0);
  ASSERT_EQ(skh_dimm(bar, 0), 1) << "the old state";
  EXPECT_NE(pm_isWindowEnabled(pay->hwnd), 0);
  EXPECT_EQ(pm_isWindowEnabled(never->hwnd), 0);
  // The focus on the window's client moves to the first button; back again
  // when a button has it and the window is activated once more.
  pm_setFocus(ls->client);
  ASSERT_EQ(vth_acpb(ls), 1);
  EXPECT_EQ(ls->curButton, pay);
  EXPECT_EQ(pm_queryFocus(), pay->hwnd);
  EXPECT_EQ(ls->inputState, 2);
  ASSERT_EQ(vth_acpb(ls), 1);
  EXPECT_EQ(ls->curButton, nullptr);
  EXPECT_EQ(pm_queryFocus(), ls->client);
  // The mnemonic presses the button: its key event is queued.
  drain();
  EXPECT_EQ(vth_scpb(ls, 'p'), 1);
  vth_peek();
  EXPECT_EQ(drain(), "\x1c\x04" "a");
  EXPECT_EQ(vth_scpb(ls, 'Z'), 0);
  // Ids run 1000 to 1999 and start again.
  ls->buttonCounter = 999;
  VTH_PB *b1 = vth_adpb(ls, nullptr, "X", 4, 'x');
  VTH_PB *b2 = vth_adpb(ls, nullptr, "Y", 4, 'y');
  ASSERT_NE(b1, nullptr);
  ASSERT_NE(b2, nullptr);
  EXPECT_EQ(b1->id, 1999);
  EXPECT_EQ(b2->id, 1000);
  // Deleting the bar takes its buttons.
  ASSERT_EQ(skh_qdel(bar), 0);
  EXPECT_EQ(vth_pbCount(ls), 3);
  // Closing the window: the other bar forgets it and is not shown.
  vth_clls(ls);
  lists_.clear();
  EXPECT_EQ(skh_qwindow(other), nullptr);
  EXPECT_EQ(skh_qshown(other), 0);
  skh_displ();  // nothing to show it in
  EXPECT_EQ(skh_qshown(other), 0);
}

TEST_F(SkhDisp, ListBoxesFillSelectAndReport) {
  VTH_LS *ls = listWindow(VTH_KIND_LISTBOX);
  ASSERT_NE(ls, nullptr);
  vth_glob()->lbId = 5999;
  ASSERT_NE(vth_oplb(0, ls, 1, 1, 8, 30), nullptr);
  ASSERT_NE(ls->listBox, 0u);
  EXPECT_EQ(pm_windowFromId(ls->client, 5999), ls->listBox);
  EXPECT_EQ(vth_glob()->lbId, 6000);
  EXPECT_EQ(vth_adlb(1, ls, nullptr, 0), 1);
  vth_adlb(3, ls, "first", 0);
  vth_adlb(3, ls, "second", 0);
  vth_adlb(2, ls, nullptr, 0);
  EXPECT_EQ(static_cast<int>(pm_sendMsg(ls->listBox, LM_QUERYITEMCOUNT, 0, 0)), 2);
  // Nothing selected in a single-selection list: -1.
  vth_selb(ls);
  int32_t v = 0;
  ASSERT_EQ(vth_fifo(0, &v), 1);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(vth_fifo(0, &v), -1);
  vth_adlb(4, ls, nullptr, 2);
  vth_selb(ls);
  ASSERT_EQ(vth_fifo(0, &v), 1);
  EXPECT_EQ(v, 1) << "0-based positions";
  vth_rmlb(0, ls);
  EXPECT_EQ(static_cast<int>(pm_sendMsg(ls->listBox, LM_QUERYITEMCOUNT, 0, 0)), 0);
  // A second list window takes id 5000 again.
  VTH_LS *ls2 = listWindow(VTH_KIND_LISTBOX);
  ASSERT_NE(vth_oplb(4, ls2, 1, 1, 8, 30), nullptr);
  EXPECT_EQ(pm_windowFromId(ls2->client, 5000), ls2->listBox);
  // Multiple selection: every selected position.
  vth_adlb(3, ls2, "a", 0);
  vth_adlb(3, ls2, "b", 0);
  vth_adlb(3, ls2, "c", 0);
  vth_salb(1, ls2);
  vth_adlb(5, ls2, nullptr, 2);
  vth_selb(ls2);
  std::vector<int32_t> got;
  while (vth_fifo(0, &v) == 1) got.push_back(v);
  EXPECT_EQ(got, (std::vector<int32_t>{0, 2}));
  // Another kind of window gets no list box.
  EXPECT_EQ(vth_oplb(0, listWindow(VTH_KIND_TEXT), 1, 1, 8, 30), nullptr);
}

TEST_F(SkhDisp, TheComboButtonDropsDownTheBarsList) {
  VTH_LS *ls = listWindow(VTH_KIND_TEXT);
  ASSERT_NE(ls, nullptr);
  const PM_RECT rect{40, 100, 140, 116};
  // Without a drop-down bar nothing opens.
  ASSERT_EQ(vth_combo(ls, 1, &rect), 1);
  EXPECT_EQ(ls->listBox, 0u);
  SKH_BAR *bar = nullptr;
  ASSERT_EQ(skh_gact(ls, -1, 1, 0, "D", "LIST>dl", &bar), 0);
  ASSERT_EQ(skh_qkind(bar), 8);
  skh_displ();
  ASSERT_EQ(vth_combo(ls, 1, &rect), 1);
  ASSERT_NE(ls->listBox, 0u);
  EXPECT_EQ(ls->ddBar, bar);
  EXPECT_EQ(ls->popupShown, 1);
  EXPECT_EQ(static_cast<int>(pm_sendMsg(ls->listBox, LM_QUERYITEMCOUNT, 0, 0)), 2) << "the '@' key has no line";
  EXPECT_EQ(skh_xddl(0), 0);
  EXPECT_EQ(skh_xddl(1), 2);
  EXPECT_EQ(skh_xddl(2), -1);
  const int32_t bx = pm_querySysValue(SV_CXSIZEBORDER);
  EXPECT_GE(ls->ddW, ls->lbWidest + 2 * bx + 15);
  EXPECT_GE(ls->ddW, rect.xRight - rect.xLeft);
  EXPECT_EQ(ls->ddH, 2 * ls->ddLineH);
  PM_SWP swp{};
  pm_queryWindowPos(ls->listBox, &swp);
  EXPECT_EQ(swp.x, ls->ddX);
  // Near the screen's bottom it opens above its field.
  const PM_RECT low{40, -4000, 140, -3984};
  ASSERT_EQ(vth_crlb(0, ls, bar, &low), 1);
  PM_SWP pf{}, wf{};
  pm_queryWindowPos(vth_glob()->primary->frame, &pf);
  pm_queryWindowPos(ls->frame, &wf);
  const int32_t y = pf.y + wf.y + 2 * pm_querySysValue(SV_CYSIZEBORDER) + low.yBottom;
  ASSERT_LT(y - ls->ddH + 1, 0);
  EXPECT_EQ(ls->ddY, y + (low.yTop - low.yBottom));
  // A second drop-down while one is open is refused; closing releases it.
  EXPECT_EQ(vth_crlb(6000, ls, bar, &rect), -1);
  ASSERT_EQ(vth_delb(ls), 1);
  EXPECT_EQ(ls->listBox, 0u);
  EXPECT_EQ(ls->popupShown, 0);
}

TEST_F(SkhDisp, ToolBarLabelsAndTheSwitchMark) {
  VTH_TBAR *tbar = vth_tbar_current();
  ASSERT_NE(tbar, nullptr);
  PM_HWND w = pm_createWindow(PM_HWND_DESKTOP, WC_STATIC, "tb", 0, 0, 0, 300, 20, 0, PM_HWND_TOP, 0, nullptr, nullptr);
  ASSERT_EQ(vth_tbar_attach(w, 0, VTH_TBAR_TOP, 3, nullptr, nullptr, nullptr, 0, 0, nullptr), 0);
  ASSERT_NE(vth_tbar_set(w, VTH_TBAR_SOFTKEY, "tbsk"), 0);
  TLV_ADM *buf = tlv_openUsr("tbsk", 0, 1024);
  ASSERT_NE(buf, nullptr);
  const auto item = [&](const char *name) {
    char t[64] = {};
    return tlv_rfid(buf, name, sizeof t - 1, t) > 0 ? std::string(t) : std::string("(none)");
  };
  SKH_BAR *one = insert("TB");
  ASSERT_EQ(skh_qkind(one), 64);
  skh_displ();
  EXPECT_EQ(item("key[1]"), "One");
  EXPECT_EQ(item("key[3]"), "Three\tF3");
  EXPECT_EQ(skh_emptyKey(1), 1) << "an empty label";
  EXPECT_EQ(item("swsk"), "") << "one bar on its home level";
  EXPECT_EQ(vth_tbar_getsoftkeyqel(), one);
  // An empty key's event goes to the tool bar's own handling.
  skh_qset(0, nullptr, one);
  char text[16];
  int kt = 0, kv = 0;
  EXPECT_EQ(skh_getkey(4, 'b', text, sizeof text, &kt, &kv), -1);
  SKH_BAR *two = insert("TB");
  two->shown = false;
  skh_displ();
  EXPECT_EQ(item("swsk"), "<>") << "two tool-bar bars";
  skh_qdel(two);
  skh_qdel(one);
  tlv_close(buf);
  vth_tbar_detach(w);
  pm_destroyWindow(w);
}

TEST_F(SkhDisp, ADialogueSwitchDimsTheOldDialoguesBars) {
  VTH_LS *ls = listWindow(VTH_KIND_TEXT);
  // Two dialogues of one parallel group.
  HOI_DD base{}, a{}, b{};
  base.dialNo = 40;
  a.dialNo = 41;
  b.dialNo = 42;
  a.base = b.base = &base;
  SKH_BAR *menuA = insert("MENU"), *buttonsA = nullptr;
  ASSERT_EQ(skh_gact(ls, -1, 0, 0, "D", "BTN>pb", &buttonsA), 0);
  skh_displ();
  menuA->dialNo = buttonsA->dialNo = 41;
  VTH_MENU *node = entryOf(menuA);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(skh_qshown(buttonsA), 1);
  const auto entryDisabled = [&] {
    return static_cast<uint32_t>(pm_sendMsg(actionBar(), MM_QUERYITEMATTR, static_cast<PM_MP>(node->id), MIA_DISABLED));
  };
  ASSERT_EQ(skh_chgd(&b, &a), 0);
  EXPECT_EQ(entryDisabled(), MIA_DISABLED);
  EXPECT_EQ(pm_isWindowEnabled(vth_pbFirst(ls)->hwnd), 0);
  EXPECT_EQ(skh_qdimmed(menuA), 0) << "the bar's own dimmed flag is kept";
  ASSERT_EQ(skh_chgd(&a, &b), 0);
  EXPECT_EQ(entryDisabled(), 0u);
  EXPECT_NE(pm_isWindowEnabled(vth_pbFirst(ls)->hwnd), 0);
}

}  // namespace
