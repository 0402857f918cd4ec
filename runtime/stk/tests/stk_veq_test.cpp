// The object stack: frames and their names, the parameter buffer a buffer
// set opens and closes, the buffer ids of the topmost buffer set, and the
// current stack.
#include <gtest/gtest.h>

#include <string>

#include "mem_probe.h"
#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/stk_veq.h"

namespace {

class Stk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(comOpenDll(), nullptr);
    stack = stk_veq_new();
    ASSERT_NE(stack, nullptr);
    dial = tlv_openUsr("dial", 0, 512);
    sect = tlv_openUsr("sect", 0, 512);
    local = tlv_openUsr("local", 0, 512);
  }
  void TearDown() override {
    stk_veq_delete(stack);
    tlv_close(dial);
    tlv_close(sect);
    tlv_close(local);
    comSetVeqStack(nullptr);
    comCloseDll();
  }
  int depth() const {
    int n = 0;
    for (STK_VEQ_FRAME *f = stk_veq_top(stack); f != nullptr; f = stk_veq_next(stack, f)) ++n;
    return n;
  }
  size_t blocks() const { return veqtest::blocksInUse(comGstate(comGetDllHandle())); }
  STK_VEQ *stack = nullptr;
  TLV_ADM *dial = nullptr, *sect = nullptr, *local = nullptr;
};

TEST_F(Stk, ABufferSetOpensAParameterBufferNumberedByTheFramesBelowAndClosesItAtPop) {
  ASSERT_EQ(stk_veq_pushStartModel(stack, "APPL", "M"), 1);
  ASSERT_EQ(stk_veq_pushBufferSetNoParam(stack, dial, sect, local, sect), 1);
  ASSERT_EQ(stk_veq_pushStepObj(stack, "s1", 'B'), 1);
  ASSERT_EQ(tlv_gbid("##Param0003", 0, 0), nullptr);
  ASSERT_EQ(stk_veq_pushBufferSet(stack, dial, sect, local, sect), 1);
  TLV_ADM *param = tlv_gbid("##Param0003", 0, 0);
  ASSERT_NE(param, nullptr);
  EXPECT_EQ(stk_veq_paramId(stack), param);
  EXPECT_EQ(stk_veq_pop(stack), 1);
  EXPECT_EQ(tlv_gbid("##Param0003", 0, 0), nullptr);
  EXPECT_EQ(stk_veq_paramId(stack), nullptr) << "the buffer set below has none";
}

TEST_F(Stk, NamesUpTo63CharactersStayInTheFrameLongerOnesAreAllocatedAndFreed) {
  const std::string n63(63, 'a'), n64(64, 'b');
  const size_t before = blocks();
  ASSERT_EQ(stk_veq_pushLocalSubr(stack, n63.c_str()), 1);
  STK_VEQ_FRAME *f = stk_veq_top(stack);
  const char *text = stk_veq_text(f);
  EXPECT_EQ(text, n63);
  EXPECT_TRUE(text > reinterpret_cast<const char *>(f) && text < reinterpret_cast<const char *>(f) + 256);
  EXPECT_EQ(blocks(), before);

  ASSERT_EQ(stk_veq_pushLocalSubr(stack, n64.c_str()), 1);
  f = stk_veq_top(stack);
  text = stk_veq_text(f);
  EXPECT_EQ(text, n64);
  EXPECT_FALSE(text > reinterpret_cast<const char *>(f) && text < reinterpret_cast<const char *>(f) + 256);
  EXPECT_EQ(blocks(), before + 1);
  EXPECT_EQ(stk_veq_pop(stack), 1);
  EXPECT_EQ(blocks(), before);
  EXPECT_EQ(stk_veq_text(stk_veq_top(stack)), n63);
}

TEST_F(Stk, WhenALongNameFindsNoMemoryThePushLeavesTheStackAsItWas) {
  ASSERT_EQ(stk_veq_pushEventSubr(stack), 1);
  // A context without a memory manager refuses every allocation; the frame
  // pool made before still has blocks.
  COM_DLL *own = comGetDllHandle();
  COM_DLL *bare = comxOpenDll();
  ASSERT_NE(bare, nullptr);
  comSetDllHandle(bare);
  EXPECT_EQ(stk_veq_pushLocalSubr(stack, std::string(100, 'x').c_str()), 0);
  EXPECT_EQ(stk_veq_pushLocalSubr(stack, "short"), 1) << "the frame block went back";
  comSetDllHandle(own);
  comxCloseDll(bare);
  EXPECT_EQ(depth(), 2);
  EXPECT_STREQ(stk_veq_text(stk_veq_top(stack)), "short");
}

