// The runtime's own operations: init and its system items, open and close
// of dialogues and sections over the handler rows, close-all and group
// close, closes of dialogues whose block a creator freed, the least forms of
// the operations 7 and 10, and the buffer handler rows registered in the
// handler table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veq/bas.h"
#include "veq/bas_ip.h"
#include "veq/bh.h"
#include "veq/bind.h"
#include "veq/bind_misc.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddBuf.h"
#include "veq/hoi_func.h"
#include "veq/hoi_log.h"
#include "veq/hoi_main.h"
#include "veq/hoi_tab.h"
#include "veq/vth_tdeb.h"

namespace hoi_tab_test {

// Records "row:slot" of every call of a test row; the result of a slot can
// be set per row.
std::vector<std::string> g_calls;
int g_result[HOI_ESIZ][HOI_HOPS] = {};
uint32_t g_secSubFun = 0;  // sub_fun seen by row 0's open

template <int Row, int Slot>
int record(HOI_DD *dd) {
  g_calls.push_back(std::to_string(Row) + ":" + std::to_string(Slot));
  if (Row == 0 && Slot == 2 && dd != nullptr) g_secSubFun = hoi_pbu32(dd->pb, HOI_SUB_FUN);
  return g_result[Row][Slot];
}

template <int Row>
constexpr HOI_HROW makeRow() {
  return HOI_HROW{{record<Row, 0>, record<Row, 1>, record<Row, 2>, record<Row, 3>, record<Row, 4>,
                   record<Row, 5>}};
}

template <int... Rows>
constexpr std::array<HOI_HROW, sizeof...(Rows)> makeRows(std::integer_sequence<int, Rows...>) {
  return {makeRow<Rows>()...};
}

const std::array<HOI_HROW, HOI_ESIZ> kRows = makeRows(std::make_integer_sequence<int, HOI_ESIZ>{});

std::vector<std::string> slotOfEveryRow(int slot) {
  std::vector<std::string> all;
  for (int row = 0; row < HOI_ESIZ; ++row) all.push_back(std::to_string(row) + ":" + std::to_string(slot));
  return all;
}

std::vector<std::pair<int, int>> g_switches;  // status-line indicator calls

class HoiTab : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("VEQ_OPT");
    // The call-log cases write the log into TMP: keep it in the test's own
    // directory.
    if (const char *run = std::getenv("VEQ_RUNDIR")) setenv("TMP", run, 1);
    ASSERT_NE(comOpenDll(), nullptr);
    ASSERT_EQ(hoi_pball(&main_, 0), 0);
    ASSERT_EQ(hoi_ddstart(main_), 0);
    curr_ = tlv_open(nullptr, 1024, 0, "curr", 0, nullptr);
    ASSERT_NE(curr_, nullptr);
    hoi_cddr()->globalCurr = curr_;
    hoi_cddr()->curr = curr_;
    g_calls.clear();
    std::memset(g_result, 0, sizeof g_result);
    g_switches.clear();
    hoi_logSetFlags(0);
    bas_proc(12, nullptr);
  }
  void TearDown() override {
    for (int row = 0; row < HOI_ESIZ; ++row) hoi_esetrow(row, nullptr);
    // A case that ran init without kill would leave the handlers' state (the
    // window handler's object pool among it) pointing into the library
    // state that comCloseDll ends: kill through the real rows first.
    if (hoi_cddr()->handlersInit != 0) {
      KOZ_PB *pb = main_;
      hoi_func(1, 0, &pb);
    }
    hoi_sethod(0);
    comSetRtBridge(nullptr);
    hoi_logSetFlags(0);
    hoi_ddend();
    for (KOZ_PB *&pb : blocks_) hoi_pbfree(&pb);
    hoi_pbfree(&main_);
    comCloseDll();
  }
  void recordAllRows() {
    for (int row = 0; row < HOI_ESIZ; ++row) hoi_esetrow(row, &kRows[static_cast<size_t>(row)]);
  }
  KOZ_PB *block() {
    KOZ_PB *pb = nullptr;
    EXPECT_EQ(hoi_pball(&pb, 0), 0);
    blocks_.push_back(pb);
    return pb;
  }
  int call(uint16_t mainFun, uint32_t subFun, KOZ_PB *&pb) { return hoi_func(mainFun, subFun, &pb); }
  std::string item(const char *name) {
    char value[256] = {};
    return tlv_rfid(curr_, name, sizeof value, value) >= 0 ? std::string(value) : std::string("<none>");
  }
  KOZ_PB *main_ = nullptr;
  std::vector<KOZ_PB *> blocks_;
  TLV_ADM *curr_ = nullptr;
};

