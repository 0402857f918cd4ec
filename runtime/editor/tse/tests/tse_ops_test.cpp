// Text sections in a dialogue, through hoi_func as a caller drives them:
// creation, insert and copy of stored text, the cursor answers, two
// sections attached in turn, the page description, the answers of a text
// that did not fit or outgrew its rows, and the display on the cell copy.
#include "tse_ops_fixture.h"

#include <fstream>
#include <iterator>

#include "veq/bind_tlv.h"
#include "veq/hoi_cust.h"
#include "veq/hoi_serv.h"
#include "veq/hth.h"
#include "veq/mlh.h"
#include "veq/mlh_msg.h"
#include "veq/osd.h"
#include "veq/slh.h"
#include "veq/tlv_levl.h"
#include "veq/tse.h"
#include "veq/vth_evme.h"

namespace {

using namespace veq::tse;
using tseops::TseOps;

TEST_F(TseOps, ANewSectionAnswersOneRowOfTheDefaultRulersWidth) {
  ASSERT_EQ(newText(), 0);
  SSM_SD *sd = attached();
  ASSERT_NE(sd, nullptr);
  EXPECT_EQ(sd->cols, 78);
  EXPECT_EQ(pb16(HOI_SEC_WIDTH), 78);
  EXPECT_EQ(pb16(HOI_CUR_ROW), 1);
  EXPECT_EQ(pb16(HOI_CUR_COL), 1);
  EXPECT_EQ(copy(), "");  // an empty text copies as an empty string
  EXPECT_EQ(lastRc_, 0);
  EXPECT_EQ(pb16(HOI_SEC_LEN), 1);
}

TEST_F(TseOps, TheMostRowsComeFromSecMlenWithin1To9999) {
  struct Case {
    int mlen, rows;
  } cases[] = {{0, 9999}, {50, 50}, {9999, 9999}, {12000, 9999}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mlen);
    ASSERT_EQ(newText(1, 1, c.mlen), 0);
    EXPECT_EQ(attached()->max_rows, c.rows);
  }
}

TEST_F(TseOps, InsertedTextCopiesBackAndTheCursorFollowsRowAndColumn) {
  ASSERT_EQ(newText(), 0);
  const std::string text = "line one\x1fH\nline two\x1f" "i";
  ASSERT_EQ(insert(text), 0);
  EXPECT_EQ(copy(), text);
  // 0xFFFF: the last line, its end.
  EXPECT_EQ(transmit(0xFFFF, 0xFFFF), 0);
  EXPECT_EQ(pb16(HOI_CUR_ROW), 2);
  EXPECT_EQ(pb16(HOI_CUR_COL), 9);
  EXPECT_EQ(main_->bytes[HOI_KEY_TYPE], 8);  // the loop ends as after a transmit
  EXPECT_EQ(main_->bytes[HOI_KEY_VAL], 5);
  // Rows and columns beyond the text are cut to it; 0 counts as 1.
  EXPECT_EQ(transmit(40, 200), 0);
  EXPECT_EQ(pb16(HOI_CUR_ROW), 2);
  EXPECT_EQ(pb16(HOI_CUR_COL), 200);  // the section column stays as asked
  EXPECT_EQ(transmit(0, 0), 0);
  EXPECT_EQ(pb16(HOI_CUR_ROW), 1);
  EXPECT_EQ(pb16(HOI_CUR_COL), 1);
  // Plain characters: no codes.
  EXPECT_EQ(copy(0xC001), "line one\nline two\n");
}

TEST_F(TseOps, AnInsertWithoutBitsOneAndTwoReplacesAsManyCodesBehindIt) {
  ASSERT_EQ(newText(), 0);
  ASSERT_EQ(insert("abcdef\x1f" "i"), 0);
  ASSERT_EQ(insert("XY\x1f" "i", 0, 1, 2), 0);  // at "b": "bc" give way
  EXPECT_EQ(copy(), "aXYdef\x1f" "i");
  // Never the closing codes: a long insert at the end removes only text.
  ASSERT_EQ(insert("123456789\x1f" "i", 0, 1, 6), 0);
  EXPECT_EQ(copy(), "aXYde123456789\x1f" "i");
}

