// Dialog boxes in a running model, driven headless as an operator would:
// typing, Enter, the Cancel button's key action, keys handed over by the
// window handler, model requests that interrupt the wait; event boxes made
// through VEQ-Basic's hooks; the lookups of boxes and the box pool.
#include "dmi_box_fixture.h"
#include "dmi_sample_box.h"
#include "veq/bas.h"
#include "veq/bind_pool.h"
#include "veq/com_pool.h"
#include "veq/hoi_ddModQ.h"
#include "veq/skh.h"
#include "veq/skh_set.h"
#include "veq/stk_veq.h"
#include "veq/tlv_bid.h"
#include "veq/vth_tbar.h"
#include "bas_cobj.h"

namespace {

using dmitest::Model;

class DmiDbox : public DmiBoxTest {
 protected:
  void boxModel(dmitest::Attrs attrs, const char *after = "dial.after = 1") {
    write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}},
                         {"box", 1, 24, std::move(attrs)},
                         {"after", 1, 13, {}, "", "", after}}});
    ASSERT_EQ(attachModel("main"), 0);
  }
  static dmitest::Attrs amt(dmitest::Attrs more = {}) {
    dmitest::Attrs a{{"fn", "boxes"}, {"ob", "AMT"}, {"db", "dial"}};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
  static bool queued(int type, int value) {
    int t = 0, v = 0;
    return vth_evme_takeKey(&t, &v) == 1 && t == type && v == value;
  }
  // Removes every request of the current dialogue's queue.
  static void drainRequests() {
    char model[HOI_MODQ_MODELSIZE] = {};
    while (hoi_ddModQ_size(hoi_ddModQ_cur()) > 0)
      if (hoi_ddModQ_pullInfo(hoi_ddModQ_cur(), nullptr, model, nullptr, nullptr, nullptr) == 0) break;
  }
};

TEST_F(DmiDbox, EnterEndsTheStepAndTheModelGoesOn) {
  writeBox("AMT", amountBox());
  boxModel(amt(), "dial.after = dial.AMOUNT");
  type("125");
  enter();
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("after"), "125");
  EXPECT_EQ(dmibox::exitsRaised(), 0);
}

TEST_F(DmiDbox, ThePostProcedureKeepsTheBoxOpenWhileTheAmountIsEmpty) {
  writeBox("TRANSFER", dmisample::transferBox());
  boxModel({{"fn", "boxes"}, {"ob", "TRANSFER"}, {"db", "dial"}}, "dial.after = dial.AMOUNT");
  type("DE-2201-0042");
  enter();
  type("1250");
  enter();
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("ACCOUNT"), "DE-2201-0042");
  EXPECT_EQ(dialItem("after"), "1250");
  EXPECT_EQ(dmibox::exitsRaised(), 0);
}

TEST_F(DmiDbox, TheCancelButtonsKeyActionCancelsTheStep) {
  writeBox("AMT", amountBox());
  boxModel(amt());
  const int asked = eui_cancelCount();
  press(VK_TAB, 0x0F, 0x09);
  press(VK_TAB, 0x0F, 0x09);
  press(VK_SPACE, 0x39, ' ');  // the Cancel button selected: its action k3/24
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(eui_cancelCount(), asked + 1);
  EXPECT_EQ(dialItem("after"), "+1") << "the cancelled step ends; the model goes on";
  EXPECT_EQ(dmibox::exitsRaised(), 0);
}

TEST_F(DmiDbox, AStepWithoutABufferNameMakesTheDialoguesBoxBuffer) {
  writeBox("AMT", amountBox());
  boxModel({{"fn", "boxes"}, {"ob", "AMT"}});
  int number = -1;
  then([&] {
    TLV_ADM *h = tlv_gbid("dbox", 0, 0);
    number = h != nullptr ? tlv_admBufNum(h) : -1;
  });
  enter();
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(number, dd()->dialNo);
  EXPECT_EQ(tlv_gbid("dbox", 0, 0), nullptr) << "closed with the box";
  // The box object went back to the pool.
  COM_PENTRY *e = com_psrch(&dmi_global->dbPool->pool->entries, "boxes", "AMT");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->refs, 0);
}

TEST_F(DmiDbox, MissingObjectNameOrBufferEndsTheStep) {
  writeBox("AMT", amountBox());
  boxModel({{"fn", "boxes"}});
  EXPECT_EQ(run(), 90);
  boxModel({{"fn", "boxes"}, {"ob", "AMT"}, {"db", "nosuchbuffer"}});
  EXPECT_EQ(run(), 95);
  EXPECT_EQ(dmibox::exitsRaised(), 0);
}

