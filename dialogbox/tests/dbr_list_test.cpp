// List boxes and combination boxes: filled from the dialogue's list text,
// saved selections carried over, the selection read back as a list text;
// combination boxes choosing by value, storing a choice or typed text.
#include "dbox_samples.h"

#include "veq/bind_lstx.h"

namespace {

using namespace dbxtest;

class DbrList : public DbxTest {
 protected:
  static constexpr int kList = DBR_LISTBOX << 8 | 0, kMulti = DBR_LISTBOX << 8 | 1;
  static fx_box lists() {
    fx_box b(fx_frame("Lists", 220, 120));
    b.controls.push_back(fx_list("acct", "ACCTS", 8, 60));
    b.controls.push_back(fx_list("many", "MANY", 110, 60, LS_MULTIPLESEL));
    b.controls.push_back(fx_push("ok", "OK", BS_DEFAULT, 8, 8));
    return b;
  }
  int count(DbrBox *box, int id) { return static_cast<int>(pm_sendMsg(control(box, id), LM_QUERYITEMCOUNT, 0, 0)); }
  std::vector<int> selected(DbrBox *box, int id) {
    std::vector<int> out;
    int at = LIT_FIRST;
    for (;;) {
      at = static_cast<int16_t>(pm_sendMsg(control(box, id), LM_QUERYSELECTION, static_cast<uint16_t>(at), 0) & 0xFFFF);
      if (at == LIT_NONE) return out;
      out.push_back(at);
    }
  }
};

TEST_F(DbrList, FilledFromTheListTextWithTheSavedSelection) {
  calls().data["ACCTS"] = "<li>Main<li>Savings<li>Loan";
  tlv_witem(data, TLV_TEXT, "acct", 0, "<li se>Savings<li se>Loan");
  calls().data["MANY"] = "<li>A<li>B<li>C";
  tlv_witem(data, TLV_TEXT, "many", 0, "<li se>B<li se>B<li se>Z");
  DbrBox *box = make(lists());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(text(data, "many"), "<li se>B<li se>B<li se>Z");  // box start keeps it for the refresh
  start(box);
  EXPECT_EQ(count(box, kList), 3);
  // Single selection with two flagged entries: only the first.
  EXPECT_EQ(selected(box, kList), (std::vector<int>{1}));
  // A saved entry twice selects it once; one not in the list is ignored.
  EXPECT_EQ(selected(box, kMulti), (std::vector<int>{1}));
  dbr_item *many = dbr_item_of(control(box, kMulti));
  ASSERT_EQ(dbr_list_updateBuffer(many), 0);
  COM_LIST *l = nullptr;
  ASSERT_EQ(com_li2a(dbr_buf_text(data, "many"), &l), 0);
  ASSERT_EQ(l->count, 1);
  EXPECT_STREQ(l->entry[0].first, "B");
  EXPECT_EQ(l->entry[0].selected, 1);
  com_free(l);
  EXPECT_EQ(dbr_list_setTabStops(many, "90"), 90);
  // No text: the list empties and the value becomes "".
  calls().data.erase("MANY");
  EXPECT_EQ(dbr_list_refresh(many), 0);
  EXPECT_EQ(count(box, kMulti), 0);
  EXPECT_EQ(dbr_list_updateBuffer(many), 0);
  EXPECT_EQ(text(data, "many"), "");
  // A text that is no list text: the parser's code, the old entries stay.
  calls().data["ACCTS"] = "no tags";
  EXPECT_EQ(dbr_list_refresh(dbr_item_of(control(box, kList))), 95);
  EXPECT_EQ(count(box, kList), 3);
}

TEST_F(DbrList, SameTextDifferentValues) {
  calls().data["ACCTS"] = "<li>Acct,Main,001<li>Acct,Other,002";
  DbrBox *box = make(lists());
  ASSERT_NE(box, nullptr);
  start(box);
  pm_sendMsg(control(box, kList), LM_SELECTITEM, 1, 1);
  ASSERT_EQ(dbr_list_updateBuffer(dbr_item_of(control(box, kList))), 0);
  COM_LIST *l = nullptr;
  ASSERT_EQ(com_li2a(dbr_buf_text(data, "acct"), &l), 0);
  ASSERT_EQ(l->count, 1);
  EXPECT_STREQ(l->entry[0].third, "002");
  com_free(l);
}

TEST_F(DbrList, CombinationBoxes) {
  fx_box b(fx_frame("Combos", 220, 120));
  b.controls.push_back(fx_combo("pick", "PICK", 8, 60, CBS_DROPDOWNLIST));
  b.controls.push_back(fx_combo("town", "TOWNS", 110, 60, CBS_DROPDOWN));
  b.controls.push_back(fx_push("ok", "OK", BS_DEFAULT, 8, 8));
  std::string longText(85, 'L');
  calls().data["PICK"] = "<li>Alpha<li>Beta<li>" + longText;
  calls().data["TOWNS"] = "<li>Bern<li>Basel";
  tlv_witem(data, TLV_TEXT, "pick", 0, "Beta");
  DbrBox *box = make(b);
  ASSERT_NE(box, nullptr);
  start(box);
  const int pick = DBR_COMBO << 8 | 0, town = DBR_COMBO << 8 | 1;
  auto sel = [&](int id) { return static_cast<int16_t>(pm_sendMsg(control(box, id), LM_QUERYSELECTION, 0xFFFF, 0)); };
  EXPECT_EQ(sel(pick), 1);  // the value selects its list item
  dbr_item *p = dbr_item_of(control(box, pick));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(dbr_combo_getType(p), 2);
  // A value of 80 characters or more never matches.
  ASSERT_NE(tlv_witem(data, TLV_TEXT, "pick", 0, longText.c_str()), nullptr);
  EXPECT_EQ(sel(pick), 1);
  // A choice in the list is stored through the selection operation.
  pm_sendMsg(control(box, pick), LM_SELECTITEM, 0, 1);
  int out = -1;
  dbr_ctrl_procSelectionChanged(box, p, pick, &out);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(text(data, "pick"), "Alpha");
  // Typed text is stored when the focus leaves.
  dbr_item *t = dbr_item_of(control(box, town));
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->edit, 0u);
  pm_setFocus(t->edit);
  run(box);
  for (char c : std::string("Chur")) key(KC_CHAR, static_cast<uint8_t>(c), 0);
  run(box);
  pm_setFocus(control(box, DBR_PUSH << 8 | 2));
  run(box);
  EXPECT_EQ(text(data, "town"), "Chur");
  // An empty list field empties the list.
  calls().data.erase("TOWNS");
  EXPECT_EQ(dbr_combo_refresh(t), 0);
  EXPECT_EQ(pm_sendMsg(control(box, town), LM_QUERYITEMCOUNT, 0, 0), 0u);
}

}  // namespace