TEST_F(TseOps, RequestsWithoutWhatTheyNeedGetTheirAnswers) {
  ASSERT_EQ(newText(), 0);
  EXPECT_EQ(copy(0x0001), "<none>");  // no range bit
  EXPECT_EQ(lastRc_, 11);
  EXPECT_EQ(receive(1, 1, 4), 95);     // search
  EXPECT_EQ(call(5, 0x4000), 95);      // a reference without its name
  // Stored text inserted on a line-drawing line: refused, the line kept.
  ASSERT_EQ(insert("\x80\x81\x82\x1f" "e"), 0);
  EXPECT_EQ(insert("ab\x1f" "i", 0x03, 1, 2), 90);
  EXPECT_EQ(copy(), "\x80\x81\x82\x1fH\n");
  attached()->sd_flags2 |= SSM_SDF2_NOINPUT;
  EXPECT_EQ(receive(1, 1), 11);
  EXPECT_EQ(static_cast<int16_t>(pb16(HOI_RC)), 11);
}

TEST_F(TseOps, AWordLongerThanASixteenBitColumnIsKeptAcrossADetach) {
  // One word of 40,000 characters, cut at the width into lines; detaching
  // saves the text by position.
  ASSERT_EQ(newText(), 0);
  const int first = attached()->seq_no;
  ASSERT_EQ(insert(std::string(40000, 'a') + "\x1f" "i"), 0);
  const std::string line = copy();
  EXPECT_EQ(std::count(line.begin(), line.end(), 'a'), 40000);
  ASSERT_EQ(newText(), 0);  // the first section is detached and saved
  ASSERT_EQ(insert("b\x1f" "i"), 0);
  ASSERT_EQ(select(0x800, first), 0);
  EXPECT_EQ(copy(), line);
}

TEST_F(TseOps, TwoSectionsAttachedInTurnKeepTheirTextsApart) {
  ASSERT_EQ(newText(), 0);
  const int first = attached()->seq_no;
  ASSERT_EQ(insert("first text\x1f" "i"), 0);
  ASSERT_EQ(newText(), 0);
  const int second = attached()->seq_no;
  ASSERT_EQ(insert("the second\x1fH\nof two lines\x1f" "i"), 0);
  ASSERT_EQ(select(0x800, first), 0);
  EXPECT_EQ(copy(), "first text\x1f" "i");
  ASSERT_EQ(insert("my ", 0x03, 1, 1), 0);
  ASSERT_EQ(select(0x800, second), 0);
  EXPECT_EQ(copy(), "the second\x1fH\nof two lines\x1f" "i");
  ASSERT_EQ(select(0x800, first), 0);
  EXPECT_EQ(copy(), "my first text\x1f" "i");
}

TEST_F(TseOps, ADetachedSectionNoLongerShowsItsCodes) {
  ASSERT_EQ(newText(), 0);
  const int first = attached()->seq_no;
  ASSERT_EQ(call(5, 0x800), 0);
  EXPECT_EQ(D->reveal, 1);
  ASSERT_EQ(newText(), 0);
  ASSERT_EQ(select(0x800, first), 0);
  EXPECT_EQ(D->reveal, 0);
  // A section that keeps its state (0x80) keeps them shown.
  ASSERT_EQ(call(5, 0x800), 0);
  attached()->sd_flags |= SSM_SDF_KEEP;
  ASSERT_EQ(newText(), 0);
  ASSERT_EQ(select(0x800, first), 0);
  EXPECT_EQ(D->reveal, 1);
}

TEST_F(TseOps, TheNamesOfTheVariablesComeNewestFirst) {
  ASSERT_EQ(newText(), 0);
  ASSERT_EQ(insert("\x1f" "1alpha\x1f= \x1f" "1beta\x1f= \x1f" "1alpha\x1f=\x1f" "f"), 0);
  hoi_pbclr(main_, 0x10);
  ASSERT_EQ(call(4, 2), 0);
  EXPECT_EQ(item(0xC402), std::string("beta\0alpha\0", 11));
}