TEST_F(DmiDbox, AQueuedModelRequestInterruptsTheWaitAndTheNextCallGoesOn) {
  writeBox("AMT", amountBox());
  boxModel(amt());
  bool enabledAfter = false;
  then([] {
    hoi_ddModQ_exit(hoi_ddModQ_cur(), 1);
    dmi_e24_event(-2);
  });
  EXPECT_EQ(run(), 41);
  DMI_FRAME *f = dmi::newest(state());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->status, 2);
  auto *adm = static_cast<DbrAdm *>(f->dbAdm);
  ASSERT_NE(adm, nullptr);
  EXPECT_EQ(pm_isWindowEnabled(dbr_ext_dboxGetHandle(adm->box)), 0) << "the box waits disabled";
  drainRequests();
  then([&] { enabledAfter = pm_isWindowEnabled(dbr_ext_dboxGetHandle(dmi_dbox_getCurrentDbId())) != 0; });
  enter();
  EXPECT_EQ(run(0x4000), 4);
  EXPECT_TRUE(enabledAfter);
  EXPECT_EQ(dialItem("after"), "+1");
}

TEST_F(DmiDbox, KeysHandedOverEndTheWaitByTheirType) {
  writeBox("AMT", amountBox());
  // A key of a type without a handler of its own: rc 3.
  boxModel(amt());
  key(5, 1);
  EXPECT_EQ(run(), 3);
  EXPECT_EQ(main_->bytes[HOI_KEY_TYPE], 5);
  // The exit key declined: the soft keys stay and the box waits on.
  boxModel(amt());
  dmibox::answers() = {0};
  const int asked = eui_exitCount();
  key(8, 15);
  enter();
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(eui_exitCount(), asked + 1);
  // Confirmed: rc 3 with the exit key.
  boxModel(amt());
  key(8, 15);
  EXPECT_EQ(run(), 3);
  EXPECT_EQ(main_->bytes[HOI_KEY_TYPE], 8);
  EXPECT_EQ(main_->bytes[HOI_KEY_VAL], 15);
  EXPECT_EQ(dmibox::exitsRaised(), 0);
}

TEST_F(DmiDbox, ABoxEndedUnderADisabledTopWindowLeavesItDisabled) {
  writeBox("AMT", amountBox());
  boxModel(amt());
  PM_HWND top = 0;
  // The enter key is handed over; the top window below the box is
  // disabled before the box handles it.
  PM_HWND other = 0;
  then([&] {
    vth_evme_keyOp(8, 5);
    dmi_e24_event(-3);
    top = vth_lsHwndFrame(vth_prls());
    pm_enableWindow(top, 0);
    // Another window of the desktop lies above the top list window.
    other = pm_createWindow(PM_HWND_DESKTOP, "DmiDriver", "", WS_VISIBLE, 0, 0, 20, 20, 0, PM_HWND_TOP, 0, nullptr,
                            nullptr);
  });
  EXPECT_EQ(run(), 4);
  ASSERT_NE(top, 0u);
  ASSERT_NE(other, 0u);
  EXPECT_EQ(pm_isWindowEnabled(top), 0);
  EXPECT_EQ(pm_queryWindow(PM_HWND_DESKTOP, QW_TOP), top) << "the top list window came forward";
  pm_enableWindow(top, 1);
  pm_destroyWindow(other);
}

TEST_F(DmiDbox, ExitKeyOfADialogueWithoutModelObjectEndsWithoutQuestion) {
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}}, {"x", 1, 13}}});
  ASSERT_EQ(attachModel("main"), 0);
  ASSERT_EQ(run(), 4);  // the model ended: its object is given back
  uint8_t t = 8, v = 15;
  DMI_FRAME frame{};
  const int asked = eui_exitCount();
  EXPECT_EQ(dmi_eret_key(dd(), &frame, &t, &v, nullptr), DMI_ERET_DONE);
  EXPECT_EQ(eui_exitCount(), asked);
  t = 4;
  v = 96;  // the switch key: the next soft-key set, keep waiting
  EXPECT_EQ(dmi_eret_key(dd(), &frame, &t, &v, nullptr), DMI_ERET_WAIT);
}

// A soft-key set in the old format (version 1), level 1: Pay (T "pay", t
// "cash", shortcut Alt+P), Transfer (k 8/5), Cancel (k 3/24), Next (k 25/1).
std::vector<uint8_t> softKeySet() {
  auto item = [](uint16_t type, const std::vector<uint8_t> &value) {
    const size_t len = value.size() + 4;
    std::vector<uint8_t> out{static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type),
                             static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len)};
    out.insert(out.end(), value.begin(), value.end());
    if ((len & 1) != 0) out.push_back(0);
    return out;
  };
  std::vector<uint8_t> labels;
  for (const char *n : {"Pay\tAlt+P", "Transfer", "Cancel", "Next", "", "", "", ""}) {
    labels.insert(labels.end(), {0, 0, 0});
    labels.insert(labels.end(), n, n + std::strlen(n) + 1);
  }
  std::vector<uint8_t> level1 = item(0xC400, labels);
  for (const auto &k : {item(0xC441, {40, 'p', 'a', 'y', 0}), item(0xC461, {39, 'c', 'a', 's', 'h', 0}),
                        item(0xC442, {53, 8, 5}), item(0xC443, {53, 3, 24}),
                        item(0xC444, {53, 25, 1})})
    level1.insert(level1.end(), k.begin(), k.end());
  std::vector<uint8_t> head = item(0xC400, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0});
  std::vector<uint8_t> body = head;
  const std::vector<uint8_t> l1 = item(0xD401, level1);
  body.insert(body.end(), l1.begin(), l1.end());
  return item(0xB462, body);
}