TEST_F(HoiTab, TheBufferHandlersAreRowsOneFiveAndNine) {
  EXPECT_EQ(hoi_etab(1), dbh_otab());
  EXPECT_EQ(hoi_etab(5), &ubh_otab()->row);
  EXPECT_EQ(hoi_etab(9), &tbh_otab()->row);
  EXPECT_EQ(hoi_etab(9)->op[2](nullptr), 0);  // text buffers: open and close empty
  hoi_esetrow(5, &kRows[5]);
  hoi_esetrow(5, nullptr);
  EXPECT_EQ(hoi_etab(5), &ubh_otab()->row);
}

TEST_F(HoiTab, InitWritesTheSystemItemsOnceAndInstallsTheBufferHook) {
  hoi_cddr()->psHeight = 20;
  hoi_cddr()->psWidth = 80;
  KOZ_PB *pb = main_;
  ASSERT_EQ(call(0, 0, pb), 0);
  EXPECT_EQ(item("!psheight"), "+20");
  EXPECT_EQ(item("!pswidth"), "+80");
  EXPECT_EQ(item("!pid"), "+" + std::to_string(getpid()));
  EXPECT_EQ(item("!uid"), "+0");
  EXPECT_EQ(item("!gid"), "+0");
  EXPECT_EQ(item("!unam"), com_gusrnam());
  EXPECT_EQ(item("!gnam"), com_ggrpnam());
  EXPECT_EQ(item("!node"), com_gndnam());
  EXPECT_EQ(item("!domain"), com_gdmnam());
  EXPECT_EQ(static_cast<int32_t>(hoi_pbu32(pb, HOI_EXT_RC)), getpid());
  EXPECT_EQ(bas_hook(12), reinterpret_cast<BAS_HOOK>(hoi_ddBuf_insert));
  EXPECT_NE(hoi_ddge_current()->dial, nullptr);  // dialogue buffers are up

  ASSERT_EQ(tlv_ditem(curr_, TLV_NUMBER, "!pid"), 0);
  recordAllRows();
  EXPECT_EQ(call(0, 0, pb), 97);
  EXPECT_EQ(item("!pid"), "<none>");
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(HoiTab, AFailingRowEndsInitAndLeavesTheHandlersDown) {
  recordAllRows();
  g_result[3][0] = 7;
  KOZ_PB *pb = main_;
  EXPECT_EQ(call(0, 0, pb), 7);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"0:0", "1:0", "2:0", "3:0"}));
  EXPECT_EQ(hoi_cddr()->handlersInit, 0);
  EXPECT_EQ(bas_hook(12), nullptr);
}

TEST_F(HoiTab, RowsOutsideTheTableAndUnimplementedSlotsAnswer99) {
  KOZ_PB *pb = main_;
  ASSERT_EQ(call(0, 0, pb), 0);
  ASSERT_EQ(call(2, 0, pb), 0);
  recordAllRows();
  hoi_esetrow(6, nullptr);  // help: receive never implemented
  EXPECT_EQ(call(0x7004, 0, pb), 99);
  EXPECT_EQ(call(0x7805, 0, pb), 99);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(call(0x3004, 0, pb), 99);
  EXPECT_TRUE(g_calls.empty());
  g_result[9][5] = 33;
  EXPECT_EQ(call(0x4805, 0, pb), 33);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"9:5"}));
}

