// The DBOX statement's operations on a box: attributes read and set one at
// a time and all at once, the box's own attributes, focus, continue and
// reset, refreshes, and the out-codes of controls that are missing, do not
// fit or are no graph controls.
#include "dbox_samples.h"
#include "veq/bind_tlv.h"

namespace {

using namespace dbxtest;

constexpr int kField = DBR_EDIT << 8 | 0, kMemo = DBR_MLE << 8 | 1, kLevel = DBR_SLIDER << 8 | 2,
              kOk = DBR_PUSH << 8 | 3, kOff = DBR_PUSH << 8 | 4, kSign = DBR_ICON << 8 | 5, kTabs = DBR_TAB << 8 | 6;

class DbrOp : public DbxTest {
 protected:
  void SetUp() override {
    DbxTest::SetUp();
    out_buf = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
    setenv("VEQ_LIBPATH", (std::string(VEQ_STAGE_DIR) + "/lib").c_str(), 1);
  }
  void TearDown() override {
    tlv_close(out_buf);
    DbxTest::TearDown();
  }
  DbrBox *sample() {
    fx_box b(fx_frame("Operations", 240, 160));
    b.attrs = {fx_proc(DBR_I_PRE, "a = 1")};
    b.controls.push_back(fx_entry("field", 0, 8));
    b.controls.push_back(fx_mle("memo", -5, 30, 80, 30));
    PM_SLDCDATA sd{sizeof(PM_SLDCDATA), 5, 0, 0, 0};
    fx_control sl(DBR_SLIDER, {WCN_SLIDER, "", WS_VISIBLE | WS_TABSTOP, 100, 8, 100, 16, 0},
                  {fx_text(107, "level"), fx_number(DBR_I_MIN, 0), fx_number(DBR_I_MAX, 40),
                   fx_number(DBR_I_INCREMENTS, 5)});
    sl.item.ctl.assign(reinterpret_cast<uint8_t *>(&sd), reinterpret_cast<uint8_t *>(&sd) + sizeof sd);
    b.controls.push_back(sl);
    b.controls.push_back(fx_push("ok", "~OK", 0, 100, 40, {fx_proc(DBR_I_SEL, "a = 3")}));
    b.controls.push_back(fx_push("off", "Off", WS_DISABLED, 160, 40));
    b.controls.push_back(fx_control(DBR_ICON, {WCN_STATIC, "", SS_ICON | WS_VISIBLE, 8, 100, 20, 20, 0},
                                    {fx_text(107, "sign"), fx_text(DBR_I_REF, "/nonexistent/none.ico")}));
    fx_control tab(DBR_TAB, {0, "", WS_VISIBLE, 100, 70, 120, 80, 0}, {fx_text(107, "pages")});
    tab.item.name = "VeqIndexedTab";
    b.controls.push_back(tab);
    DbrBox *box = make(b);
    EXPECT_NE(box, nullptr);
    return box;
  }
  // The item's text and whether it is a number item.
  std::pair<std::string, bool> item(const char *name) {
    TLV_ITEMREF *r = tlv_sitem(out_buf, TLV_BYTES, name);
    if (!r) return {"<none>", false};
    return {reinterpret_cast<const char *>(r->value), tlv_typeData(r->item) == TLV_DT_NUMTEXT};
  }
  int get(DbrBox *box, const char *control, const char *attr) {
    int out = 0;
    EXPECT_EQ(dbr_op_getAttr(box, control, attr, out_buf, attr, &out), 0);
    return out;
  }
  TLV_ADM *out_buf = nullptr;
};

TEST_F(DbrOp, AttributesAreWrittenAsTextsAndSignedNumbers) {
  DbrBox *box = sample();
  ASSERT_NE(box, nullptr);
  struct attr_case {
    const char *control, *attr;
    int out;
    std::string value;
    bool number;
  };
  const attr_case cases[] = {
      {"field", "name", 0, "field", false},
      {"field", "xpos", 0, "+0", true},
      {"memo", "xpos", 0, "-5", true},
      {"memo", "type", 0, "edit", false},
      {"field", "width", 0, "+80", true},
      {"level", "min_value", 0, "0", true},
      {"level", "max_value", 0, "40", true},
      {"level", "increments", 0, "5", true},
      {"ok", "text", 0, "~OK", false},
      {"off", "dimmed", 0, "yes", false},
      {"ok", "appearance", 0, "visible", false},
      {"pages", "type", 4, "<none>", false},      // tab controls have no type word
      {"field", "text", 4, "<none>", false},      // not for entry fields
      {"field", "selected", 4, "<none>", false},  // tab controls only
      {"field", "LineCount", 4, "<none>", false}, // no graph control
      {"field", "min_value", 4, "<none>", false},
      {"field", "Name", 4, "<none>", false},      // the case counts
  };
  for (const attr_case &c : cases) {
    SCOPED_TRACE(std::string(c.control) + " " + c.attr);
    tlv_dall(out_buf);
    EXPECT_EQ(get(box, c.control, c.attr), c.out);
    auto [v, number] = item(c.attr);
    EXPECT_EQ(v, c.value);
    if (c.out == 0) {
      EXPECT_EQ(number, c.number);
    }
  }
  tlv_dall(out_buf);
  EXPECT_EQ(get(box, "ok", "hwnd"), 0);
  EXPECT_EQ(item("hwnd"), std::make_pair("+" + std::to_string(control(box, kOk)), false));
  int out = 0;
  EXPECT_EQ(dbr_op_getBoxAttr(box, out_buf, &out), 0);
  EXPECT_EQ(item("hdlg"), std::make_pair("+" + std::to_string(dbr_ext_dboxGetHandle(box)), true));
  EXPECT_EQ(item("width"), std::make_pair(std::string("+240"), true));
  EXPECT_EQ(item("title"), std::make_pair(std::string("Operations"), false));
  EXPECT_EQ(out, 0);
  EXPECT_EQ(dbr_op_getBoxAttr(nullptr, out_buf, &out), 0);
  EXPECT_EQ(out, 1);  // no box
}

TEST_F(DbrOp, AllAttributesOfAnEntryFieldEndWithOutCodeZero) {
  DbrBox *box = sample();
  ASSERT_NE(box, nullptr);
  int out = 4;
  EXPECT_EQ(dbr_op_getAllAttr(box, "field", out_buf, &out), 0);
  EXPECT_EQ(out, 0);
  std::vector<std::string> names;
  for (TLV_ITEMREF *r = tlv_sstart(out_buf); r; r = tlv_snext(out_buf)) names.push_back(tlv_dataFid(r->item));
  EXPECT_EQ(names, (std::vector<std::string>{"name", "type", "xpos", "ypos", "width", "height", "appearance",
                                             "dimmed", "hwnd"}));
  tlv_dall(out_buf);
  EXPECT_EQ(dbr_op_getAllAttr(box, "level", out_buf, &out), 0);
  EXPECT_EQ(item("increments").first, "5");
}

TEST_F(DbrOp, SetAllAppliesEveryItemAndKeepsOutCodeFour) {
  DbrBox *box = sample();
  ASSERT_NE(box, nullptr);
  tlv_witem(out_buf, TLV_TEXT, "appearance", 0, "invisible");
  tlv_witem(out_buf, TLV_TEXT, "colour", 0, "red");
  tlv_witem(out_buf, TLV_TEXT, "dimmed", 0, "yes");
  int out = 0;
  EXPECT_EQ(dbr_op_setAllAttr(box, "field", out_buf, &out), 0);
  EXPECT_EQ(out, 4);
  uint32_t st = pm_queryWindowStyle(control(box, kField));
  EXPECT_FALSE(st & WS_VISIBLE);
  EXPECT_TRUE(st & WS_DISABLED);
  EXPECT_EQ(dbr_item_of(control(box, kField))->info.flags, 3u);
  // Back again one at a time.
  out = 0;
  dbr_op_setAttr(box, "field", "appearance", "visible", &out);
  dbr_op_setAttr(box, "field", "dimmed", "no", &out);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(dbr_item_of(control(box, kField))->info.flags, 0u);
  // An icon stays enabled; a value that is no word gives 4.
  dbr_op_setAttr(box, "sign", "dimmed", "yes", &out);
  EXPECT_EQ(out, 0);
  EXPECT_FALSE(pm_queryWindowStyle(control(box, kSign)) & WS_DISABLED);
  dbr_op_setAttr(box, "sign", "dimmed", "maybe", &out);
  EXPECT_EQ(out, 4);
  out = 0;
  dbr_op_setAttr(box, "ok", "text", "Yes", &out);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(dbr_win_getText(control(box, kOk)), "Yes");
  dbr_op_setAttr(box, "field", "tabstop", "10 20", &out);  // taken, changes nothing
  EXPECT_EQ(out, 0);
  dbr_op_setAttr(box, "field", "CurrentLine", "3", &out);  // no graph control
  EXPECT_EQ(out, 4);
}

TEST_F(DbrOp, MissingControlsNamesWithHashAndNoBox) {
  DbrBox *box = sample();
  ASSERT_NE(box, nullptr);
  struct name_case {
    DbrBox *box;
    const char *name;
    int out;
  };
  const name_case cases[] = {{box, "#field", 2}, {box, "nothing", 2}, {nullptr, "field", 1}};
  for (const name_case &c : cases) {
    SCOPED_TRACE(c.name);
    int out = 0;
    dbr_op_setFocus(c.box, c.name, &out);
    EXPECT_EQ(out, c.out);
    out = 0;
    dbr_op_getAttr(c.box, c.name, "name", out_buf, "x", &out);
    EXPECT_EQ(out, c.out);
    out = 0;
    dbr_op_setAttr(c.box, c.name, "dimmed", "yes", &out);
    EXPECT_EQ(out, c.out);
    out = 0;
    dbr_op_refresh(c.box, c.name, &out);
    EXPECT_EQ(out, c.out);
  }
  // Graph operations on a control that is no graph control.
  int out = 0;
  EXPECT_EQ(dbr_op_DeleteLine(box, "field", 1, &out), 0);
  EXPECT_EQ(out, 8);
  char *text = reinterpret_cast<char *>(1);
  out = 0;
  dbr_op_GetItemContents(box, "level", 1, 1, "alphanumeric", &text, &out);
  EXPECT_EQ(out, 8);
  EXPECT_EQ(text, nullptr);
}

TEST_F(DbrOp, FocusOnDisabledControlsAndBeforeTheFirstDisplay) {
  DbrBox *box = sample();
  ASSERT_NE(box, nullptr);
  // In the pre procedure (before the box is shown) the control becomes
  // the box's first focus.
  DbrExecRequest r{};
  r.box = box;
  ASSERT_EQ(dbr_execute(&r), 0);
  ASSERT_EQ(r.kind, DBR_PROCEDURE);
  int out = 0;
  dbr_op_setFocus(box, "level", &out);
  EXPECT_EQ(out, 0);
  EXPECT_TRUE(queued().empty());
  run(box);
  EXPECT_EQ(pm_queryFocus(), control(box, kLevel));
  // A disabled entry field with a clear flags word takes the focus; a
  // disabled push button does not.
  osd_win_disable(control(box, kField));
  forget_queue();
  dbr_op_setFocus(box, "field", &out);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(queued(), (std::vector<std::pair<int, int>>{{DBR_M_SETFOCUS, kField}}));
  dbr_op_setFocus(box, "off", &out);
  EXPECT_EQ(out, 3);
}

TEST_F(DbrOp, ContinueHoldsTheBoxAtTheControlAndIgnoresCommands) {
  DbrBox *box = sample();
  ASSERT_NE(box, nullptr);
  run(box);
  int out = 0;
  dbr_op_continue(box, "off", &out);
  EXPECT_EQ(out, 3);  // disabled
  out = 0;
  forget_queue();
  dbr_op_continue(box, "memo", &out);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(dbr_continue(box), 1);
  // While the continue is pending a push button's command queues nothing.
  pm_sendMsg(dbr_ext_dboxGetHandle(box), WM_COMMAND, kOk, CMDSRC_PUSHBUTTON);
  EXPECT_EQ(queued(), (std::vector<std::pair<int, int>>{{DBR_M_CONTINUE, kMemo}}));
  run(box);
  EXPECT_EQ(pm_queryFocus(), control(box, kMemo));
  EXPECT_EQ(dbr_glst_getMessageQueue(comGetDllHandle())->continueBox, nullptr);
}

TEST_F(DbrOp, ASelectQueuedBeforeAContinueIsDropped) {
  DbrBox *box = sample();
  ASSERT_NE(box, nullptr);
  run(box);
  dbr_mqpost(box, kOk, DBR_M_SELECT, 0, 0);
  EXPECT_EQ(run(box), (std::vector<std::string>{"kind 2 proc 104 ev 4"}));  // without a continue
  dbr_mqpost(box, kOk, DBR_M_SELECT, 0, 0);
  int out = 0;
  dbr_op_continue(box, "field", &out);
  EXPECT_TRUE(run(box).empty());
  EXPECT_EQ(pm_queryFocus(), control(box, kField));
}

TEST_F(DbrOp, ResetRestoresTheEntryFieldsSavedText) {
  DbrBox *box = sample();
  ASSERT_NE(box, nullptr);
  tlv_witem(data, TLV_TEXT, "field", 0, "saved");
  run(box);
  int out = 0;
  dbr_op_setFocus(box, "field", &out);
  run(box);
  ASSERT_EQ(pm_queryFocus(), control(box, kField));
  osd_ctrl_setText(control(box, kField), "typed over");
  EXPECT_EQ(dbr_op_reset(box, &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(dbr_win_getText(control(box, kField)), "saved");
  // The refresh of the whole box and of one control.
  EXPECT_EQ(dbr_op_refreshBox(box, &out), 0);
  EXPECT_EQ(dbr_op_refresh(box, "level", &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(dbr_op_refreshBox(nullptr, &out), 0);
  EXPECT_EQ(out, 1);
}

}  // namespace