TEST_F(Stk, BufferIdsComeFromTheTopmostBufferSetBelowNamedFrames) {
  EXPECT_EQ(stk_veq_dialId(stack), nullptr) << "no buffer set at all";
  ASSERT_EQ(stk_veq_pushStepObj(stack, "s", 'D'), 1);
  EXPECT_EQ(stk_veq_dialId(stack), nullptr);
  EXPECT_EQ(stk_veq_currDefaultId(stack), nullptr);
  EXPECT_EQ(stk_veq_setCurrLocalId(stack, local), nullptr);

  ASSERT_EQ(stk_veq_pushBufferSetNoParam(stack, dial, sect, local, sect), 1);
  ASSERT_EQ(stk_veq_pushStepGuard(stack, "s"), 1);
  ASSERT_EQ(stk_veq_pushDboxPre(stack, "D.KOZ", "BOX", "ok"), 1);
  EXPECT_EQ(stk_veq_dialId(stack), dial);
  EXPECT_EQ(stk_veq_sectId(stack), sect);
  EXPECT_EQ(stk_veq_localId(stack), local);
  EXPECT_EQ(stk_veq_currLocalId(stack), local);
  EXPECT_EQ(stk_veq_defaultId(stack), sect);
  EXPECT_EQ(stk_veq_currDefaultId(stack), sect);
  EXPECT_EQ(stk_veq_paramId(stack), nullptr);

  // Switching the current buffers leaves the frame's own ones.
  STK_VEQ_FRAME *set = stk_veq_topBuffer(stack);
  EXPECT_EQ(stk_veq_setCurrDefaultId(stack, local), set);
  EXPECT_EQ(stk_veq_setCurrLocalId(stack, dial), set);
  EXPECT_EQ(stk_veq_currDefaultId(stack), local);
  EXPECT_EQ(stk_veq_defaultId(stack), sect);
  EXPECT_EQ(stk_veq_cDefBufId(set), local);
  EXPECT_EQ(stk_veq_cLocBufId(set), dial);
  EXPECT_EQ(stk_veq_dialBufId(set), dial);
  EXPECT_EQ(stk_veq_cDefBufId(stk_veq_top(stack)), nullptr) << "a named frame carries no buffers";
  EXPECT_EQ(stk_veq_type(stk_veq_top(stack)), STK_VEQ_DBOXPRE);
  EXPECT_EQ(stk_veq_type(nullptr), 0);
  EXPECT_EQ(stk_veq_text(nullptr), nullptr);
}

TEST_F(Stk, SetParamIdClosesOnlyABufferTheFrameOwns) {
  ASSERT_EQ(stk_veq_pushBufferSet(stack, dial, sect, local, sect), 1);
  ASSERT_NE(tlv_gbid("##Param0000", 0, 0), nullptr);
  TLV_ADM *other = tlv_openUsr("other", 0, 512);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(stk_veq_setParamId(stack, other), nullptr);
  EXPECT_EQ(tlv_gbid("##Param0000", 0, 0), nullptr) << "the own buffer is closed";
  EXPECT_EQ(stk_veq_paramId(stack), other);
  EXPECT_NE(stk_veq_setParamId(stack, local), nullptr);
  EXPECT_EQ(tlv_gbid("other", 0, 0), other) << "a borrowed buffer stays open";
  EXPECT_EQ(stk_veq_pop(stack), 1);
  EXPECT_EQ(tlv_gbid("local", 0, 0), local) << "nor is it closed at pop";

  // With the own flag switched on the frame closes what it was given.
  ASSERT_EQ(stk_veq_pushBufferSetNoParam(stack, dial, sect, local, sect), 1);
  EXPECT_NE(stk_veq_setParamId(stack, other), nullptr);
  EXPECT_NE(stk_veq_setParamOn(stack), nullptr);
  EXPECT_EQ(stk_veq_pop(stack), 1);
  EXPECT_EQ(tlv_gbid("other", 0, 0), nullptr);
}

