// The line editor: keys on the outline, the clipboard, the Basic editor,
// the step menu, and the menu texts and key pairs of each state.
#include "zav_fixture.h"

#include <cstring>

#include "veq/pcconv.h"
#include "veq/sdp.h"

namespace zav_test {

namespace {

int g_bedRc = 3;
std::string g_bedTitle, g_bedItem, g_bedInsline, g_bedEdit2, g_bedOpen, g_bedModType;
std::map<std::string, std::string> g_bedSkey, g_bedDial;  // the menus while the Basic editor runs
int16_t g_bedFormatIn = 0;
int fakeBed(const char *title, int, void *, int, int16_t *format, void *, TLV_ADM *, const char *itemName) {
  g_bedTitle = title;
  g_bedItem = itemName;
  g_bedFormatIn = *format;
  cre::Double *d = cre::Double::current();
  g_bedInsline = d->buffers["dial"]["insline"];
  g_bedEdit2 = d->buffers["skey"]["edit2"];
  g_bedOpen = d->buffers["skey"]["Open"];
  g_bedModType = d->buffers["dial"]["MOD_TYPE"];
  g_bedSkey = d->buffers["skey"];
  g_bedDial = d->buffers["dial"];
  if (g_bedRc < 3) *format = 8;
  return g_bedRc;
}

}  // namespace

class ZavEdit : public ZavTest {
 protected:
  void SetUp() override {
    ZavTest::SetUp();
    g_bedRc = 3;
    zav_set_bed(nullptr);
  }
  // A shown set with the given current line.
  void shownSet(const std::vector<std::string> &subs, size_t current) {
    makeSet(subs);
    ASSERT_EQ(zav_s09_display(), 0);
    zav_model->current = lines()[current];
  }
  int run() {
    kt_ = kv_ = 0;
    return zav_s00_main("zav.koz", &kt_, &kv_, &modified_);
  }
  // The receives of the line editor.
  std::vector<cre::Request> receives() const { return d_.of(4, 0x1000); }
  int kt_ = 0, kv_ = 0, modified_ = 0;
};

TEST_F(ZavEdit, EnterOnTheLastLineAppendsASubroutineLineElsewhereItMovesDown) {
  shownSet({"a"}, 1);
  key(8, 5);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(kt_, 8);
  EXPECT_EQ(kv_, 15);
  ASSERT_EQ(lines().size(), 3u);
  EXPECT_EQ(zav::code(lines()[2]), ZAV_CODE_SUB);
  EXPECT_EQ(lines()[2]->level, 1);
  const auto rec = receives();
  ASSERT_GE(rec.size(), 2u);
  EXPECT_EQ(rec[1].cfId, "id") << "the cursor in the name";
  EXPECT_EQ(rec[1].rcIn, 2);
  EXPECT_EQ(modified_, 1);
  EXPECT_EQ(d_.buffers["veqabout"]["object_modified"], "yes");

  d_.requests.clear();
  zav_model->current = lines()[1];
  modified_ = 0;
  key(8, 5);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(lines().size(), 3u) << "no new line";
  EXPECT_EQ(zav_model->current, lines()[2]);
  EXPECT_EQ(receives()[1].cfId, "L1");
  EXPECT_EQ(modified_, 0);
}

TEST_F(ZavEdit, LeavingAnAddedLineWithoutTypeDeletesIt) {
  shownSet({"a"}, 1);
  ASSERT_EQ(zav_m21_new_line(1), 0);
  ASSERT_EQ(lines().size(), 3u);
  key(8, 1);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(lines().size(), 2u);
  EXPECT_EQ(zav_model->current, lines()[1]);
  // While it stood there, only paste was offered in the menu.
  bool sawEdit3 = false;
  for (const auto &r : d_.of(0x4805)) {
    if (r.cfId == "skey" && r.items.count("edit5") && r.items.at("edit5") == "~Paste line" &&
        r.items.at("edit1") == "_~Insert line\\tCtrl+I") {
      sawEdit3 = true;
    }
  }
  EXPECT_TRUE(sawEdit3);
}

TEST_F(ZavEdit, CutAtTheRootAsksFirst) {
  shownSet({"a", "b"}, 0);
  key(28, 2);
  key(8, 7);  // no
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(lines().size(), 3u);
  EXPECT_EQ(shown(), std::vector<std::string>{"Delete the whole set?"});

  key(28, 2);
  key(8, 5);  // yes
  modified_ = 1;
  ASSERT_EQ(run(), 0);
  ASSERT_NE(zav_model, nullptr);
  EXPECT_EQ(lines().size(), 1u);
  EXPECT_EQ(zav::code(lines()[0]), -1) << "an empty set";
  EXPECT_EQ(modified_, 0);
  EXPECT_EQ(d_.buffers["veqabout"]["object_modified"], "no");
  for (const char *item : {"edit1", "edit2", "edit3", "edit4", "edit5", "edit6"}) {
    EXPECT_EQ(d_.buffers["skey"][item][0], '_') << item;
  }
}

TEST_F(ZavEdit, PasteWithAnEmptyClipboardChangesNothing) {
  shownSet({"a"}, 1);
  key(28, 5);
  key(8, 7);  // closes the message
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(shown(), std::vector<std::string>{"Clipboard empty"});
  EXPECT_EQ(lines().size(), 2u);
  EXPECT_EQ(modified_, 0);
  key(29, 5);
  key(8, 7);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(shown().size(), 2u);
}

TEST_F(ZavEdit, CopyAndPasteMakeASecondSubroutine) {
  shownSet({"a"}, 1);
  tlv_witem(lines()[1]->items, TLV_TEXT, "c", 0, "the comment");
  key(28, 4);  // copy
  key(28, 5);  // paste before the current line
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(lines().size(), 3u);
  EXPECT_STREQ(lines()[1]->name, "a");
  EXPECT_STREQ(lines()[2]->name, "a");
  EXPECT_EQ(zav::text(lines()[1]->items, "c"), "the comment");
  EXPECT_EQ(modified_, 1);
  int ok = 1;
  ASSERT_EQ(zav_s07_syntax(&ok), 0);
  EXPECT_EQ(ok, 0) << "the same name twice";
}

TEST_F(ZavEdit, TheBasicEditorCancelledOrAccepted) {
  zav_set_bed(fakeBed);
  for (int rc : {3, 0}) {
    zav_s08_delete();
    d_.requests.clear();
    shownSet({"calc_fee"}, 1);
    g_bedRc = rc;
    modified_ = 0;
    d_.buffers["veqabout"].clear();
    key(28, 26);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(g_bedTitle, "Code of calc_fee");
    EXPECT_EQ(g_bedItem, "r");
    EXPECT_EQ(g_bedFormatIn, 1);
    EXPECT_EQ(g_bedInsline, "8/22");
    EXPECT_EQ(g_bedEdit2, "_~Append line");
    EXPECT_EQ(g_bedOpen, "_~Open...");
    EXPECT_EQ(g_bedModType, "m");
    EXPECT_EQ(zav::text(zav_odescr_bid, "fr"), rc == 3 ? "1" : "8") << rc;
    EXPECT_EQ(modified_, rc == 3 ? 0 : 1) << rc;
    EXPECT_EQ(d_.buffers["veqabout"].count("object_modified"), rc == 3 ? 0u : 1u) << rc;
    EXPECT_EQ(d_.buffers["dial"]["insline"], "28/1");
    EXPECT_EQ(d_.buffers["dial"]["MOD_TYPE"], "M");
    EXPECT_EQ(d_.buffers["skey"]["Open"], "~Open...");
  }
}

// The creators' Basic editor (the default): the line's code goes to it and
// comes back taken, kept when cancelled or left by its exit, and removed
// when the editor gives less than a program.
TEST_F(ZavEdit, TheBasicEditorEditsTheLinesCode) {
  zav_set_bed(nullptr);
  auto graph = [](const char *bytes, uint32_t n) {
    SDP_ADM *h = sdp_open(nullptr, 256);
    EXPECT_EQ(com_bconv(bytes, n, h), 0);
    std::string g(reinterpret_cast<const char *>(sdp_buffer(h)), sdp_bufused(h));
    sdp_close(h);
    return g;
  };
  const std::string before = graph("\x01\x02\x03\x04", 4), edited = graph("\x05\x06\x07\x08\x09", 5);
  auto code = [](ZAV_LINE *l) {
    TLV_ITEMREF *r = tlv_sitem(l->items, TLV_BYTES, "r");
    if (r == nullptr) return std::string("<none>");
    const int32_t len = int32_t(tlv_length(r->item)) - int32_t(r->value - reinterpret_cast<uint8_t *>(r->item));
    return std::string(reinterpret_cast<const char *>(r->value), size_t(len));
  };
  struct Case {
    const char *cancel, *exit, *back;
    std::string want, fr;
    int modified;
  } cases[] = {{"1", "0", "edited", before, "1", 0},
               {"0", "1", "edited", before, "1", 0},
               {"0", "0", "edited", edited, "8", 1},
               {"0", "0", "short", "<none>", "8", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.cancel) + c.exit + c.back);
    zav_s08_delete();
    shownSet({"calc_fee"}, 1);
    ASSERT_NE(tlv_witem(lines()[1]->items, TLV_BYTES, "r", int32_t(before.size()), before.data()), nullptr);
    modified_ = 0;
    d_.requests.clear();
    d_.model = [&](cre::Double &d) {
      d.buffers["veqcomm"]["cancel"] = c.cancel;
      d.buffers["veqcomm"]["exit"] = c.exit;
      d.buffers["veqcomm"]["formatno"] = "8";
      d.blobs["veqbasic"]["basiccode"] = std::string(c.back) == "short" ? "short" : edited;
    };
    key(28, 26);
    ASSERT_EQ(run(), 0);
    d_.model = nullptr;
    EXPECT_EQ(code(lines()[1]), c.want);
    EXPECT_EQ(zav::text(zav_odescr_bid, "fr"), c.fr);
    EXPECT_EQ(modified_, c.modified);
    // What the editor was given: the line's code and its title.
    bool sentCode = false, sentTitle = false;
    for (const auto &r : d_.requests) {
      if (r.mainFun != 0x4805) continue;
      if (r.cfId == "veqbasic" && r.subFun == 1) sentCode = r.blobs.count("basiccode") != 0 && r.blobs.at("basiccode") == before;
      if (r.cfId == "veqcomm") sentTitle = r.items.count("title") != 0 && r.items.at("title") == "Code of calc_fee";
    }
    EXPECT_TRUE(sentCode);
    EXPECT_TRUE(sentTitle);
  }
}

