// The interpreter's outer layer: init and open, the mode machine's entry and
// sub-functions, mode switches, command mode, receive and send of the step
// attributes.
#include "dmi_fixture.h"
#include "veq/vth_key.h"

namespace {

using dmitest::Model;
using dmitest::Step;

class DmiOper : public DmiTest {
 protected:
  void SetUp() override {
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    status_ = tlv_openUsr("status", 0, 512);
    ASSERT_NE(status_, nullptr);
    hoi_cddr()->status = status_;
    openModelDialogue();
    tlv_witem(dial_, TLV_TEXT, "n", 0, "0");
  }
  void TearDown() override {
    hoi_cddr()->status = nullptr;
    tlv_close(status_);
    DmiTest::TearDown();
  }
  TLV_ADM *status_ = nullptr;
};

TEST_F(DmiOper, InitFillsThePrintAndFilingNamesOfTheApplication) {
  ASSERT_EQ(dmi_kill(dd()), 0);
  hoi_cddr()->objBase = strdup("/apps/BRANCH.koz");
  ASSERT_EQ(dmi_init(dd()), 0);
  TLV_ADM *prt = tlv_gbid("veqprt", 0, 0);
  TLV_ADM *doc = tlv_gbid("veqdoc", 0, 0);
  ASSERT_NE(prt, nullptr);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(text(prt, "fontlist"), "BRANCH.FNTLST");
  EXPECT_EQ(text(prt, "prtsys"), "STANDARD");
  EXPECT_EQ(text(prt, "docprint"), "veqprint.TDPDP");
  EXPECT_EQ(text(prt, "fmlist"), "veqprint.TDPFML");
  EXPECT_EQ(text(doc, "doc_init"), "BRANCH.VEQDOC.init");
  EXPECT_EQ(text(doc, "doc_filing"), "BRANCH.VEQDOC.filing");
  EXPECT_EQ(text(doc, "doclist"), "BRANCH.DOCLST");
  EXPECT_NE(text(doc, "dbdir"), "(none)");
  std::free(hoi_cddr()->objBase);
  hoi_cddr()->objBase = nullptr;
}

TEST_F(DmiOper, TheFirstOpenPublishesTheModeIndicators) {
  // The dialogue of the fixture was opened before the status buffer existed.
  ASSERT_EQ(dmi_kill(dd()), 0);
  ASSERT_EQ(dmi_init(dd()), 0);
  tlv_witem(cust_, TLV_TEXT, "dm11", 0, "EXE");
  ASSERT_EQ(dmi_open(dd()), 0);
  EXPECT_EQ(text(status_, "_execute_x"), "EXE");
  for (const char *n : {"_execute_t", "_update_t", "_view_t"}) EXPECT_EQ(text(status_, n), "+0") << n;
  tlv_ditem(status_, TLV_BYTES, "_view_t");
  ASSERT_EQ(dmi_open(dd()), 0);  // once per process
  EXPECT_EQ(text(status_, "_view_t"), "(none)");
  EXPECT_EQ(text(state()->param, "ex"), "");
}

TEST_F(DmiOper, SwitchingModesWritesTheIndicatorsOfTheNewMode) {
  struct Case {
    char letter;
    const char *e, *u, *v;  // null: not written
  } cases[] = {
      {'E', "+1", "+0", "+0"},
      {'E', nullptr, nullptr, nullptr},  // the same letter: nothing written
      {'V', "+0", "+0", "+1"},
      {'U', "+0", "+1", "+0"},
      {'C', nullptr, nullptr, nullptr},
      {'x', "+0", "+0", "+0"},
  };
  for (const Case &c : cases) {
    for (const char *n : {"_execute_t", "_update_t", "_view_t"}) tlv_ditem(status_, TLV_BYTES, n);
    const int former = state()->mode;
    EXPECT_EQ(dmi_switch(dd(), 1, c.letter), former) << c.letter;
    EXPECT_EQ(state()->mode, c.letter);
    EXPECT_EQ(dmi_switch(dd(), 4, 0), c.letter);
    EXPECT_EQ(text(status_, "_execute_t"), c.e != nullptr ? c.e : "(none)") << c.letter;
    EXPECT_EQ(text(status_, "_update_t"), c.u != nullptr ? c.u : "(none)") << c.letter;
    EXPECT_EQ(text(status_, "_view_t"), c.v != nullptr ? c.v : "(none)") << c.letter;
  }
  EXPECT_EQ(dmi_switch(dd(), 2, 'E'), 0xFF);
  EXPECT_EQ(dmi_csta(nullptr), 'x');
}

TEST_F(DmiOper, CommandModeWithoutADialogueGoesBackToExecute) {
  DMI_STATE *st = state();
  st->mode = 'C';
  st->cmd = 0;
  EXPECT_EQ(dmi_comd(dd()), 1);
  EXPECT_EQ(st->mode, 'E');
  EXPECT_EQ(st->pmode, 'C');
}

TEST_F(DmiOper, CommandDialoguesByNumberAndWhereTheyLeaveTheMode) {
  struct Case {
    int cmd;
    char pmode;
    char mode;   // afterwards
    int nextCmd;
    int rc = 1;
  } cases[] = {
      {51, 'C', 'C', 28},      // the layout, then free text editing
      {47, 'C', 'C', 28},      // the ruler dialogue leaves for its former mode 'C': free text editing
      {7, 'V', 'V', 7},        // a dialogue that decides nothing is not asked again at once
      {33, 'U', 'U', 33, 98},  // inserting a document: no "VEQDOC.filing" to open the filing with
      {51, 'C', 'C', 28},
      {2, 'C', ' ', 2},        // no document model to choose: the call ends as a finished model's
  };
  DMI_STATE *st = state();
  for (const Case &c : cases) {
    st->mode = 'C';
    st->pmode = c.pmode;
    st->cmd = c.cmd;
    vth_kbclr();
    vth_keybuf(nullptr, 3, 24);  // leaves a dialogue that waits
    EXPECT_EQ(dmi_comd(dd()), c.rc) << c.cmd;
    EXPECT_EQ(st->mode, c.mode) << c.cmd;
    EXPECT_EQ(st->cmd, c.nextCmd) << c.cmd;
  }
}

TEST_F(DmiOper, ADialogueDrivenByItsCallerIsRefused) {
  dd()->mode = HOI_DD_CALLER;
  EXPECT_EQ(dmi_attach(dd()), DMI_RC_NOMODEL);
  EXPECT_EQ(dmi_dproc(dd()), DMI_RC_NOMODEL);
  hoi_pbput16(main_, HOI_MAIN_FUN, 0x4007);
  EXPECT_EQ(ssm_dmi(dd()), DMI_RC_NOTALLOWED);
  hoi_pbput16(main_, HOI_MAIN_FUN, 0x0007);
  EXPECT_EQ(ssm_dmi(dd()), DMI_RC_NOTALLOWED);
  dd()->mode = HOI_DD_MODEL;
}

TEST_F(DmiOper, ALargeResultLeftByTheCallerCountsAsNone) {
  write("main", Model{{{"main", 0, 0}, {"x", 1, 13, {}, "", "", "dial.n = dial.n + 1"}}});
  for (int left : {9, 41, 99}) {
    ASSERT_EQ(attachModel("main"), 0);
    dmi::setRc(dd(), left);
    EXPECT_EQ(run(), 4) << left;
    EXPECT_EQ(extRc(), 3u) << left;
  }
  EXPECT_EQ(dialItem("n"), "+3");
}

// A model whose step "w" waits: its execute leaves the host a result of 3
// (the leaf row is replaced by one whose execute answers 3 with the key the
// test sets, and whose exit counts its calls).
int g_exits = 0;
int waitExec(HOI_DD *dd, DMI_FRAME *f) {
  f->phase = DMI_PH_EXIT;
  dd->pb->bytes[HOI_KEY_TYPE] = 8;
  dd->pb->bytes[HOI_KEY_VAL] = 15;  // the exit key: leaves the interpreter
  return 3;
}
int countExit(HOI_DD *, DMI_FRAME *f) {
  ++g_exits;
  f->phase = DMI_PH_RET;
  return 0;
}

TEST_F(DmiOper, SubFunctionsEndTheWaitingStepAndChooseWhereToGoOn) {
  write("main", Model{{{"main", 0, 0}, {"w", 1, 12, {}, "", "", "dial.n = dial.n + 1", "dial.post = 1"}}});
  struct Case {
    uint32_t sub;
    int rc;
    int exits;           // exit handler calls
    const char *post;    // "dial.post" afterwards
    const char *pre;     // "dial.n" afterwards
  } cases[] = {
      {0x802, 4, 1, "(none)", "+1"},  // the step ends and the model goes on with the next step
      {0x8000, 4, 1, "+1", "+1"},    // post-processing next
      {0x1000, 4, 1, "(none)", "+1"},  // end of step: post-processing skipped
      {0x10000, 3, 1, "(none)", "+2"},  // the step is entered anew and waits again
      {90, DMI_RC_BADSUB, 0, "(none)", "+1"},
  };
  const DMI_HANDLER *leaf = dmi_stab(12)->row;
  const DMI_HANDLER waiting[5] = {leaf[0], countExit, waitExec, waitExec, leaf[4]};
  dmi_setstab(12, waiting);
  for (const Case &c : cases) {
    tlv_witem(dial_, TLV_TEXT, "n", 0, "0");
    tlv_ditem(dial_, TLV_BYTES, "post");
    g_exits = 0;
    ASSERT_EQ(attachModel("main"), 0);
    ASSERT_EQ(run(), 3) << c.sub;  // waiting
    EXPECT_EQ(state()->stage, DMI_ST_STEP) << c.sub;
    main_->bytes[HOI_KEY_TYPE] = main_->bytes[HOI_KEY_VAL] = 0;
    EXPECT_EQ(run(c.sub), c.rc) << c.sub;
    EXPECT_EQ(g_exits, c.exits) << c.sub;
    EXPECT_EQ(dialItem("post"), c.post) << c.sub;
    EXPECT_EQ(dialItem("n"), c.pre) << c.sub;
    if (c.rc != DMI_RC_BADSUB) {
      EXPECT_EQ(hoi_pbu32(main_, HOI_SUB_FUN), 0u);
    }
  }
  dmi_setstab(12, nullptr);
}

TEST_F(DmiOper, AResultRetainedInTheInterpreterRunsTheExitAndIsClearedByPost) {
  write("main", Model{{{"main", 0, 0}, {"w", 1, 12, {}, "", "", "", "dial.rc = !steprc"}}});
  const DMI_HANDLER *leaf = dmi_stab(12)->row;
  static int s_keyVal = 0;
  const DMI_HANDLER keyed[5] = {leaf[0], countExit,
                                [](HOI_DD *dd, DMI_FRAME *f) {
                                  f->phase = DMI_PH_EXIT;
                                  dd->pb->bytes[HOI_KEY_TYPE] = 24;
                                  dd->pb->bytes[HOI_KEY_VAL] = static_cast<uint8_t>(s_keyVal);
                                  return 3;
                                },
                                leaf[3], leaf[4]};
  dmi_setstab(12, keyed);
  struct Case {
    int keyVal;
    int rc;      // of the run
    int exits;
  } cases[] = {{1, 4, 1}, {119, 4, 1}, {0, 3, 0}, {120, 3, 0}, {200, 3, 0}};
  for (const Case &c : cases) {
    s_keyVal = c.keyVal;
    g_exits = 0;
    tlv_ditem(dial_, TLV_BYTES, "rc");
    ASSERT_EQ(attachModel("main"), 0);
    EXPECT_EQ(run(), c.rc) << c.keyVal;
    EXPECT_EQ(g_exits, c.exits) << c.keyVal;
    if (c.rc == 4) {
      EXPECT_EQ(dialItem("rc"), "+3") << c.keyVal;  // post-step code still saw the result
      EXPECT_EQ(curr("!steprc"), "+0") << c.keyVal;  // and post cleared it
    }
  }
  dmi_setstab(12, nullptr);
}

TEST_F(DmiOper, ReceiveAndSendWantTheirSubFunctionBits) {
  for (uint32_t sub : {0x0u, 0x8u, 0x200u}) {
    hoi_pbput32(main_, HOI_SUB_FUN, sub);
    EXPECT_EQ(dmi_receiv(dd()), DMI_RC_BADSUB) << sub;
    EXPECT_EQ(dmi_send(dd()), DMI_RC_BADSUB) << sub;
  }
  // 0x1000 stands for 1: a receive then needs the name list.
  TLV_ADM *level = hoi_fpbd(main_)->level;
  tlv_dall(level);
  hoi_pbput32(main_, HOI_SUB_FUN, 0x1000);
  EXPECT_EQ(dmi_receiv(dd()), DMI_RC_BADSUB);
}


// The items of the one constructor 0xD401 in the block's data area, as
// "name=value" in order; "(none)" without one.
std::string dataItems(KOZ_PB *pb) {
  TLV_ADM *area = hoi_fpbd(pb)->level;
  TLV_ADM *c = tlv_lor(area, 0xD401, nullptr, nullptr);
  if (c == nullptr) return "(none)";
  std::string out;
  for (TLV_ITEMREF *r = tlv_sstart(c); r != nullptr; r = tlv_snext(c)) {
    if (!out.empty()) out += ' ';
    out += reinterpret_cast<const char *>(r->item + 4);
    out += '=';
    out += reinterpret_cast<const char *>(r->value);
  }
  tlv_lcl(c);
  return out;
}

// Puts a name list (names separated by NULs) into the block's data area.
void putNames(KOZ_PB *pb, const std::string &names) {
  TLV_ADM *area = hoi_fpbd(pb)->level;
  tlv_dall(area);
  tlv_wnid(area, TLV_NAMELIST, static_cast<int32_t>(names.size()), names.data());
}

// A caller reads and writes the attributes of the waiting step through the
// block's data area, as the host's receive (0x400B) and send (0x400C) do.
TEST_F(DmiOper, TheWaitingStepsAttributesAreReceivedAndSentThroughTheBlock) {
  write("main", Model{{{"main", 0, 0}, {"w", 1, 12, {{"ti", "Teller"}, {"fx", "9"}}}}});
  const DMI_HANDLER *leaf = dmi_stab(12)->row;
  const DMI_HANDLER waiting[5] = {leaf[0], countExit, waitExec, waitExec, leaf[4]};
  dmi_setstab(12, waiting);
  ASSERT_EQ(attachModel("main"), 0);
  ASSERT_EQ(run(), 3);  // waiting at "w"
  ASSERT_EQ(text(state()->attr, "ti"), "Teller");

  struct Receive {
    uint32_t sub;
    std::string names;  // put into the data area first (with 1 or 0x1000)
    int rc;
    std::string items;  // of the constructor the receive leaves
  } receives[] = {
      {4, "", 0, "ti=Teller fx=9"},
      {1, std::string("fx\0", 3), 0, "fx=9"},
      {0x1000, std::string("fx\0zz\0ti\0", 9), 12, "fx=9 ti=Teller"},
      {1, std::string("zz\0", 3), 11, ""},
  };
  for (const Receive &r : receives) {
    putNames(main_, r.names);
    EXPECT_EQ(call(0x400B, r.sub), r.rc) << r.sub;
    EXPECT_EQ(dataItems(main_), r.items) << r.sub;
  }
  // The name list answers with the names of all attributes.
  EXPECT_EQ(call(0x400B, 2), 0);
  TLV_ITEMREF *list = tlv_sitem(hoi_fpbd(main_)->level, TLV_NAMELIST, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(list->value), tlv_length(list->item) - 4),
            std::string("ti\0fx\0", 6));