TEST_F(Stk, PoppingAnEmptyStackAnswers0AndTheCountStartsAgain) {
  EXPECT_EQ(stk_veq_pop(stack), 0);
  EXPECT_EQ(stk_veq_popDebug(stack), 0);
  for (int i = 0; i < 25; ++i) ASSERT_EQ(stk_veq_pushViewSubr(stack), 1) << "beyond the pool's first 20";
  EXPECT_EQ(depth(), 25);
  for (int i = 0; i < 25; ++i) ASSERT_EQ(stk_veq_popDebug(stack), 1);
  EXPECT_EQ(stk_veq_pop(stack), 0);
  ASSERT_EQ(stk_veq_pushBufferSet(stack, dial, sect, local, sect), 1);
  EXPECT_NE(tlv_gbid("##Param0000", 0, 0), nullptr);
}

TEST_F(Stk, DeletingAStackClosesItsOwnParameterBuffersAndForgetsItAsCurrent) {
  STK_VEQ *other = stk_veq_new();
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(stk_veq_pushBufferSet(other, dial, sect, local, sect), 1);
  ASSERT_EQ(stk_veq_pushStepPost(other, "x"), 1);
  ASSERT_EQ(stk_veq_pushBufferSet(other, dial, sect, local, sect), 1);
  ASSERT_NE(tlv_gbid("##Param0000", 0, 0), nullptr);
  ASSERT_NE(tlv_gbid("##Param0002", 0, 0), nullptr);
  comSetVeqStack(other);
  EXPECT_EQ(stk_veq_delete(other), 0);
  EXPECT_EQ(tlv_gbid("##Param0000", 0, 0), nullptr);
  EXPECT_EQ(tlv_gbid("##Param0002", 0, 0), nullptr);
  EXPECT_EQ(comGetVeqStack(), nullptr);
  EXPECT_EQ(stk_veq_delete(nullptr), 0);
}

TEST_F(Stk, ANullStackMeansTheCurrentOneAndWithoutOneNothingHappens) {
  EXPECT_EQ(stk_veq_pushEventSubr(nullptr), 0);
  EXPECT_EQ(stk_veq_pushBufferSet(nullptr, dial, sect, local, sect), 0);
  EXPECT_EQ(stk_veq_pop(nullptr), 0);
  EXPECT_EQ(stk_veq_top(nullptr), nullptr);
  EXPECT_EQ(stk_veq_dialId(nullptr), nullptr);
  EXPECT_EQ(stk_veq_setDialId(nullptr, dial), nullptr);
  EXPECT_EQ(tlv_gbid("##Param0000", 0, 0), nullptr);

  comSetVeqStack(stack);
  EXPECT_EQ(stk_veq_pushBufferSetNoParam(nullptr, dial, sect, local, sect), 1);
  EXPECT_EQ(stk_veq_pushFilingSubr(nullptr), 1);
  EXPECT_EQ(stk_veq_pushDDESubr(nullptr), 1);
  EXPECT_EQ(stk_veq_type(stk_veq_top(stack)), STK_VEQ_DDESUBR);
  EXPECT_EQ(stk_veq_dialId(nullptr), dial);
  EXPECT_EQ(depth(), 3);
}

struct NameCase {
  int (*push)(STK_VEQ *);
  int kind;
  const char *name;  // null: no name
  int stepType;
};

int startModel(STK_VEQ *s) { return stk_veq_pushStartModel(s, "SYS.ABC", "OBJ"); }
int eventModel(STK_VEQ *s) { return stk_veq_pushEventModel(s, "EV", "M"); }
int subModel(STK_VEQ *s) { return stk_veq_pushSubModel(s, "APPL.OBJ", "M", "st1"); }
int subModelNoStep(STK_VEQ *s) { return stk_veq_pushSubModel(s, "APPL.OBJ", "M", nullptr); }
int stdSubr(STK_VEQ *s) { return stk_veq_pushStdSubr(s, "APPL.KOZ", "OBJ", "calc"); }
int sdpNoDir(STK_VEQ *s) { return stk_veq_pushSdpSubr(s, nullptr, "OBJ", "calc"); }
int nuskEmptyDir(STK_VEQ *s) { return stk_veq_pushNuskSubr(s, "", "G", "r"); }
int menu(STK_VEQ *s) { return stk_veq_pushMenuSubr(s, "D.X", "SK", 2, 7); }
int menuNoDir(STK_VEQ *s) { return stk_veq_pushMenuSubr(s, nullptr, "SK", 2, 7); }
int stepObj(STK_VEQ *s) { return stk_veq_pushStepObj(s, "enter", 'B'); }
int stepNoName(STK_VEQ *s) { return stk_veq_pushStepPre(s, nullptr); }
int stepEmptyName(STK_VEQ *s) { return stk_veq_pushStepPreSect(s, ""); }
int dboxObj(STK_VEQ *s) { return stk_veq_pushDboxObj(s, "BOXES.KOZ", "B1"); }
int dboxSubr(STK_VEQ *s) { return stk_veq_pushDboxSubr(s, "BOXES", "B1", "init"); }
int dboxNoControl(STK_VEQ *s) { return stk_veq_pushDboxDragDrop(s, "BOXES", "B1", nullptr); }
int dataSect(STK_VEQ *s) { return stk_veq_pushDataSectObj(s, "", ""); }
int preField(STK_VEQ *s) { return stk_veq_pushDataSectPreField(s, "S.KOZ", "DS", "amount"); }
int postFieldNoField(STK_VEQ *s) { return stk_veq_pushDataSectPostField(s, "S.KOZ", "DS", ""); }
int printSubr(STK_VEQ *s) { return stk_veq_pushPrintSubr(s); }
int bcrSubr(STK_VEQ *s) { return stk_veq_pushBCRSubr(s); }