TEST_F(HoiTab, RowElevenIsTheInterpreterWhichInitMakesAndKillEnds) {
  const HOI_HROW *row = hoi_etab(11);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->op[2](nullptr), 0);   // open
  EXPECT_EQ(row->op[3](nullptr), 0);   // close
  EXPECT_EQ(row->op[4](nullptr), 99);  // receive
  EXPECT_EQ(row->op[5](nullptr), 99);  // send
  EXPECT_EQ(bas_root, nullptr);
  KOZ_PB *pb = main_;
  ASSERT_EQ(call(0, 0, pb), 0);
  ASSERT_NE(bas_root, nullptr);
  // The hook that init installs after its pass stays; slots outside 1 to 14
  // change nothing.
  const BAS_HOOK other = reinterpret_cast<BAS_HOOK>(hoi_toglog);
  EXPECT_EQ(bas_proc(15, other), 0);
  EXPECT_EQ(bas_proc(0, other), 0);
  EXPECT_EQ(bas_hook(12), reinterpret_cast<BAS_HOOK>(hoi_ddBuf_insert));
  ASSERT_EQ(call(1, 0, pb), 0);
  EXPECT_EQ(bas_root, nullptr);
  EXPECT_EQ(bas_hook(12), nullptr);
}

TEST_F(HoiTab, CloseAllThenTheNextOpenOpensEveryRowAgain) {
  recordAllRows();
  KOZ_PB *pb = main_;
  ASSERT_EQ(call(0, 0, pb), 0);
  g_calls.clear();
  ASSERT_EQ(call(2, 0, pb), 0);
  EXPECT_EQ(g_calls, slotOfEveryRow(2));
  EXPECT_EQ(vth_tdebHook(29), hoi_toglog);
  KOZ_PB *second = block();
  g_calls.clear();
  ASSERT_EQ(call(2, 0x1, second), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"1:2", "0:2"}));  // dialogue buffers, then sections

  EXPECT_EQ(call(3, 0x1, pb), 99);  // kind 1 with an unsupported flag
  EXPECT_EQ(hoi_cddr()->openCount, 2);

  g_calls.clear();
  hoi_pbput16(pb, HOI_DIAL_NO, 1);
  ASSERT_EQ(call(3, 0x4, pb), 0);
  EXPECT_EQ(hoi_pbu16(pb, HOI_DIAL_NO), 0);
  EXPECT_EQ(hoi_cddr()->openCount, 0);
  std::vector<std::string> closes{"0:3", "1:3"};  // the first of two: sections and dialogue buffers
  for (const std::string &c : slotOfEveryRow(3)) closes.push_back(c);  // the last: every row
  EXPECT_EQ(g_calls, closes);

  EXPECT_EQ(call(3, 0x4, pb), 97);  // nothing open
  g_calls.clear();
  ASSERT_EQ(call(2, 0, pb), 0);
  EXPECT_EQ(g_calls, slotOfEveryRow(2));
}

