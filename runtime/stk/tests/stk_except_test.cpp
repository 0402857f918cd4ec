// The exception stack: the items of a raise, the choice of the exception to
// handle, the mask lookup of routines, their removal by level, cutting and
// pasting, and the current dialogue's stack through the runtime bridge.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "mem_probe.h"
#include "veq/bind.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddrtb.h"
#include "veq/stk_except.h"

namespace {

class Exc : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(comOpenDll(), nullptr);
    stack = stk_except_new();
    ASSERT_NE(stack, nullptr);
    curr = tlv_openUsr("curr", 0, 512);
    ASSERT_NE(curr, nullptr);
  }
  void TearDown() override {
    stk_except_delete(stack);
    tlv_close(curr);
    comCloseDll();
  }
  // The items of the top record's buffer, name -> text, in buffer order.
  std::vector<std::pair<std::string, std::string>> items() {
    std::vector<std::pair<std::string, std::string>> out;
    TLV_ADM *h = stk_except_buffer(stack);
    for (TLV_ITEMREF *r = h != nullptr ? tlv_sstart(h) : nullptr; r != nullptr; r = tlv_snext(h)) {
      if (tlv_typeData(r->item) == TLV_DT_DELETED) continue;
      EXPECT_EQ(tlv_typeGet(r->item), TLV_TEXT) << tlv_dataFid(r->item);
      out.emplace_back(tlv_dataFid(r->item), reinterpret_cast<const char *>(r->value));
    }
    return out;
  }
  void currItem(const char *name, const char *value) { tlv_witem(curr, TLV_NUMBER, name, 0, value); }
  std::vector<int16_t> levels() {
    std::vector<int16_t> out;
    for (STK_EXCEPT_ROUTINE *r = stk_except_topRoutine(stack); r != nullptr; r = stk_except_nextRoutine(stack, r))
      out.push_back(stk_except_level(r));
    return out;
  }
  STK_EXCEPT *stack = nullptr;
  TLV_ADM *curr = nullptr;
  int routines[6] = {};  // what the frames refer to
};

using Items = std::vector<std::pair<std::string, std::string>>;

TEST_F(Exc, ARaiseWritesItsItemsAndCopiesTheOtherCodesFromCurr) {
  currItem("!retc", "+3");
  currItem("!steprc", "-2");
  currItem("!basrc", "+9");
  TLV_ADM *extra = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
  tlv_witem(extra, TLV_TEXT, "account", 0, "4711");
  tlv_witem(extra, TLV_TEXT, "name", 0, "not the raiser's");
  ASSERT_EQ(stk_except_pushExceptBasrc(stack, "ledger", 256, 1506, "posting refused", 5, extra), 1);
  tlv_close(extra);
  EXPECT_EQ(items(), (Items{{"account", "4711"},
                            {"name", "ledger"},
                            {"category", "error"},
                            {"exceptno", "1506"},
                            {"comment", "posting refused"},
                            {"basrc", "5"},
                            {"retc", "+3"},
                            {"steprc", "-2"},
                            {"exceptvar", "veqexcept.basrc"}}));
  EXPECT_STREQ(stk_except_name(stack), "ledger");
  EXPECT_EQ(stk_except_category(stack), 256);
  EXPECT_EQ(stk_except_IsNew(stack), 1);
  EXPECT_EQ(tlv_gbid("veqexcept", 0, 0), stk_except_buffer(stack)) << "the items' buffer is named";
}

TEST_F(Exc, CategoriesNamesAndTheCodeThatIsGiven) {
  struct Case {
    uint16_t category;
    int32_t basrc, retc, steprc;
    const char *categoryText, *exceptvar;
    Items codes;
  } cases[] = {
      {4096, 0, 7, 0, "fatal", "veqexcept.retc", {{"retc", "7"}, {"steprc", "-2"}}},
      {16, 0, 0, -4, "warning", "veqexcept.steprc", {{"retc", "+3"}, {"steprc", "-4"}}},
      {1, 0, 0, 0, "info", "", {{"retc", "+3"}, {"steprc", "-2"}}},
      {0x2000, 0, 0, 0, "2000", "", {{"retc", "+3"}, {"steprc", "-2"}}},
  };
  currItem("!retc", "+3");
  currItem("!steprc", "-2");  // no "!basrc": none is copied
  for (const Case &c : cases) {
    ASSERT_EQ(stk_except_pushExcept(stack, "x", c.category, -1, nullptr, c.basrc, c.retc, c.steprc, nullptr), 1);
    std::map<std::string, std::string> got;
    for (const auto &[k, v] : items()) got[k] = v;
    EXPECT_EQ(got["category"], c.categoryText) << c.category;
    EXPECT_EQ(got["exceptvar"], c.exceptvar) << c.category;
    EXPECT_EQ(got["exceptno"], "-1");
    EXPECT_EQ(got["comment"], "");
    EXPECT_EQ(got.count("basrc"), 0u) << c.category;
    for (const auto &[k, v] : c.codes) EXPECT_EQ(got[k], v) << c.category << " " << k;
    EXPECT_EQ(stk_except_popExcept(stack), 1);
  }
  EXPECT_EQ(stk_except_popExcept(stack), 0);
}