TEST_F(ZavEdit, MovesWrapFromTheLastLineToTheRoot) {
  shownSet({"a", "b"}, 2);
  key(8, 2);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(zav_model->current, lines()[0]);
  key(8, 13);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(zav_model->current, lines()[2]);
  key(8, 1);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(zav_model->current, lines()[1]);
  key(8, 12);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(zav_model->current, lines()[0]);
}

// The menu texts in "skey" and the line commands' key pairs in "dial" of
// each state: a defined line, an empty set, a line not defined yet, and
// while the Basic editor runs; the soft keys shown and removed.
TEST_F(ZavEdit, MenuTextsAndKeyPairsOfTheLineEditor) {
  using Items = std::map<std::string, std::string>;
  const Items edit2 = {{"edit1", "~Insert line\\tCtrl+I"}, {"edit2", "~Append line"},
                       {"edit3", "C~ut line\\tCtrl+D"},    {"edit4", "~Copy line"},
                       {"edit5", "~Paste line"},            {"edit6", "Check ~syntax"}};
  const Items edit1 = {{"edit1", "_~Insert line\\tCtrl+I"}, {"edit2", "_~Append line"},
                       {"edit3", "_C~ut line\\tCtrl+D"},    {"edit4", "_~Copy line"},
                       {"edit5", "_~Paste line"},            {"edit6", "_Check ~syntax"}};
  Items edit3 = edit1, edit5 = edit2;
  edit3["edit5"] = "~Paste line";
  edit5["edit2"] = "_~Append line";
  edit5["edit6"] = "_Check ~syntax";
  const Items file1 = {{"Open", "~Open..."}, {"New", "~New"}, {"Save", "~Save"}, {"Saveas", "S~ave as..."},
                       {"Delete", "~Delete..."}};
  Items file2;
  for (const auto &[k, v] : file1) file2[k] = "_" + v;
  const Items val1 = {{"insline", "28/1"}, {"delline", "28/2"}, {"putline", "28/4"}, {"getline", "28/5"}};
  const Items val2 = {{"insline", "8/22"}, {"delline", "8/21"}, {"putline", "8/23"}, {"getline", "8/24"}};
  auto expectHolds = [](const Items &got, const Items &want, const char *state) {
    for (const auto &[k, v] : want) {
      const auto it = got.find(k);
      EXPECT_TRUE(it != got.end() && it->second == v) << state << ": " << k;
    }
  };

  // A defined line: the editor's own state, left as it ends.
  shownSet({"a"}, 1);
  ASSERT_EQ(run(), 0);
  expectHolds(d_.buffers["skey"], edit2, "defined line");
  expectHolds(d_.buffers["skey"], file1, "defined line");
  expectHolds(d_.buffers["dial"], val1, "defined line");
  EXPECT_EQ(d_.count(0x3805, 3), 1) << "the soft keys shown";
  EXPECT_EQ(d_.of(0x3805, 3)[0].sec, "SKGMOD");
  EXPECT_EQ(d_.count(0x3805, 0x100), 1) << "and removed at the end";

  // A line added and not defined yet.
  ASSERT_EQ(zav_m21_new_line(1), 0);
  d_.buffers["skey"].clear();
  ASSERT_EQ(run(), 0);
  expectHolds(d_.buffers["skey"], edit3, "line not defined");

  // While the Basic editor runs on a line's code.
  zav_s08_delete();
  shownSet({"a"}, 1);
  zav_set_bed(fakeBed);
  g_bedRc = 3;
  key(28, 26);
  ASSERT_EQ(run(), 0);
  expectHolds(g_bedSkey, edit5, "Basic editor");
  expectHolds(g_bedSkey, file2, "Basic editor");
  expectHolds(g_bedDial, val2, "Basic editor");
  expectHolds(d_.buffers["dial"], val1, "after the Basic editor");
  zav_set_bed(nullptr);

  // The set emptied by a cut at the root.
  d_.buffers["skey"].clear();
  zav_model->current = lines()[0];
  key(28, 2);
  key(8, 5);  // yes
  ASSERT_EQ(run(), 0);
  expectHolds(d_.buffers["skey"], edit1, "empty set");
}