// The stamp lets a caller keep what the getters answered: every change of
// the frames or of the buffer ids gives a new one, reads keep it, and a
// stack made again at the same address never has an earlier stamp.
TEST_F(Stk, EveryChangeOfTheFramesOrTheirBufferIdsGivesANewStamp) {
  struct Case {
    const char *what;
    void (*op)(STK_VEQ *s, TLV_ADM *other);
  };
  const Case cases[] = {
      {"buffer set pushed", [](STK_VEQ *s, TLV_ADM *o) { ASSERT_EQ(stk_veq_pushBufferSet(s, o, o, o, o), 1); }},
      {"buffer set without parameters pushed",
       [](STK_VEQ *s, TLV_ADM *o) { ASSERT_EQ(stk_veq_pushBufferSetNoParam(s, o, o, o, o), 1); }},
      {"named frame pushed", [](STK_VEQ *s, TLV_ADM *) { ASSERT_EQ(stk_veq_pushStepObj(s, "s1", 'B'), 1); }},
      {"pop", [](STK_VEQ *s, TLV_ADM *) { ASSERT_EQ(stk_veq_pop(s), 1); }},
      {"dialogue buffer set", [](STK_VEQ *s, TLV_ADM *o) { ASSERT_NE(stk_veq_setDialId(s, o), nullptr); }},
      {"section buffer set", [](STK_VEQ *s, TLV_ADM *o) { ASSERT_NE(stk_veq_setSectId(s, o), nullptr); }},
      {"local buffer set", [](STK_VEQ *s, TLV_ADM *o) { ASSERT_NE(stk_veq_setLocalId(s, o), nullptr); }},
      {"current local buffer set", [](STK_VEQ *s, TLV_ADM *o) { ASSERT_NE(stk_veq_setCurrLocalId(s, o), nullptr); }},
      {"default buffer set", [](STK_VEQ *s, TLV_ADM *o) { ASSERT_NE(stk_veq_setDefaultId(s, o), nullptr); }},
      {"current default buffer set",
       [](STK_VEQ *s, TLV_ADM *o) { ASSERT_NE(stk_veq_setCurrDefaultId(s, o), nullptr); }},
      {"parameter buffer set", [](STK_VEQ *s, TLV_ADM *o) { ASSERT_NE(stk_veq_setParamId(s, o), nullptr); }},
      {"current default buffer set through the current stack",
       [](STK_VEQ *, TLV_ADM *o) { ASSERT_NE(stk_veq_setCurrDefaultId(nullptr, o), nullptr); }},
  };
  TLV_ADM *other = tlv_openUsr("other", 0, 512);
  comSetVeqStack(stack);
  for (const Case &c : cases) {
    ASSERT_EQ(stk_veq_pushBufferSetNoParam(stack, dial, sect, local, sect), 1);
    ASSERT_EQ(stk_veq_pushStepObj(stack, "s0", 'B'), 1);
    const uint64_t before = stk_veq_stamp(stack);
    EXPECT_NE(before, 0u);
    // Reads keep it.
    stk_veq_topBuffer(stack);
    stk_veq_cDefBufId(stk_veq_topBuffer(nullptr));
    stk_veq_sectId(stack);
    EXPECT_EQ(stk_veq_stamp(stack), before) << c.what << ": a read";
    c.op(stack, other);
    EXPECT_NE(stk_veq_stamp(stack), before) << c.what;
    EXPECT_EQ(stk_veq_stamp(nullptr), stk_veq_stamp(stack)) << c.what << ": the current stack";
    while (stk_veq_pop(stack) != 0) {
    }
  }
  const uint64_t last = stk_veq_stamp(stack);
  STK_VEQ *old = stack;
  stk_veq_delete(stack);
  EXPECT_EQ(stk_veq_stamp(nullptr), 0u) << "no current stack";
  stack = stk_veq_new();
  ASSERT_NE(stack, nullptr);
  if (stack == old) {
    EXPECT_GT(stk_veq_stamp(stack), last) << "made again at the same address";
  }
  EXPECT_NE(stk_veq_stamp(stack), last);
  tlv_close(other);
}

