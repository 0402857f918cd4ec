// Fields from the data dictionary: prompt and picture placed at the cursor,
// room made in the row, the name and code taken over, failures undone.
#include "rez_fixture.h"

namespace {

class RezDict : public RezEditTest {
 protected:
  void item(const std::string &prompt, const std::string &picture) {
    auto &dial = d_.buffers["dial"];
    dial["ddbuf"] = "dd";
    dial["selprompt"] = prompt.empty() ? "0" : "1";
    dial["selpic"] = picture.empty() ? "0" : "1";
    d_.buffers["dd"]["prompt"] = prompt;
    d_.buffers["dd"]["picture"] = picture;
  }
  // The insertion at (row, col); its result.
  int insert(int row, int col) {
    to(row, col);
    return rez::dsm_d0_dd();
  }
};

TEST_F(RezDict, PromptAndFieldOnOneRowWithOneEmptyCellBetween) {
  item("af,Name:", "XXXXX");
  EXPECT_EQ(insert(2, 0), 0);
  EXPECT_EQ(text(2, 0, 12), "Name: XXXXX ");
  EXPECT_EQ(fields(2, 0, 12), "......11111.");
  EXPECT_TRUE(rez::st().ses.at(2, 5).empty()) << "an empty cell, no blank text";
}

TEST_F(RezDict, APromptCodeOfNeitherKindTakesTheLayoutOfAf) {
  item("xy,Name:", "XXXXX");
  EXPECT_EQ(insert(2, 0), 0);
  EXPECT_EQ(text(2, 0, 12), "Name: XXXXX ");
  EXPECT_EQ(fields(2, 0, 12), "......11111.");
}

TEST_F(RezDict, TextToTheRightMovesWithOneBlankToSpareOrWithoutAGapWhenTheRoomIsExact) {
  item("af,Name:", "XXXXX");
  to(2, 8);
  typeText("ABC");
  EXPECT_EQ(insert(2, 0), 0);
  EXPECT_EQ(text(2, 0, 16), "Name: XXXXX ABC ");

  section(20, 14);
  to(2, 8);
  typeText("ABC");
  EXPECT_EQ(insert(2, 0), 0);
  EXPECT_EQ(text(2, 0, 14), "Name: XXXXXABC");

  section(20, 13);
  to(2, 8);
  typeText("ABC");
  no();
  EXPECT_EQ(insert(2, 0), -1);
  EXPECT_EQ(countMessage("Not enough room for this field, make room and try again"), 1);
  EXPECT_EQ(text(2, 0, 13), "        ABC  ") << "the row as it was";
  EXPECT_EQ(rez::dsm_css().row, 2);
  EXPECT_EQ(rez::dsm_css().col, 0);
}

TEST_F(RezDict, UnderThePromptNeedsTwoRowsBelow) {
  item("un,Amount", "999");
  no();
  EXPECT_EQ(insert(18, 0), -1);
  EXPECT_EQ(countMessage("no room for the field at this location"), 1);
  EXPECT_EQ(insert(10, 2), 0);
  EXPECT_EQ(text(10, 2, 6), "Amount");
  EXPECT_EQ(text(11, 2, 3), "999");
  EXPECT_EQ(fields(11, 2, 3), "111");
}

TEST_F(RezDict, AUsedFieldNameUndoesTheWholeInsertion) {
  rez::State &s = rez::st();
  cmd(15);
  typeText("XX");
  to(5, 0);
  ASSERT_FALSE(dsc::dsm_c0_make_obj(s.sss, s.ses, s.xrf, s.proto));
  s.curFieldName = "person";
  ASSERT_EQ(rez::dsn_n3_validate_id(1), 0);
  rez::dsn_03_make_obj();
  const std::string used = "person";
  d_.buffers["dial"]["ERR14DOUBLE"] = "ERR14DOUBLE";
  item("af,Name:", "XXXXX");
  d_.buffers["dial"]["selname"] = "1";
  d_.buffers["dial"]["fieldname"] = used;
  no();
  EXPECT_EQ(insert(3, 0), -1);
  EXPECT_EQ(countMessage("ERR14DOUBLE"), 1);
  EXPECT_EQ(text(3, 0, 12), std::string(12, ' '));
  EXPECT_EQ(fields(3, 0, 12), std::string(12, '.'));

  d_.buffers["dial"]["fieldname"] = "amount";
  EXPECT_EQ(insert(3, 0), 0);
  EXPECT_EQ(s.xrf.at(2).name, "amount");
}

TEST_F(RezDict, DecorationsCodeAndBadCharacters) {
  rez::State &s = rez::st();
  item("af,Name:", "XXXXX");
  auto &dial = d_.buffers["dial"];
  dial["selprodec"] = "1";
  dial["selpostbasic"] = "1";
  d_.buffers["dd"]["pro_deco"] = "ul,fgred,nonsense";
  const std::string code = "<1024 A>\n<4>\n<0 +>\n<100 b>\nlet x=1\n</0>\n</4>\n</1024>\n";
  d_.buffers["dd"]["bas_fld_post"] = code;
  EXPECT_EQ(insert(4, 0), 0);
  EXPECT_EQ(s.ses.at(4, 0).deco, 0x20000000u | 0x10100u);
  ASSERT_GE(s.xrf.entries.size(), 1u);
  EXPECT_FALSE(s.xrf.at(1).post.empty()) << "the post code of the dictionary item";

  item("af,Na\x01me", "XXX");
  no();
  EXPECT_EQ(insert(8, 0), -1);
  EXPECT_EQ(countMessage("Invalid character in picture code"), 1);
  EXPECT_EQ(text(8, 0, 10), std::string(10, ' '));
}

}  // namespace
