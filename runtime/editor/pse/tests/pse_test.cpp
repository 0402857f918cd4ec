// Plain-row sections attached through hoi_func as the runtime host does:
// the row buffer's size, text sent into rows, the height at detach, the
// page description's text unit and the older form.
#include "../../../ssm/tests/ssm_fixture.h"

#include <string>
#include <vector>

#include "veq/bh.h"
#include "veq/bind_tlv.h"
#include "veq/hth.h"
#include "veq/pse.h"
#include "veq/slh.h"
#include "veq/tlv_levl.h"

namespace {

class PseTest : public SsmTest {
 protected:
  void SetUp() override {
    SsmTest::SetUp();
    if (HasFatalFailure()) return;
    ssm_esetrow(SSM_PLAIN, nullptr);  // the plain-row editor itself
    openDialogue();
    data_ = tlv_open(nullptr, 4096, 0, nullptr, 0, nullptr);
    ASSERT_NE(data_, nullptr);
  }
  void TearDown() override {
    tlv_close(data_);
    SsmTest::TearDown();
  }
  // A plain-row section of rows lines (exp: the fixture's exp_), attached.
  SSM_SD *plain(int rows, int width = 0, int maxRows = 0, uint32_t more = 0) {
    EXPECT_EQ(attach(1, SSM_PLAIN, rows, 17, 1, more, width, maxRows), 0);
    return attached();
  }
  // Sends text with a sub-function and cur_row.
  int send(SSM_SD *sd, uint32_t sub, const std::string &text, int curRow = 0, int curCol = 0, bool withText = true) {
    tlv_wall(data_, 0, nullptr);
    if (withText) tlv_wnid(data_, 0xC715, static_cast<int32_t>(text.size() + 1), text.c_str());
    hoi_pbput32(main_, HOI_SUB_FUN, sub);
    hoi_pbput16(main_, HOI_CUR_ROW, static_cast<uint16_t>(curRow));
    hoi_pbput16(main_, HOI_CUR_COL, static_cast<uint16_t>(curCol));
    return pse_send(main_, data_, sd, nullptr);
  }
  static std::vector<std::string> rows(SSM_SD *sd) {
    std::vector<std::string> out;
    auto *sr = static_cast<PSE_SR *>(sd->editor_data);
    for (int r = 0; r <= pse_mxrow(sd); ++r) {
      char name[16];
      std::snprintf(name, sizeof name, "%04d", r);
      const TLV_ITEMREF *ref = tlv_sitem(sr->store, TLV_TEXT, name);
      std::string t = ref != nullptr ? reinterpret_cast<const char *>(ref->value) : "<none>";
      if (!t.empty() && t.back() == '\n') t.pop_back();
      out.push_back(t);
    }
    return out;
  }
  using Rows = std::vector<std::string>;
  TLV_ADM *data_ = nullptr;
};

TEST_F(PseTest, RowBufferSizeAndWidthFollowPs1) {
  struct Case {
    const char *ps1;
    int32_t size;
    int width, cols;
  };
  const Case cases[] = {
      {nullptr, 100, 0, 78}, {"80", 100, 0, 78}, {"abc", 100, 0, 78}, {"300", 300, 500, 300}, {"300", 300, 40, 40},
  };
  for (const Case &c : cases) {
    pse_kill();
    if (c.ps1 != nullptr) tlv_witem(cust_, TLV_TEXT, "ps1", static_cast<int32_t>(std::strlen(c.ps1) + 1), c.ps1);
    else tlv_ditem(cust_, TLV_TEXT, "ps1");
    ASSERT_EQ(pse_init(), 0);
    EXPECT_EQ(pse_cur->rowbuf_size, c.size) << (c.ps1 ? c.ps1 : "none");
    SSM_SD *sd = plain(2, c.width);
    ASSERT_NE(sd, nullptr);
    EXPECT_EQ(sd->cols, c.cols) << (c.ps1 ? c.ps1 : "none");
    EXPECT_EQ(sd->max_rows, 9999);
    EXPECT_EQ(hoi_pbu16(main_, HOI_CUR_ROW), 1);
  }
}

TEST_F(PseTest, SentTextBecomesRows) {
  SSM_SD *sd = plain(2);
  ASSERT_NE(sd, nullptr);
  // A, tab, B: the tab fills columns 1 to 4; controls become '?'.
  ASSERT_EQ(send(sd, 1, "A\tB\nx\x01y\n\n"), 0);
  EXPECT_EQ(rows(sd), (Rows{"A    B", "x?y", ""}));
  EXPECT_EQ(hoi_pbu16(main_, HOI_SEC_LEN), 3);
  // The empty text appends one empty row.
  ASSERT_EQ(send(sd, 1, ""), 0);
  EXPECT_EQ(rows(sd), (Rows{"A    B", "x?y", "", ""}));
  // A line of 2,000 characters: one row of 1,023.
  ASSERT_EQ(send(sd, 4, std::string(2000, 'z')), 0);
  ASSERT_EQ(rows(sd).size(), 1u);
  EXPECT_EQ(rows(sd)[0], std::string(1023, 'z'));
  // Replace all, then overwrite from cur_row 2 and insert before row 1.
  ASSERT_EQ(send(sd, 4, "r0\nr1\nr2"), 0);
  ASSERT_EQ(send(sd, 2, "R1", 2), 0);
  EXPECT_EQ(rows(sd), (Rows{"r0", "R1", "r2"}));
  ASSERT_EQ(send(sd, 3, "i0\ni1", 1), 0);
  EXPECT_EQ(rows(sd), (Rows{"i0", "i1", "r0", "R1", "r2"}));
  EXPECT_EQ(hoi_pbu16(main_, HOI_SEC_LEN), 5);
  // Delete the row at cur_row; past the rows the last one goes.
  ASSERT_EQ(send(sd, 0x100, "", 2, 0, false), 0);
  EXPECT_EQ(rows(sd), (Rows{"i0", "r0", "R1", "r2"}));
  ASSERT_EQ(send(sd, 0x100, "", 40, 0, false), 0);
  EXPECT_EQ(hoi_pbu16(main_, HOI_CUR_ROW), 4);
  EXPECT_EQ(rows(sd), (Rows{"i0", "r0", "R1"}));
  // Clear: nothing left; deleting in an empty section is 90.
  ASSERT_EQ(send(sd, 0x104, "", 0, 0, false), 0);
  EXPECT_EQ(pse_mxrow(sd), -1);
  EXPECT_EQ(send(sd, 0x100, "", 1, 0, false), 90);
}

TEST_F(PseTest, OverwriteAndInsertPastTheRowsAppend) {
  SSM_SD *sd = plain(4);
  ASSERT_EQ(send(sd, 1, "a\nb"), 0);
  // sub_fun 2 with cur_row 3 on rows 0 and 1 appends; the block says so.
  ASSERT_EQ(send(sd, 2, "c", 3), 0);
  EXPECT_EQ(rows(sd), (Rows{"a", "b", "c"}));
  EXPECT_EQ(hoi_pbu32(main_, HOI_SUB_FUN), 1u);
  EXPECT_EQ(hoi_pbu16(main_, HOI_CUR_ROW), 3);
  // Insert before cur_row 1: the old row 0 becomes row 2.
  ASSERT_EQ(send(sd, 3, "x\ny", 1), 0);
  EXPECT_EQ(rows(sd), (Rows{"x", "y", "a", "b", "c"}));
  // cur_row 0 counts as 1 and is written back.
  ASSERT_EQ(send(sd, 2, "X", 0), 0);
  EXPECT_EQ(hoi_pbu16(main_, HOI_CUR_ROW), 1);
  EXPECT_EQ(rows(sd)[0], "X");
}

TEST_F(PseTest, BadRequestsAndTheInputColumn) {
  SSM_SD *sd = plain(2, 20);
  auto *sr = static_cast<PSE_SR *>(sd->editor_data);
  struct Case {
    uint32_t sub;
    int curCol;
    bool text;
    int rc;
    int inCol;
  };
  const Case cases[] = {
      {0x40000000u, 6, true, 0, 5},      // alone: only the column
      {0x40000005u, 8, true, 90, 7},     // plus 5: the column, then 90
      {0x40000000u, 0, true, 0, 0},      // before the first column: 0
      {0x40000000u, 25, true, 0, 0},     // past the width: 0
      {1, 0, false, 95, 0},              // no text item
      {7, 0, true, 90, 0},               // unknown sub-function
  };
  for (const Case &c : cases) {
    EXPECT_EQ(send(sd, c.sub, "t", 0, c.curCol, c.text), c.rc) << std::hex << c.sub;
    EXPECT_EQ(sr->in_col, c.inCol) << std::hex << c.sub;
  }
}

TEST_F(PseTest, DetachFitsAGrowableSectionToItsRows) {
  struct Case {
    int exp, rowsSent, linesAfter;
  };
  for (const Case c : {Case{1, 5, 5}, Case{1, 0, 10}, Case{0, 5, 10}}) {
    exp_ = 0;  // the section is made with ten lines first
    SSM_SD *sd = plain(10);
    ASSERT_NE(sd, nullptr);
    sd->exp = static_cast<uint8_t>(c.exp);
    std::string text;
    for (int r = 0; r < c.rowsSent; ++r) text += "row" + std::to_string(r) + (r + 1 < c.rowsSent ? "\n" : "");
    if (c.rowsSent > 0) {
      sd->exp = 0;  // no fitting while the rows go in
      ASSERT_EQ(send(sd, 1, text), 0);
      sd->exp = static_cast<uint8_t>(c.exp);
    }
    ASSERT_EQ(pse_deatt(sd, nullptr), 0);
    EXPECT_EQ(sd->rows, c.linesAfter) << "exp " << c.exp << " rows " << c.rowsSent;
    EXPECT_EQ(slh_switch(SLH_QUERY, 3), 0) << "_overflow is off after detach";
    ASSERT_EQ(pse_oldsec(main_, nullptr, sd), 0);
  }
}

TEST_F(PseTest, TheTextUnitOfTheRowsAndItsReload) {
  SSM_SD *sd = plain(4, 0, 4);
  sd->exp = 2;  // fixed: every row is written
  ASSERT_EQ(send(sd, 1, "only"), 0);
  TLV_ADM *buf = tlv_open(nullptr, 2048, 0, nullptr, 0, nullptr);
  ASSERT_NE(buf, nullptr);
  ASSERT_EQ(pse_ptunit(sd, buf, TLV_TEXT, "tu", 0), 0);
  const std::string hel(pse_hel, 3);
  const TLV_ITEMREF *ref = tlv_sitem(buf, TLV_TEXT, "tu");
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(ref->value)), "only" + hel + hel + hel + hel);
  // The page description: the constructor 0xD402 with "d" and "tu".
  tlv_wall(buf, 0, nullptr);
  ASSERT_EQ(pse_pded(sd, buf), 0);
  TLV_ADM *section = tlv_lor(buf, 0xD402, nullptr, nullptr);
  ASSERT_NE(section, nullptr);
  EXPECT_NE(tlv_sitem(section, TLV_NAMEDCONS, "d"), nullptr);
  EXPECT_NE(tlv_sitem(section, TLV_TEXT, "tu"), nullptr);
  tlv_close(section);
  // Reloading: two texts each with its line end make two rows; a text
  // without one is left out.
  SSM_SD *other = plain(2);
  struct Case {
    std::string unit;
    Rows rows;
  };
  const Case cases[] = {
      {"one" + hel + "two" + hel, {"one", "two"}},
      {"one" + hel + "two", {"one"}},
      {"", {}},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(send(other, 0x104, "", 0, 0, false), 0);
    tlv_wall(buf, 0, nullptr);
    tlv_witem(buf, TLV_TEXT, "tu", static_cast<int32_t>(c.unit.size() + 1), c.unit.c_str());
    ASSERT_EQ(pse_uded(other, buf), 0);
    EXPECT_EQ(rows(other), c.rows);
  }
  tlv_close(buf);
}

