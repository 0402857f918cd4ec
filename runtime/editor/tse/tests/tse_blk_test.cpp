// Blocks through the key loop: the definition and its reverse display, the
// way out of it, extending by a typed character, copy, cut, delete, paste
// and undelete through the clipboard, and their refusals.
#include <string>

#include "tse_keys_fixture.h"
#include "veq/vth_clip.h"

namespace tsetest {
namespace {

class TseBlk : public TseRoad {
 protected:
  void SetUp() override {
    TseRoad::SetUp();
    vth_cbput(VTH_CB_TEXT, nullptr, 0, nullptr);
  }
  // The clipboard's text section, or its plain text when it has none.
  static std::string clip_text() {
    char buf[4096] = {};
    int format = VTH_CB_TSE;  // the stored form, or plain text alone
    int32_t need = 0;
    return vth_cbget(&format, buf, sizeof buf - 1, &need) == 1 ? std::string(buf) : "<none>";
  }
};

TEST_F(TseBlk, BackspaceLeavesTheDefinitionWithoutTheOperationAndAbortGoesToTheBase) {
  text("abc def\x1f" "i");
  ASSERT_EQ(vth_cbput(VTH_CB_TEXT, "kept", 0, nullptr), 1);
  keys({kCopy, kRight, kRight, kBack});
  EXPECT_EQ(D->cmd_mode, 0);
  EXPECT_EQ(E->block_shown, 0);
  EXPECT_EQ(E->modified, 0);
  EXPECT_EQ(clip_text(), "kept");
  EXPECT_TRUE(grid_.reversed().empty());
  // Out of the range choice: backspace back there, abort to the base state
  // (the mode before the closing transmit key).
  int last_mode = -1;
  before_key = [&] {
    if (next_ == keys_.size()) last_mode = D->cmd_mode;
  };
  keys({kHyph, kHyphBlock, kRight, kBack});
  EXPECT_EQ(last_mode, 16);
  keys({kHyph, kHyphBlock, kRight, kAbort});
  EXPECT_EQ(last_mode, 0);
  EXPECT_EQ(D->mode_depth, 0);
  EXPECT_EQ(clip_text(), "kept");
}

TEST_F(TseBlk, EveryMoveLeavesExactlyTheBlockReversed) {
  text("first line of text\x1fH\nsecond line\x1fH\nthird\x1f" "i", 6);
  int checks = 0;
  before_key = [&] {
    if (E->block_shown == 0) return;
    const int32_t a = tse_pos(static_cast<int16_t>(D->blk1_line), D->blk1_pos);
    const int32_t b = tse_pos(static_cast<int16_t>(D->blk2_line), D->blk2_pos);
    EXPECT_EQ(grid_.reversed(), block_cells(a, b)) << "after key " << next_;
    // The moves' rows lead from the block definition to itself: the state
    // saved when it began stays the only one on the stack.
    EXPECT_EQ(D->cmd_mode, 15);
    EXPECT_EQ(D->mode_depth, 1);
    // A repaint of the whole window (as the window system asks for) keeps
    // exactly the block reversed.
    for (int l = 0; l < E->nlines; ++l) E->lines[l].flags &= ~0x800;
    disp_screen(0x20);
    EXPECT_EQ(grid_.reversed(), block_cells(a, b)) << "repainted after key " << next_;
    ++checks;
  };
  E->cur_line = 1;
  keys({kCopy, kRight, kRight, kDown, kLeft, kUp, kUp, kLeft, kLeft, kDown, kDown, kRight, {0, 10, 11}, kBack});
  EXPECT_GE(checks, 12);
  EXPECT_TRUE(grid_.reversed().empty());
}

TEST_F(TseBlk, ATypedCharacterExtendsTheBlockInTheDirectionOfTheLastMove) {
  text("aXbcXdeXfg\x1f" "i", 6);
  keys({kCopy, kLeft, ch('X')});
  EXPECT_EQ(cursor(), 4);
  EXPECT_EQ(D->blk_flag, 0);
  keys_.clear();
  // Forwards after a move to the right; no occurrence: the alarm only.
  text("aXbcXdeXfg\x1f" "i", 2);
  const int alarms = pm_headlessAlarms();
  keys({kCopy, kRight, ch('X'), ch('q'), kEndDef});
  EXPECT_EQ(cursor(), 4);
  EXPECT_EQ(pm_headlessAlarms(), alarms + 1);
  EXPECT_EQ(clip_text(), "bcX\x1f" "i");
  EXPECT_EQ(E->modified, 1);  // a copy counts as a change
}

TEST_F(TseBlk, DeleteAndUndeletePutTheBlockBackAndAfterACopyTheCopiedText) {
  text("one two three\x1f" "i", 4);
  keys({kDelete, kRight, kRight, kRight, kEndDef});
  EXPECT_EQ(codes(0, 8), "one three");
  EXPECT_EQ(E->offs[TSE_OFFS_UNDEL].pos[0], 4);  // the menu's undelete item is usable
  EXPECT_EQ(clip_text(), "two \x1f" "i");
  keys({kUndelete});
  EXPECT_EQ(codes(0, 12), "one two three");
  EXPECT_EQ(E->offs[TSE_OFFS_UNDEL].pos[0], -1);
  // Delete, then copy other text, then undelete: the copy goes in.
  E->cur_col = 0;
  keys({kDelete, kRight, kRight, kRight, kEndDef});
  EXPECT_EQ(codes(0, 8), "two three");
  E->cur_col = 4;
  keys({kCopy, kRight, kRight, kRight, kRight, kEndDef, kUndelete});
  EXPECT_EQ(codes(0, 13), "threetwo three");
  // Nothing to undelete any more.
  tse_messages.clear();
  keys({kUndelete});
  EXPECT_EQ(tse_messages, std::vector<std::string>{"ts106"});
}

TEST_F(TseBlk, MoveCutsTheBlockAndPasteInsertsItWithItsAttributes) {
  text("ab \x1e cd\x1d  ef\x1f" "i", 3);
  keys({kMove, kRight, kEndDef});
  EXPECT_EQ(codes(0, 5), "ab  ef");
  EXPECT_EQ(E->offs[TSE_OFFS_UNDEL].pos[0], -1);  // a move leaves no undelete
  E->cur_col = 6;
  E->cur_scol = 6;
  keys({kPaste});
  EXPECT_EQ(codes(0, 7), "ab  efcd");
  EXPECT_EQ(getatt(6) & 0x04, 0x04u);
  EXPECT_EQ(getatt(5) & 0x04, 0u);
}

TEST_F(TseBlk, PasteRightOfAShortLineFillsTheGapWithBlanks) {
  text("ab\x1fH\nlonger line\x1f" "i");
  ASSERT_EQ(vth_cbput(VTH_CB_TSE, "XY", 0, nullptr), 1);
  E->cur_line = 0;
  E->cur_col = 2;
  E->cur_scol = 6;
  keys({kPaste});
  EXPECT_EQ(codes(0, 7), "ab    XY");
}

TEST_F(TseBlk, PasteAndUndeleteAreRefusedOnLineDrawingAndInsideVariables) {
  text("a \x81\x85\x82 b\x1fH\nc \x1e" "7\x1f" "1Name\x1f=\x1d" "7 d\x1f" "i", 0);
  ASSERT_EQ(vth_cbput(VTH_CB_TSE, "XY", 0, nullptr), 1);
  const std::string before = whole();
  keys({kPaste});
  E->offs[TSE_OFFS_UNDEL].pos[0] = 1;
  keys({kUndelete});
  // Inside the reference "Name" of the second line.
  ret_pos(E->lines[1].start + 4, &E->cur_line, &E->cur_col, &E->cur_scol);
  keys({kPaste});
  E->offs[TSE_OFFS_UNDEL].pos[0] = E->lines[1].start + 4;
  keys({kUndelete});
  EXPECT_EQ(tse_messages, (std::vector<std::string>{"ts109", "ts110", "ts111", "ts112"}));
  EXPECT_EQ(whole(), before);
  EXPECT_EQ(E->offs[TSE_OFFS_UNDEL].pos[0], -1);
}

TEST_F(TseBlk, ABlockEndOnAVariableIsRefusedAndTheDefinitionGoesOn) {
  text("ab \x1e" "7\x1f" "1Name\x1f=\x1d" "7 cd\x1f" "i", 0);
  int mode = -1;
  uint8_t shown = 0;
  before_key = [&] {
    if (next_ == keys_.size()) {
      mode = D->cmd_mode;
      shown = E->block_shown;
    }
  };
  keys({kCopy, kRight, kRight, kRight, kRight, kEndDef});
  ASSERT_FALSE(tse_messages.empty());
  EXPECT_TRUE(tse_messages[0] == "ts113" || tse_messages[0] == "ts114" || tse_messages[0] == "ts115")
      << tse_messages[0];
  EXPECT_EQ(mode, 15);
  EXPECT_EQ(shown, 1);
  // Over the whole reference the copy goes through.
  tse_messages.clear();
  keys({kCopy, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kEndDef});
  EXPECT_EQ(mode, 0);
  EXPECT_TRUE(tse_messages.empty());
  EXPECT_NE(clip_text().find("ab \x1e" "7\x1fT\x1f" "1Name\x1f="), std::string::npos) << clip_text();
}

TEST_F(TseBlk, AttributesOfABlockComeFromTheTypingToggles) {
  text("plain text\x1f" "i", 0);
  keys({kBold, kAttr, kRight, kRight, kRight, kRight, kEndDef});
  EXPECT_EQ(getatt(0) & 0x04, 0x04u);
  EXPECT_EQ(getatt(4) & 0x04, 0x04u);
  EXPECT_EQ(getatt(5) & 0x04, 0u);
}

TEST_F(TseBlk, PlainTextFromAnotherProgramPastesAsTheReaderReadsIt) {
  text("x\x1f" "i", 0);
  const std::string odd = std::string("a\x01\x1f\x1e\x1d\x1a\xff\nb\x1f", 11);
  ASSERT_EQ(vth_cbput(VTH_CB_TEXT, odd.data(), static_cast<int32_t>(odd.size()), nullptr), 1);
  keys({kPaste});
  EXPECT_EQ(tse_check(), "");
  ASSERT_EQ(vth_cbput(VTH_CB_TSE, "\x1f", 1, nullptr), 1);
  keys({kPaste, kPaste});
  EXPECT_EQ(tse_check(), "");
}

}  // namespace
}  // namespace tsetest

