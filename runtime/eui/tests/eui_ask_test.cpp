// The exit question, the cancel decision and messages answered on the
// message line.
#include "eui_fixture.h"

#include <fstream>
#include <iterator>

#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/dmi_run.h"
#include "veq/hoi_cust.h"
#include "veq/pm.h"
#include "veq/tlv_levl.h"

namespace {

TEST_F(EuiTest, TheExitQuestion) {
  struct Case {
    const char *opt;
    bool text;
    std::vector<std::pair<int, int>> keys;
    int result;
    int left;  // keys not read
  };
  const Case cases[] = {
      {"W", true, {{8, 15}, {8, 5}}, 1, 0},   // the exit key asks again; confirmed
      {"W", true, {{8, 9}, {8, 5}}, 0, 1},    // any other answer: not to exit
      {"Wq", true, {{8, 9}}, 1, 1},           // option q: no question
      {"W", false, {{8, 9}}, 1, 1},           // no text: no question
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.opt) + (c.text ? " text" : " no text"));
    setenv("VEQ_OPT", c.opt, 1);
    tlv_ditem(cust_, TLV_TEXT, "eu53");
    if (c.text) tlv_witem(cust_, TLV_TEXT, "eu53", 12, "text of eu5");
    for (const auto &k : c.keys) vth_keybuf(nullptr, k.first, k.second);
    hoi_pbput32(main_, HOI_RC, 0);
    EXPECT_EQ(eui_exit(main_), c.result);
    EXPECT_EQ(waiting(), c.left);
    if (c.result == 1 && c.left == 0) {
      EXPECT_EQ(main_->bytes[HOI_KEY_VAL], 15);
      EXPECT_EQ(hoi_pbu32(main_, HOI_RC), 3u);
    }
  }
  setenv("VEQ_OPT", "W", 1);
}