TEST_F(PseTest, TheOlderFormIsReadAsRows) {
  SSM_SD *sd = plain(3);
  TLV_ADM *buf = tlv_open(nullptr, 2048, 0, nullptr, 0, nullptr);
  ASSERT_NE(buf, nullptr);
  TLV_ADM *i = tlv_loa(buf, TLV_NAMEDCONS, "i", nullptr);
  ASSERT_NE(i, nullptr);
  tlv_witem(i, TLV_TEXT, "0000", 5, "old\n");
  tlv_witem(i, TLV_TEXT, "0001", 6, "rows\n");
  tlv_witem(i, TLV_TEXT, "note", 5, "not\n");  // no row number: no row
  ASSERT_GE(tlv_lcl(i), 0);
  ASSERT_EQ(pse_ue1_3(sd, buf), 0);
  EXPECT_EQ(rows(sd), (Rows{"old", "rows"}));
  EXPECT_EQ(pse_ue1_3(sd, nullptr), 0);
  tlv_close(buf);
}

TEST_F(PseTest, RowsAreDrawnInTheListWindow) {
  hoi_pbput16(main_, HOI_SEC_LEN, 16);
  hoi_pbput16(main_, HOI_SEC_WIDTH, 24);
  ASSERT_EQ(call(0x8002, 0x2000), 0);
  SSM_SD *sd = plain(3, 20, 0, 0x8000);  // attached and displayed
  ASSERT_NE(sd, nullptr);
  VTH_LS *ls = sd->pd->fd->lwin;
  ASSERT_NE(ls, nullptr);
  ASSERT_EQ(send(sd, 1, "first\tx\nsecond"), 0);
  EXPECT_EQ(line(ls, 0, 20), "first     x");
  EXPECT_EQ(line(ls, 1, 20), "second");
  // An overwrite blanks the row first; a deleted row leaves its line.
  ASSERT_EQ(send(sd, 2, "1st", 1), 0);
  EXPECT_EQ(line(ls, 0, 20), "1st");
  ASSERT_EQ(send(sd, 0x100, "", 1, 0, false), 0);
  EXPECT_EQ(line(ls, 0, 20), "second");
}