TEST_F(Stk, NamedFramesComposeTheirNamesWithTheDirectoryCutAtItsDot) {
  const NameCase cases[] = {
      {startModel, STK_VEQ_STARTMODEL, "SYS.OBJ", 0},
      {eventModel, STK_VEQ_EVENTMODEL, "EV.M", 0},
      {subModel, STK_VEQ_SUBMODEL, "APPL.M.st1", 0},
      {subModelNoStep, STK_VEQ_SUBMODEL, "APPL.M", 0},
      {stdSubr, STK_VEQ_STDSUBR, "APPL.OBJ.calc", 0},
      {sdpNoDir, STK_VEQ_SDPSUBR, "OBJ.calc", 0},
      {nuskEmptyDir, STK_VEQ_NUSKSUBR, "G.r", 0},
      {menu, STK_VEQ_MENUSUBR, "D.SK.2.7", 0},
      {menuNoDir, STK_VEQ_MENUSUBR, "SK.2.7", 0},
      {stepObj, STK_VEQ_STEPOBJ, "enter", 'B'},
      {stepNoName, STK_VEQ_STEPPRE, STK_VEQ_NOSTEP, 0},
      {stepEmptyName, STK_VEQ_STEPPRESECT, STK_VEQ_NOSTEP, 0},
      {dboxObj, STK_VEQ_DBOXOBJ, "BOXES.B1", 0},
      {dboxSubr, STK_VEQ_DBOXSUBR, "BOXES.B1.init", 0},
      {dboxNoControl, STK_VEQ_DBOXDRAGDROP, "BOXES.B1", 0},
      {dataSect, STK_VEQ_DATASECTOBJ, ".", 0},
      {preField, STK_VEQ_DATASECTPREFIELD, "S.DS.amount", 0},
      {postFieldNoField, STK_VEQ_DATASECTPOSTFIELD, "S.DS", 0},
      {printSubr, STK_VEQ_PRINTSUBR, nullptr, 0},
      {bcrSubr, STK_VEQ_BCRSUBR, nullptr, 0},
  };
  for (const NameCase &c : cases) {
    ASSERT_EQ(c.push(stack), 1);
    STK_VEQ_FRAME *f = stk_veq_top(stack);
    EXPECT_EQ(stk_veq_type(f), c.kind);
    if (c.name == nullptr)
      EXPECT_EQ(stk_veq_text(f), nullptr) << c.kind;
    else
      EXPECT_STREQ(stk_veq_text(f), c.name) << c.kind;
    EXPECT_EQ(stk_veq_stepType(f), c.stepType) << c.kind;
    EXPECT_EQ(stk_veq_dialBufId(f), nullptr);
  }
}

TEST_F(Stk, ComposedNamesAreCutAt255Characters) {
  const std::string dir(300, 'd'), obj(100, 'o');
  ASSERT_EQ(stk_veq_pushStdSubr(stack, dir.c_str(), obj.c_str(), "r"), 1);
  const std::string name = stk_veq_text(stk_veq_top(stack));
  EXPECT_EQ(name.size(), 255u);
  EXPECT_EQ(name, std::string(255, 'd'));
  ASSERT_EQ(stk_veq_pushStdSubr(stack, "D", obj.c_str(), std::string(200, 'r').c_str()), 1);
  const std::string second = stk_veq_text(stk_veq_top(stack));
  EXPECT_EQ(second, ("D." + obj + "." + std::string(200, 'r')).substr(0, 255));
}

}  // namespace
