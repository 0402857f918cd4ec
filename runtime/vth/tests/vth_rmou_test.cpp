// The right mouse button's action, popup menus at the pointer and ordinary
// dialog boxes under the runtime's control, driven headless as an operator
// would: keys typed into the box and the popup menu while they wait.
#include <functional>
#include <string>

#include "../../dmi/tests/dmi_box_fixture.h"
#include "../../skh/tests/skh_setfile.h"
#include "veq/skh.h"
#include "veq/vth_clip.h"
#include "veq/vth_rmou.h"
#include "veq/vth_ttip.h"

namespace {

using dmitest::Model;

PM_HWND g_rmouBox = 0;  // the window of the box a script drives

class VthRmou : public DmiBoxTest {
 protected:
  void SetUp() override {
    DmiBoxTest::SetUp();
    if (HasFatalFailure()) return;
    // The popup's set: a text action, a key that ends a box, a model
    // command; and a box whose one button pops it up.
    namespace s = skhtest;
    s::writeSet(base_, "models", "POP",
                s::levels({s::cat({s::key(0, "Copy IBAN", "", "", "T", "DE12 5001 0517 0648 4898 90"),
                                   s::key(1, "Help", "", "", "k", "8/8"), s::key(2, "Quote", "", "", "t", "quoted")})}));
    write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}}, {"x", 1, 13}}});
    ASSERT_EQ(attachModel("main"), 0);
    free(dd()->modelDir);
    dd()->modelDir = strdup("models");
    vth_pmkb(1, nullptr, 0, 0);
  }
  void TearDown() override {
    dmitest::fs::remove(base_ / "models" / "POP.SK");
    DmiBoxTest::TearDown();
  }
  static dbxtest::fx_box popupBox() {
    dbxtest::fx_box b(dbxtest::fx_frame("Payee", 160, 60));
    b.controls.push_back(dbxtest::fx_push("MORE", "More", 0, 10, 8, {dbxtest::fx_text(DBR_I_SELECT, "UPOP")}));
    return b;
  }
  void setAction(const std::string &text) {
    if (text.empty()) {
      tlv_ditem(curr_, TLV_TEXT, "RIGHTMOUSEACTION");
      return;
    }
    tlv_witem(curr_, TLV_TEXT, "RIGHTMOUSEACTION", static_cast<int32_t>(text.size() + 1), text.c_str());
  }
  // The queued entries as text (28, type, value per key).
  static std::string queued() {
    std::string s;
    int t = 0, v = 0;
    while (vth_evme_takeKey(&t, &v) == 1) s += std::to_string(t) + "/" + std::to_string(v) + " ";
    return s;
  }
  // A step that runs once ready() holds (checked at each of the driver's
  // ticks): keys for a popup wait until it is open, keys for the box until
  // the popup has gone.
  static void retry(const std::function<bool()> &ready, const std::function<void()> &act, int ticks = 0) {
    if (ready()) {
      act();
    } else if (ticks > 5000) {
      ADD_FAILURE() << "a step's moment never came: popup " << (vth_glob()->popupNode != nullptr) << " state " << vth_glob()->primary->popupShown << " steps left " << dmibox::script().size();
      dmibox::script().clear();
      // The box under test ends: closed (kind 5), then the next dialogue (9).
      if (VTH_GLOB *g = vth_glob(); g->popupNode != nullptr) vth_closePopup(g->popupNode);
      if (g_rmouBox != 0) {
        pm_postMsg(g_rmouBox, WM_CLOSE, 0, 0);
        pm_postMsg(g_rmouBox, WM_COMMAND, 1, static_cast<PM_MP>(CMDSRC_ACCELERATOR));
      }
    } else {
      dmibox::script().push_front({[ready, act, ticks] { retry(ready, act, ticks + 1); }, false});
    }
  }
  void when(std::function<bool()> ready, std::function<void()> act) {
    then([ready, act] { retry(ready, act); }, false);
  }
  static bool popupOpen() { return vth_glob()->popupNode != nullptr && vth_glob()->primary->popupShown == 3; }
  static bool popupGone() { return vth_glob()->popupNode == nullptr; }
  static void key(uint16_t vk, uint8_t scan, uint16_t ch) {
    const uint16_t flags = static_cast<uint16_t>(KC_VIRTUALKEY | KC_SCANCODE | (ch != 0 ? KC_CHAR : 0));
    pm_headlessKey(flags, scan, ch, vk);
    pm_headlessKey(static_cast<uint16_t>(flags | KC_KEYUP | KC_PREVDOWN), scan, ch, vk);
  }
  void inPopup(uint16_t vk, uint8_t scan, uint16_t ch) { when(popupOpen, [=] { key(vk, scan, ch); }); }
  void enterKey() { inPopup(VK_NEWLINE, 0x1C, 0x0D); }
  void down() { inPopup(VK_DOWN, 0x50, 0); }
  void escape() { inPopup(VK_ESC, 0x01, 0x1B); }
  void space() { when(popupGone, [] { key(VK_SPACE, 0x39, ' '); }); }
  std::string copied_;
  static std::string clipboard() {
    char text[128] = {};
    int format = -1;
    int32_t need = 0;
    return vth_cbget(&format, text, sizeof text - 1, &need) == 1 ? std::string(text) : std::string();
  }
};