class DmiSoftKeys : public DmiDbox {
 protected:
  void SetUp() override {
    DmiDbox::SetUp();
    if (HasFatalFailure()) return;
    const std::vector<uint8_t> object = softKeySet();
    std::vector<uint8_t> set;
    ASSERT_EQ(skh_conv(object.data(), static_cast<int32_t>(object.size()), set), 0);
    ASSERT_EQ(skh_qinsSet(1, "KEYS", "", std::move(set), &bar_), 0);
    skh_qset(0, nullptr, bar_);
  }
  void TearDown() override {
    if (bar_ != nullptr) skh_qdel(bar_);
    DmiDbox::TearDown();
  }
  SKH_BAR *bar_ = nullptr;
};

TEST_F(DmiSoftKeys, ASoftKeyThatResolvesToTheCancelKeyIsHandedToTheCancelHandler) {
  uint8_t t = 4, v = 'C';
  DMI_FRAME frame{};
  EXPECT_EQ(dmi_eret_softKey(dd(), &frame, &t, &v), DMI_ERET_KEY);
  EXPECT_EQ(t, 3);
  EXPECT_EQ(v, 24);
  // In a waiting box: the soft key cancels the step.
  writeBox("AMT", amountBox());
  boxModel(amt());
  const int asked = eui_cancelCount();
  then([this] { skh_qset(0, nullptr, bar_); });
  key(4, 'C');
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(eui_cancelCount(), asked + 1);
  EXPECT_EQ(dialItem("after"), "+1");
  EXPECT_EQ(dmibox::exitsRaised(), 0);
}

TEST_F(DmiSoftKeys, AStepEndingSoftKeyEndsTheWait) {
  writeBox("AMT", amountBox());
  boxModel(amt());
  then([this] { skh_qset(0, nullptr, bar_); });
  key(4, 'D');  // k 25/1: the step ends normally
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("after"), "+1");
  EXPECT_EQ(dmibox::exitsRaised(), 0);
}

TEST_F(DmiSoftKeys, AShortcutOfASoftKeyAnswersThree) {
  EXPECT_EQ(dmi_scut(0, 0, 1, 'p', 0), 3);
  EXPECT_EQ(dmi_scut(0, 0, 1, 'q', 0), 0);
}

// ---- Event boxes, actions, lookups ------------------------------------------------

TEST_F(DmiDbox, EventBoxesQueueEnterCancelAndHelpForTheDialogue) {
  writeBox("AMT", amountBox());
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}}, {"x", 1, 13}}});
  ASSERT_EQ(attachModel("main"), 0);
  auto make = reinterpret_cast<void *(*)(TLV_ADM *, const char *, const char *)>(reinterpret_cast<void (*)()>(bas_hook(13)));
  auto drop = reinterpret_cast<int (*)(void *)>(reinterpret_cast<void (*)()>(bas_hook(14)));
  ASSERT_NE(make, nullptr);
  ASSERT_NE(drop, nullptr);
  TLV_ADM *data = tlv_openUsr("evbox", 0, 256);
  auto *adm = static_cast<DbrAdm *>(make(data, "boxes", "AMT"));
  ASSERT_NE(adm, nullptr);
  EXPECT_EQ(adm->init.type, DMI_DB_EVENT);
  EXPECT_EQ(dmi_dbox_dialogue(adm), dd());
  EXPECT_EQ(dmi_dbox_isToplevelEventDBox(adm->box), 1);
  struct Case {
    uint16_t vk;
    uint8_t scan;
    uint16_t ch;
    int type, value;
  };
  const Case cases[] = {
      {VK_NEWLINE, 0x1C, 0x0D, 8, 5},
      {VK_ESC, 0x01, 0x1B, 3, 24},
      {VK_F1, 0x3B, 0, 8, 8},
  };
  for (const Case &c : cases) {
    vth_pmkb(1, nullptr, 0, 0);
    press(c.vk, c.scan, c.ch, false);
    bool got = false;
    for (int i = 0; i < 5 && !got; ++i) {
      ASSERT_EQ(dmi_dbox_execute(adm), 1);
      int t = 0, v = 0;
      got = vth_evme_takeKey(&t, &v) == 1;
      if (got) {
        EXPECT_EQ(t, c.type);
        EXPECT_EQ(v, c.value);
      }
    }
    EXPECT_TRUE(got) << c.type << "/" << c.value;
  }
  drop(adm);  // closes the buffer it was given
  EXPECT_EQ(tlv_gbid("evbox", 0, 0), nullptr);
}