TEST_F(TseOps, ThePageDescriptionCarriesTheTextToANewDialogueUnchanged) {
  ASSERT_EQ(newText(), 0);
  const std::string text = "Dear \x1f" "T\x1f" "1N\x1f=\x1f" "1N\x1f=\x1f" "1N\x1f=\x1fU,\x1fH\n\x1e we\x1d  \x1fS003go\x1f" "i";
  ASSERT_EQ(insert(text), 0);
  const std::string before = copy();
  TLV_ADM *desc = tlv_open(nullptr, 1024, 0, nullptr, 0, nullptr);
  ASSERT_NE(desc, nullptr);
  ASSERT_EQ(ssm_pded(attached(), desc), 0);
  TLV_ADM *level = tlv_lor(desc, 0xD401 + SSM_TEXT, nullptr, nullptr);
  ASSERT_NE(level, nullptr);
  char tu[256] = {};
  ASSERT_GT(tlv_ritem(level, TLV_TEXT, "tu", sizeof tu, tu), 0);
  EXPECT_EQ(std::string(tu), before);
  const int seq = attached()->seq_no;
  openDialogue();  // opened anew: its sections are gone
  ASSERT_EQ(sect(seq), nullptr);
  ASSERT_EQ(newText(), 0);
  EXPECT_EQ(ssm_uded(SSM_TEXT, attached(), level), 0);
  EXPECT_EQ(copy(), before);
  tlv_close(level);
  tlv_close(desc);
}

TEST_F(TseOps, ATextThatDoesNotFitAnswersEightWithWhatHappened) {
  // About 62,000 codes in 310 lines: more than the largest buffer holds.
  std::string big;
  for (int i = 0; i < 310; ++i) big += std::string(199, static_cast<char>('a' + i % 26)) + "\n";
  TLV_ADM *desc = tlv_open(nullptr, 65000, 0, nullptr, 0, nullptr);
  ASSERT_NE(desc, nullptr);
  ASSERT_NE(tlv_witem(desc, TLV_TEXT, "tu", static_cast<int32_t>(big.size()), big.c_str()), nullptr);
  // Into an empty text: read up to the limit, the rest handed back (1).
  ASSERT_EQ(newText(), 0);
  hoi_pbclr(main_, 0x10);
  EXPECT_EQ(ssm_uded(SSM_TEXT, attached(), desc), 8);
  EXPECT_EQ(static_cast<int32_t>(hoi_pbu32(main_, HOI_EXT_RC)), 1);
  EXPECT_NE(item(0xC715), "<none>");
  EXPECT_EQ(slh_switch(SLH_QUERY, 3), 0);
  // In front of text of its own: nothing of it stays (3); with the codes
  // shown the answer is one more.
  ASSERT_EQ(newText(), 0);
  ASSERT_EQ(insert("one\x1fH\ntwo\x1fH\nthree\x1f" "i"), 0);
  ASSERT_EQ(call(5, 0x800), 0);
  EXPECT_EQ(ssm_uded(SSM_TEXT, attached(), desc), 8);
  EXPECT_EQ(static_cast<int32_t>(hoi_pbu32(main_, HOI_EXT_RC)), 4);
  EXPECT_EQ(copy(), "one\x1fH\ntwo\x1fH\nthree\x1f" "i");
  tlv_close(desc);
}

TEST_F(TseOps, ATextBeyondTheRowsOfAFixedSectionAnswersNine) {
  ASSERT_EQ(newText(2, 2), 0);
  EXPECT_EQ(insert("a\x1fH\nb\x1fH\nc\x1fH\nd\x1f" "i"), 9);
  // The editing loop removes what lies behind the rows, from the line end
  // in front of the first row too many.
  EXPECT_EQ(transmit(1, 1), 0);
  EXPECT_EQ(copy(), "a\x1fH\nb\x1f" "i");
}