TEST(PseTabs, StopsEveryFiveColumns) {
  struct Case {
    int x, kind, stop;
  };
  const Case cases[] = {{0, 3, 5}, {3, 3, 5}, {5, 3, 10}, {7, 4, 5}, {5, 4, 0}, {10, 4, 5}, {2, 4, 0}, {4, 9, 0}};
  for (const Case &c : cases) EXPECT_EQ(pse_tabpos(c.x, c.kind), c.stop) << c.x << " kind " << c.kind;
}

}  // namespace

namespace {

// Input through the section's list window, keys from the key buffer; a read
// past them ends with 3/0.
class PseInput : public PseTest {
 protected:
  void SetUp() override {
    PseTest::SetUp();
    if (HasFatalFailure()) return;
    hoi_pbput16(main_, HOI_SEC_LEN, 16);
    hoi_pbput16(main_, HOI_SEC_WIDTH, 30);
    ASSERT_EQ(call(0x8002, 0x2000), 0);
    hoi_cddr()->background = 1;
  }
  void TearDown() override {
    hoi_cddr()->background = 0;
    PseTest::TearDown();
  }
  // A displayed section of lines rows, 20 columns, holding text.
  SSM_SD *shown(int lines, const std::string &text, int exp = 0) {
    exp_ = exp;
    SSM_SD *sd = plain(lines, 20, 0, 0x8000);
    exp_ = 0;
    if (sd != nullptr && !text.empty()) {
      EXPECT_EQ(send(sd, 1, text), 0);
    }
    return sd;
  }
  int receive(SSM_SD *sd, uint32_t sub, int curRow = 1, int curCol = 1, int rc = 0) {
    tlv_wall(data_, 0, nullptr);
    hoi_pbput32(main_, HOI_SUB_FUN, sub);
    hoi_pbput32(main_, HOI_RC, static_cast<uint32_t>(rc));
    hoi_pbput16(main_, HOI_CUR_ROW, static_cast<uint16_t>(curRow));
    hoi_pbput16(main_, HOI_CUR_COL, static_cast<uint16_t>(curCol));
    return pse_receiv(main_, data_, sd, nullptr);
  }
  std::string handedBack() {
    const TLV_ITEMREF *r = tlv_sitem(data_, 0xC715, nullptr);
    return r != nullptr ? reinterpret_cast<const char *>(r->value) : "<none>";
  }
  std::pair<int, int> key() const { return {main_->bytes[HOI_KEY_TYPE], main_->bytes[HOI_KEY_VAL]}; }
  int cursorRow() const { return hoi_pbu16(main_, HOI_CUR_ROW); }
  static std::string clipboard() {
    int32_t length = 0;
    int format = UBH_TEXT;
    const uint8_t *data = ubh_read(&length, &format);
    return data != nullptr ? std::string(reinterpret_cast<const char *>(data), static_cast<size_t>(length)) : "<empty>";
  }
};

TEST_F(PseInput, OnlyHandingBackGivesAllRowsOr11) {
  SSM_SD *sd = shown(3, "a\nb");
  EXPECT_EQ(receive(sd, 1), 0);
  EXPECT_EQ(handedBack(), "a\nb\n");
  EXPECT_EQ(hoi_pbu32(main_, HOI_SUB_FUN) & 4u, 4u) << "0x4 is added";
  SSM_SD *empty = shown(2, "");
  EXPECT_EQ(receive(empty, 1), 11);
  EXPECT_EQ(hoi_pbu32(main_, HOI_RC), 11u);
  // A section taking no input gives 11 and hands nothing back.
  sd->sd_flags2 |= SSM_SDF2_NOINPUT;
  EXPECT_EQ(receive(sd, 4), 11);
  EXPECT_EQ(handedBack(), "<none>");
}

TEST_F(PseInput, KeysThatEndTheInput) {
  struct Case {
    const char *name;
    uint32_t sub;
    int curRow;
    std::string typed;
    int type, value;
    int rc;
    int endRow;  // the block's cur_row afterwards
    Rows rows;
  };
  const Case cases[] = {
      {"up on row 0", 4, 1, "", 8, 1, 3, 1, {"r0", "r1", "r2"}},
      {"transmit", 4, 2, "", 8, 5, 0, 2, {"r0", "r1", "r2"}},
      {"end key", 4, 1, "", 8, 14, 3, 1, {"r0", "r1", "r2"}},
      {"cancel", 4, 1, "", 3, 0, 41, 1, {"r0", "r1", "r2"}},
      {"insert left to the dialogue", 0x20000004, 2, "", 8, 22, 3, 2, {"r0", "r1", "r2"}},
      {"a changed row left with bit 2", 0x2, 1, "X", 8, 2, 4, 1, {"Xr0", "r1", "r2"}},
  };
  for (const Case &c : cases) {
    SSM_SD *sd = shown(3, "r0\nr1\nr2");
    ASSERT_NE(sd, nullptr);
    vth_keybuf(c.typed.empty() ? nullptr : c.typed.c_str(), c.type, c.value);
    EXPECT_EQ(receive(sd, c.sub, c.curRow), c.rc) << c.name;
    EXPECT_EQ(key(), std::make_pair(c.type, c.value)) << c.name;
    EXPECT_EQ(cursorRow(), c.endRow) << c.name;
    EXPECT_EQ(rows(sd), c.rows) << c.name;
  }
}

TEST_F(PseInput, MovingAndTypingStoresRows) {
  SSM_SD *sd = shown(3, "r0\nr1", 2);  // fixed: three lines
  ASSERT_EQ(sd->rows, 3);
  // The row typed on the last line is made, its trailing blanks left out.
  vth_keybuf(nullptr, 8, 2);
  vth_keybuf(nullptr, 8, 2);
  vth_keybuf("abc  ", 8, 5);
  EXPECT_EQ(receive(sd, 4), 0);
  EXPECT_EQ(cursorRow(), 3);
  EXPECT_EQ(rows(sd), (Rows{"r0", "r1", "abc"}));
  EXPECT_EQ(handedBack(), "r0\nr1\nabc\n");
  EXPECT_EQ(currText("!modified"), "+1");
  // Text typed beyond the width is not stored.
  vth_keybuf(std::string(30, 'x').c_str(), 8, 5);
  EXPECT_EQ(receive(sd, 4), 0);
  EXPECT_LE(rows(sd)[0].size(), 20u);
  // 8/1 moves up, 8/12 to the first row; the hand-back of a short end is
  // the cursor row.
  vth_keybuf(nullptr, 8, 1);
  vth_keybuf(nullptr, 8, 14);
  EXPECT_EQ(receive(sd, 4, 3), 3);
  EXPECT_EQ(cursorRow(), 2);
  EXPECT_EQ(handedBack(), "r1\n");
  // A section of at most three rows: 8/2 there ends the input.
  vth_keybuf(nullptr, 8, 2);
  EXPECT_EQ(receive(sd, 4, 3), 3);
  EXPECT_EQ(key(), std::make_pair(8, 2));
  // In a section that may hold more rows than it shows, 8/2 on the last
  // line stays there and the input goes on with the row as typed.
  SSM_SD *more = shown(2, "m0\nm1", 1);
  ASSERT_EQ(more->rows, 2);
  vth_keybuf(nullptr, 8, 2);
  vth_keybuf("Z", 8, 2);
  vth_keybuf("Y", 8, 5);
  EXPECT_EQ(receive(more, 4), 0);
  EXPECT_EQ(rows(more), (Rows{"m0", "ZYm1"})) << "the row stays loaded as typed, the cursor behind Z";
}

TEST_F(PseInput, RowOperationsThroughTheClipboard) {
  SSM_SD *sd = shown(5, "r0\nr1\nr2\nr3\nr4");
  // 8/21 on row 2 of five: row 2 goes to the clipboard, rows 3 and 4 move
  // up, the cursor stays on the new row 2.
  vth_keybuf(nullptr, 8, 21);
  vth_keybuf(nullptr, 8, 5);
  EXPECT_EQ(receive(sd, 4, 3), 0);
  EXPECT_EQ(rows(sd), (Rows{"r0", "r1", "r3", "r4"}));
  EXPECT_EQ(clipboard(), "r2\n");
  EXPECT_EQ(cursorRow(), 3);
  // Copy row 0 and paste it in front of row 1.
  vth_keybuf(nullptr, 8, 23);
  vth_keybuf(nullptr, 8, 2);
  vth_keybuf(nullptr, 8, 24);
  vth_keybuf(nullptr, 8, 5);
  EXPECT_EQ(receive(sd, 4, 1), 0);
  EXPECT_EQ(rows(sd), (Rows{"r0", "r0", "r1", "r3", "r4"}));
  // 8/22 inserts an empty row at the cursor.
  vth_keybuf(nullptr, 8, 22);
  vth_keybuf(nullptr, 8, 5);
  EXPECT_EQ(receive(sd, 4, 2), 0);
  EXPECT_EQ(rows(sd), (Rows{"r0", "", "r0", "r1", "r3", "r4"}));
}

TEST_F(PseInput, APastedRowIsBuiltAsASentRow) {
  SSM_SD *sd = shown(2, "keep");
  // A large clipboard of several lines with control bytes: the first line
  // only, 1,023 characters at most, controls '?'.
  std::string big = "a\tb\x01" + std::string(2000, 'c') + "\nsecond line\n";
  big += std::string(100000 - big.size(), 'z');
  ASSERT_EQ(ubh_write(big.data(), static_cast<int32_t>(big.size()), UBH_TEXT), 0);
  vth_keybuf(nullptr, 8, 24);
  vth_keybuf(nullptr, 8, 5);
  EXPECT_EQ(receive(sd, 4, 1), 0);
  const Rows got = rows(sd);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].substr(0, 8), "a    b?c");
  EXPECT_EQ(got[0].size(), 1024u) << "1,023 characters of the line, the tab's blanks, at most 1,024";
  EXPECT_EQ(got[0].find('\n'), std::string::npos);
  EXPECT_EQ(got[1], "keep");
}