TEST_F(DmiDbox, KeyActionsHandBackAKeyOrNone) {
  writeBox("AMT", amountBox());
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}}, {"x", 1, 13}}});
  ASSERT_EQ(attachModel("main"), 0);
  DbrAdm *adm = dmi_dbox_newDbrAdm(tlv_openUsr("evbox", 0, 256), "boxes", "AMT");
  ASSERT_NE(adm, nullptr);
  struct Case {
    std::string action;
    int type, value;  // -1: no key
  };
  const Case cases[] = {
      {"k3/24", 3, 24},
      {"k12", 12, 0},
      {"k8/", 8, 0},
      {"k", -1, -1},
      {"k/5", -1, -1},
      {"kx/1", -1, -1},
      {"k3/x", -1, -1},
      {"k256/1", -1, -1},
      {"k3/65536", -1, -1},
      {"k" + std::string(21, '1') + "/1", -1, -1},
      {"k" + std::string(20, '0') + "/7", 0, 7},
      {"k3/24" + std::string(5000, '4'), -1, -1},
      {"%nosuch.ref", -1, -1},
  };
  for (const Case &c : cases) {
    adm->req.keyType = adm->req.keyValue = 0;
    EXPECT_EQ(dmi_dbox_action(adm, c.action.c_str(), false), 0) << c.action.substr(0, 30);
    if (c.type < 0) {
      EXPECT_EQ(adm->req.keyType, 0) << c.action.substr(0, 30);
      EXPECT_EQ(adm->req.keyValue, 0) << c.action.substr(0, 30);
    } else {
      EXPECT_EQ(adm->req.keyType, c.type) << c.action.substr(0, 30);
      EXPECT_EQ(adm->req.keyValue, c.value) << c.action.substr(0, 30);
    }
  }
  // The handed-back cancel key comes back from the box at once as a key.
  adm->req.keyType = adm->req.keyValue = 0;
  dmi_dbox_action(adm, "k3/24", false);
  adm->req.box = adm->box;
  ASSERT_EQ(dbr_execute(&adm->req), 0);
  EXPECT_EQ(adm->req.kind, DBR_KEY);
  EXPECT_EQ(adm->req.keyType, 3);
  EXPECT_EQ(adm->req.keyValue, 24);
  dmi_dbox_deleteDbrAdm(adm);
}

int g_calls = 0;
int alwaysAnotherKey(HOI_DD *, DMI_FRAME *, uint8_t *, uint8_t *, DbrAdm *) {
  ++g_calls;
  return DMI_ERET_KEY;
}

TEST_F(DmiDbox, AKeyHandlerThatKeepsAskingIsCalledTwentyTimes) {
  DbrAdm adm{};
  adm.req.keyType = 8;
  adm.req.keyValue = 5;
  g_calls = 0;
  EXPECT_EQ(dmi_dbox_keyLoop(alwaysAnotherKey, dd(), nullptr, &adm), DMI_ERET_KEY);
  EXPECT_EQ(g_calls, 20);
  EXPECT_EQ(adm.req.keyType, 0) << "the handed-back key is cleared";
}

TEST_F(DmiDbox, ProcedureTextsAndFramesByEventNumber) {
  EXPECT_STREQ(dmi_e24_dbti(104), "DBOX select processing");
  EXPECT_STREQ(dmi_e24_dbti(101), "DBOX post-processing");
  EXPECT_STREQ(dmi_e24_dbti(0), "DBOX subroutine");
  for (int e : {99, 147, 150, 159, -1, 65536}) EXPECT_STREQ(dmi_e24_dbti(e), "DBOX unknown processing") << e;
  auto *stk = static_cast<STK_VEQ *>(dd()->objStack);
  using Push = int (*)(STK_VEQ *, const char *, const char *, const char *);
  const std::pair<int, Push> cases[] = {
      {100, stk_veq_pushDboxPre},        {104, stk_veq_pushDboxSelect},
      {158, stk_veq_pushDboxDeactivation}, {147, stk_veq_pushDboxSubr},
  };
  for (const auto &[event, push] : cases) {
    push(stk, "d", "o", nullptr);
    const int want = stk_veq_type(stk_veq_top(stk));
    stk_veq_pop(stk);
    dmi_dbox_pushProcFrame(stk, event, "d", "o");
    EXPECT_EQ(stk_veq_type(stk_veq_top(stk)), want) << event;
    stk_veq_pop(stk);
  }
}