TEST_F(TseOps, TheDisplayShowsCodesAsBlanksOrAsTheirSymbols) {
  ASSERT_EQ(newText(1, 1, 0, 0x8000), 0);
  // Laid out: fillers bring the tab's text to stop 4 and the indent mark's
  // to stop 14.
  ASSERT_EQ(insert("a\x1fS002\x1f" "9b\x1fS008\x1f" "3014cd\x1fJ014\x1f" "h"), 0);
  VTH_LS *ls = form()->lwin;
  ASSERT_NE(ls, nullptr);
  const int l = 0;
  EXPECT_EQ(line(ls, l, 20), "a   b         cd");
  ASSERT_EQ(call(5, 0x800), 0);  // codes shown
  char text[20] = {};
  uint32_t attrs[20] = {};
  pm_cellGridRead(ls->client, l, 0, 18, text, attrs);
  // The window handler keeps each glyph as its glyph set shows it.
  auto shown = [](uint8_t glyph, int set) {
    unsigned char out = ' ', key = 255;
    int flag = 0;
    // The symbol set converts in mode 2, the line set in mode 3.
    const int mode = set == 18 ? 2 : set == 19 ? 3 : 1;
    osd_char_vthAnsiToPc(&out, &key, glyph, mode, &flag);
    return static_cast<char>(out);
  };
  EXPECT_EQ(text[0], 'a');
  EXPECT_EQ(attrs[0] & 0xFF, 1u);
  EXPECT_EQ(text[3], shown(0x30, 18));  // tab
  EXPECT_EQ(attrs[3] & 0xFF, 18u);
  EXPECT_EQ(text[13], shown(0x3A, 18));  // indent mark
  EXPECT_EQ(attrs[13] & 0xFF, 18u);
  EXPECT_EQ(text[1], shown(0x27, 18));  // fillers
  EXPECT_EQ(text[12], shown(0x27, 18));
  // The symbols themselves: a tab ► (0x10), an indent mark → (0x1A), a
  // filler • (0x07), never the line set's shapes.
  EXPECT_EQ(static_cast<uint8_t>(text[3]), 0x10);
  EXPECT_EQ(static_cast<uint8_t>(text[13]), 0x1A);
  EXPECT_EQ(static_cast<uint8_t>(text[1]), 0x07);
  EXPECT_EQ(text[16], shown(0xB7, 1));  // soft line end
  EXPECT_EQ(attrs[16] & 0xFF, 1u);
  ASSERT_EQ(call(5, 0x400), 0);  // hidden again
  EXPECT_EQ(line(ls, l, 20), "a   b         cd");
}

const Ruler *g_ruler = nullptr;
const Ruler *rulerDouble() { return g_ruler; }

TEST_F(TseOps, AHyphenAtABreakAndTheChangeBarStandOnTheCellCopy) {
  // Form 1 in a window of ten lines of 80 columns.
  hoi_pbput16(main_, HOI_SEC_LEN, 10);
  hoi_pbput16(main_, HOI_SEC_WIDTH, 80);
  hoi_pbput16(main_, HOI_CUR_ROW, 1);
  hoi_pbput16(main_, HOI_CUR_COL, 1);
  ASSERT_EQ(call(0x8002, 0x2000), 0);
  ASSERT_EQ(newText(1, 1, 0, 0x8000), 0);
  D->rulers[0].columns[0].col_width = 4;
  // "c" may be broken behind (0x20000), word wrap made the line end
  // (0x40000): the word goes on in the next line, as a line of four
  // columns breaks it. "xy" was changed (0x10000): its line gets the bar
  // at the width.
  ASSERT_EQ(insert("ab\x1e" "2c\x1d" "2\x1e" "5\n\x1d" "5de\x1fH\n\x1e" "4xy\x1d" "4\x1fH\n"), 0);
  VTH_LS *ls = form()->lwin;
  ASSERT_NE(ls, nullptr);
  // The cells of a section row where the window shows it.
  auto cells = [&](int row) {
    int32_t r = ssm_vtr(0, nullptr, nullptr, attached(), row), c = 0;
    if (r < 0 || vth_ltor(ls, &r, &c) < 0) return std::string("<not shown>");
    return line(ls, r, 80);
  };
  EXPECT_EQ(cells(0), "abc-");
  EXPECT_EQ(cells(1), "de");
  EXPECT_EQ(cells(2), "xy  |");  // at column 4, the width
}