TEST_F(Exc, OfThreeExceptionsRaisedInARowTheFirstIsHandled) {
  for (const char *name : {"first", "second", "third"})
    ASSERT_EQ(stk_except_pushExceptRetc(stack, name, 256, 1, "", 1, nullptr), 1);
  STK_EXCEPT_RECORD *r = stk_except_HandleNewExceptions(stack);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r, stk_except_topExcept(stack));
  EXPECT_STREQ(stk_except_name(stack), "first");
  EXPECT_EQ(stk_except_IsNew(stack), 0);
  EXPECT_EQ(stk_except_nextExcept(stack, r), nullptr) << "the later two are gone";
  EXPECT_EQ(tlv_gbid("veqexcept", 0, 0), stk_except_buffer(stack));
  // A new one on top of a handled one is handled by itself.
  ASSERT_EQ(stk_except_pushExceptRetc(stack, "fourth", 256, 1, "", 1, nullptr), 1);
  stk_except_HandleNewExceptions(stack);
  EXPECT_STREQ(stk_except_name(stack), "fourth");
  EXPECT_EQ(stk_except_popExcept(stack), 1);
  EXPECT_STREQ(stk_except_name(stack), "first");
  EXPECT_EQ(stk_except_HandleNewExceptions(nullptr), nullptr) << "no current stack";
}

TEST_F(Exc, SettersKeepCopiesAndGettersReadTheTopRecord) {
  EXPECT_EQ(stk_except_setErrMsg(stack, "x"), nullptr) << "no record";
  EXPECT_EQ(stk_except_addField(stack, "a", "b"), nullptr);
  ASSERT_EQ(stk_except_pushExceptBasrc(stack, "e", 256, 1, "", 1, nullptr), 1);
  std::string msg = "message", data = "data", value = "value";
  stk_except_setErrMsg(stack, msg.c_str());
  stk_except_setStopData(stack, data.c_str());
  stk_except_setRetValue(stack, value.c_str());
  msg = data = value = "changed";
  stk_except_setRetValue(stack, nullptr);  // keeps the value
  stk_except_setRetCode(stack, 4);
  stk_except_setResumeAction(stack, 11);
  stk_except_setExitCode(stack, 64731);
  stk_except_setStopCode(stack, 7);
  stk_except_setBasicErr(stack, 8);
  stk_except_setKeyType(stack, 12);
  stk_except_setKeyValue(stack, 190);
  EXPECT_STREQ(stk_except_errMsg(stack), "message");
  EXPECT_STREQ(stk_except_stopData(stack), "data");
  EXPECT_STREQ(stk_except_retValue(stack), "value");
  EXPECT_EQ(stk_except_retCode(stack), 4);
  EXPECT_EQ(stk_except_resumeAction(stack), 11);
  EXPECT_EQ(stk_except_exitCode(stack), 64731);
  EXPECT_EQ(stk_except_stopCode(stack), 7);
  EXPECT_EQ(stk_except_basicErr(stack), 8);
  EXPECT_EQ(stk_except_keyType(stack), 12);
  EXPECT_EQ(stk_except_keyValue(stack), 190);
  stk_except_setErrMsg(stack, nullptr);
  EXPECT_EQ(stk_except_errMsg(stack), nullptr);
  ASSERT_NE(stk_except_addField(stack, "extra", "1"), nullptr);
  EXPECT_EQ(items().back(), (std::pair<std::string, std::string>{"extra", "1"}));
}