TEST_F(VthRmou, TheRightMouseActionByItsLetter) {
  struct Case {
    std::string action;
    int result;
    std::string keys;
  };
  const std::string tooLong = "k" + std::string(21, '3') + "/1";
  const Case cases[] = {
      {"", 0, ""},
      {"k3/24", 1, "3/24 "},
      {"k8", 1, "8/0 "},
      {"k" + std::string(20, '0') + "3/5", 0, ""},
      {tooLong, 0, ""},
      {"k3/" + std::string(5000, '9'), 0, ""},
      {"kx/1", 0, ""},
      {"%dial.nosuch", 0, ""},
      {"Xwhatever", 0, ""},
      {"Mother", 1, "28/0 "},
      {"mother", 1, "29/0 "},
  };
  for (const Case &c : cases) {
    setAction(c.action);
    EXPECT_EQ(vth_rmou_action(), c.result) << c.action.substr(0, 30);
    EXPECT_EQ(queued(), c.keys) << c.action.substr(0, 30);
  }
  setAction("");
}

TEST_F(VthRmou, ARightMousePopupQueuesTheChosenSoftKey) {
  setAction("UPOP");
  VTH_LS *ls = vth_opls("List", 5, 20, 0, 0, VTH_KIND_TEXT, nullptr, 0, 0, 0);
  ASSERT_NE(ls, nullptr);
  pm_setFocus(ls->client);
  down();
  enterKey();
  EXPECT_EQ(vth_rmou_action(), 1);
  EXPECT_EQ(pm_queryFocus(), ls->client) << "the focus is back where it was";
  EXPECT_EQ(queued(), "4/98 ") << "the second key of the popup";
  EXPECT_EQ(vth_popup_bar(), nullptr) << "its bar went";
  EXPECT_EQ(vth_glob()->popupNode, nullptr);
  EXPECT_EQ(vth_glob()->primary->popupShown, 0);
  // Left without a choice: nothing queued.
  escape();
  escape();
  EXPECT_EQ(vth_rmou_action(), 1);
  EXPECT_EQ(queued(), "");
  // An action list that gives no bar shows nothing.
  setAction("Unosuchset");
  EXPECT_EQ(vth_rmou_action(), 1);
  EXPECT_EQ(vth_popup_new("models", "nosuchset"), 0);
  EXPECT_EQ(vth_popup_delete(), 0);
  setAction("");
  vth_clls(ls);
}

TEST_F(VthRmou, TheRightButtonAsksTheActionAfterTheSubroutine) {
  setAction("k3/24");
  VTH_LS *ls = vth_opls("List", 5, 20, 0, 0, VTH_KIND_TEXT, nullptr, 0, 0, 0);
  ASSERT_NE(ls, nullptr);
  pm_sendMsg(ls->client, WM_BUTTON2DOWN, 0, 0);
  EXPECT_EQ(queued(), "3/24 ") << "the action's key, no raw right-button event";
  setAction("");
  pm_sendMsg(ls->client, WM_BUTTON2DOWN, 0, 0);
  EXPECT_EQ(queued(), "1/2 ") << "without an action: the right-button event";
  vth_clls(ls);
}

