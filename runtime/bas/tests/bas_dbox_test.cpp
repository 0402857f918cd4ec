// dbox_op on real dialog boxes of the dialog-box runtime, headless: hook 11
// answers boxes made from packed fixture boxes, hook 10 the local buffer of
// the running procedure; the statements run through the interpreter and
// their "!basrc" and the boxes' controls show what reached the runtime.
#include <map>
#include <string>

#include "bas_run.h"
#include "dbox_fixture.h"
#include "veq/bas_screen.h"
#include "veq/bas_var.h"
#include "veq/bind_tbid.h"

namespace bas_dbox_test {

constexpr int kOk = DBR_PUSH << 8 | 0;    // BOX1's push button "ok"
constexpr int kEdit = DBR_PUSH << 8 | 0;  // BOX2's push button "EDIT1"

std::map<std::string, DbrBox *> g_boxes;  // hook 11: buffer name -> box
DbrBox *g_default = nullptr;              // hook 11 without a name
std::vector<std::string> g_asked;         // the names hook 11 was asked
const char *g_localName = nullptr;        // hook 10

void *getDbId(const char *name, BAS_STATE *) {
  g_asked.push_back(name != nullptr ? name : "<default>");
  if (name == nullptr) return g_default;
  auto it = g_boxes.find(name);
  return it == g_boxes.end() ? nullptr : it->second;
}
const char *getDbBuf(BAS_STATE *) { return g_localName; }

BAS_HOOK asHook(void *f) { return reinterpret_cast<BAS_HOOK>(reinterpret_cast<void (*)()>(f)); }

// The interpreter's set-up, held by the dialog-box fixture.
struct Runner : bastest::Interp {
  void TestBody() override {}
  using Interp::env;
  using Interp::item;
  using Interp::runLines;
  using Interp::SetUp;
  using Interp::TearDown;
};

class DboxOp : public dbxtest::DbxTest {
 protected:
  void SetUp() override {
    DbxTest::SetUp();
    if (HasFatalFailure()) return;
    interp.SetUp();
    if (HasFatalFailure()) return;
    g_boxes.clear();
    g_asked.clear();
    g_default = nullptr;
    g_localName = nullptr;
    bas_proc(11, asHook(reinterpret_cast<void *>(getDbId)));
    bas_proc(10, asHook(reinterpret_cast<void *>(getDbBuf)));
    box1 = box("BOX1", dbxtest::fx_push("ok", "~OK", 0, 20, 40));
    box2 = box("BOX2", dbxtest::fx_push("EDIT1", "Old", 0, 20, 40));
    g_default = box1;
  }
  void TearDown() override {
    bas_proc(10, nullptr);
    bas_proc(11, nullptr);
    // The boxes and their access procedures go before the interpreter's
    // context, the fixture's buffers after it.
    end(box1);
    end(box2);
    for (auto &m : boxes) m.h = sdp_close(m.h);
    for (TLV_ADM **h : {&data, &curr, &custom}) {
      tlv_close(*h);
      *h = nullptr;
    }
    interp.TearDown();
    DbxTest::TearDown();
  }
  DbrBox *box(const char *name, dbxtest::fx_control c) {
    dbxtest::fx_box b(dbxtest::fx_frame(name, 200, 100));
    b.controls.push_back(std::move(c));
    DbrBox *made = make(b);
    EXPECT_NE(made, nullptr);
    g_boxes[name] = made;
    return made;
  }
  std::string deflt(const char *name) { return interp.item(interp.env.sect, name); }
  int run(const std::string &source) { return interp.runLines(source.c_str()); }
  // "!basrc" after one statement.
  std::string rcOf(const std::string &stmt) {
    EXPECT_EQ(run("10 " + stmt + "\n20 rc = !basrc\n"), BAS_ST_END) << stmt;
    return deflt("rc");
  }