TEST_F(PseInput, TheHelpKeyShowsTheHelpLines) {
  tlv_witem(cust_, TLV_TEXT, "ht2", 11, "Type notes");
  SSM_SD *sd = shown(2, "r0");
  // Left with 8/5 the help goes back to the row being typed.
  vth_keybuf(nullptr, 8, 8);
  vth_keybuf(nullptr, 8, 5);
  vth_keybuf("x", 8, 5);
  EXPECT_EQ(receive(sd, 4), 0);
  EXPECT_STREQ(hth_text(), "Type notes");
  EXPECT_EQ(rows(sd), (Rows{"xr0"}));
  // Cancelled there (3/0), the input ends with 41 and that key.
  vth_keybuf(nullptr, 8, 8);
  EXPECT_EQ(receive(sd, 4), 41);
  EXPECT_EQ(key(), std::make_pair(3, 0));
  // With row operations left to the dialogue the key ends the input.
  vth_keybuf(nullptr, 8, 8);
  EXPECT_EQ(receive(sd, 0x20000004u), 3);
  EXPECT_EQ(key(), std::make_pair(8, 8));
}

TEST_F(PseInput, AnInputColumnKeepsTheColumnsBeforeIt) {
  SSM_SD *sd = shown(2, "");
  ASSERT_EQ(send(sd, 0x40000000u, "", 0, 11), 0);  // input start column 10
  vth_keybuf("ab", 8, 5);
  EXPECT_EQ(receive(sd, 4, 1, 1), 0);
  EXPECT_EQ(rows(sd), (Rows{"          ab"}));
}