  // Send: a changed and a new attribute replace and join the step's.
  TLV_ADM *area = hoi_fpbd(main_)->level;
  tlv_dall(area);
  TLV_ADM *c = tlv_loa(area, 0xD401, nullptr, nullptr);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(tlv_witem(c, TLV_TEXT, "ti", 0, "Cashier"), nullptr);
  ASSERT_NE(tlv_witem(c, TLV_TEXT, "nw", 0, "x"), nullptr);
  ASSERT_GE(tlv_lcl(c), 0);
  EXPECT_EQ(call(0x400C, 1), 0);
  EXPECT_EQ(text(state()->attr, "ti"), "Cashier");
  EXPECT_EQ(text(state()->attr, "nw"), "x");
  EXPECT_EQ(text(state()->attr, "fx"), "9");
  // What was sent comes back on the next receive (the longer text took a
  // new place behind the others).
  EXPECT_EQ(call(0x400B, 4), 0);
  EXPECT_EQ(dataItems(main_), "fx=9 ti=Cashier nw=x");
  // Send with 0x100 deletes the listed attributes.
  putNames(main_, std::string("nw\0fx\0", 6));
  EXPECT_EQ(call(0x400C, 0x101), 0);
  EXPECT_EQ(text(state()->attr, "nw"), "(none)");
  EXPECT_EQ(text(state()->attr, "fx"), "(none)");
  EXPECT_EQ(text(state()->attr, "ti"), "Cashier");
  dmi_setstab(12, nullptr);
}

}  // namespace
