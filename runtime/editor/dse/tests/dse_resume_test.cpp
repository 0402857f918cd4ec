// Data sections between receives: the type-ahead word kept while input is
// interrupted, the navigation index kept when input goes on, the object
// file's status after a failed read, field code run through the
// interpreter, help on a message.
#include "dse_fixture.h"

#include "veq/hth.h"
#include "veq/hoi_cust.h"

#include "veq/bas_ip.h"

namespace {

using namespace dsetest;

DSE_SR *record(SSM_SD *sd) { return static_cast<DSE_SR *>(sd->editor_data); }

TEST_F(DseInput, TypeAheadWordIsKeptWhileInputIsInterrupted) {
  payment();
  SSM_SD *sd = attached();
  ASSERT_NE(sd, nullptr);
  hoi_cddr()->typeAhead = 0x1234;
  vth_keybuf(nullptr, 8, 1);  // up on the top row: handed to the caller
  ASSERT_EQ(receive(0), 3);
  EXPECT_EQ(record(sd)->resume_word, 0x1234);
  // Something else ran meanwhile and changed the word; input going on puts
  // the section's word back.
  hoi_cddr()->typeAhead = 7;
  vth_keybuf("5", 8, 3);
  vth_keybuf("Smith", 8, 5);
  ASSERT_EQ(receive(1), 0);
  EXPECT_EQ(hoi_cddr()->typeAhead, 0x1234);
  EXPECT_EQ(record(sd)->resume_word, 0);
  // A finished input leaves the word as it is at the next start.
  hoi_cddr()->typeAhead = 9;
  vth_keybuf("6", 8, 3);
  vth_keybuf("Jones", 8, 5);
  ASSERT_EQ(receive(0), 0);
  EXPECT_EQ(hoi_cddr()->typeAhead, 9);
}

TEST_F(DseInput, InputGoingOnKeepsTheIndexOfTheUpdate) {
  // The first receive runs on a name list (NAME only) and ends with a key;
  // the name list is gone before the next. Going on with mode 3 on the same
  // update keeps the one-entry index: NAME is left at once and, leaving at
  // the end (0x40000000), the input is finished (no hand-out: 0x0800). A
  // browse receive opens the index from all fields and reads NOTE, whose
  // read runs out of keys (3/0, 41).
  const struct {
    const char *what;
    uint32_t sub;
    int rc;
  } cases[] = {{"update goes on", 0x40000800, 0}, {"browse", 0x40004000, 41}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    if (attached() != nullptr) ssm_sddel(1, attached());
    payment();
    TLV_ADM *db = hoi_bopen(&main_);
    tlv_dall(db);
    tlv_witem(db, 0xC402, nullptr, 6, "NAME\0");
    vth_keybuf(nullptr, 8, 1);
    ASSERT_EQ(receive(0, 0x1000), 3);
    EXPECT_EQ(dse_cur->index_kind, 2);
    EXPECT_EQ(dse_cur->index.last, 0);
    tlv_dall(hoi_bopen(&main_));
    EXPECT_EQ(receive(3, c.sub), c.rc);
    vth_kbclr();
  }
}

TEST_F(DseInput, NewInputOpensTheIndexAgain) {
  payment();
  TLV_ADM *db = hoi_bopen(&main_);
  tlv_dall(db);
  tlv_witem(db, 0xC402, nullptr, 6, "NAME\0");
  vth_keybuf(nullptr, 8, 1);
  ASSERT_EQ(receive(0, 0x1000), 3);
  tlv_dall(hoi_bopen(&main_));
  // Mode 0 starts afresh: all three fields are read (no hand-out: 0x0800).
  vth_keybuf("5", 8, 3);
  vth_keybuf("Smith", 8, 3);
  vth_keybuf("memo", 8, 5);
  EXPECT_EQ(receive(0, 0x0800), 0);
  EXPECT_EQ(dse_cur->index_kind, 0) << "closed with the finished input";
  EXPECT_EQ(value("NOTE"), "memo");
}

TEST_F(DseInput, AnObjectThatCannotBeReadLeavesTheReadStatus) {
  // Attach: the object is missing (status 0, not found) where ext_rc held
  // something else.
  SSM_SD fresh{};
  std::memset(fresh.name, ' ', 32);
  std::memcpy(fresh.name, "NONE", 4);
  hoi_pbput32(main_, HOI_EXT_RC, 0xAB);
  EXPECT_EQ(dse_newsec(main_, nullptr, &fresh, dir_.c_str()), 20);
  EXPECT_EQ(hoi_pbu32(main_, HOI_EXT_RC), 0u);
  EXPECT_EQ(fresh.editor_data, nullptr);
  // Re-attach: the object went away since.
  payment();
  SSM_SD *sd = attached();
  ASSERT_NE(sd, nullptr);
  int32_t *st = nullptr;
  ASSERT_EQ(fih_Delete(&st, 'S', "PAYM", dir_.c_str()), 0);
  hoi_pbput32(main_, HOI_EXT_RC, 0xAB);
  EXPECT_EQ(dse_oldsec(main_, nullptr, sd), 20);
  EXPECT_EQ(hoi_pbu32(main_, HOI_EXT_RC), 0u);
}

TEST_F(DseInput, FieldCodeRunsThroughTheInterpreter) {
  if (bas_root == nullptr) {
    ASSERT_EQ(bas_init(), 0);
  }
  // Option 3 of AMOUNT (duplicate code), option 2 of NAME (pre-field
  // code), each a kind byte and the code: an empty line 100, and a line
  // too short to be one.
  const std::string empty("0\x04\x00\x64\x00", 5), broken("0\x02\x00", 3);
  Field amount{"AMOUNT", 0x20, 0x80, uint16_t(2 | 1 << 4), 9, 10, 0, 0, 1, 10, {{3, empty}}};
  Field name{"NAME", 0x21, 0x80, 0, 12, 12, 0, 0, 2, 10, {{2, broken}}};
  save("CODE", object({amount, name}, "ZZZ.ZZ9,99", 5, 40));
  ASSERT_EQ(attach(1, SSM_DATA, 5, 17, 1, 0x8000, 40, 0, "CODE"), 0);
  const struct {
    int field, where, option;
    bool present;
    int16_t state;
    int32_t err;
  } cases[] = {
      {1, 2, 3, true, BAS_ST_END, 0},          // runs to its end
      {2, 2, 2, true, BAS_ST_ERROR, BAS_E_CODE},  // stops at the short line
      {1, 2, 2, false, 0, 0},                  // AMOUNT has no pre-field code
      {1, 1, 3, false, 0, 0},                  // the section has no such option
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.field << "/" << c.where << "/" << c.option);
    dse_cur->cur_no = static_cast<uint16_t>(c.field);
    BasicParamBlock bp{};
    const uint8_t *opt = dse_basic(&bp, c.where, c.option, nullptr);
    ASSERT_EQ(opt != nullptr, c.present);
    if (!c.present) {
      EXPECT_EQ(bp.codeStart, nullptr) << "nothing ran";
      continue;
    }
    EXPECT_EQ(bp.codeStart, opt + 4);
    EXPECT_EQ(bp.sect, dse_cur->values);
    EXPECT_EQ(bp.step, dse_cur->values);
    EXPECT_EQ(bp.state, c.state);
    EXPECT_EQ(bp.basicErr, c.err);
  }
  dse_cur->cur_no = 1;
  EXPECT_EQ(dse_redupl(), 0);
  dse_cur->cur_no = 2;
  EXPECT_EQ(dse_redupl(), -1);
}

TEST_F(DseInput, HelpOnAnErrorMessageKeepsTheMessage) {
  // Help shows the help lines, left without a key: the error stays and is
  // acknowledged again; the input goes on.
  payment();
  const int shown = mlh_writeCount();
  vth_keybuf(nullptr, 8, 3);   // AMOUNT left empty: "ds1"
  vth_keybuf(nullptr, 8, 8);   // help: the help lines
  vth_keybuf(nullptr, 8, 5);   // leaves them; the message again
  vth_keybuf(nullptr, 8, 7);   // acknowledged: the field is read again
  vth_keybuf("7", 8, 3);
  vth_keybuf("Smith", 8, 5);
  EXPECT_EQ(receive(0), 0);
  EXPECT_EQ(mlh_writeCount() - shown, 2);
  EXPECT_EQ(value("AMOUNT"), "+0.07");
  EXPECT_STREQ(hth_text(), hoi_custom("ht2")) << "no help option: the help lines of \"ht2\"";
}

}  // namespace