TEST_F(PseInput, NewLineBehindTheLastLineGrowsTheSection) {
  SSM_SD *sd = shown(2, "r0\nr1", 1);
  ASSERT_EQ(sd->rows, 2);
  vth_keybuf(nullptr, 8, 17);  // on the last line: behind it
  vth_keybuf("new", 8, 5);
  EXPECT_EQ(receive(sd, 4, 2), 0);
  EXPECT_EQ(sd->rows, 3);
  EXPECT_EQ(rows(sd), (Rows{"r0", "r1", "new"}));
  // Entering at rows + 1 with column 1 starts behind the last line; with
  // column 2 at row 0.
  vth_keybuf(nullptr, 8, 5);
  EXPECT_EQ(receive(sd, 4, 4, 1), 0);
  EXPECT_EQ(cursorRow(), 4);
  EXPECT_EQ(sd->rows, 4);
  vth_keybuf(nullptr, 8, 5);
  EXPECT_EQ(receive(sd, 4, 5, 2), 0);
  EXPECT_EQ(cursorRow(), 1);
}

}  // namespace

namespace {

// Rows and columns out of range, a text unit without line ends, an older
// form holding no rows: the codes of the operations, never more rows than
// asked for.
TEST_F(PseTest, BadInputGivesItsCodes) {
  SSM_SD *sd = plain(2);
  struct Case {
    const char *name;
    uint32_t sub;
    int curRow, curCol;
    int rc;
    Rows rows;
  };
  const Case cases[] = {
      {"overwrite at 65535 appends", 2, 65535, 0, 0, {"t"}},
      {"insert at 65535 appends", 3, 65535, 0, 0, {"t", "t"}},
      {"input column 65535", 0x40000001u, 0, 65535, 0, {"t", "t", "t"}},
      {"delete at 65535 takes the last", 0x100, 65535, 0, 0, {"t", "t"}},
      {"clear", 0x104, 0, 0, 0, {}},
      {"delete from nothing", 0x100, 1, 0, 90, {}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(send(sd, c.sub, "t", c.curRow, c.curCol, (c.sub & 0x100u) == 0), c.rc) << c.name;
    EXPECT_EQ(rows(sd), c.rows) << c.name;
  }
  EXPECT_EQ(static_cast<PSE_SR *>(sd->editor_data)->in_col, 0) << "a column past the width is 0";
  // A text unit without line ends makes no row; a store full of rows
  // ends with 51 and keeps what was written.
  TLV_ADM *buf = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
  tlv_witem(buf, TLV_TEXT, "tu", 9, "no ends.");
  EXPECT_EQ(pse_uded(sd, buf), 0);
  EXPECT_EQ(pse_mxrow(sd), -1);
  tlv_close(buf);
  std::string many;
  for (int r = 0; r < 9999; ++r) many += "row\n";
  EXPECT_EQ(send(sd, 1, many), 51);
  EXPECT_GT(pse_mxrow(sd), 1000);
  // Calls without a section record or parameter block.
  SSM_SD bare{};
  EXPECT_EQ(pse_send(nullptr, data_, sd, nullptr), 90);
  EXPECT_EQ(pse_send(main_, data_, &bare, nullptr), 90);
  EXPECT_EQ(pse_receiv(main_, data_, &bare, nullptr), 90);
  EXPECT_EQ(pse_mxrow(&bare), -1);
  EXPECT_EQ(pse_delete(&bare), 0);
  EXPECT_EQ(pse_uded(&bare, nullptr), 0);
}

}  // namespace