TEST_F(TseOps, ARulerChangeReachesTheTextOnlyThroughSendEight) {
  Ruler wide;
  wide.columns[0].left_col = 2;
  wide.columns[0].col_width = 60;
  wide.columns[0].ntabs = 3;
  wide.columns[0].tabs[0] = 5;
  wide.columns[0].tabs[1] = 10;
  wide.columns[0].tabs[2] = 20;
  g_ruler = &wide;
  rle_rlinfo = rulerDouble;
  ASSERT_EQ(newText(1, 1, 0, 0x8000), 0);
  EXPECT_EQ(D->rulers[0].columns[0].left_col, 2);  // a copy of the ruler section's ruler
  EXPECT_EQ(attached()->cols, 78);  // the width the section was given
  ASSERT_EQ(insert("\x1f" "3014Item\x1fH\n\x1f" "3004x\x1fH\n\x1f" "3030y\x1fH\n"), 0);
  Ruler narrow = wide;
  narrow.columns[0].left_col = 0;
  narrow.columns[0].col_width = 40;
  g_ruler = &narrow;  // the ruler section's ruler changes: the text keeps its copy
  EXPECT_EQ(copy().substr(0, 13), std::string("\x1f" "a\n\x1fS013\x1f" "3014"));
  EXPECT_EQ(D->rulers[0].columns[0].col_width, 60);
  ASSERT_EQ(call(5, 8), 0);  // until send 8
  EXPECT_EQ(D->rulers[0].columns[0].col_width, 40);
  EXPECT_EQ(attached()->cols, 56);  // narrowed by the difference (62 to 40)
  // Levels move to the stops: 14 between 10 and 20 to the nearer, 4 to the
  // first, 30 behind all to the last; word wrap puts fillers in front of
  // each mark, so that its text starts at the level.
  EXPECT_EQ(copy(), "\x1f" "a\n\x1fS009\x1f" "3010Item\x1fH\n\x1fJ010\x1fS004\x1f" "3005x\x1fH\n\x1fJ005\x1fS019\x1f"
                    "3020y\x1fH\n\x1fJ020");
  rle_rlinfo = nullptr;
}

TEST_F(TseOps, ADetachWithoutMemoryForCopiesKeepsTheSharedStorage) {
  ASSERT_EQ(newText(), 0);
  const int first = attached()->seq_no;
  ASSERT_EQ(insert("kept text\x1f" "i"), 0);
  tse_alloc_fails = [] { return true; };
  EXPECT_EQ(newText(), 51);  // no memory for the new section either
  tse_alloc_fails = nullptr;
  ASSERT_EQ(newText(), 0);  // the next attach makes new shared storage
  ASSERT_EQ(insert("other\x1f" "i"), 0);
  ASSERT_EQ(select(0x800, first), 0);
  EXPECT_EQ(copy(), "kept text\x1f" "i");
}

TEST_F(TseOps, TheEditingLoopShowsTheMenuItemsAndADetachRemovesThem) {
  TLV_ADM *skey = tlv_openUsr("skey", 0, 1024);
  ASSERT_NE(skey, nullptr);
  hoi_cddr()->skey = skey;
  ASSERT_EQ(newText(), 0);
  const int first = attached()->seq_no;
  EXPECT_EQ(transmit(1, 1), 0);
  char text[64] = {};
  EXPECT_GT(tlv_ritem(skey, TLV_TEXT, "_edit9", sizeof text, text), 0);
  EXPECT_EQ(text[0], '_');  // nothing to undelete: disabled
  EXPECT_GT(tlv_ritem(skey, TLV_TEXT, "_edit5", sizeof text, text), 0);
  ASSERT_EQ(newText(), 0);  // the first section is detached
  EXPECT_LT(tlv_ritem(skey, TLV_TEXT, "_edit5", sizeof text, text), 0);
  ASSERT_EQ(select(0x800, first), 0);
  hoi_cddr()->skey = nullptr;
  tlv_close(skey);
}

