// Entry fields in a running box: pictures deciding what may be typed, the
// formatted and the plain state of numeric fields, values kept in the data
// buffer in both directions, reset, multi-line fields.
#include "dbox_samples.h"

namespace {

using namespace dbxtest;

class DbrEdit : public DbxTest {
 protected:
  void type(const std::string &s) {
    for (char c : s) {
      if (c == ' ') key(KC_CHAR | KC_VIRTUALKEY, ' ', VK_SPACE);  // as the keyboard gives it
      else key(KC_CHAR, static_cast<uint8_t>(c), 0);
    }
  }
  std::string shown(DbrBox *box, int id) {
    char t[600] = {};
    pm_queryWindowText(control(box, id), t, sizeof t);
    return t;
  }
  dbr_item *item(DbrBox *box, int id) { return dbr_item_of(control(box, id)); }
  bool queued_kind(int kind, int id) {
    for (auto &q : queued())
      if (q.first == kind && q.second == id) return true;
    return false;
  }
  static constexpr int kFirst = DBR_EDIT << 8 | 0, kSecond = DBR_EDIT << 8 | 1;
};

TEST_F(DbrEdit, AlphanumericPicturesLimitTheLength) {
  fx_box b(fx_frame("Alpha"));
  b.controls.push_back(fx_entry("name", 8, 80, {fx_text(DBR_I_PICTURE, "XXXXX")}));
  b.controls.push_back(fx_entry("code", 8, 60, {fx_text(DBR_I_PICTURE, "X(3)"), fx_text(DBR_I_AUTOEOI, "yes")}));
  b.controls.push_back(fx_push("ok", "OK", BS_DEFAULT, 8, 8));
  DbrBox *box = make(b);
  ASSERT_NE(box, nullptr);
  start(box);
  ASSERT_EQ(pm_queryFocus(), control(box, kFirst));
  int32_t alarms = pm_headlessAlarms();
  type("abcdef");
  run(box);
  EXPECT_EQ(shown(box, kFirst), "abcde");
  EXPECT_EQ(pm_headlessAlarms() - alarms, 1);  // the sixth: rejected with a beep

  // Auto end of input: the last character is taken and the focus moves on.
  pm_setFocus(control(box, kSecond));
  run(box);
  forget_queue();
  alarms = pm_headlessAlarms();
  type("xyz");
  drain();
  EXPECT_TRUE(queued_kind(DBR_M_NEXTCTL, kSecond));
  EXPECT_EQ(shown(box, kSecond), "xyz");
  // A fourth, typed when the focus is back: rejected without a beep, moves on again.
  forget_queue();
  type("w");
  drain();
  EXPECT_EQ(shown(box, kSecond), "xyz");
  EXPECT_TRUE(queued_kind(DBR_M_NEXTCTL, kSecond));
  EXPECT_EQ(pm_headlessAlarms() - alarms, 0);
}

TEST_F(DbrEdit, NumericPicturesTypedShownAndStored) {
  fx_box b(fx_frame("Amounts", 200, 120));
  b.controls.push_back(fx_entry("amount", 8, 90, {fx_text(DBR_I_PICTURE, "ZZ9.99")}));
  b.controls.push_back(fx_entry("cents", 8, 75, {fx_text(DBR_I_PICTURE, "ZZ9.99"), fx_text(DBR_I_DECENTER, "no")}));
  b.controls.push_back(fx_entry("plain", 8, 60, {fx_text(DBR_I_PICTURE, "ZZ9")}));
  b.controls.push_back(fx_entry("signed", 8, 45, {fx_text(DBR_I_PICTURE, "-999")}));
  b.controls.push_back(fx_entry("empty", 8, 30, {fx_text(DBR_I_PICTURE, "ZZ9.99")}));
  b.controls.push_back(fx_push("ok", "OK", BS_DEFAULT, 8, 8));
  tlv_witem(data, TLV_TEXT, "cents", 0, "12345");
  tlv_witem(data, TLV_TEXT, "plain", 0, "-5");
  tlv_witem(data, TLV_TEXT, "empty", 0, "abc");
  DbrBox *box = make(b);
  ASSERT_NE(box, nullptr);
  const int amount = kFirst, cents = kSecond, plain = DBR_EDIT << 8 | 2, sign = DBR_EDIT << 8 | 3,
            empty = DBR_EDIT << 8 | 4;
  // Box start: stored values shown formatted; a missing item written empty.
  EXPECT_EQ(shown(box, cents), "123.45");  // decimal entered 'n': the last two digits are decimals
  EXPECT_EQ(text(data, "cents"), "12345");  // shown, not written
  EXPECT_EQ(text(data, "amount"), "");
  EXPECT_EQ(shown(box, plain), "  5");
  EXPECT_EQ(item(box, plain)->unformatted, "5");  // the sign the picture does not allow is gone
  EXPECT_EQ(shown(box, empty), "");               // no digit: nothing shown
  start(box);

  // Typing: 12.345 and 1234 are refused with a beep, 123.456 too long, 123.45 complete.
  struct typing_case {
    std::string keys, shown;
    int beeps;
  } cases[] = {{"12.345", "12.34", 1}, {"1234", "123", 1}, {"123.456", "123.45", 1}, {"12.3", "12.3", 0}};
  for (const typing_case &c : cases) {
    SCOPED_TRACE(c.keys);
    pm_setWindowText(control(box, amount), "");
    pm_setFocus(control(box, amount));
    run(box);
    int32_t alarms = pm_headlessAlarms();
    type(c.keys);
    run(box);
    EXPECT_EQ(shown(box, amount), c.shown);
    EXPECT_EQ(pm_headlessAlarms() - alarms, c.beeps);
  }
  // Leaving the field stores the normalised number and shows it formatted.
  pm_setFocus(control(box, plain));
  run(box);
  EXPECT_EQ(text(data, "amount"), "+12.30");
  EXPECT_EQ(shown(box, amount), " 12.30");
  EXPECT_EQ(item(box, amount)->formatted, 1);

  // No sign in the picture: '-' is refused (7); the stored value lost its sign.
  int32_t alarms = pm_headlessAlarms();
  vkey(VK_END);
  type("-");
  run(box);
  EXPECT_EQ(pm_headlessAlarms() - alarms, 1);
  EXPECT_EQ(shown(box, plain), "5");  // the first editing key showed the plain number
  pm_setFocus(control(box, sign));
  run(box);
  EXPECT_EQ(text(data, "plain"), "+5");

  // Picture -999: a leading blank is taken, a blank alone is not.
  alarms = pm_headlessAlarms();
  type(" ");
  run(box);
  EXPECT_EQ(pm_headlessAlarms() - alarms, 1);
  pm_setWindowText(control(box, sign), "12");
  osd_ctrl_editSetSelTextPos(control(box, sign), 0, 0);
  type(" ");
  run(box);
  EXPECT_EQ(shown(box, sign), " 12");
  EXPECT_EQ(pm_headlessAlarms() - alarms, 1);

  // Decimal entered 'n': the separator cannot be typed.
  pm_setFocus(control(box, cents));
  run(box);
  alarms = pm_headlessAlarms();
  vkey(VK_END);
  type(".");
  run(box);
  EXPECT_EQ(pm_headlessAlarms() - alarms, 1);
}

TEST_F(DbrEdit, DeleteOnAFormattedField) {
  fx_box b(fx_frame("Delete"));
  b.controls.push_back(fx_entry("amount", 8, 80, {fx_text(DBR_I_PICTURE, "ZZ,ZZ9.99")}));
  b.controls.push_back(fx_push("ok", "OK", BS_DEFAULT, 8, 8));
  tlv_witem(data, TLV_TEXT, "amount", 0, "+123.00");
  DbrBox *box = make(b);
  ASSERT_NE(box, nullptr);
  start(box);
  EXPECT_EQ(shown(box, kFirst), "   123.00");
  // Only the leading blanks selected: the plain number shows, nothing
  // selected, the delete is swallowed.
  osd_ctrl_editSetSelTextPos(control(box, kFirst), 0, 3);
  vkey(VK_DELETE);
  run(box);
  EXPECT_EQ(shown(box, kFirst), "123.00");
  int32_t s = -1, e = -1;
  osd_ctrl_editGetSelTextPos(control(box, kFirst), &s, &e);
  EXPECT_EQ(s, e);
  EXPECT_EQ(item(box, kFirst)->formatted, 0);
}

TEST_F(DbrEdit, ResetAutoRefreshAndLines) {
  fx_box b(fx_frame("Lines", 200, 120));
  b.controls.push_back(fx_entry("amount", 8, 90, {fx_text(DBR_I_PICTURE, "ZZZ9.99")}));
  b.controls.push_back(fx_entry("line", 8, 75));
  b.controls.push_back(fx_mle("memo", 8, 30, 120, 40));
  b.controls.push_back(fx_push("ok", "OK", BS_DEFAULT, 8, 8));
  tlv_witem(data, TLV_TEXT, "amount", 0, "+7.00");
  DbrBox *box = make(b);
  ASSERT_NE(box, nullptr);
  start(box);
  dbr_item *amount = item(box, kFirst);
  // Got focus saves the value; typing and reset restore it.
  ASSERT_EQ(pm_queryFocus(), control(box, kFirst));
  ASSERT_NE(amount->saved, nullptr);
  EXPECT_EQ(*amount->saved, "+7.00");
  vkey(VK_END);
  vkey(VK_BACKSPACE);
  type("1");
  run(box);
  EXPECT_EQ(shown(box, kFirst), "7.01");
  EXPECT_EQ(dbr_ctrl_reset(box, amount, kFirst), 0);
  EXPECT_EQ(shown(box, kFirst), "   7.00");
  EXPECT_EQ(text(data, "amount"), "+7.00");
  // The application's write shows formatted, and is not written back.
  ASSERT_NE(tlv_witem(data, TLV_TEXT, "amount", 0, "1234.5"), nullptr);
  EXPECT_EQ(shown(box, kFirst), "1234.50");
  EXPECT_EQ(text(data, "amount"), "1234.5");
  // Two lines: the single-line field shows the first, the multi-line both
  // (carriage return and line feed) and stores them with line feeds alone.
  ASSERT_NE(tlv_witem(data, TLV_TEXT, "line", 0, "one\ntwo"), nullptr);
  EXPECT_EQ(shown(box, kSecond), "one");
  const int memo = DBR_MLE << 8 | 2;
  ASSERT_NE(tlv_witem(data, TLV_TEXT, "memo", 0, "one\ntwo"), nullptr);
  EXPECT_EQ(shown(box, memo), "one\r\ntwo");
  pm_setFocus(control(box, memo));
  run(box);
  pm_setFocus(control(box, kSecond));
  run(box);
  EXPECT_EQ(text(data, "memo"), "one\ntwo");
}

TEST_F(DbrEdit, EnterOverflowAndTheTemplateDefault) {
  fx_box b(fx_frame("Enter", 200, 120));
  b.controls.push_back(fx_entry("field", 8, 90));
  b.controls.push_back(fx_mle("memo", 8, 30, 120, 40));
  b.controls.push_back(fx_push("alpha", "Alpha", 0, 140, 90));
  b.controls.push_back(fx_push("ok", "OK", BS_DEFAULT, 140, 8));
  DbrBox *box = make(b);
  ASSERT_NE(box, nullptr);
  start(box);
  const int memo = DBR_MLE << 8 | 1, alpha = DBR_PUSH << 8 | 2, ok = DBR_PUSH << 8 | 3;
  auto is_default = [&](int id) { return (pm_queryWindowStyle(control(box, id)) & BS_DEFAULT) != 0; };
  // A push button of type 0 takes the default emphasis while it has the
  // focus; an entry field gives it back to the template's default.
  pm_setFocus(control(box, alpha));
  run(box);
  EXPECT_TRUE(is_default(alpha));
  EXPECT_FALSE(is_default(ok));
  pm_setFocus(control(box, kFirst));
  run(box);
  EXPECT_TRUE(is_default(ok));
  EXPECT_FALSE(is_default(alpha));
  // Enter in an entry field of a box with a default push button: double
  // click and the lost-focus check for the field, select for the button.
  forget_queue();
  vkey(VK_NEWLINE, KC_CHAR);
  drain();
  EXPECT_EQ(queued(), (std::vector<std::pair<int, int>>{{DBR_M_DBLCLK, kFirst}, {DBR_M_LFPROC, kFirst}, {DBR_M_SELECT, ok}}));
  run(box);
  // Enter in a multi-line field is the field's own: a new line, no box message.
  pm_setFocus(control(box, memo));
  run(box);
  type("ab");
  forget_queue();
  vkey(VK_NEWLINE, KC_CHAR);
  drain();
  EXPECT_EQ(queued(), (std::vector<std::pair<int, int>>{}));
  type("c");
  run(box);
  EXPECT_EQ(shown(box, memo), "ab\r\nc");
  // A field that overflows a smaller limit is raised to 512 characters;
  // beyond that a value is cut.
  pm_sendMsg(control(box, kFirst), EM_SETTEXTLIMIT, 10, 0);
  const std::string long_text(300, 'x');
  ASSERT_NE(tlv_witem(data, TLV_TEXT, "field", 0, long_text.c_str()), nullptr);
  EXPECT_EQ(shown(box, kFirst), long_text);
  ASSERT_NE(tlv_witem(data, TLV_TEXT, "field", 0, std::string(600, 'y').c_str()), nullptr);
  EXPECT_EQ(shown(box, kFirst), std::string(512, 'y'));
}

}  // namespace