TEST_F(HoiTab, OpenKeepsTheCursorAndMarksTheDialogue) {
  KOZ_PB *pb = main_;
  ASSERT_EQ(call(0, 0, pb), 0);
  hoi_pbput16(pb, HOI_CUR_ROW, 5);
  hoi_pbput16(pb, HOI_CUR_COL, 7);
  hoi_pbput16(pb, HOI_SEC_LEN, 3);
  ASSERT_EQ(call(2, 0x80, pb), 0);  // model-driven: the cursor is kept
  HOI_DD *dd = hoi_ddge_current();
  EXPECT_EQ(dd->curRow, 5);
  EXPECT_EQ(dd->curCol, 7);
  EXPECT_EQ(dd->mode, HOI_DD_MODEL);
  EXPECT_EQ(item("!veqdialog"), "+1");
  EXPECT_EQ(item("!veqinternal"), "+0");
  EXPECT_EQ(hoi_pbu16(pb, HOI_CUR_ROW), 0);  // the block is cleared afterwards
  EXPECT_EQ(static_cast<int16_t>(hoi_pbu16(pb, HOI_FORM_NO)), -1);

  // A caller-driven open clears the sizes and the cursor before keeping it.
  KOZ_PB *second = block();
  hoi_pbput16(second, HOI_CUR_ROW, 9);
  ASSERT_EQ(call(2, 0x1, second), 0);
  HOI_DD *dd2 = hoi_ddge_current();
  EXPECT_EQ(dd2->curRow, 0);
  EXPECT_EQ(item("!veqdialog"), "+0");

  // A form open without a cursor takes the saved one; in no-terminal mode
  // the section manager is told so.
  recordAllRows();
  dd2->curRow = 5;
  dd2->curCol = 7;
  hoi_cddr()->noTerminal = 1;
  ASSERT_EQ(call(0x8002, 0x2000, second), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"0:2"}));
  EXPECT_EQ(g_secSubFun, 0x40002000u);
  EXPECT_EQ(hoi_pbu16(second, HOI_CUR_ROW), 5);
  EXPECT_EQ(hoi_pbu16(second, HOI_CUR_COL), 7);

  // 0x8000 asks row 10 first and makes the dialogue model-driven.
  KOZ_PB *third = block();
  g_calls.clear();
  g_result[10][2] = 8;
  EXPECT_EQ(call(2, 0x8001, third), 8);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"10:2"}));
  g_result[10][2] = 0;
  KOZ_PB *fourth = block();
  g_calls.clear();
  ASSERT_EQ(call(2, 0x8001, fourth), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"10:2", "1:2", "0:2"}));
  EXPECT_EQ(hoi_ddge_current()->mode, HOI_DD_MODEL);
}

// The call log's indicators follow the log flags at the first open.
TEST_F(HoiTab, TheFirstOpenShowsTheCallLogIndicators) {
  static COM_RTBRIDGE bridge{};
  bridge.slhSwitch = [](int op, int indicator) {
    g_switches.emplace_back(op, indicator);
    return 0;
  };
  comSetRtBridge(&bridge);
  const struct {
    int flags;
    std::vector<std::pair<int, int>> calls;
  } cases[] = {
      {0x30000, {{1, 12}}},
      {0x10000, {{1, 11}}},
      {0, {{2, 11}, {2, 12}}},
  };
  KOZ_PB *pb = main_;
  ASSERT_EQ(call(0, 0, pb), 0);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.flags);
    hoi_logSetFlags(c.flags);
    g_switches.clear();
    ASSERT_EQ(call(2, 0, pb), 0);
    EXPECT_EQ(g_switches, c.calls);
    g_switches.clear();
    KOZ_PB *other = block();
    ASSERT_EQ(call(2, 0x1, other), 0);  // a further open leaves them alone
    EXPECT_TRUE(g_switches.empty());
    hoi_logSetFlags(0);
    hoi_pbput16(pb, HOI_DIAL_NO, 1);
    ASSERT_EQ(call(3, 0x4, pb), 0);
  }
}

TEST_F(HoiTab, ClosingADialogueClosesTheEventDialoguesOnIt) {
  KOZ_PB *pb = main_;
  ASSERT_EQ(call(0, 0, pb), 0);
  ASSERT_EQ(call(2, 0, pb), 0);
  KOZ_PB *event = block();
  ASSERT_EQ(call(2, 0x40000001, event), 0);
  KOZ_PB *top = block();
  ASSERT_EQ(call(2, 0x40000001, top), 0);
  KOZ_PB *other = block();
  ASSERT_EQ(call(2, 0x1, other), 0);
  ASSERT_EQ(hoi_cddr()->openCount, 4);
  const int otherNo = hoi_pbu16(other, HOI_DIAL_NO);

  // The middle event dialogue takes the one above it along.
  KOZ_PB *caller = event;
  ASSERT_EQ(call(0x8003, 0x4000, caller), 0);
  EXPECT_EQ(hoi_cddr()->openCount, 2);
  HOI_DD *base = hoi_ddget(1, nullptr);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->stack, nullptr);
  EXPECT_NE(hoi_ddget(otherNo, nullptr), nullptr);
  EXPECT_EQ(hoi_pbu16(caller, HOI_DIAL_NO), hoi_ddge_current()->dialNo);
}

