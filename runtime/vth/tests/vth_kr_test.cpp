// The key reader: function-key tables and the key-type mask, the locked-key
// table, runtime keys, the exit, help and cancel subroutines of "curr", and
// nested reads.
#include "../../evt/tests/evt_fake.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tlv.h"
#include "veq/bind_tbid.h"
#include "veq/slh.h"
#include "vth_key_fixture.h"

namespace {

class VthKr : public VthKeyTest {
 protected:
  void SetUp() override {
    VthKeyTest::SetUp();
    prim_ = window(VTH_KIND_PRIMARY, 30, 100);
    win_ = window(VTH_KIND_TEXT, 10, 40, 2, 2);
    ASSERT_NE(prim_, nullptr);
    ASSERT_NE(win_, nullptr);
    if (slh_switch(SLH_QUERY, 2) == 1) slh_switch(SLH_OFF, 2);
  }
  void TearDown() override {
    VTH_GLOB *g = vth_glob();
    if (g->userKeys != nullptr) tlv_close(g->userKeys);
    g->userKeys = nullptr;
    VthKeyTest::TearDown();
  }
  // Queues key events (type, value pairs) as the keyboard delivers them.
  static void events(std::initializer_list<std::pair<int, int>> keys) {
    for (auto [t, v] : keys) vth_evme_keyOp(t, v);
  }
  // One key without a field; (type, value) or (0, character).
  std::pair<int, int> read(std::vector<uint8_t> table, int32_t mask = -1) {
    uint8_t t = 0, v = 0;
    const int c = vth_kgchar(win_, mask, static_cast<int32_t>(table.size()), table.data(), nullptr, &t, &v);
    return c != 0 ? std::pair<int, int>{0, c} : std::pair<int, int>{t, v};
  }
  VTH_LS *prim_ = nullptr, *win_ = nullptr;
};

// Items 0xC400 + type with their key values (a pad byte after odd items).
std::vector<uint8_t> items(std::initializer_list<std::pair<int, std::vector<uint8_t>>> list) {
  std::vector<uint8_t> out;
  for (const auto &[type, values] : list) {
    const size_t len = 4 + values.size();
    out.insert(out.end(), {0xC4, static_cast<uint8_t>(type), 0, static_cast<uint8_t>(len)});
    out.insert(out.end(), values.begin(), values.end());
    if (len & 1) out.push_back(0);
  }
  return out;
}

TEST_F(VthKr, FunctionKeyTableDecidesWhichKeysEndTheInput) {
  events({{8, 3}});
  EXPECT_EQ(read(items({{8, {}}})), (std::pair<int, int>{8, 3})) << "an empty list admits every value";
  events({{8, 3}, {8, 15}});
  EXPECT_EQ(read(items({{8, {15}}})), (std::pair<int, int>{8, 15}));
  EXPECT_EQ(alarms(), 1) << "8, 3 was refused";
  events({{6, 1}, {8, 1}});
  EXPECT_EQ(read(items({{6, {}}, {8, {}}}), -225), (std::pair<int, int>{8, 1}));
  EXPECT_EQ(alarms(), 2) << "the mask -225 refuses key type 6";
  events({{9, 1}, {8, 2}});
  EXPECT_EQ(read(items({{8, {}}})), (std::pair<int, int>{8, 2})) << "a type without item is refused";
  EXPECT_EQ(alarms(), 3);
  vth_keybuf("x", 0, 0);
  EXPECT_EQ(read(items({})), (std::pair<int, int>{0, 'x'})) << "type-ahead is read first";
}

TEST_F(VthKr, LockedKeysBeepWhereTheCallersTableAdmitsThem) {
  VTH_GLOB *g = vth_glob();
  g->userKeys = tlv_open(nullptr, 64, 0, nullptr, 0, nullptr);
  const uint8_t exitKey = 15;
  tlv_wnid(g->userKeys, 0xC408, 1, &exitKey);
  events({{8, 15}, {8, 1}});
  EXPECT_EQ(read(items({{8, {}}})), (std::pair<int, int>{8, 1}));
  EXPECT_EQ(alarms(), 1);
  EXPECT_EQ(vth_kfktDB(8, 15), 0);
  EXPECT_EQ(vth_kfktDB(8, 1), 1);
  EXPECT_EQ(vth_kfktDB(9, 15), 1);
}

TEST_F(VthKr, RuntimeKeysActOrReturn) {
  const int32_t lines = win_->visLines, cols = win_->visCols;
  events({{3, 18}, {3, 18}, {3, 7}});
  EXPECT_EQ(read(items({})), (std::pair<int, int>{3, 7}));
  EXPECT_EQ(win_->visLines, lines) << "18 twice gives the window its own size back";
  EXPECT_EQ(win_->visCols, cols);
  EXPECT_EQ(slh_switch(SLH_QUERY, 2), 1) << "7 toggles Insert";
  events({{3, 18}, {3, 7}});
  read(items({}));
  EXPECT_EQ(win_->visLines, prim_->visLines) << "18 once: full size";
  // Without VEQ_KSUB and VEQ_KMOD the key subroutine key only beeps.
  const int before = alarms();
  events({{3, 42}, {3, 12}});
  EXPECT_EQ(read(items({})), (std::pair<int, int>{3, 12}));
  EXPECT_EQ(alarms(), before + 1);
  // Viewer keys read on (the quick key finds no remembered buffer here;
  // the viewers themselves are runtime/debug's).
  events({{3, 101}, {3, 13}});
  EXPECT_EQ(read(items({})), (std::pair<int, int>{3, 13}));
}

class VthKrSub : public VthKr {
 protected:
  void SetUp() override {
    VthKr::SetUp();
    event_ = tlv_openUsr("veqevent", 0, 1024);
    dial_ = tlv_openUsr("dial", 0, 512);
    hoi_cddr()->veqevent = event_;
    hoi_cddr()->dial = dial_;
    hoi_cddr()->globalCurr = curr_;
    evttest::g_fake = &fake_;
    bridge_ = evttest::makeBridge();
    comSetRtBridge(&bridge_);
  }
  void TearDown() override {
    comSetRtBridge(nullptr);
    evttest::g_fake = nullptr;
    hoi_cddr()->veqevent = hoi_cddr()->dial = hoi_cddr()->globalCurr = nullptr;
    tlv_close(event_);
    tlv_close(dial_);
    VthKr::TearDown();
  }
  evttest::Fake fake_;
  COM_RTBRIDGE bridge_{};
  TLV_ADM *event_ = nullptr, *dial_ = nullptr;
};

TEST_F(VthKrSub, ExitHelpAndCancelSubroutinesReplaceTheKey) {
  struct Case {
    const char *item;
    std::pair<int, int> key, replaced;
  };
  for (const Case &c : {Case{"EXITSUB", {8, 15}, {8, 30}}, Case{"HELPSUB", {8, 8}, {8, 31}},
                        Case{"CANCELSUB", {3, 24}, {8, 32}}}) {
    SCOPED_TRACE(c.item);
    setText(curr_, c.item, "APPL.sub");
    fake_.runs = 0;
    std::string keybuf;
    fake_.body = [&](evttest::SubRun &run) {
      keybuf = currText("!keytype");
      *run.keyType = c.replaced.first;
      *run.keyValue = c.replaced.second;
    };
    events({c.key});
    EXPECT_EQ(read(items({{8, {}}})), c.replaced);
    EXPECT_EQ(fake_.runs, 1);
    EXPECT_EQ(keybuf, "+" + std::to_string(c.key.first)) << "the key is published before the run";
    tlv_ditem(curr_, TLV_BYTES, c.item);
  }
}

TEST_F(VthKr, NestedReadsRestoreTheOuterReader) {
  // A read inside a read (a subroutine reading keys) works on its own
  // record; the outer field keeps its state.
  char text[8] = "ab";
  VTH_FIELD f{};
  f.text = text;
  f.bufSize = sizeof text;
  f.maxLength = 5;
  VTH_READER *outer = vth_krBegin(win_, &f, -1, nullptr);
  ASSERT_NE(outer, nullptr);
  events({{8, 4}});
  EXPECT_EQ(read(items({{8, {}}})), (std::pair<int, int>{8, 4}));
  EXPECT_EQ(vth_keys().reader, outer);
  EXPECT_EQ(vth_keys().reader->field, &f);
  vth_krEnd(outer);
  EXPECT_EQ(vth_keys().reader, nullptr);
}

TEST_F(VthKr, ASignalWakesTheReadWithKeyEventThreeZeroAndIsCleared) {
  vth_ssig(1);  // posts the wake-up message to the current window
  EXPECT_EQ(read(items({{3, {}}})), (std::pair<int, int>{3, 0}));
  EXPECT_EQ(vth_ssig_get(), 0);
}

TEST_F(VthKr, DebuggerReadsSetCharacterTypeAheadAsideAndPutItBack) {
  table("keys", "MAIN", "ESC 0x01 0x03 -> F 8/3\n");  // the help message's raw key
  ASSERT_EQ(vth_ctget("keys.MAIN", nullptr), 0);
  const std::vector<uint8_t> keys = items({{8, {}}});
  uint8_t t = 0, v = 0;
  vth_keybuf("abc", 0, 0);
  pm_postMsg(win_->client, WM_HELP, 0, 0);  // a key that comes after the keyboard was cleared
  EXPECT_EQ(vth_tkgchar(win_, -1, static_cast<int32_t>(keys.size()), keys.data(), nullptr, &t, &v), 0);
  EXPECT_EQ((std::pair<int, int>{t, v}), (std::pair<int, int>{8, 3})) << "not the operator's type-ahead";
  EXPECT_EQ(vth_keybufTakeAll(), "abc");
  // Type-ahead that starts with a key event is read as it stands.
  vth_keybuf(nullptr, 8, 2);
  vth_keybuf("d", 0, 0);
  EXPECT_EQ(vth_tkgchar(win_, -1, static_cast<int32_t>(keys.size()), keys.data(), nullptr, &t, &v), 0);
  EXPECT_EQ((std::pair<int, int>{t, v}), (std::pair<int, int>{8, 2}));
  EXPECT_EQ(vth_keybufTakeAll(), "d");
}

TEST_F(VthKr, UserFunctionKeyTable) {
  const uint8_t buf[] = {0xC4, 28, 0, 6, 1, 2, 0xC4, 30, 0, 4};
  EXPECT_EQ(vth_xfkt(buf, sizeof buf, 28), 0);
  ASSERT_NE(vth_ufktTable(), nullptr);
  events({{28, 2}});
  EXPECT_EQ(read({}), (std::pair<int, int>{28, 2})) << "without a caller's table the user table decides";
  const uint8_t low[] = {0xC4, 8, 0, 4};
  EXPECT_EQ(vth_xfkt(low, sizeof low, 28), 'Z');
  const uint8_t cut[] = {0xC4, 29, 0, 9, 1};
  EXPECT_EQ(vth_xfkt(cut, sizeof cut, 28), 'Z');
  EXPECT_EQ(vth_ufkt(0, 0xC41C, 0, nullptr), 0);
  events({{28, 2}, {30, 1}});
  EXPECT_EQ(read({}), (std::pair<int, int>{30, 1}));
  EXPECT_EQ(vth_xfkt(nullptr, 0, 28), '3');
}

}  // namespace