TEST_F(ZavEdit, FileKeysGoBackToTheLoopAndTheSyntaxCheckSaysCorrect) {
  shownSet({"a"}, 1);
  key(28, 16);
  key(8, 7);  // the note closes
  key(28, 21);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(shown(), std::vector<std::string>{"Syntax correct"});
  EXPECT_EQ(kt_, 28);
  EXPECT_EQ(kv_, 21);
}

TEST_F(ZavEdit, TheStepMenuDefinesOnlyWithV) {
  for (const char *entry : {"X other", "V subroutine"}) {
    zav_s08_delete();
    shownSet({"a"}, 1);
    ASSERT_EQ(zav_m21_new_line(1), 0);
    d_.hook = [entry](uint16_t mainFun, uint32_t, KOZ_PB *pb) {
      if (mainFun != 0x0204) return -1;
      koz_puts(pb, HOI_CF_ID, HOI_CF_ID_SIZE, entry);
      return 0;
    };
    int mod = 0;
    EXPECT_EQ(zav_m29_step_menu("L1", 1, &mod), 0) << entry;
    EXPECT_EQ(zav::code(zav_model->current), entry[0] == 'V' ? ZAV_CODE_SUB : -1) << entry;
    EXPECT_EQ(d_.of(0x4007, 0x202).back().sec, "STMENU");
    d_.hook = nullptr;
  }
  // Cancelled with 8/15.
  key(8, 15, 3);
  int mod = 0;
  EXPECT_EQ(zav_m29_step_menu("L1", 1, &mod), 3);
}

}  // namespace zav_test
