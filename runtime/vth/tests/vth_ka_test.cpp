// Field input: typed keys against the field's text, the key that ends the
// input and what the grid shows; numeric fields within their digit counts.
#include <cstring>

#include "veq/slh.h"
#include "vth_key_fixture.h"

namespace {

// A key event as the keyboard queue holds it.
std::string ev(int type, int value) {
  return std::string{'\x1c', static_cast<char>(type), static_cast<char>(value)};
}
const std::string kDone = ev(8, 1);  // ends the input through the table

struct FieldCase {
  const char *what;
  std::string initial;
  uint16_t maxLength;
  uint32_t flags;
  uint16_t offset;
  std::string keys;
  std::string text;    // the field's text after the input
  int type, value;     // the key that ended it
  int alarms;
  uint16_t maxInt = 0, maxDec = 0;
};

class VthKa : public VthKeyTest {
 protected:
  void SetUp() override {
    VthKeyTest::SetUp();
    win_ = window(VTH_KIND_TEXT, 10, 40);
    ASSERT_NE(win_, nullptr);
    insert(false);
  }
  static void insert(bool on) { slh_switch(on ? SLH_ON : SLH_OFF, 2); }
  // Runs the input; the field after it.
  VTH_FIELD run(const FieldCase &c, char *buf, uint16_t size) {
    std::memset(buf, 0, size);
    std::memcpy(buf, c.initial.data(), c.initial.size());
    VTH_FIELD f{};
    f.text = buf;
    f.bufSize = size;
    f.maxLength = c.maxLength;
    f.flags = c.flags;
    f.displayOffset = c.offset;
    f.row = 1;
    f.col = 2;
    f.maxInt = c.maxInt;
    f.maxDec = c.maxDec;
    f.pad = 0;
    queue(std::vector<uint8_t>(c.keys.begin(), c.keys.end()));
    const uint8_t table[] = {0xC4, 8, 0, 4};
    vth_kadr(win_, &f, -1, sizeof table, table, nullptr);
    return f;
  }
  void check(const std::vector<FieldCase> &cases) {
    for (const FieldCase &c : cases) {
      SCOPED_TRACE(c.what);
      char buf[64];
      const int before = alarms();
      const VTH_FIELD f = run(c, buf, sizeof buf);
      EXPECT_EQ(std::string(buf), c.text);
      EXPECT_EQ(f.length, c.text.size());
      EXPECT_EQ(f.keyType, c.type);
      EXPECT_EQ(f.keyValue, c.value);
      EXPECT_EQ(alarms() - before, c.alarms);
      vth_pmkb(1, nullptr, 0, 0);
    }
  }
  std::string cells(int32_t row, int32_t col, int32_t n) {
    char text[64] = {};
    pm_cellGridRead(win_->client, row, col, n, text, nullptr);
    return text;
  }
  VTH_LS *win_ = nullptr;
};

TEST_F(VthKa, EndsOfInputAtTheFieldsEdges) {
  check({
      {"typing on the last position ends with auto-skip", "", 3, 0, 0, "abc", "abc", 3, 11, 0},
      {"no auto-skip: the last position is typed over", "", 3, VTH_FLD_NOSKIP, 0, "abcd" + kDone, "abd", 8, 1, 0},
      {"backspace on the first position", "ab", 5, 0, 0, ev(3, 5), "ab", 3, 13, 0},
      {"backspace on the first position with 0x4", "ab", 5, VTH_FLD_NOLEFTEND, 0, ev(3, 5) + kDone, "ab", 8, 1, 0},
      {"cursor right on the last position", "abc", 3, 0, 2, ev(3, 1), "abc", 3, 12, 0},
      {"erase clears to the end and ends", "hello", 8, 0, 2, ev(3, 6), "he", 3, 6, 0},
      {"erase in a protected field beeps", "hello", 8, VTH_FLD_PROTECTED, 2, ev(3, 6) + kDone, "hello", 8, 1, 1},
      {"typing in a protected field beeps", "ab", 5, VTH_FLD_PROTECTED, 0, "x" + kDone, "ab", 8, 1, 1},
      {"another runtime key ends the input", "ab", 5, 0, 0, ev(3, 17), "ab", 3, 17, 0},
      {"a click outside the field ends with 3, 50", "ab", 5, 0, 0, ev(3, 50), "ab", 3, 50, 0},
  });
}

TEST_F(VthKa, InsertOverwriteAndTheShiftingArea) {
  check({
      {"overwrite", "abcd", 6, 0, 1, "XY" + kDone, "aXYd", 8, 1, 0},
      {"insert a blank", "abcd", 6, 0, 1, ev(3, 3) + kDone, "a bcd", 8, 1, 0},
      {"delete", "abcd", 6, 0, 1, ev(3, 4) + kDone, "acd", 8, 1, 0},
      {"backspace", "abcd", 6, 0, 2, ev(3, 5) + kDone, "acd", 8, 1, 0},
      {"home, end and typing at the end", "ab", 6, 0, 0, ev(3, 8) + "c" + ev(3, 9) + "X" + kDone, "Xbc", 8, 1, 0},
      {"a gap before the cursor becomes blanks", "", 6, 0, 3, "x" + kDone, "   x", 8, 1, 0},
      // Text pushed past the input positions survives in the shifting
      // area and comes back on deletion.
      {"shifted out and back", "abcde", 5, 0, 0, ev(3, 3) + ev(3, 3) + ev(3, 4) + ev(3, 4) + kDone, "abcde", 8, 1, 0},
      {"shifted out and cut at the end", "abcde", 5, 0, 0, ev(3, 3) + kDone, " abcd", 8, 1, 0},
  });
  insert(true);
  check({
      {"typing inserts with Insert on", "abcd", 6, 0, 1, "XY" + kDone, "aXYbcd", 8, 1, 0},
  });
}

TEST_F(VthKa, TrailingBlanksAreCutUnlessOptionT) {
  check({{"cut", "", 8, 0, 0, "ab  " + kDone, "ab", 8, 1, 0}});
  vth_glob()->optT = 1;
  check({{"kept with option T", "", 8, 0, 0, "ab  " + kDone, "ab  ", 8, 1, 0}});
  vth_glob()->optT = 0;
}

TEST_F(VthKa, EchoCharacterShowsAsterisksAndReturnsTheText) {
  char buf[16];
  FieldCase c{"echo", "", 6, 0, 0, "pw" + kDone, "pw", 8, 1, 0};
  VTH_FIELD f{};
  std::memset(buf, 0, sizeof buf);
  f.text = buf;
  f.bufSize = sizeof buf;
  f.maxLength = 6;
  f.row = 1;
  f.col = 2;
  f.echo = '*';
  queue(std::vector<uint8_t>(c.keys.begin(), c.keys.end()));
  const uint8_t table[] = {0xC4, 8, 0, 4};
  vth_kadr(win_, &f, -1, sizeof table, table, nullptr);
  EXPECT_STREQ(buf, "pw");
  EXPECT_EQ(cells(1, 2, 6), "**    ");
}

TEST_F(VthKa, NumericFieldsKeepTheirDigitCounts) {
  const uint32_t num = VTH_FLD_NUMERIC;
  std::vector<FieldCase> cases = {
      {"a fourth integer digit is refused", "", 6, num, 0, "1234" + kDone, "123", 8, 1, 1, 3, 2},
      {"a third decimal is refused", "", 6, num, 0, "1.234" + kDone, "1.23", 8, 1, 1, 3, 2},
      {"a separator leaving 4 digits before it", "1234", 6, num, 4, "." + kDone, "1234", 8, 1, 1, 3, 2},
      {"a separator leaving 3 decimals", "123", 6, num, 0, "." + kDone, "123", 8, 1, 1, 3, 2},
      {"letters are refused", "", 6, num, 0, "1a2" + kDone, "12", 8, 1, 1, 3, 2},
      {"decimal comma", "", 6, num | VTH_FLD_COMMA, 0, "1,5.2" + kDone, "1,52", 8, 1, 1, 3, 2},
      {"a digit on the separator joins the decimals", "1.5", 6, num, 1, "2" + kDone, "125", 8, 1, 0, 3, 2},
      {"deleting the separator joins the decimals", "1.5", 6, num, 1, ev(3, 4) + kDone, "15", 8, 1, 0, 3, 2},
      {"deleting the separator beeps when the digits would not fit", "12.34", 6, num, 2,
       ev(3, 4) + kDone, "12.34", 8, 1, 1, 3, 2},
      {"minus ends the input with 0x10", "12", 6, num | VTH_FLD_MINUSEND, 2, ev(3, 14), "12", 3, 14, 0, 3, 2},
      {"blanks are compacted", "1 2", 6, num, 3, kDone, "12", 8, 1, 0, 3, 2},
  };
  check(cases);
  insert(true);
  check({{"an insertion the counts refuse", "123", 6, num, 0, "4" + kDone, "123", 8, 1, 1, 3, 2},
         {"the separator on the separator with Insert on", "1.2", 6, num, 1, "." + kDone, "1.2", 8, 1, 1, 3, 2}});
}

TEST_F(VthKa, ANumericFieldsEndShowsItsTextInItsOwnCells) {
  // The field lies on row 1 from column 2, 4 input positions on a display
  // width of 6; the end compacts the text and shows it again from the
  // field's first cell, wherever the cursor stood. Digits the counts refuse
  // are shown nowhere.
  const uint32_t num = VTH_FLD_NUMERIC;
  struct Case {
    const char *what;
    FieldCase field;
    std::string row;  // columns 0 to 15 of row 1 after the input
  } cases[] = {
      {"digits beyond the counts", {"", "", 4, num, 0, "12345" + kDone, "123", 8, 1, 2, 3, 0}, "  123           "},
      {"typed behind a blank, compacted", {"", "1 2", 4, num, 3, "3", "123", 3, 11, 0, 3, 0}, "  123           "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    vth_blcl(win_, 0, 0, 9, 39);
    char buf[16];
    const int before = alarms();
    VTH_FIELD f{};
    std::memset(buf, 0, sizeof buf);
    std::memcpy(buf, c.field.initial.data(), c.field.initial.size());
    f.text = buf;
    f.bufSize = sizeof buf;
    f.maxLength = c.field.maxLength;
    f.displayWidth = 6;
    f.flags = c.field.flags;
    f.displayOffset = c.field.offset;
    f.row = 1;
    f.col = 2;
    f.maxInt = c.field.maxInt;
    queue(std::vector<uint8_t>(c.field.keys.begin(), c.field.keys.end()));
    const uint8_t table[] = {0xC4, 8, 0, 4};
    vth_kadr(win_, &f, -1, sizeof table, table, nullptr);
    EXPECT_EQ(std::string(buf), c.field.text);
    EXPECT_EQ(alarms() - before, c.field.alarms);
    EXPECT_EQ(cells(1, 0, 16), c.row);
    EXPECT_EQ(f.col, 2 + f.cursorOffset) << "the column is the cursor's";
    vth_pmkb(1, nullptr, 0, 0);
  }
}

TEST_F(VthKa, AClickTakesItsPositionOnlyWhenItLiesInTheField) {
  // The field lies on row 1 from column 2; a click elsewhere leaves its
  // position queued for the caller to find what was clicked.
  struct Case {
    const char *what;
    int32_t row, col;
    std::string text;
    int type, value;
    int32_t left;  // values left in the FIFO
  } cases[] = {
      {"inside: the cursor goes to the end of the text", 1, 5, "abc", 8, 1, 0},
      {"on another row", 3, 2, "ab", 3, 50, 2},
      {"behind the field", 1, 7, "ab", 3, 50, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    vth_fifo(2, nullptr);
    int32_t row = c.row, col = c.col;
    vth_fifo(1, &row);
    vth_fifo(1, &col);
    char buf[16];
    const VTH_FIELD f = run({c.what, "ab", 5, 0, 0, ev(3, 50) + "c" + kDone, "", 0, 0, 0}, buf, sizeof buf);
    EXPECT_EQ(std::string(buf), c.text);
    EXPECT_EQ(f.keyType, c.type);
    EXPECT_EQ(f.keyValue, c.value);
    int32_t left = 0, v = 0;
    while (vth_fifo(0, &v) == 1) ++left;
    EXPECT_EQ(left, c.left);
    vth_pmkb(1, nullptr, 0, 0);
  }
}

TEST_F(VthKa, AcknowledgeReadsAKeyAtACell) {
  vth_evme_keyOp(3, 13);
  vth_evme_keyOp(8, 4);
  uint8_t t = 0, v = 0;
  const uint8_t table[] = {0xC4, 8, 0, 4};
  EXPECT_EQ(vth_kack(win_, 2, 3, -1, sizeof table, table, &t, &v, nullptr), 1);
  EXPECT_EQ(t, 8) << "3, 13 is read over";
  EXPECT_EQ(v, 4);
  vth_evme_keyOp(3, 1);
  EXPECT_EQ(vth_kack(win_, 2, 3, -1, sizeof table, table, &t, &v, nullptr), 1);
  EXPECT_EQ(t, 3) << "other keys end it";
  EXPECT_EQ(v, 1);
}

}  // namespace