TEST_F(VthRmou, ATooltipActionShowsItsTextAtThePointerOnly) {
  VTH_LS *prim = vth_glob()->primary;
  ASSERT_EQ(vth_ttip_new(), 1);
  PM_POINT inside{20, 20};
  pm_mapWindowPoints(prim->client, PM_HWND_DESKTOP, &inside, 1);
  pm_setPointerPos(inside.x, inside.y);
  setAction("t" + std::string(200, 'x'));
  EXPECT_EQ(vth_rmou_action(), 1);
  EXPECT_EQ(std::string(vth_ttip_text()), std::string(127, 'x'));
  EXPECT_NE(pm_isWindowVisible(vth_ttip_window()), 0);
  // The pointer outside the primary window: no tip.
  pm_setPointerPos(inside.x - 40, inside.y - 40);
  vth_ttip_hide();
  setAction("tOutside");
  EXPECT_EQ(vth_rmou_action(), 1);
  EXPECT_EQ(pm_isWindowVisible(vth_ttip_window()), 0);
  setAction("");
  vth_ttip_delete();
}

TEST_F(VthRmou, ABoxCancelledByItsWindowQueuesTheCancelKeyAndRunsOn) {
  writeBox("AMT", amountBox());
  DbrAdm *adm = dmi_dbox_newDbrAdm(tlv_openUsr("evbox", 0, 256), "boxes", "AMT");
  ASSERT_NE(adm, nullptr);
  const PM_HWND box = dbr_ext_dboxGetHandle(adm->box);
  // Closing the box's window is kind 5; the next-dialogue command ends it.
  EXPECT_EQ(skh_dbox_execute(adm), 2) << "shown";
  pm_postMsg(box, WM_CLOSE, 0, 0);
  pm_postMsg(box, WM_COMMAND, 1, static_cast<PM_MP>(CMDSRC_ACCELERATOR));
  EXPECT_EQ(skh_dbox_execute(adm), 2);
  EXPECT_EQ(queued(), "3/24 ");
  dmi_dbox_deleteDbrAdm(adm);
}

TEST_F(VthRmou, ABoxPopupCopiesATextAndAChosenKeyEndsTheBox) {
  writeBox("POPBOX", popupBox());
  DbrAdm *adm = dmi_dbox_newDbrAdm(tlv_openUsr("evbox", 0, 256), "boxes", "POPBOX");
  ASSERT_NE(adm, nullptr);
  vth_cbput(VTH_CB_TEXT, nullptr, 0, nullptr);
  g_rmouBox = dbr_ext_dboxGetHandle(adm->box);
  EXPECT_EQ(dbox_execute(adm), 2) << "shown";
  then([adm] { dbr_ext_dBoxActivate(adm->box); }, false);
  space();      // the button pops the menu up
  enterKey();   // "Copy IBAN": its text goes to the clipboard, the box goes on
  space();      // again
  when(popupOpen, [this] { copied_ = clipboard(); });  // the first action is done
  down();
  down();
  enterKey();   // "Quote": 3/'c' counts as no key
  space();
  down();
  enterKey();   // "Help": 8/8 ends the box
  EXPECT_EQ(dbox_execute(adm), 2);
  EXPECT_EQ(copied_, "DE12 5001 0517 0648 4898 90");
  EXPECT_EQ(clipboard(), "quoted");
  EXPECT_EQ(queued(), "8/8 ") << "the key stays for the dialogue";
  g_rmouBox = 0;
  dmi_dbox_deleteDbrAdm(adm);
}

TEST_F(VthRmou, BoxTextsResolveTheirFieldReferences) {
  TLV_ADM *buf = tlv_openUsr("boxbuf", 0, 256);
  ASSERT_NE(buf, nullptr);
  tlv_witem(buf, TLV_TEXT, "ACT", 6, "k3/24");
  EXPECT_STREQ(dbox_getText("plain", buf), "plain");
  EXPECT_STREQ(dbox_getText("%boxbuf.ACT", buf), "k3/24");
  EXPECT_EQ(dbox_getText("%boxbuf.NONE", buf), nullptr);
  EXPECT_EQ(dbox_getText(nullptr, buf), nullptr);
  tlv_close(buf);
  EXPECT_EQ(dbox_execute(nullptr), 2);
  EXPECT_EQ(skh_dbox_execute(nullptr), 2);
}

}  // namespace