TEST_F(Exc, AMaskTakesTheCategoriesOfItsOwnNameOnly) {
  ASSERT_EQ(stk_except_pushRoutine(stack, &routines[0], "veqsys=1000,nusk=0110", 1), 1);
  STK_EXCEPT_ROUTINE *r = stk_except_topRoutine(stack);
  EXPECT_EQ(stk_except_routine(r), &routines[0]);
  EXPECT_EQ(stk_except_categorymask(r, "nusk"), 0x0110);
  EXPECT_EQ(stk_except_categorymask(r, "veqsys"), 0x1000);
  EXPECT_EQ(stk_except_categorymask(r, "sys"), 0) << "no match inside veqsys";
  EXPECT_EQ(stk_except_categorymask(r, "nus"), 0);
  struct Case {
    const char *name;
    uint16_t category;
    bool taken;
  } cases[] = {
      {"nusk", 256, true}, {"nusk", 16, true},    {"nusk", 4096, false}, {"nusk", 1, false},
      {"veqsys", 4096, true}, {"sys", 4096, false}, {"dll", 256, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(stk_except_getRoutine(stack, c.name, c.category) == r, c.taken) << c.name << " " << c.category;
}

TEST_F(Exc, NamesOfAnyLengthMatchTheirOwnEntryInFull) {
  const std::string longName(300, 'n'), prefix(40, 'n');
  const std::string mask = prefix + "=1," + longName + "=100";
  ASSERT_EQ(stk_except_pushRoutine(stack, nullptr, mask.c_str(), 1), 1);
  STK_EXCEPT_ROUTINE *r = stk_except_topRoutine(stack);
  EXPECT_EQ(stk_except_categorymask(r, longName.c_str()), 0x100);
  EXPECT_EQ(stk_except_categorymask(r, prefix.c_str()), 0x1);
  EXPECT_EQ(stk_except_categorymask(r, (longName + "x").c_str()), 0);
  EXPECT_EQ(stk_except_getRoutine(stack, longName.c_str(), 256), r);
}

TEST_F(Exc, RoutinesOfALevelGoFromTheTopDown) {
  ASSERT_EQ(stk_except_pushRoutine(stack, &routines[3], "a=1", 3), 1);
  ASSERT_EQ(stk_except_pushRoutine(stack, &routines[2], "a=1", 3), 1);
  ASSERT_EQ(stk_except_pushRoutine(stack, &routines[5], "a=1", 5), 1);
  EXPECT_EQ(levels(), (std::vector<int16_t>{5, 3, 3}));
  EXPECT_EQ(stk_except_popRoutine(stack, 3), 1);
  EXPECT_EQ(stk_except_routine(stk_except_nextRoutine(stack, stk_except_topRoutine(stack))), &routines[3])
      << "the upper level-3 frame went first";
  EXPECT_EQ(stk_except_popRoutine(stack, 3), 1);
  EXPECT_EQ(stk_except_popRoutine(stack, 3), 0);
  EXPECT_EQ(levels(), (std::vector<int16_t>{5}));
  EXPECT_EQ(stk_except_popRoutine(stack, 0), 1) << "level 0 takes the top";
  EXPECT_EQ(stk_except_popRoutine(stack, 0), 0);
}

TEST_F(Exc, CutRoutinesArePastedBackInTheirOrder) {
  for (int i = 1; i <= 4; ++i) ASSERT_EQ(stk_except_pushRoutine(stack, &routines[i], "x=1", int16_t(i)), 1);
  STK_EXCEPT_ROUTINE *top = stk_except_topRoutine(stack);
  STK_EXCEPT_ROUTINE *second = stk_except_nextRoutine(stack, top);
  EXPECT_EQ(stk_except_cutRoutines(stack, top, second), top);
  EXPECT_EQ(levels(), (std::vector<int16_t>{2, 1}));
  EXPECT_EQ(stk_except_getRoutine(stack, "x", 1), stk_except_topRoutine(stack)) << "an outer one answers now";
  EXPECT_EQ(stk_except_pasteRoutines(stack, top), stack);
  EXPECT_EQ(levels(), (std::vector<int16_t>{4, 3, 2, 1}));
  EXPECT_EQ(stk_except_cutRoutines(stack, top, nullptr), nullptr);
}

TEST_F(Exc, AMaskThatCannotBeCopiedLinksNothing) {
  const size_t before = veqtest::blocksInUse(comGstate(comGetDllHandle()));
  ASSERT_EQ(stk_except_pushRoutine(stack, nullptr, "a=1", 1), 1);
  EXPECT_GT(veqtest::blocksInUse(comGstate(comGetDllHandle())), before);
  EXPECT_EQ(stk_except_popRoutine(stack, 1), 1);
  EXPECT_EQ(veqtest::blocksInUse(comGstate(comGetDllHandle())), before) << "the mask's copy is freed";

  COM_DLL *own = comGetDllHandle();
  COM_DLL *bare = comxOpenDll();  // a context whose memory manager refuses
  ASSERT_NE(bare, nullptr);
  comSetDllHandle(bare);
  EXPECT_EQ(stk_except_pushRoutine(stack, nullptr, "a=1", 1), 0);
  comSetDllHandle(own);
  comxCloseDll(bare);
  EXPECT_EQ(stk_except_topRoutine(stack), nullptr);
  EXPECT_EQ(stk_except_popRoutine(stack, 0), 0);
}

TEST(ExcDialogue, EachDialogueHasItsOwnStackAndTheCurrentOneIsFoundThroughTheBridge) {
  ASSERT_NE(comOpenDll(), nullptr);
  KOZ_PB *pb = nullptr;
  ASSERT_EQ(hoi_pball(&pb, 0), 0);
  ASSERT_EQ(hoi_ddstart(pb), 0);
  COM_RTBRIDGE bridge{};
  EXPECT_EQ(com_getExceptStack(), nullptr) << "no bridge";
  hoi_rtbridge(&bridge);
  comSetRtBridge(&bridge);
  HOI_DD *first = hoi_cddr()->cur;
  ASSERT_NE(first->excStack, nullptr);
  EXPECT_EQ(com_getExceptStack(), first->excStack);
  HOI_DD *second = hoi_ddopen(pb, 1);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second->excStack, nullptr);
  EXPECT_NE(second->excStack, first->excStack);
  ASSERT_EQ(stk_except_pushExceptBasrc(nullptr, "on-first", 256, 1, "", 1, nullptr), 1);
  hoi_ucur(second, first);
  EXPECT_EQ(com_getExceptStack(), second->excStack);
  EXPECT_EQ(stk_except_topExcept(nullptr), nullptr) << "the second dialogue's stack is empty";
  hoi_ucur(first, second);
  EXPECT_STREQ(stk_except_name(nullptr), "on-first");
  comSetRtBridge(nullptr);
  hoi_ddend();
  hoi_pbfree(&pb);
  comCloseDll();
}

}  // namespace

