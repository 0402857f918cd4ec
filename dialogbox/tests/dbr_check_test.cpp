// Check boxes, radio buttons and group boxes: values normalised at box
// start, clicks and the Space key writing them, the application's writes,
// radio groups writing the selected name under the group's.
#include "dbox_samples.h"

namespace {

using namespace dbxtest;

class DbrCheck : public DbxTest {
 protected:
  // A check box, a group of three radio buttons, a second group of one, OK.
  static fx_box buttons() {
    fx_box b(fx_frame("Buttons", 220, 130));
    b.controls.push_back(fx_check("urgent", "Urgent", 8, 100));
    b.controls.push_back(fx_group("speed", "Speed", 1, 8, 40, {{"slow", "Slow"}, {"normal", "Normal"}, {"fast", "Fast"}}));
    b.controls.push_back(fx_group("other", "Other", 5, 110, 40, {{"single", "Single"}}));
    b.controls.push_back(fx_push("ok", "OK", BS_DEFAULT, 8, 8));
    return b;
  }
  static constexpr int kCheck = DBR_CHECK << 8 | 0, kSlow = DBR_RADIO << 8 | 2, kNormal = DBR_RADIO << 8 | 3,
                       kFast = DBR_RADIO << 8 | 4, kSingle = DBR_RADIO << 8 | 6;
  int state(DbrBox *box, int id) { return osd_ctrl_checkboxGetState(control(box, id)); }
};

TEST_F(DbrCheck, CheckBoxValuesAreNormalised) {
  struct value_case {
    const char *value;  // null: no item
    const char *stored;
    int checked;
  } cases[] = {{"+7", "1", 1}, {"0.5", "0", 0}, {"-3", "1", 1}, {"", "0", 0}, {nullptr, "0", 0}, {"x", "0", 0}};
  for (const value_case &c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(none)");
    tlv_ditem(data, TLV_BYTES, "urgent");
    if (c.value) tlv_witem(data, TLV_TEXT, "urgent", 0, c.value);
    DbrBox *box = make(buttons());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(text(data, "urgent"), c.stored);
    start(box);
    EXPECT_EQ(state(box, kCheck), c.checked);
    end(box);
  }
}

TEST_F(DbrCheck, ClicksSpaceAndTheApplicationsWrites) {
  DbrBox *box = make(buttons());
  ASSERT_NE(box, nullptr);
  start(box);
  ASSERT_EQ(pm_queryFocus(), control(box, kCheck));
  // Space checks it; the select writes "1".
  key(KC_CHAR | KC_VIRTUALKEY, ' ', VK_SPACE);
  run(box);
  EXPECT_EQ(state(box, kCheck), 1);
  EXPECT_EQ(text(data, "urgent"), "1");
  // The application's "1" and "0" check and uncheck; +1 too; 2 changes nothing.
  dbr_item *check = dbr_item_of(control(box, kCheck));
  ASSERT_NE(tlv_witem(data, TLV_TEXT, "urgent", 0, "0"), nullptr);
  EXPECT_EQ(state(box, kCheck), 0);
  ASSERT_NE(tlv_witem(data, TLV_TEXT, "urgent", 0, "+1"), nullptr);
  EXPECT_EQ(state(box, kCheck), 1);
  EXPECT_EQ(dbr_check_autoRefresh(check, "2"), 3);
  EXPECT_EQ(state(box, kCheck), 1);
  // Indeterminate stores "0".
  osd_ctrl_checkboxSetState(control(box, kCheck), 2);
  EXPECT_EQ(dbr_check_updateBuffer(check), 0);
  EXPECT_EQ(text(data, "urgent"), "0");
  // A left click: the press message, then the check box's own click.
  forget_queue();
  osd_win_leftButtonClick(control(box, kCheck), 2, 2);
  drain();
  auto q = queued();
  ASSERT_FALSE(q.empty());
  EXPECT_EQ(q.front(), std::make_pair(DBR_M_PRESS, kCheck));
}

TEST_F(DbrCheck, RadioGroupsWriteTheSelectedName) {
  tlv_witem(data, TLV_TEXT, "speed", 0, "fast");
  DbrBox *box = make(buttons());
  ASSERT_NE(box, nullptr);
  // Box start keeps a named radio button, else the group's first.
  EXPECT_EQ(text(data, "speed"), "fast");
  EXPECT_EQ(text(data, "other"), "single");
  start(box);
  EXPECT_EQ(state(box, kFast), 1);
  EXPECT_EQ(state(box, kSlow), 0);
  // Selecting a radio button writes its name under the group's and
  // unchecks the others.
  pm_setFocus(control(box, kSlow));
  run(box);
  key(KC_CHAR | KC_VIRTUALKEY, ' ', VK_SPACE);
  run(box);
  EXPECT_EQ(text(data, "speed"), "slow");
  EXPECT_EQ(state(box, kSlow), 1);
  EXPECT_EQ(state(box, kFast), 0);
  EXPECT_EQ(state(box, kNormal), 0);
  // The application names another radio button of the group.
  ASSERT_NE(tlv_witem(data, TLV_TEXT, "speed", 0, "normal"), nullptr);
  EXPECT_EQ(state(box, kNormal), 1);
  EXPECT_EQ(state(box, kSlow), 0);
  // A radio button of another group changes nothing.
  ASSERT_NE(tlv_witem(data, TLV_TEXT, "speed", 0, "single"), nullptr);
  EXPECT_EQ(state(box, kNormal), 1);
  EXPECT_EQ(state(box, kSingle), 1);
}

TEST_F(DbrCheck, AGroupNamingARadioOfAnotherGroup) {
  tlv_witem(data, TLV_TEXT, "speed", 0, "single");
  DbrBox *box = make(buttons());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(text(data, "speed"), "single");  // written back unchanged
  start(box);
  EXPECT_EQ(state(box, kSlow) + state(box, kNormal) + state(box, kFast), 0);
  EXPECT_EQ(dbr_group_refresh(dbr_item_of(control(box, DBR_GROUP << 8 | 1))), 0);
  EXPECT_EQ(state(box, kSlow) + state(box, kNormal) + state(box, kFast), 0);
}

}  // namespace