TEST_F(DmiDbox, TheBoxPoolsByteLimit) {
  struct Case {
    const char *dx01, *ds4;
    int32_t max;
  };
  const Case cases[] = {
      {"10", "20", 10 * 1024},
      {nullptr, "20", 20 * 1024},
      {nullptr, nullptr, 409600},
      {"99999", nullptr, 409600},
      {"x", nullptr, 409600},
  };
  TLV_ADM *cust = hoi_cddr()->customizing;
  ASSERT_NE(cust, nullptr);
  for (const Case &c : cases) {
    tlv_ditem(cust, TLV_BYTES, "dx01");
    tlv_ditem(cust, TLV_BYTES, "ds4");
    if (c.dx01 != nullptr) tlv_witem(cust, TLV_TEXT, "dx01", 0, c.dx01);
    if (c.ds4 != nullptr) tlv_witem(cust, TLV_TEXT, "ds4", 0, c.ds4);
    if (dmi_global->dbPool != nullptr) {
      com_pool(1, dmi_global->dbPool);
      com_pool(12, dmi_global->dbPool);
      dmi_global->dbPool = nullptr;
    }
    COM_POOLRQ *rq = dmi_dbox_pool();
    ASSERT_NE(rq, nullptr);
    EXPECT_EQ(rq->max, c.max) << (c.dx01 ? c.dx01 : "-") << " " << (c.ds4 ? c.ds4 : "-");
    EXPECT_EQ(rq->kind, 'X');
  }
}

TEST_F(DmiDbox, TabPagesTakeTheirNamesAndAMissingPageHandsBackItsParent) {
  std::string dir, obj;
  dmi_e24_tabNames("PAGE", "parentdir", &dir, &obj);
  EXPECT_EQ(dir + "|" + obj, "parentdir|PAGE");
  dmi_e24_tabNames("other.PAGE", "parentdir", &dir, &obj);
  EXPECT_EQ(dir + "|" + obj, "other|PAGE");
  dmi_e24_tabNames("a.b.c", "p", &dir, &obj);
  EXPECT_EQ(dir + "|" + obj, "a|b.c");
  EXPECT_EQ(dmi_e24_isBarBox("VEQIGR2", "BAR_top"), 1);
  EXPECT_EQ(dmi_e24_isBarBox("veqigr", "bar"), 0);
  EXPECT_EQ(dmi_e24_isBarBox("boxes", "bar_x"), 0);
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}}, {"x", 1, 13}}});
  ASSERT_EQ(attachModel("main"), 0);
  DbrAdm parent{};
  com_ilink(&parent.tabs);
  parent.dir = "boxes";
  parent.dial = dd();
  EXPECT_EQ(dmi_e24_createTabBox(&parent, 0, dial_, "NOSUCH"), &parent);
  EXPECT_EQ(parent.tabs.next, &parent.tabs) << "nothing stays linked";
}

TEST_F(DmiDbox, TheCurrentDialoguesBoxIsFoundFirst) {
  // Two dialogues each with a waiting box step of the same search name.
  HOI_DD *first = dd();
  KOZ_PB *second = nullptr;
  ASSERT_EQ(hoi_pball(&second, 0), 0);
  ASSERT_EQ(hoi_func(2, 0x1, &second), 0);
  HOI_DD *other = nullptr;
  for (COM_LINK *l = hoi_cddr()->ddList.next; l != &hoi_cddr()->ddList; l = l->next)
    if (reinterpret_cast<HOI_DD *>(l) != first) other = reinterpret_cast<HOI_DD *>(l);
  ASSERT_NE(other, nullptr);
  const int otherNo = other->dialNo;
  hoi_cddr()->cur = other;
  ASSERT_EQ(dmi_open(other), 0);
  hoi_cddr()->cur = first;
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other, first);
  other->mode = HOI_DD_MODEL;
  ASSERT_NE(dmi::state(other), nullptr);
  DbrAdm mine{}, theirs{};
  mine.box = reinterpret_cast<DbrBox *>(0x1000);
  theirs.box = reinterpret_cast<DbrBox *>(0x2000);
  DMI_FRAME f1{}, f2{};
  f1.type = f2.type = DMI_T_DBOX;
  f1.dbAdm = &mine;
  f2.dbAdm = &theirs;
  std::strcpy(f1.dbSe, "transfer");
  std::strcpy(f2.dbSe, "transfer");
  com_link(&dmi::state(first)->frames, &f1.link);
  com_link(&dmi::state(other)->frames, &f2.link);
  hoi_cddr()->cur = other;
  EXPECT_EQ(dmi_dbox_getDbId("transfer"), theirs.box);
  hoi_cddr()->cur = first;
  EXPECT_EQ(dmi_dbox_getDbId("transfer"), mine.box);
  EXPECT_EQ(dmi_dbox_getDbId(nullptr), mine.box) << "without name: the newest box step";
  EXPECT_EQ(dmi_dbox_getDbId("nosuch"), nullptr);
  // A box whose dialogue is not found is no top-level event box.
  EXPECT_EQ(dmi_dbox_isToplevelEventDBox(nullptr), 0);
  com_unlink(&f1.link);
  com_unlink(&f2.link);
  dmi_close(other);
  hoi_pbput16(second, HOI_DIAL_NO, static_cast<uint16_t>(otherNo));
  hoi_func(3, 0x4000, &second);
  hoi_pbfree(&second);
}