// The count of records marked new follows every push, pop, handling and
// deletion on any stack: never below what the stacks hold (a statement loop
// trusting a zero would miss a raise), never above it once they are gone.
TEST_F(Exc, RecordsMarkedNewAreCountedOverAllStacks) {
  enum Op { Push, Pop, Handle, Renew };
  struct Step {
    int stack;
    Op op;
  };
  const std::vector<std::vector<Step>> runs = {
      {{0, Push}, {0, Pop}},
      {{0, Push}, {0, Push}, {0, Push}, {0, Handle}, {0, Pop}},
      {{0, Push}, {0, Handle}, {0, Push}, {0, Handle}, {0, Handle}, {0, Pop}, {0, Pop}, {0, Pop}},
      {{0, Push}, {1, Push}, {1, Push}, {0, Handle}, {1, Pop}, {1, Handle}},
      {{0, Push}, {0, Push}, {1, Push}, {0, Renew}, {1, Renew}},  // deleted with new records
      {{1, Handle}, {1, Pop}, {0, Push}, {0, Handle}, {0, Renew}},
  };
  for (size_t run = 0; run < runs.size(); ++run) {
    STK_EXCEPT *stacks[2] = {stack, stk_except_new()};
    ASSERT_NE(stacks[1], nullptr);
    std::vector<bool> model[2];  // the marks, top first
    const int32_t base = stk_except_newRecords();
    for (size_t i = 0; i < runs[run].size(); ++i) {
      const Step &s = runs[run][i];
      STK_EXCEPT *&st = stacks[s.stack];
      std::vector<bool> &m = model[s.stack];
      switch (s.op) {
        case Push:
          ASSERT_EQ(stk_except_pushExceptRetc(st, "e", 256, 1, "", 1, nullptr), 1);
          m.insert(m.begin(), true);
          break;
        case Pop:
          EXPECT_EQ(stk_except_popExcept(st), m.empty() ? 0 : 1);
          if (!m.empty()) m.erase(m.begin());
          break;
        case Handle:
          stk_except_HandleNewExceptions(st);
          while (m.size() > 1 && m[1]) m.erase(m.begin());
          if (!m.empty()) m[0] = false;
          break;
        case Renew:
          stk_except_delete(st);
          st = stk_except_new();
          if (s.stack == 0) stack = st;  // the fixture deletes it
          ASSERT_NE(st, nullptr);
          m.clear();
          break;
      }
      int32_t marked = 0;
      for (const auto &each : model)
        for (bool b : each) marked += b ? 1 : 0;
      EXPECT_EQ(stk_except_newRecords() - base, marked) << "run " << run << " step " << i;
      for (int k = 0; k < 2; ++k)
        EXPECT_EQ(stk_except_IsNew(stacks[k]), !model[k].empty() && model[k][0] ? 1 : 0)
            << "run " << run << " step " << i << " stack " << k;
    }
    stk_except_delete(stacks[1]);
  }
}