TEST_F(EuiTest, TheSystemCustomizingHoldsTheHelpTitleAndTheTextsOfFieldsAndLists) {
  // The staged system object KOZCUS.FD (a 0xB456 buffer of named texts)
  // read as the runtime reads it: the help window's title "ht1" and the
  // help text "ht2" that the questions' help key shows.
  std::ifstream f(std::string(EUI_FORMS_DIR) + "/KOZCUS.FD", std::ios::binary);
  ASSERT_TRUE(f) << "the system customizing object is not staged";
  std::string obj((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_GE(obj.size(), 4u);
  ASSERT_EQ(static_cast<uint8_t>(obj[0]) << 8 | static_cast<uint8_t>(obj[1]), 0xB456);
  TLV_ADM *items = tlv_iopen(nullptr, reinterpret_cast<TLV_ITEM *>(obj.data()), nullptr, 0, nullptr);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(tlv_cprepl(items, cust_), 0);
  tlv_close(items);
  EXPECT_STREQ(hoi_custom("ht1"), "Help");
  // The help text, the data section editor's field errors and the list
  // editor's guidance texts a teller meets.
  for (const char *key : {"ht2", "ds1", "ds2", "lm1", "lm2", "lm3"})
    EXPECT_EQ(std::string(hoi_custom(key)).find("Customizing text not found"), std::string::npos) << key;
}

TEST_F(EuiTest, WithTheExitCheckClearTheExitIsNotAsked) {
  eui_xcheck(0);
  keys({{8, 9}});
  EXPECT_EQ(eui_exit(main_), 1);
  EXPECT_EQ(waiting(), 1);
}

TEST_F(EuiTest, ACancelWithNothingModifiedOrAdded) {
  openDialogue();
  ASSERT_EQ(attach(1, SSM_PLAIN, 1, 17, 1, 0, 40), 0);
  struct Case {
    const char *opt;
    int result;
    int alarms;
  };
  for (const Case &c : {Case{"W", 0, 1}, Case{"WX", 1, 0}}) {
    SCOPED_TRACE(c.opt);
    setenv("VEQ_OPT", c.opt, 1);
    const int before = pm_headlessAlarms();
    keys({{8, 5}});
    EXPECT_EQ(eui_cancel(dd(), 0), c.result);
    EXPECT_EQ(pm_headlessAlarms() - before, c.alarms);
    EXPECT_EQ(waiting(), 1) << "no question";
  }
  setenv("VEQ_OPT", "Wx", 1);  // option x: the exit question decides
  keys({{8, 5}});
  EXPECT_EQ(eui_cancel(dd(), 0), 1);
  EXPECT_EQ(waiting(), 0);
  setenv("VEQ_OPT", "W", 1);
}

TEST_F(EuiTest, TheCancelQuestionAfterAddedSections) {
  openDialogue();
  ASSERT_EQ(attach(1, SSM_PLAIN, 1, 17, 1, 0, 40), 0);
  SSM_SD *first = attached();
  ASSERT_EQ(attach(1, SSM_PLAIN, 1, 17, 1, 0, 40), 0);
  SSM_SD *second = attached();
  ASSERT_NE(first, second);
  first->stamp = 10;  // made before the stamp 11 of the cancel ...
  second->stamp = 20;  // ... and after it
  const uint32_t stamp = 12;
  struct Case {
    std::pair<int, int> key;
    int result;
  };
  for (const Case &c : {Case{{8, 9}, -1}, Case{{8, 5}, 1}, Case{{8, 7}, 0}, Case{{23, 0}, 1}}) {
    SCOPED_TRACE(testing::Message() << c.key.first << "/" << c.key.second);
    keys({c.key});
    EXPECT_EQ(eui_cancel(dd(), static_cast<int32_t>(stamp - 1)), c.result);
    EXPECT_EQ(std::string(mlh_lastWritten()), t("eu64"));  // one section added
    if (c.result == 1) {
      EXPECT_EQ(dd()->pb->bytes[HOI_KEY_TYPE], 3);
      EXPECT_EQ(dd()->pb->bytes[HOI_KEY_VAL], 24);
    }
  }
  keys({{8, 9}});
  EXPECT_EQ(eui_cancel(dd(), 5), -1);
  EXPECT_EQ(std::string(mlh_lastWritten()), t("eu86"));  // several
  // Nothing added since the stamp and nothing modified: 1 at once.
  EXPECT_EQ(eui_cancel(dd(), static_cast<int32_t>(stamp + 10)), 1);
}

TEST_F(EuiTest, AMessageAnsweredWithTheExitKey) {
  KOZ_PB caller{};
  keys({{8, 15}, {8, 5}});
  EXPECT_EQ(eui_msg("look", main_, &caller, "VEQ_SK", 31, 8), 3);
  EXPECT_EQ(caller.bytes[HOI_KEY_TYPE], 8);
  EXPECT_EQ(caller.bytes[HOI_KEY_VAL], 15);
  keys({{8, 15}, {8, 9}, {8, 7}});  // not to exit: the message asks again
  EXPECT_EQ(eui_msg("look", main_, nullptr, "VEQ_SK", 31, 8), 0);
  EXPECT_EQ(main_->bytes[HOI_KEY_VAL], 7);
}

// Free-text mode: the cancel and end keys only sound the alarm, the exit
// key asks the exit question, a command key becomes the model's pending
// command; the other ends of the mode by key.
TEST_F(EuiTest, FreeTextMode) {
  openDialogue();
  DMI_STATE st{};
  dd()->dmi = &st;
  // The model's keys: every function key (type 8) and command key (type 12).
  for (uint16_t type : {0xC408, 0xC40C}) ASSERT_EQ(vth_ufkt(1, type, 0, nullptr), 0);
  struct Case {
    std::vector<std::pair<int, int>> keys;
    int16_t signal;
    int result;
    int alarms;
    int cmd;    // pending command afterwards
    char mode;  // model's mode afterwards
    uint32_t extRc;
  };
  const Case cases[] = {
      {{{8, 9}, {3, 24}, {12, 65}}, 0, 0, 2, 65, 'C', 0},  // only alarms; command 65 pending
      {{{8, 15}, {8, 9}, {12, 66}}, 0, 0, 0, 66, 'C', 0},  // not to exit: the mode goes on
      {{{3, 0}}, 0, 4, 0, 0, 'C', 7},                      // switch dialogue
      {{{3, 0}}, 1, 3, 0, 0, 'E', 0},                      // ... but a signal is pending
      {{{8, 5}}, 0, 3, 0, 0, 'U', 0},                      // another key: the mode restored
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys.front().first << "/" << c.keys.front().second << " signal "
                                    << c.signal);
    st.cmd = 0;
    st.mode = 'C';
    st.pmode = 'U';
    hoi_cddr()->signal = c.signal;
    hoi_pbput32(dd()->pb, HOI_EXT_RC, 0);
    for (const auto &k : c.keys) vth_keybuf(nullptr, k.first, k.second);
    const int before = pm_headlessAlarms();
    EXPECT_EQ(eui_free(dd()), c.result);
    EXPECT_EQ(waiting(), 0);
    EXPECT_EQ(pm_headlessAlarms() - before, c.alarms);
    EXPECT_EQ(st.cmd, c.cmd);
    EXPECT_EQ(st.mode, c.mode);
    EXPECT_EQ(hoi_pbu32(dd()->pb, HOI_RC), static_cast<uint32_t>(c.result));
    EXPECT_EQ(hoi_pbu32(dd()->pb, HOI_EXT_RC), c.extRc);
    EXPECT_EQ(mlh_count(), 0) << "the message is removed";
  }
  hoi_cddr()->signal = 0;
  dd()->dmi = nullptr;
  for (uint16_t type : {0xC408, 0xC40C}) vth_ufkt(0, type, 0, nullptr);
}

}  // namespace