// Removes every request of the parallel controller's queue.
void drainParallel() {
  char model[HOI_MODQ_MODELSIZE] = {};
  while (hoi_ddModQ_size(hoi_ddModQ_para()) > 0)
    if (hoi_ddModQ_pullInfo(hoi_ddModQ_para(), nullptr, model, nullptr, nullptr, nullptr) == 0) break;
}

TEST_F(DmiDbox, ModelActionsQueueARequestAndKeepTheModelDirectory) {
  writeBox("AMT", amountBox());
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}}, {"x", 1, 13}}});
  ASSERT_EQ(attachModel("main"), 0);
  DbrAdm *adm = dmi_dbox_newDbrAdm(tlv_openUsr("evbox", 0, 256), "boxes", "AMT");
  ASSERT_NE(adm, nullptr);
  drainRequests();
  drainParallel();
  char *const dir = dd()->modelDir;
  struct Case {
    const char *action;
    int cur, para;  // requests queued in the dialogue's and the parallel controller's queues
    int keyType;
  };
  const Case cases[] = {
      {"Mother", 1, 0, 28},
      {"mother", 1, 0, 29},
      {"Pother", 0, 1, 28},
      {"pother", 0, 1, 29},
  };
  for (const Case &c : cases) {
    adm->req.keyType = adm->req.keyValue = 0;
    EXPECT_EQ(dmi_dbox_action(adm, c.action, false), 0) << c.action;
    EXPECT_EQ(hoi_ddModQ_size(hoi_ddModQ_cur()), c.cur) << c.action;
    EXPECT_EQ(hoi_ddModQ_size(hoi_ddModQ_para()), c.para) << c.action;
    EXPECT_EQ(dd()->modelDir, dir) << c.action;
    EXPECT_EQ(adm->req.keyType, c.keyType) << c.action << ": the command's key is handed back";
    drainRequests();
    drainParallel();
  }
  dmi_dbox_deleteDbrAdm(adm);
}

TEST_F(DmiDbox, ASubroutineActionRunsInItsOwnFrameAndHandsBackItsKey) {
  writeBox("AMT", amountBox());
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}}, {"x", 1, 13}}});
  ASSERT_EQ(attachModel("main"), 0);
  std::vector<uint8_t> obj;
  std::string failed;
  ASSERT_EQ(bas_cobj(bas_splitRoutines("[mark]\n  dial.g = \"ran\"\n[leave]\n  gostep next\n"), "test", obj, &failed), 0)
      << failed;
  dmitest::fs::create_directories(base_ / "lib");
  ASSERT_EQ(bas_wobj("lib", "obj", obj), 0);
  DbrAdm *adm = dmi_dbox_newDbrAdm(tlv_openUsr("evbox", 0, 256), "boxes", "AMT");
  ASSERT_NE(adm, nullptr);
  auto *stk = static_cast<STK_VEQ *>(dd()->objStack);
  const auto *top = stk_veq_top(stk);
  EXPECT_EQ(dmi_dbox_action(adm, "glib.obj.mark", false), 0);
  EXPECT_EQ(dialItem("g"), "ran");
  EXPECT_EQ(stk_veq_top(stk), top) << "the subroutine's frame is popped";
  EXPECT_EQ(adm->req.keyType, 0);
  EXPECT_EQ(dmi_dbox_action(adm, "glib.obj.leave", false), 0);
  EXPECT_EQ(adm->req.keyType, 12);
  EXPECT_EQ(adm->req.keyValue, 190);
  EXPECT_EQ(stk_veq_top(stk), top);
  dmi_dbox_deleteDbrAdm(adm);
}

TEST_F(DmiDbox, HelpInAStepBoxFillsTheHelpBufferAndGoesToTheHostWithoutAHelpSubroutine) {
  writeBox("AMT", amountBox());
  boxModel(amt(), "dial.after = dial.AMOUNT");
  TLV_ADM *help = tlv_openUsr("veqhelp", 0, 256);
  ASSERT_NE(help, nullptr);
  type("42");
  press(VK_F1, 0x3B, 0);
  // No help subroutine is named: the help key goes to the host (rc 3) and
  // the step waits on in its box.
  EXPECT_EQ(run(), 3);
  EXPECT_EQ(main_->bytes[HOI_KEY_TYPE], 8);
  EXPECT_EQ(main_->bytes[HOI_KEY_VAL], 8);
  EXPECT_EQ(text(help, "cname"), "AMOUNT") << "the box told what has the focus";
  EXPECT_EQ(text(help, "ctype"), "edit");
  EXPECT_EQ(state()->stage, DMI_ST_STEP);
  enter();
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("after"), "42");
  EXPECT_EQ(dmibox::exitsRaised(), 0);
  tlv_close(help);
}

