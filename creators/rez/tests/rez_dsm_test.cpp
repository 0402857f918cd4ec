// The section screen editor on the grid: typing, fields and their picture
// checks, moves and tabs, undo, next field.
#include "rez_fixture.h"

namespace {

using RezEdit = RezEditTest;

TEST_F(RezEdit, TypingInTheLastColumnPlacesTheCharacterAndStays) {
  section(5, 10);
  press(3, 8);  // right to the edge
  EXPECT_EQ(rez::dsm_css().col, 9);
  typeText("A");
  EXPECT_EQ(text(0, 9, 1), "A");
  EXPECT_EQ(rez::dsm_css().col, 9);
  typeText("B");
  EXPECT_EQ(text(0, 9, 1), "B") << "the next character overwrites it";
}

TEST_F(RezEdit, TypingInFieldModeGrowsTheFieldAndANewFieldTakesTheNextNumber) {
  cmd(15);
  typeText("XX");
  EXPECT_EQ(fields(0, 0, 3), "11.") << "a run of typed characters grows the field";
  to(0, 5);
  EXPECT_EQ(rez::dsm_css().field, 0) << "moving onto an empty cell leaves field mode";
  cmd(15);
  typeText("99");
  EXPECT_EQ(fields(0, 0, 8), "11...22.");
  to(0, 6);
  EXPECT_EQ(rez::dsm_css().field, 2) << "moving onto a field cell enters field mode";
}

TEST_F(RezEdit, TypingInTheMiddleOfAFieldInTextModeSplitsItAfterTheQuestion) {
  cmd(15);
  typeText("ZZZZZ");
  cmd(15);
  to(0, 2);
  cmd(15);  // onto the field and back to text mode
  no();
  typeText("x");
  EXPECT_EQ(text(0, 0, 5), "ZZZZZ") << "no: the edit is not done";
  yes();
  typeText("x");
  EXPECT_EQ(text(0, 0, 5), "ZZxZZ");
  EXPECT_EQ(fields(0, 0, 5), "11.22");
  EXPECT_EQ(countMessage("text of WRN02DIVFLD"), 2);
  to(0, 0);
  cmd(15);
  typeText("a");
  EXPECT_EQ(fields(0, 0, 5), ".1.22") << "the first cell just shortens the field";
}

TEST_F(RezEdit, AFieldOfOneCellOverwrittenInTextModeGoesAfterTheQuestion) {
  cmd(15);
  typeText("X");
  cmd(15);
  to(0, 0);
  cmd(15);
  yes();
  typeText("a");
  EXPECT_EQ(fields(0, 0, 2), "..");
  EXPECT_EQ(countMessage("text of WRN03DELFLD"), 1);
}

// Pictures checked when the field is left (the switch command).
struct PictureCase {
  const char *typed;
  std::vector<std::string> answers;  // "yes" or "no" for the questions asked
  const char *fields;                // after the check
  const char *text;
  const char *message;               // shown, or ""
  int cursorCol;                     // -1: not checked
};

class RezPicture : public RezEditTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(RezPicture, IsCheckedWhenTheFieldIsLeft) {
  const PictureCase &p = GetParam();
  cmd(15);
  typeText(p.typed);
  for (const auto &a : p.answers) a == "yes" ? yes() : no();
  cmd(15);
  EXPECT_EQ(fields(0, 0, int(std::strlen(p.typed))), p.fields);
  EXPECT_EQ(text(0, 0, int(std::strlen(p.typed))), p.text);
  if (*p.message) {
    EXPECT_EQ(countMessage(std::string("text of ") + p.message), 1) << p.message;
  } else {
    EXPECT_TRUE(messages().empty()) << messages().size() << " messages";
  }
  if (p.cursorCol >= 0) {
    EXPECT_EQ(rez::dsm_css().col, p.cursorCol);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RezPicture,
    ::testing::Values(PictureCase{"ZZ ZZ", {"yes"}, "11.22", "ZZ ZZ", "WRN02DIVFLD", -1},
                      PictureCase{"  99  ", {}, "..11..", "  99  ", "", -1},
                      PictureCase{"  ", {}, ".1", "  ", "ERR02BLANK", 1},
                      PictureCase{"9,99,9", {}, "111111", "9,99,9", "ERR04MULTDEC", 4},
                      PictureCase{"9,999999999999999", {}, "11111111111111111", "9,999999999999999", "", -1},
                      PictureCase{"9,9999999999999999", {}, "111111111111111111", "9,9999999999999999", "ERR03MAXDEC", 0},
                      PictureCase{"xz9", {}, "111", "XZ9", "", -1}));

TEST_F(RezEdit, The128thFieldIsRefused) {
  rez::dsm_set_dfc(127);
  cmd(15);
  typeText("X");
  EXPECT_EQ(countMessage("text of ERR01MAXFLD"), 1);
  EXPECT_EQ(fields(0, 0, 1), ".");
  EXPECT_EQ(rez::dsm_css().field, 0) << "the switch command ran: text mode";
}

TEST_F(RezEdit, TabsStepByTheWidthFromMODTAB) {
  struct Case {
    int from, key, to;
  };
  for (const Case c : {Case{0, 3, 8}, Case{8, 3, 16}, Case{9, 3, 16}, Case{72, 3, 77}, Case{8, 4, 0}, Case{9, 4, 8},
                       Case{0, 4, 0}}) {
    to(0, c.from);
    press(8, c.key);
    EXPECT_EQ(rez::dsm_css().col, c.to) << "from " << c.from << " key 8/" << c.key;
  }
  to(0, 0);
  rez::st().wh.keyType = 8;
  rez::dsm_01_key(5, 0);
  EXPECT_EQ(rez::dsm_css().col, 8) << "a width below 1 is 8";
}

TEST_F(RezEdit, UndoRestoresTheRowAsBeforeTheFirstChangeAndASecondUndoBeeps) {
  typeText("ABC");
  press(8, 7);
  EXPECT_EQ(text(0, 0, 3), "   ");
  EXPECT_TRUE(rez::st().ses.at(0, 0).empty());
  EXPECT_EQ(rez::dsm_css().col, 0);
  const int before = beeps();
  press(8, 7);
  EXPECT_EQ(beeps(), before + 1);
}

TEST_F(RezEdit, UndoAfterARowDeleteInsertsTheRowAgain) {
  to(1, 0);
  typeText("ROW1");
  to(2, 0);
  typeText("ROW2");
  to(1, 2);
  press(8, 21);  // delete the row
  EXPECT_EQ(text(1, 0, 4), "ROW2");
  press(8, 7);
  EXPECT_EQ(text(1, 0, 4), "ROW1");
  EXPECT_EQ(text(2, 0, 4), "ROW2");
  EXPECT_EQ(rez::dsm_css().row, 1);
  EXPECT_EQ(rez::dsm_css().col, 0);
}

TEST_F(RezEdit, NextFieldWrapsToTheFirstFieldAndStaysWithOnlyOne) {
  cmd(15);
  typeText("XX");
  cmd(15);
  to(0, 0);
  cmd(32);
  EXPECT_EQ(rez::dsm_css().col, 0) << "one field: the cursor stays";
  to(3, 5);
  cmd(15);
  typeText("99");
  cmd(15);
  to(3, 5);
  cmd(32);
  EXPECT_EQ(rez::dsm_css().row, 0);
  EXPECT_EQ(rez::dsm_css().col, 0);
  cmd(33);
  EXPECT_EQ(rez::dsm_css().row, 3) << "previous field wraps backwards";
  EXPECT_EQ(rez::dsm_css().col, 5);
}

TEST_F(RezEdit, InsertAndDeleteCellsShiftTheRow) {
  typeText("ABCD");
  to(0, 1);
  press(3, 3);  // insert a cell
  EXPECT_EQ(text(0, 0, 5), "A BCD");
  press(3, 4);  // delete it again
  EXPECT_EQ(text(0, 0, 4), "ABCD");
  to(0, 2);
  press(3, 6);  // erase to the end of the row
  EXPECT_EQ(text(0, 0, 4), "AB  ");
}

TEST_F(RezEdit, PutAndGetCopyARowWithNewFieldNumbers) {
  cmd(15);
  typeText("XX");
  cmd(15);
  cmd(30);
  to(2, 0);
  cmd(31);
  EXPECT_EQ(text(2, 0, 2), "XX");
  EXPECT_EQ(fields(2, 0, 2), "22");
}

}  // namespace

namespace {

TEST_F(RezEditTest, GetIntoARowWithFieldsAsksFirstAndNoLeavesTheRow) {
  typeText("COPY");
  cmd(30);
  to(2, 0);
  cmd(15);
  typeText("99");
  cmd(15);
  to(2, 0);
  cmd(15);  // text mode on the field
  no();
  cmd(31);
  EXPECT_EQ(text(2, 0, 4), "99  ");
  EXPECT_EQ(fields(2, 0, 2), "11");
  EXPECT_EQ(countMessage("text of WRN03DELFLD"), 1);
  yes();
  cmd(31);
  EXPECT_EQ(text(2, 0, 4), "COPY");
}

}  // namespace