// A creator reaches the runtime only through its callback (veq/hoi_creator.h):
// code 1 is the dispatcher, code 2 the service routine (1 allocates a block,
// 2 frees it, 3 puts an item).
intptr_t viaCreator(int code, intptr_t a1, intptr_t a2, KOZ_PB **pb, intptr_t a4 = 0, intptr_t a5 = 0,
                    intptr_t a6 = 0) {
  return hoi_ProcInst(code, a1, a2, reinterpret_cast<intptr_t>(pb), a4, a5, a6, 0, 0, 0, 0);
}

// A form given a dialogue of its own on its object file, as the creators'
// argument and environment forms are: a block of the creator's, an item
// 0xC704 naming the file, the dialogue opened with that block. The block
// is freed with the dialogue still open when the creator leaves the form
// without closing it (or its last call went through a block it freed
// since); the dialogue's number, or 0. sub_fun 0x40000001 opens it as an
// event dialogue on the current one.
int openFileDialogue(KOZ_PB **form, uint32_t subFun = 1) {
  *form = nullptr;
  if (viaCreator(2, 1, 0, form, 512) != 0 || *form == nullptr) return 0;
  static const char kFile[] = "dmcarg.koz";
  if (viaCreator(2, 3, 0x80, form, reinterpret_cast<intptr_t>(kFile), 0xC704, 0) != 0) return 0;
  hoi_pbput16(*form, HOI_DIAL_NO, 1);
  if (viaCreator(1, 0x8002, subFun, form) != 0) return 0;
  return hoi_pbu16(*form, HOI_DIAL_NO);
}

// A list menu of the creators on a dialogue: a form opened and closed on it
// through a block of the menu's own, freed when the menu ends. The dialogue
// comes to the head of the list and its last block is the freed one.
void runMenu(int dialNo) {
  KOZ_PB *menu = nullptr;
  ASSERT_EQ(viaCreator(2, 1, 0, &menu, 512), 0);
  hoi_pbput16(menu, HOI_DIAL_NO, static_cast<uint16_t>(dialNo));
  EXPECT_EQ(viaCreator(1, 0x8002, 0x2000, &menu), 0);
  HOI_DD *dd = hoi_ddget(0, nullptr);
  ASSERT_NE(dd, nullptr);
  EXPECT_EQ(dd->dialNo, dialNo);
  EXPECT_EQ(dd->pb, menu);
  EXPECT_EQ(viaCreator(1, 0x8003, 0x2000, &menu), 0);
  ASSERT_EQ(viaCreator(2, 2, 0, &menu), 0);
  EXPECT_EQ(dd->pb, nullptr);
  EXPECT_EQ(dd->level, nullptr);
}