TEST_F(DmiDbox, TheSwitchBackMessageSwitchesToTheDialogueOfALiveBoxOnly) {
  writeBox("AMT", amountBox());
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}}, {"x", 1, 13}}});
  ASSERT_EQ(attachModel("main"), 0);
  DbrAdm *adm = dmi_dbox_newDbrAdm(tlv_openUsr("evbox", 0, 256), "boxes", "AMT");
  ASSERT_NE(adm, nullptr);
  DbrBox *box = adm->box;
  EXPECT_EQ(dmi_dbox_known(box), 1);
  drainParallel();
  const PM_HWND client = vth_lsHwndClient(vth_glob()->primary);
  ASSERT_NE(client, 0u);
  pm_sendMsg(client, VTH_WM_SWITCHBACK, 0, reinterpret_cast<PM_MP>(box));
  EXPECT_EQ(hoi_ddModQ_size(hoi_ddModQ_para()), 1) << "a switch to the box's dialogue is queued";
  drainParallel();
  // The event loop tells the window handler that a box takes input.
  vth_glob()->active = 0;
  dmi_dbox_action(adm, "k3/24", false);
  EXPECT_EQ(dmi_dbox_execute(adm), 1);
  EXPECT_EQ(vth_active(), 1);
  int t = 0, v = 0;
  EXPECT_EQ(vth_evme_takeKey(&t, &v), 1);
  EXPECT_EQ(t * 1000 + v, 3024) << "the handed-back key goes to the dialogue";
  dmi_dbox_deleteDbrAdm(adm);
  EXPECT_EQ(dmi_dbox_known(box), 0);
  // A message that arrives after its box is gone, or names none, switches nothing.
  pm_sendMsg(client, VTH_WM_SWITCHBACK, 0, reinterpret_cast<PM_MP>(box));
  pm_sendMsg(client, VTH_WM_SWITCHBACK, 0, 0);
  EXPECT_EQ(hoi_ddModQ_size(hoi_ddModQ_para()), 0);
}

TEST_F(DmiDbox, BoxesOfToolBarElementsAreFoundAfterTheDialoguesBoxes) {
  writeBox("AMT", amountBox());
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}}, {"x", 1, 13}}});
  ASSERT_EQ(attachModel("main"), 0);
  VTH_TBAR *saved = vth_tbar_setCurrent(vth_tbar_new());
  DbrAdm *first = dmi_dbox_newDbrAdm(tlv_openUsr("tbone", 0, 256), "boxes", "AMT");
  DbrAdm *second = dmi_dbox_newDbrAdm(tlv_openUsr("tbtwo", 0, 256), "boxes", "AMT");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // An element keeps the first word of its object's record: the box record.
  void *recOne = first, *recTwo = second;
  const PM_HWND w1 = dbr_ext_dboxGetHandle(first->box), w2 = dbr_ext_dboxGetHandle(second->box);
  ASSERT_EQ(vth_tbar_attach(w1, 0, 0, 3, nullptr, nullptr, &recOne, 0, 0, nullptr), 0);
  ASSERT_EQ(vth_tbar_attach(w2, 0, 0, 3, nullptr, nullptr, &recTwo, 0, 0, nullptr), 0);
  EXPECT_EQ(dmi_dbox_getCurrentDbId(), first->box) << "no box step: the first element's box";
  EXPECT_EQ(dmi_dbox_getDbId(nullptr), first->box);
  EXPECT_EQ(dmi_dbox_getDbId("tbtwo"), second->box);
  EXPECT_EQ(dmi_dbox_getDbId("nosuch"), nullptr);
  EXPECT_EQ(dmi_dbox_getDbBid("tbtwo", 0), second->data);
  EXPECT_EQ(dmi_dbox_getDbBid("tbone", dd()->dialNo), first->data);
  EXPECT_EQ(dmi_dbox_getDbBid("nosuch", 0), nullptr);
  vth_tbar_detach(w1);
  vth_tbar_detach(w2);
  vth_tbar_delete(vth_tbar_setCurrent(saved));
  dmi_dbox_deleteDbrAdm(first);
  dmi_dbox_deleteDbrAdm(second);
}