namespace tsetest {
namespace {

TEST_F(TseBlk, ParagraphEndsPastedIntoAnIndentedParagraphEndItsIndent) {
  text("xy\x1f" "3004mark more\x1fH\nnext\x1f" "i", 5);  // behind "m" of "mark"
  ASSERT_EQ(vth_cbput(VTH_CB_TSE, "ONE\x1fH\nTWO", 0, nullptr), 1);
  keys({kPaste});
  EXPECT_EQ(tse_check(), "");
  EXPECT_EQ(get_element(E->ind, 3)->ind_kind, 1);
  EXPECT_EQ(get_element(E->ind, 10)->ind_kind, 0);  // behind the pasted paragraph end
  // A block holding a mark: the paragraph's rest takes the pasted indent
  // (at stop 24, which the mark can reach where it lands).
  text("xy\x1f" "3004mark more\x1fH\nnext\x1f" "i", 5);
  ASSERT_EQ(vth_cbput(VTH_CB_TSE, "ONE\x1f" "3024TWO", 0, nullptr), 1);
  keys({kPaste});
  EXPECT_EQ(tse_check(), "");
  int32_t end = 0;
  while (tse_code(end) != TSE_PARA_END) ++end;
  EXPECT_EQ(get_element(E->ind, end)->level, 24);
}

}  // namespace
}  // namespace tsetest