TEST_F(TseOps, TheSampleCustomizingObjectHoldsEveryTextOfTheEditor) {
  // The staged object: a 0xB456 buffer of named text items.
  std::ifstream f(std::string(VEQ_STAGE_DIR) + "/objects/custom/VEQCUS.FD", std::ios::binary);
  ASSERT_TRUE(f) << "the sample customizing object is not staged";
  const std::string obj((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_GE(obj.size(), 4u);
  ASSERT_EQ(static_cast<uint8_t>(obj[0]), 0xB4);
  ASSERT_EQ(static_cast<uint8_t>(obj[1]), 0x56);
  size_t at = 4;
  while (at + 4 <= obj.size()) {
    const size_t len = static_cast<uint8_t>(obj[at + 2]) << 8 | static_cast<uint8_t>(obj[at + 3]);
    ASSERT_GE(len, 4u);
    const std::string name = obj.c_str() + at + 4;
    const std::string text = obj.c_str() + at + 4 + name.size() + 1;
    ASSERT_NE(tlv_witem(cust_, TLV_TEXT, name.c_str(), static_cast<int32_t>(text.size()) + 1, text.c_str()), nullptr);
    at += len + (len & 1);
  }
  std::vector<std::string> keys;
  for (int k = 100; k <= 118; ++k) keys.push_back("ts" + std::to_string(k));
  for (int k = 201; k <= 212; ++k) keys.push_back("ts" + std::to_string(k));
  for (int k = 250; k <= 261; ++k) keys.push_back("ts" + std::to_string(k));
  for (int k : {301, 302, 304, 305, 306}) keys.push_back("ts" + std::to_string(k));
  for (const std::string &k : keys)
    EXPECT_EQ(std::string(hoi_custom(k.c_str())).find("Customizing text not found"), std::string::npos) << k;
  // The guidance keys of the running operations and block definitions.
  const std::pair<const char *(*)(), const char *> guidance[] = {
      {tse_cm_copy, "ts301"}, {tse_cm_move, "ts302"},     {tse_cm_delete, "ts304"}, {tse_cm_undelete, "ts305"},
      {tse_cm_hyph, "ts212"}, {tse_hy_look, "ts306"},     {tse_df_hyph, "ts202"},   {tse_df_attr, "ts203"},
      {tse_df_copy, "ts204"}, {tse_df_move, "ts205"},     {tse_df_delete, "ts206"}};
  for (const auto &[fn, key] : guidance) {
    EXPECT_STREQ(fn(), key);
    EXPECT_EQ(std::string(hoi_custom(fn())).find("Customizing text not found"), std::string::npos) << key;
  }
  // A refused block end shows its text on the message line.
  ASSERT_EQ(newText(), 0);
  d_err("ts113");
  EXPECT_STREQ(mlh_lastWritten(), "A block cannot begin inside a text variable");
}

TEST_F(TseOps, AnErrorMessageWaitsForItsKeyAndTheHelpKeyShowsTheEditorsHelp) {
  ASSERT_EQ(newText(1, 1, 0, 0x8000), 0);  // shown: the key is read in its window
  ASSERT_NE(D, nullptr);
  ASSERT_EQ(D->section, attached());
  // The help key: the help section "TSEH01" takes the next key, the
  // message stays.
  const int clears = mlh_clearCount();
  vth_evme_keyOp(8, 8);
  vth_evme_keyOp(8, 5);  // read by the help section, which it leaves
  EXPECT_EQ(d_err("ts113"), 8);
  EXPECT_EQ(mlh_clearCount(), clears);
  // Any other acknowledging key removes the message; keys outside the list
  // do not acknowledge.
  vth_evme_keyOp(8, 1);
  vth_evme_keyOp(8, 15);
  EXPECT_EQ(d_err("ts114"), 15);
  EXPECT_EQ(mlh_clearCount(), clears + 1);
  vth_evme_keyOp(3, 0);
  EXPECT_EQ(d_err("ts115"), 0);
  EXPECT_EQ(mlh_clearCount(), clears + 2);
  EXPECT_EQ(tse_messages.back(), "ts115");
}

}  // namespace
