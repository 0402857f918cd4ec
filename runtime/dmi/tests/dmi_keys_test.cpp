// The interpreter's keys: function-key levels in the user function-key
// table, the soft-key labels "dmisk..", the "sr" split of stage softk.
#include "dmi_fixture.h"
#include "veq/dmi_dbox.h"
#include "veq/vth_key.h"

namespace {

using dmitest::Model;

class DmiKeys : public DmiTest {
 protected:
  void SetUp() override {
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    openModelDialogue();
    write("main", Model{{{"main", 0, 0, {{"wn", "ml"}}}, {"x", 1, 13}}});
    ASSERT_EQ(attachModel("main"), 0);
  }
  // The values of a key type's item in the user function-key table.
  static std::vector<int> keys(int keyType) {
    TLV_ADM *t = vth_ufktTable();
    if (t == nullptr) return {};
    uint8_t buf[256] = {};
    const int n = tlv_rnid(t, static_cast<uint16_t>(0xC400 | keyType), sizeof buf, buf);
    return n > 0 ? std::vector<int>(buf, buf + n) : std::vector<int>{};
  }
  static std::vector<int> entry(int index) {
    const uint8_t *v = nullptr;
    const int n = dmi_fkt_entry(index, nullptr, &v);
    return std::vector<int>(v, v + n);
  }
};

TEST_F(DmiKeys, ModeEntryWritesTheExecuteKeysAndItsExitRemovesThem) {
  ASSERT_EQ(entry(2).size(), 47u);
  ASSERT_EQ(entry(3), (std::vector<int>{137, 142, 143, 227}));
  DMI_STATE *st = state();
  st->pmode = 'A';
  ASSERT_EQ(dmi_einit(dd(), 2, 2), 0);
  EXPECT_EQ(keys(12), entry(2));
  EXPECT_EQ(keys(8), entry(3));
  EXPECT_EQ(st->pmode, 'E');
  EXPECT_EQ(st->executing, 1);
  EXPECT_EQ(hoi_pbu16(main_, HOI_FORM_NO), 0xFFFF);
  st->curRow = st->curCol = 77;
  ASSERT_EQ(dmi_eexit(dd(), 2, 2), 0);
  EXPECT_TRUE(keys(12).empty());
  EXPECT_TRUE(keys(8).empty());
  EXPECT_EQ(st->curRow, 0) << "the cursor is stored: no section, row 0";
  // The exit of a key that keeps the position (3/50) leaves the cursor.
  st->curRow = 77;
  hoi_pbput16(main_, HOI_RC, 3);
  main_->bytes[HOI_KEY_TYPE] = 3;
  main_->bytes[HOI_KEY_VAL] = 50;
  dmi_eexit(dd(), 2, 2);
  EXPECT_EQ(st->curRow, 77);
}

TEST_F(DmiKeys, LevelsPushPopAndReapply) {
  // The open dialogue pushed one level; the stack starts with 10 slots.
  ASSERT_EQ(dmi_fkt_top(), 0);
  EXPECT_EQ(dmi_fkt_capacity(), 10);
  dmi_fkt(0, 2);  // view keys on the open level
  EXPECT_EQ(keys(12), entry(0));
  for (int i = 0; i < 10; ++i) ASSERT_EQ(dmi_fkt(-1, 0), 0);
  EXPECT_EQ(dmi_fkt_top(), 10);
  EXPECT_EQ(dmi_fkt_capacity(), 20) << "grown by 10";
  dmi_fkt(6, 2);
  EXPECT_EQ(keys(12), entry(6));
  for (int i = 0; i < 10; ++i) dmi_fkt(-1, -1);
  EXPECT_EQ(dmi_fkt_top(), 0);
  EXPECT_EQ(keys(12), entry(0)) << "the level below is written again";
  dmi_fkt(-1, -1);
  EXPECT_EQ(dmi_fkt_top(), -1);
  EXPECT_EQ(dmi_fkt_capacity(), 0) << "the last pop frees the stack";
  dmi_fkt(-1, -1);  // nothing to pop
  EXPECT_EQ(dmi_fkt_top(), -1);
  ASSERT_EQ(dmi_fkt(-1, 0), 0);
  EXPECT_EQ(dmi_fkt_capacity(), 10) << "a new stack of 10 slots";
}

TEST_F(DmiKeys, SoftKeyLabelsFollowTheModelsExclusions) {
  TLV_ADM *skey = tlv_openUsr("skey", 0, 512);
  ASSERT_NE(skey, nullptr);
  hoi_cddr()->skey = skey;
  DMI_STATE *st = state();
  tlv_witem(st->param, TLV_TEXT, "ex", 0, "fidl");
  st->callFlag = 1;
  st->skOn = 1;
  ASSERT_EQ(dmi_sklab(st), 0);
  auto label = [&](const char *n) { return std::string(text(skey, n)); };
  for (const char *n : {"dmisk29", "dmisk30", "dmisk31", "dmisk32", "dmisk33", "dmisk34", "dmisk28"})
    EXPECT_EQ(label(n).substr(0, 1), "_") << n;
  for (const char *n : {"dmisk22", "dmisk25", "dmisk23", "dmisk12", "dmisk37"})
    EXPECT_TRUE(label(n).empty() || label(n)[0] != '_') << n << " " << label(n);
  // Not called with the call flag: the call keys are dimmed too.
  st->callFlag = 0;
  dmi_sklab(st);
  EXPECT_EQ(label("dmisk12").substr(0, 1), "_");
  // Soft keys off: every group dimmed.
  st->skOn = 0;
  tlv_witem(st->param, TLV_TEXT, "ex", 0, "");
  dmi_sklab(st);
  EXPECT_EQ(label("dmisk22").substr(0, 1), "_");
  EXPECT_EQ(label("dmisk23").substr(0, 1), "_");
  hoi_cddr()->skey = nullptr;
  tlv_close(skey);
}

TEST_F(DmiKeys, TheStartStepPublishesTheLabelsOfItsExclusions) {
  TLV_ADM *skey = tlv_openUsr("skey", 0, 512);
  ASSERT_NE(skey, nullptr);
  hoi_cddr()->skey = skey;
  write("excl", Model{{{"excl", 0, 0, {{"wn", "ml"}, {"ex", "pr"}}},
                       {"x", 1, 13, {}, "", "", "dial.l22 = skey.dmisk22\ndial.l23 = skey.dmisk23"}}});
  ASSERT_EQ(attachModel("excl"), 0);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(dialItem("l22").substr(0, 1), "_") << "printing excluded by the model's \"ex\": " << dialItem("l22");
  EXPECT_NE(dialItem("l23").substr(0, 1), "_") << dialItem("l23");
  // Its return publishes the labels of the dialogue around it again.
  EXPECT_NE(std::string(text(skey, "dmisk22")).substr(0, 1), "_");
  hoi_cddr()->skey = nullptr;
  tlv_close(skey);
}

TEST_F(DmiKeys, SoftKeyReferencesSplitIntoSetLevelAndDirectory) {
  struct Case {
    const char *sr;
    std::string sn, sl, sf;
  };
  const std::string longName(150, 'n');
  const Case cases[] = {
      {"~TELLER.2", "TELLER", "+2", "old"},
      {"~keys.TELLER.3", "TELLER", "+3", "keys"},
      {"~keys.TELLER", "TELLER", "(none)", "keys"},
      {"~TELLER", "TELLER", "(none)", "old"},
      {"~a.b.c.d.e", "d.e", "(none)", "c"},  // at most four parts: "d.e" is the last
      {"~x.99999999", "x", "+32767", "old"},
  };
  DMI_STATE *st = state();
  for (const Case &c : cases) {
    tlv_dall(st->attr);
    tlv_witem(st->attr, TLV_TEXT, "sf", 0, "old");
    tlv_witem(st->attr, TLV_TEXT, "sr", 0, c.sr);
    st->stage = DMI_ST_SOFTK;
    ASSERT_EQ(dmi_softk(dd()), 0) << c.sr;
    EXPECT_EQ(st->stage, DMI_ST_STEP);
    EXPECT_EQ(text(st->attr, "sn"), c.sn) << c.sr;
    EXPECT_EQ(text(st->attr, "sl"), c.sl) << c.sr;
    EXPECT_EQ(text(st->attr, "sf"), c.sf) << c.sr;
  }
  // A reference longer than 100 characters is cut, not overrun.
  tlv_dall(st->attr);
  const std::string sr = "~" + longName;
  tlv_witem(st->attr, TLV_TEXT, "sr", 0, sr.c_str());
  ASSERT_EQ(dmi_softk(dd()), 0);
  EXPECT_EQ(text(st->attr, "sn"), std::string(100, 'n'));
}

TEST_F(DmiKeys, AnActionListOfNoElementsRemovesTheStepsBarAndItsSubBars) {
  DMI_STATE *st = state();
  for (const char *sr : {"SETA,SETB.2,SETC", ",", "SETA,SETB", "", "SETA,SETB", ",,,"}) {
    tlv_dall(st->attr);
    tlv_witem(st->attr, TLV_TEXT, "sr", 0, sr);
    ASSERT_EQ(dmi_softk(dd()), 0) << sr;
    EXPECT_EQ(st->stage, DMI_ST_STEP);
  }
  EXPECT_EQ(st->skbar, nullptr);
}

TEST_F(DmiKeys, ShortcutsWithoutASoftKeyAnswerZero) {
  EXPECT_EQ(dmi_scut(0, 0, 1, 'Q', 0), 0) << "Alt alone: the character goes on as system key";
  EXPECT_EQ(dmi_scut(0, 1, 0, 0, 33), 0);
}

}  // namespace