  Runner interp;
  DbrBox *box1 = nullptr, *box2 = nullptr;
};

TEST_F(DboxOp, ControlOfTheCurrentEvent) {
  // No box event: dbr_gname has no current control; its out-code is
  // published and no focus moves.
  forget_queue();
  EXPECT_EQ(rcOf("dbox_op setfocus, !controlID"), "+2");
  EXPECT_TRUE(queued().empty());
  // In an event of BOX1's "ok" it is that control.
  box1->current = control(box1, kOk);
  EXPECT_EQ(rcOf("dbox_op getattr, !controlID, \"name\", n"), "+0");
  EXPECT_EQ(deflt("n"), "ok");
  // Without a default box at all: 1.
  g_default = nullptr;
  EXPECT_EQ(rcOf("dbox_op setfocus, !controlID"), "+1");
}

TEST_F(DboxOp, QualifiedControlActsOnItsOwnBox) {
  // BOX1's procedure runs (the default box), yet BOX2.EDIT1 is BOX2's.
  EXPECT_EQ(rcOf("dbox_op setattr, \"BOX2.EDIT1\", \"text\", \"New\""), "+0");
  EXPECT_EQ(dbr_win_getText(control(box2, kEdit)), "New");
  EXPECT_EQ(dbr_win_getText(control(box1, kOk)), "~OK");
  EXPECT_EQ(g_asked.back(), "BOX2");
  // The same control name without a box is looked for in BOX1: unknown.
  EXPECT_EQ(rcOf("dbox_op setattr, \"EDIT1\", \"text\", \"x\""), "+2");
  EXPECT_EQ(g_asked.back(), "<default>");
  // A box that is not running: 1.
  EXPECT_EQ(rcOf("dbox_op setattr, \"BOX9.EDIT1\", \"text\", \"x\""), "+1");
}

TEST_F(DboxOp, BoxNamedThroughAnAliasRunsUnderItsTarget) {
  TLV_ADM *target = tlv_openUsr("BOX2", 0, 512);
  ASSERT_NE(target, nullptr);
  ASSERT_EQ(run("10 buf_op access, \"+1\", buf_ref(BOX2), buf_ref(ALIAS2)\n"), BAS_ST_END);
  ASSERT_NE(com_gbid("ALIAS2", 0, nullptr), nullptr);
  EXPECT_EQ(rcOf("dbox_op setattr, \"ALIAS2.EDIT1\", \"text\", \"ByAlias\""), "+0");
  EXPECT_EQ(g_asked.back(), "BOX2");
  EXPECT_EQ(dbr_win_getText(control(box2, kEdit)), "ByAlias");
  tlv_close(target);
}

TEST_F(DboxOp, AttributesIntoAndOutOfBuffers) {
  TLV_ADM *attrs = tlv_openUsr("ATTRS", 0, 512);
  ASSERT_NE(attrs, nullptr);
  // getattr into a qualified variable and into the default buffer.
  EXPECT_EQ(rcOf("dbox_op getattr, \"ok\", \"text\", ATTRS.t"), "+0");
  EXPECT_EQ(text(attrs, "t"), "~OK");
  EXPECT_EQ(rcOf("dbox_op getattr, \"BOX2.EDIT1\", \"name\", n"), "+0");
  EXPECT_EQ(deflt("n"), "EDIT1");
  // A '%' reference is followed to the reference it holds.
  tlv_witem(interp.env.sect, TLV_TEXT, "where", 0, "ATTRS.w");
  g_localName = "ATTRS";
  EXPECT_EQ(rcOf("dbox_op getattr, \"ok\", \"text\", %where"), "+0");
  EXPECT_EQ(text(attrs, "w"), "~OK");
  // Hook 10's buffer is the local buffer of the reference: '#' names its
  // items.
  tlv_witem(attrs, TLV_TEXT, "#here", 0, "ATTRS.h");
  EXPECT_EQ(rcOf("dbox_op getattr, \"ok\", \"text\", %#here"), "+0");
  EXPECT_EQ(text(attrs, "h"), "~OK");
  g_localName = nullptr;
  EXPECT_EQ(rcOf("dbox_op getattr, \"ok\", \"text\", %#here"), "+5");
  // A variable of a buffer that is not there: 5, nothing asked.
  g_asked.clear();
  EXPECT_EQ(rcOf("dbox_op getattr, \"ok\", \"text\", NOBUF.t"), "+5");
  EXPECT_TRUE(g_asked.empty());
  // getallattr, getboxattr; a buffer operand that names nothing: 5.
  EXPECT_EQ(rcOf("dbox_op getallattr, \"ok\", buf_ref(ATTRS)"), "+0");
  EXPECT_EQ(text(attrs, "name"), "ok");
  EXPECT_EQ(rcOf("dbox_op getallattr, \"ok\", buf_ref(NOBUF)"), "+5");
  EXPECT_EQ(rcOf("dbox_op getboxattr, buf_ref(ATTRS)"), "+0");
  EXPECT_EQ(text(attrs, "title"), "BOX1");
  EXPECT_EQ(rcOf("dbox_op getboxattr, \"BOX2.EDIT1\", buf_ref(ATTRS)"), "+0");
  EXPECT_EQ(text(attrs, "title"), "BOX2");
  // setallattr takes the buffer's text items as attributes.
  tlv_dall(attrs);
  tlv_witem(attrs, TLV_TEXT, "text", 0, "All");
  EXPECT_EQ(rcOf("dbox_op setallattr, \"BOX2.EDIT1\", buf_ref(ATTRS)"), "+0");
  EXPECT_EQ(dbr_win_getText(control(box2, kEdit)), "All");
  tlv_close(attrs);
}

TEST_F(DboxOp, ControlOperations) {
  struct Case {
    const char *stmt, *rc;
  } cases[] = {
      {"dbox_op setfocus, \"ok\"", "+0"},
      {"dbox_op setfocus, \"nope\"", "+2"},
      {"dbox_op refresh, \"BOX2.EDIT1\"", "+0"},
      {"dbox_op continue, \"ok\"", "+0"},
      {"dbox_op refreshBox", "+0"},
      {"dbox_op refreshBox, buf_ref(BOX2)", "+0"},
      {"dbox_op refreshBox, buf_ref(BOX9)", "+1"},
      // No current control of the box: reset answers 2.
      {"dbox_op reset, \"ok\"", "+2"},
      // Graph operations on a control that is no graph control: 8.
      {"dbox_op DeleteLine, \"ok\", 3", "+8"},
      {"dbox_op DeleteSubLine, \"ok\", 3", "+8"},
      {"dbox_op SetItemContents, \"ok\", 1, 2, \"text\", \"x\"", "+8"},
      {"dbox_op GetItemContents, \"ok\", 1, 2, \"text\", v", "+8"},
      {"dbox_op GetProperty, \"ok\", 1, 2, \"VEQ-buffer\", \"ATTRS\"", "+8"},
      {"dbox_op GetGraphContents, \"ok\", \"ASCII-SDP\", v", "+8"},
      {"dbox_op InsertLines, \"nope\", 1, 0, \"text\", \"x\"", "+2"},
  };
  for (const Case &c : cases) EXPECT_EQ(rcOf(c.stmt), c.rc) << c.stmt;
  // Nothing was stored by the failed Get operations.
  EXPECT_EQ(deflt("v"), "(none)");
}

TEST_F(DboxOp, SdpDataOperandIsAnItemName) {
  // A variable MYITEM whose value names a typed octet string OTHER: the
  // operand's name is the item, never its value.
  const uint8_t rec[] = {0, 1, 2, 3};
  ASSERT_EQ(run("10 MYITEM = \"OTHER\"\n"), BAS_ST_END);
  ASSERT_NE(tlv_witem(interp.env.sect, BAS_IT_TOCTETS, "OTHER", sizeof rec, rec), nullptr);
  EXPECT_EQ(rcOf("dbox_op InsertLines, \"ok\", 1, 0, \"SDP\", MYITEM"), "+3");
  EXPECT_EQ(rcOf("dbox_op SetProperty, \"ok\", 1, 0, \"SDP\", MYITEM"), "+3");
  // With the item MYITEM it is found and handed over; the control is no
  // graph control.
  ASSERT_NE(tlv_witem(interp.env.sect, BAS_IT_TOCTETS, "MYITEM", sizeof rec, rec), nullptr);
  EXPECT_EQ(rcOf("dbox_op InsertLines, \"ok\", 1, 0, \"SDP\", MYITEM"), "+8");
  EXPECT_EQ(rcOf("dbox_op SetProperty, \"ok\", 1, 0, \"SDP\", MYITEM"), "+8");
  // Another type takes the operand's value; "VEQ-buffer" needs the buffer.
  EXPECT_EQ(rcOf("dbox_op InsertLines, \"ok\", 1, 0, \"text\", MYITEM"), "+8");
  EXPECT_EQ(rcOf("dbox_op SetProperty, \"ok\", 1, 0, \"VEQ-buffer\", \"NOBUF\""), "+5");
  EXPECT_EQ(rcOf("dbox_op SetProperty, \"ok\", 1, 0, \"text\", \"value\""), "+8");
}

TEST_F(DboxOp, LongOperandsAreCut) {
  // Texts of 8,000 characters for control, attribute and type.
  const std::string part(100, 'C');
  std::string make = "10 L = \"" + part + "\"\n";
  for (int i = 0; i < 80; ++i) make += std::to_string(11 + i) + " L = L & \"" + part + "\"\n";
  make += "100 dbox_op setattr, L, L, \"v\"\n110 a = !basrc\n"
          "120 dbox_op setattr, L & \".\" & L, \"text\", \"v\"\n130 b = !basrc\n"
          "140 dbox_op InsertLines, \"ok\", 1, 0, L, \"x\"\n150 c = !basrc\n";
  ASSERT_EQ(run(make), BAS_ST_END);
  EXPECT_EQ(deflt("a"), "+2");
  EXPECT_EQ(deflt("b"), "+2");  // the box part alone is no box name: the default box's control
  EXPECT_EQ(deflt("c"), "+8");
}

}  // namespace bas_dbox_test