TEST_F(DmiDbox, TabPagesOfAStepBoxAreBoxesOfTheirOwnAndGoWithIt) {
  setenv("VEQ_LIBPATH", (std::string(VEQ_STAGE_DIR) + "/lib").c_str(), 1);
  // A box with a tab control whose page list is the item PAGES; the item
  // "pages" names the page shown first. The first page names its object
  // with a directory, the second without one (the parent's).
  dbxtest::fx_box b(dbxtest::fx_frame("Tabs", 220, 140));
  dbxtest::fx_control tab(DBR_TAB, {0, "", WS_VISIBLE | WS_TABSTOP, 4, 30, 200, 100, 0},
                          {dbxtest::fx_text(107, "pages"), dbxtest::fx_text(DBR_I_BOXLIST, "PAGES")});
  tab.item.name = "VeqIndexedTab";
  b.controls.push_back(tab);
  b.controls.push_back(dbxtest::fx_entry("AMOUNT", 4, 8));
  writeBox("TABS", b);
  dbxtest::fx_box page(dbxtest::fx_frame("Page", 150, 60, 0));
  page.controls.push_back(dbxtest::fx_entry("remark", 8, 8));
  writeBox("PAGE1", page, "pages");
  writeBox("PAGE2", page);
  tlv_witem(dial_, TLV_TEXT, "PAGES", 0, "<0,0>~First,pages.PAGE1,pagebuf1<0,1>~Second,PAGE2,pagebuf2");
  tlv_witem(dial_, TLV_TEXT, "pages", 0, "pagebuf2");
  boxModel({{"fn", "boxes"}, {"ob", "TABS"}, {"db", "dial"}, {"se", "tabs"}});
  DbrAdm *pageRec = nullptr;
  DbrBox *pageBox = nullptr;
  std::string pageNames;
  int pageKind = -1, linked = 0, known = 0;
  then([&] {
    pageBox = dmi_dbox_getDbId("pagebuf2");
    if (pageBox == nullptr) return;
    pageRec = static_cast<DbrAdm *>(dbr_ext_dboxGetDmiDBoxData(pageBox));
    pageKind = pageRec->init.type;
    pageNames = pageRec->dir + "." + pageRec->obj;
    DbrAdm *parent = pageRec->parent;
    for (COM_LINK *l = parent->tabs.next; l != &parent->tabs; l = l->next) linked += l == &pageRec->link ? 1 : 0;
    known = dmi_dbox_known(pageBox);
    EXPECT_EQ(dmi_dbox_getDbBid("pagebuf2", 0), pageRec->data);
    EXPECT_EQ(dmi_dbox_getDbId("tabs"), parent->box) << "the step box by its search name";
    EXPECT_EQ(pageRec->frame, parent->frame);
    EXPECT_EQ(dmi_dbox_dialogue(pageRec), dd());
  });
  key(8, 5);
  EXPECT_EQ(run(), 4);
  ASSERT_NE(pageBox, nullptr) << "the saved page's box is made with its parent";
  EXPECT_EQ(pageKind, DMI_DB_TAB);
  EXPECT_EQ(pageNames, "boxes.PAGE2") << "a page named without a directory takes the parent's";
  EXPECT_EQ(linked, 1);
  EXPECT_EQ(known, 1);
  EXPECT_EQ(dmi_dbox_known(pageBox), 0) << "the page's box went with the step's";
  EXPECT_EQ(dmi_dbox_getDbId("pagebuf2"), nullptr);
}

TEST_F(DmiDbox, APopupActionTakesTheKeyTheMenuLeft) {
  writeBox("AMT", amountBox());
  write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}}, {"x", 1, 13}}});
  ASSERT_EQ(attachModel("main"), 0);
  DbrAdm *adm = dmi_dbox_newDbrAdm(tlv_openUsr("evbox", 0, 256), "boxes", "AMT");
  ASSERT_NE(adm, nullptr);
  vth_pmkb(1, nullptr, 0, 0);
  EXPECT_EQ(dmi_dbox_action(adm, "Umenu", false), 0) << "no key: nothing";
  EXPECT_EQ(adm->req.keyType, 0);
  vth_evme_keyOp(8, 8);
  EXPECT_EQ(dmi_dbox_action(adm, "Umenu", false), 1) << "an event box ends its loop with the key";
  EXPECT_EQ(adm->req.keyType, 8);
  EXPECT_EQ(adm->req.keyValue, 8);
  adm->req.keyType = adm->req.keyValue = 0;
  adm->init.type = DMI_DB_STEP;
  vth_evme_keyOp(3, 24);
  EXPECT_EQ(dmi_dbox_action(adm, "umenu", false), DMI_ERET_KEY) << "a step box hands it to its key handler";
  EXPECT_EQ(adm->req.keyType, 3);
  adm->init.type = DMI_DB_EVENT;
  adm->req.keyType = adm->req.keyValue = 0;
  EXPECT_EQ(dmi_dbox_action(adm, "tA tooltip", false), 0);
  EXPECT_EQ(adm->req.keyType, 0);
  dmi_dbox_deleteDbrAdm(adm);
}

}  // namespace