namespace {

// The section manager's print as the sequence calls it: the sub-functions
// in order; a print into memory leaves its text in the request.
std::vector<uint32_t> g_prints;
int recordPrint(HOI_DD *dd) {
  g_prints.push_back(hoi_pbu32(dd->pb, HOI_SUB_FUN));
  if (hoi_pbu32(dd->pb, HOI_SUB_FUN) == 33) tlv_wnid(dd->level, 0xC713, 12, "Dear reader");
  return 0;
}

class EuiPrintStep : public EuiTest {
 protected:
  void SetUp() override {
    EuiTest::SetUp();
    if (HasFatalFailure()) return;
    openDialogue();
    ASSERT_EQ(attach(1, SSM_PLAIN, 2, 17, 1, 0, 40), 0);
    step_ = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
    eui_setprint(recordPrint);
    g_prints.clear();
  }
  void TearDown() override {
    eui_setprint(nullptr);
    tlv_close(step_);
    EuiTest::TearDown();
  }
  void set(const char *name, const char *value) {
    tlv_ditem(step_, TLV_TEXT, name);
    tlv_witem(step_, TLV_TEXT, name, static_cast<int32_t>(std::strlen(value) + 1), value);
  }
  TLV_ADM *step_ = nullptr;
};

TEST_F(EuiPrintStep, TheThreeCallsOfThePrintSequence) {
  const uint16_t mf = hoi_pbu16(dd()->pb, HOI_MAIN_FUN);
  TLV_ADM *level = dd()->level;
  struct Case {
    int kind;
    const char *ap;
    uint32_t flags;
  };
  for (const Case &c : {Case{35, "", 0x2000}, Case{33, "in", 0x40002000}, Case{34, "", 0x2000}}) {
    SCOPED_TRACE(c.kind);
    g_prints.clear();
    set("ap", c.ap);
    set("fn", "/tmp/nothing");  // the file is only named: the print itself is recorded
    EXPECT_EQ(eui_fprint(dd(), step_, c.kind), 0);
    EXPECT_EQ(g_prints, (std::vector<uint32_t>{static_cast<uint32_t>(c.kind), c.flags, 16}));
    EXPECT_EQ(hoi_pbu16(dd()->pb, HOI_MAIN_FUN), mf);
    EXPECT_EQ(dd()->level, level) << "the data buffer is the dialogue's again";
  }
}

TEST_F(EuiPrintStep, APrintIntoMemoryLeavesItsTextInTheDialogueBuffer) {
  for (const char *dnbr : {"0", "9"}) {  // none, or a dialogue that is not there: its own
    SCOPED_TRACE(dnbr);
    set("dnbr", dnbr);
    EXPECT_EQ(eui_fprint(dd(), step_, 33), 0);
    char v[32] = {};
    TLV_ADM *dial = hoi_cddr()->dial != nullptr ? hoi_cddr()->dial : dd()->dial;
    ASSERT_NE(dial, nullptr);
    EXPECT_GT(tlv_ritem(dial, TLV_TEXT, "hcprt", sizeof v - 1, v), 0);
    EXPECT_STREQ(v, "Dear reader");
  }
}

TEST_F(EuiPrintStep, ADialogueWithoutDocumentPrintsNothing) {
  ASSERT_EQ(call(2, 0), 0);  // a second dialogue without sections
  set("dnbr", std::to_string(hoi_pbu16(main_, HOI_DIAL_NO)).c_str());
  EXPECT_EQ(eui_fprint(dd(), step_, 35), 0);
  EXPECT_TRUE(g_prints.empty());
}

}  // namespace
