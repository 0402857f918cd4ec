// The runtime attach-window interface against the runtime double.
#include <gtest/gtest.h>

#include "cre_double.h"
#include "veq/awi.h"
#include "veq/wcu.h"

// The framework's entry calls the creator's main; these tests have none.
int creMain(void) { return 0; }

namespace {

int g_terms = 0, g_termOp = 0, g_termRc = 0;
void term(int op, KOZ_PB *pb) {
  ++g_terms;
  g_termOp = op;
  g_termRc = koz_s16(pb, HOI_RC);
}

const char *g_exitText = nullptr;
std::string g_exitSeen;
const char *exitRoutine(const char *text, KOZ_PB *, void *) {
  g_exitSeen = text;
  return g_exitText;
}

class Awi : public ::testing::Test {
 protected:
  void SetUp() override {
    koz_set_callback(cre::Double::callback());
    g_terms = 0;
    for (auto &e : exits_) e = nullptr;
    exits_[2] = exitRoutine;
    ASSERT_EQ(awi(&r_, 1, exits_, term, 0), 0);
  }
  void TearDown() override {
    while (awi_level() > 0) awi(&r_, 16);
  }
  void key(int t, int v, int rc = 0, int exitNo = 0, int extRc = 0) {
    d_.keys.push_back(cre::Key{t, v, rc, extRc, 0, 0, exitNo});
  }
  cre::Double d_;
  AWI_EXIT exits_[AWI_EXITS];
  int r_ = 0;
};

TEST_F(Awi, ASecondAttachByNameReattachesBySequenceNumber) {
  EXPECT_EQ(awi(&r_, 3, "colour", 1, static_cast<const char *>(nullptr)), 0);
  EXPECT_EQ(awi_sec_count(), 1);
  EXPECT_EQ(awi(&r_, 3, "colour", 1, static_cast<const char *>(nullptr)), 0);
  EXPECT_EQ(awi_sec_count(), 1) << "no new entry";
  const auto attaches = d_.of(0x4007);
  ASSERT_EQ(attaches.size(), 2u);
  EXPECT_EQ(attaches[0].subFun, 1u);
  EXPECT_EQ(attaches[1].subFun, 0x800u) << "by sec_seq_no";
  EXPECT_EQ(awi(&r_, 4, "colour"), 0);
  EXPECT_EQ(awi_sec_count(), 0);
}

TEST_F(Awi, ASoftKeySetIsInsertedOnceAndABadNumberFailsWithoutACall) {
  EXPECT_EQ(awi(&r_, 13, "DSCSK.29"), 0);
  EXPECT_EQ(awi(&r_, 13, "DSCSK.29"), 0);
  EXPECT_EQ(d_.count(0x3805, 3), 1);
  EXPECT_EQ(d_.of(0x3805, 3).front().sec, "DSCSK");
  EXPECT_EQ(d_.of(0x3805, 3).front().row, 29);
  EXPECT_EQ(awi(&r_, 13, "DSCSK.1000"), 1);
  EXPECT_EQ(d_.count(0x3805, 3), 1) << "no runtime call";
  EXPECT_EQ(g_terms, 1) << "the failure ends the dialogue";
  EXPECT_EQ(g_termOp, 13);
  EXPECT_EQ(awi_level(), 0);
}

TEST_F(Awi, AFieldExitMessageIsShownAndTheReceiveGoesOnWithSix) {
  g_exitText = "value too large";
  d_.buffers["section"]["!FID"] = "123";
  key(0, 0, 4, 3);  // field exit 3
  key(8, 5);
  EXPECT_EQ(awi(&r_, 5, 1, static_cast<const char *const *>(nullptr)), 0);
  EXPECT_EQ(r_, 5 * 65536 + 8) << "the key that ended it";
  EXPECT_EQ(g_exitSeen, "123") << "the exit field's text";
  const auto shown = d_.of(0x1005, 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.front().text.c_str(), std::string("value too large"));
  const auto receives = d_.of(4, 0x4000);
  ASSERT_EQ(receives.size(), 2u);
  EXPECT_EQ(receives[0].rcIn, 0) << "mode 1 starts with 0";
  EXPECT_EQ(receives[1].rcIn, 6);
  g_exitText = nullptr;
  key(0, 0, 4, 3, 0);
  key(8, 5);
  EXPECT_EQ(awi(&r_, 5, 2, static_cast<const char *const *>(nullptr)), 0);
  EXPECT_EQ(d_.of(4, 0x4000).back().rcIn, 4) << "an accepted exit goes on with 4";
}

TEST_F(Awi, ExitFiveFailsTheReceive) {
  key(0, 0, 4, 3, 5);
  EXPECT_EQ(awi(&r_, 5, 1, static_cast<const char *const *>(nullptr)), 1);
  EXPECT_EQ(g_terms, 1);
}

TEST_F(Awi, ErrorMessagesEndOnlyOnTheirKeys) {
  key(8, 15);
  key(8, 5);
  key(8, 8);
  key(3, 24);
  EXPECT_EQ(awi(&r_, 10, 2, "an error"), 0);
  EXPECT_EQ(d_.count(0x1005, 8), 4) << "8/15, 8/5 and help (8/8) show it again";
  EXPECT_EQ(d_.count(0x3005, 0x400), 1) << "help asked once";
  key(8, 18);
  EXPECT_EQ(awi(&r_, 10, 1, "a question"), 0);
  EXPECT_EQ(r_ >> 16, 18);
  EXPECT_EQ(awi(&r_, 10, 2, static_cast<const char *>(nullptr)), 1) << "an error without a text fails";
}

TEST_F(Awi, AnOperationOutsideTheTableRunsNothingAndKeepsTheDialogue) {
  const size_t before = d_.requests.size();
  EXPECT_EQ(awi(&r_, 23), 1);
  EXPECT_EQ(awi(&r_, 0), 1);
  EXPECT_EQ(d_.requests.size(), before);
  EXPECT_EQ(g_terms, 0);
  EXPECT_EQ(awi_level(), 1);
}

TEST_F(Awi, BuffersAreWrittenAndReadByName) {
  int32_t n = 42;
  char text[8] = "abc";
  AWI_ITEM w[] = {{"num", 2, &n, 0}, {"txt", 1, text, 0}, {nullptr, 0, nullptr, 0}};
  EXPECT_EQ(awi(&r_, 22, "mybuf", w), 0);
  EXPECT_EQ(d_.buffers["mybuf"]["num"], "42");
  EXPECT_EQ(d_.buffers["mybuf"]["txt"], "abc");
  d_.buffers["mybuf"]["txt"] = "a longer text than the area";
  int32_t back = 0;
  char small[6] = {};
  AWI_ITEM rd[] = {{"num", 2, &back, 0}, {"txt", 1, small, sizeof small}, {nullptr, 0, nullptr, 0}};
  EXPECT_EQ(awi(&r_, 21, "mybuf", rd), 0);
  EXPECT_EQ(back, 42);
  EXPECT_STREQ(small, "a lon") << "cut to the area";
  EXPECT_EQ(awi(&r_, 21, std::string(40, 'b').c_str(), rd), 1) << "a buffer name longer than cf_id";
}

TEST_F(Awi, ANameMissingFromTheDialogueBufferReadsEmptyAndKeepsTheDialogue) {
  // The runtime answers 12 when some of the listed names are not in the
  // buffer (a full path no file dialogue has set yet).
  d_.buffers["dial"]["koz_filename"] = "sections";
  char full[16] = "old", file[16] = {};
  AWI_ITEM rd[] = {{"koz_fullpath", 1, full, sizeof full}, {"koz_filename", 1, file, sizeof file},
                   {nullptr, 0, nullptr, 0}};
  EXPECT_EQ(awi(&r_, 8, rd), 0);
  EXPECT_STREQ(full, "");
  EXPECT_STREQ(file, "sections");
  EXPECT_EQ(g_terms, 0);
  EXPECT_EQ(awi_level(), 1);
}

TEST_F(Awi, NestedLevelsKeepTheOuterBlocks) {
  KOZ_PB *outer = awi_pb();
  EXPECT_EQ(awi(&r_, 1, exits_, term, 0), 0);
  EXPECT_EQ(awi_level(), 2);
  EXPECT_NE(awi_pb(), outer);
  EXPECT_EQ(d_.count(0x8000), 1) << "only the outermost level initialises the dialogue";
  EXPECT_EQ(awi(&r_, 16), 0);
  EXPECT_EQ(awi_pb(), outer);
  EXPECT_EQ(d_.count(0x8001), 0);
}

TEST(Wcu, DoptRemovesOptions) {
  std::string a = "prog", b = "-x", c = "file", d = "-date";
  char *argv[] = {a.data(), b.data(), c.data(), d.data()};
  EXPECT_EQ(wcu_dopt(4, argv), 2);
  EXPECT_STREQ(argv[0], "prog");
  EXPECT_STREQ(argv[1], "file");
}

}  // namespace