// Closing the dialogues writes nothing through a block freed under them: the
// descriptors forget a block when it is freed, and a dialogue left without
// one is closed through a block of its own made for the close.
TEST_F(HoiTab, DialoguesWhoseBlockWasFreedCloseWithoutIt) {
  const struct {
    const char *what;
    uint16_t mainFun;
    uint32_t subFun;
    int16_t groupRec;  // the form's group; dialogue 1 stays in group 1
    uint32_t open;     // sub_fun of the form dialogue's open
    int left;          // dialogues open afterwards
  } cases[] = {
      {"the creator's end: kill", 0x8001, 0, 0, 1, 0},
      {"close all", 0x8003, 0x4, 0, 1, 0},
      {"group close", 0x8003, 0x8000, 5, 1, 1},
      {"close all, the form an event dialogue on the first", 0x8003, 0x4, 0, 0x40000001, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    KOZ_PB *pb = main_;
    ASSERT_EQ(viaCreator(1, 0x8000, 0, &pb), 0);
    ASSERT_EQ(viaCreator(1, 0x8002, 0, &pb), 0);
    hoi_cddr()->groupRec = c.groupRec;
    KOZ_PB *form = nullptr;
    const int formNo = openFileDialogue(&form, c.open);
    ASSERT_EQ(formNo, 2);
    HOI_DD *formDd = hoi_ddget(formNo, nullptr);
    ASSERT_NE(formDd, nullptr);
    ASSERT_EQ(formDd->pb, form);
    ASSERT_EQ(viaCreator(2, 2, 0, &form), 0);
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(formDd->pb, nullptr);
    EXPECT_EQ(formDd->level, nullptr);

    // The creator goes on in its first dialogue, which comes to the head
    // of the list; the form's dialogue is the last one.
    runMenu(1);
    hoi_pbput16(pb, HOI_DIAL_NO, 1);
    EXPECT_EQ(viaCreator(1, c.mainFun, c.subFun, &pb), 0);
    EXPECT_EQ(hoi_cddr()->openCount, c.left);
    EXPECT_EQ(hoi_ddget(formNo, nullptr), nullptr);
    hoi_cddr()->groupRec = 0;
    if (hoi_cddr()->handlersInit != 0) {
      ASSERT_EQ(viaCreator(1, 0x8001, 0, &pb), 0);
    }
    ASSERT_EQ(hoi_cddr()->openCount, 0);
  }
}

// The list menus of a creator run on a dialogue through a block of their
// own, freed when the menu ends. Closing another dialogue afterwards brings
// that dialogue forward through the closing block.
TEST_F(HoiTab, ADialogueWhoseBlockWasFreedTakesTheClosingBlock) {
  KOZ_PB *pb = main_;
  ASSERT_EQ(viaCreator(1, 0x8000, 0, &pb), 0);
  ASSERT_EQ(viaCreator(1, 0x8002, 0, &pb), 0);
  KOZ_PB *form = nullptr;
  const int formNo = openFileDialogue(&form);
  ASSERT_EQ(formNo, 2);
  runMenu(1);
  HOI_DD *first = hoi_ddget(1, nullptr);
  ASSERT_NE(first, nullptr);

  hoi_pbput16(form, HOI_DIAL_NO, static_cast<uint16_t>(formNo));
  ASSERT_EQ(viaCreator(1, 0x8003, 0x4000, &form), 0);
  EXPECT_EQ(hoi_cddr()->openCount, 1);
  EXPECT_EQ(hoi_ddge_current(), first);
  EXPECT_EQ(hoi_pbu16(form, HOI_DIAL_NO), 1);
  EXPECT_EQ(first->pb, form);
  EXPECT_EQ(first->level, hoi_fpbd(form)->level);
  ASSERT_EQ(viaCreator(2, 2, 0, &form), 0);
  EXPECT_EQ(first->pb, nullptr);
  // The kill at the creator's end goes through its own block again.
  ASSERT_EQ(viaCreator(1, 0x8001, 0, &pb), 0);
  EXPECT_EQ(hoi_cddr()->openCount, 0);
}

TEST_F(HoiTab, AGroupCloseTakesTheDialoguesOfTheGroupRecord) {
  KOZ_PB *pb = main_;
  ASSERT_EQ(call(0, 0, pb), 0);
  ASSERT_EQ(call(2, 0, pb), 0);
  hoi_cddr()->groupRec = 5;
  KOZ_PB *a = block();
  ASSERT_EQ(call(2, 0x1, a), 0);
  KOZ_PB *b = block();
  ASSERT_EQ(call(2, 0x1, b), 0);
  ASSERT_EQ(hoi_cddr()->openCount, 3);
  KOZ_PB *caller = pb;
  hoi_pbput16(caller, HOI_DIAL_NO, 1);
  ASSERT_EQ(call(3, 0x8000, caller), 0);
  EXPECT_EQ(hoi_cddr()->openCount, 1);
  EXPECT_NE(hoi_ddget(1, nullptr), nullptr);  // group 1 stays
  EXPECT_EQ(hoi_pbu16(caller, HOI_DIAL_NO), 1);
}

// A dialogue opened by an internal call gets the object base as its
// directory and shares the current "dial"; kill frees the object base.
TEST_F(HoiTab, AnInternalDialogueTakesTheObjectBaseAndSharesTheDial) {
  KOZ_PB *pb = main_;
  ASSERT_EQ(call(0, 0, pb), 0);
  ASSERT_EQ(call(2, 0, pb), 0);
  hoi_cddr()->objBase = strdup("\\base\\veq");
  KOZ_PB *inner = block();
  HOI_DD *dd = hoi_ddopen(inner, 0);  // as a nested open makes it
  ASSERT_NE(dd, nullptr);
  ASSERT_EQ(dd->kind, HOI_DD_INTERNAL);
  ASSERT_EQ(hoi_open(dd), 0);
  ASSERT_NE(dd->dirPath, nullptr);
  EXPECT_STREQ(dd->dirPath, "\\base\\veq");
  EXPECT_EQ(item("!veqinternal"), "+1");
  ASSERT_NE(dd->dial, nullptr);
  EXPECT_EQ(tlv_admAlias(dd->dial), hoi_ddget(1, nullptr)->dial);
  // Closed without flags: a dialogue of kind 2 closes alone.
  hoi_pbput16(inner, HOI_SUB_FUN, 0);
  ASSERT_EQ(hoi_close(dd), 0);
  EXPECT_EQ(hoi_cddr()->openCount, 1);
  EXPECT_EQ(call(1, 0, pb), 0);
  EXPECT_EQ(hoi_cddr()->objBase, nullptr);
  EXPECT_EQ(hoi_cddr()->openCount, 0);
}

TEST_F(HoiTab, AttachAndModelExecuteAnswerAsNoModelCanRun) {
  KOZ_PB *pb = main_;
  ASSERT_EQ(call(0, 0, pb), 0);
  ASSERT_EQ(call(2, 0x80, pb), 0);      // a dialogue with a model
  EXPECT_EQ(call(0x4007, 0x4000, pb), 47);  // a model attach without an object directory
  EXPECT_EQ(call(0x400A, 0, pb), 4);
  EXPECT_EQ(static_cast<int32_t>(hoi_pbu32(pb, HOI_EXT_RC)), 3);
  EXPECT_EQ(call(0x0009, 0, pb), 97);  // a print without a print job
  // Receive and send of the step's attributes need their sub-function bits.
  for (uint16_t mainFun : {0x400B, 0x400C}) EXPECT_EQ(call(mainFun, 0, pb), 90) << mainFun;
  EXPECT_EQ(call(0x4008, 0, pb), 90);  // a model's sections are not deleted from outside
}

// Receive and send through the dispatcher reach the buffer handlers.
TEST_F(HoiTab, TheTextAndDialogueBufferRowsAnswerThroughTheDispatcher) {
  KOZ_PB *pb = main_;
  ASSERT_EQ(call(0, 0, pb), 0);
  ASSERT_EQ(call(2, 0, pb), 0);
  TLV_ADM *lvl = hoi_fpbd(pb)->level;
  TLV_ADM *c = tlv_loa(lvl, 0xD401, nullptr, nullptr);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(tlv_witem(c, TLV_TEXT, "k", 0, "v"), nullptr);
  ASSERT_GE(tlv_lcl(c), 0);
  std::memcpy(pb->bytes + HOI_CF_ID, "tb", 3);
  EXPECT_EQ(call(0x4805, 0x1000, pb), 0);
  char value[8] = {};
  EXPECT_EQ(tlv_rfid(tlv_gbid("tb", 0, 0), "k", sizeof value, value), 2);
  EXPECT_EQ(call(0x0805, 0x1002, pb), 90);
}

}  // namespace hoi_tab_test
