// Interactive main: the start data from the options and VEQ_SDIR/VEQ_SMOD,
// the window list "@veqwin" and the step loop's result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_tbid.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_func.h"
#include "veq/hoi_main.h"
#include "veq/hoi_start.h"

namespace {

class HoiImain : public ::testing::Test {
 protected:
  void start(std::vector<std::string> args, std::vector<std::string> env) {
    args_ = std::move(args);
    env_ = std::move(env);
    env_.push_back("VEQ_OPT=i");
    argv_ = {const_cast<char *>("veqrun")};
    for (auto &a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    envp_.clear();
    for (auto &e : env_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
    ASSERT_EQ(hoi_mstart(static_cast<int>(argv_.size() - 1), argv_.data(), envp_.data()), -1);
    started_ = true;
  }
  void TearDown() override {
    for (KOZ_PB *&pb : blocks_) hoi_pbfree(&pb);
    if (started_) hoi_mend();
  }
  // Opens dialogue 1 on the main block, then new parallel dialogues.
  void openFirst() {
    KOZ_PB *pb = hoi_cddr()->mainPb;
    ASSERT_EQ(hoi_func(0x8000, 0, &pb), 0);
    ASSERT_EQ(hoi_func(0x8002, 0x81, &pb), 0);
  }
  HOI_DD *openParallel(const char *ref, uint32_t extra = 0) {
    KOZ_PB *pb = nullptr;
    EXPECT_EQ(hoi_pball(&pb, 0), 0);
    blocks_.push_back(pb);
    EXPECT_EQ(hoi_func(0x8002, 0x20081 | extra, &pb), 0);
    HOI_DD *dd = hoi_ddget(static_cast<int16_t>(hoi_pbu16(pb, HOI_DIAL_NO)), nullptr);
    if (dd != nullptr) snprintf(dd->refName, sizeof dd->refName, "%s", ref);
    return dd;
  }
  std::string item(TLV_ADM *h, const char *name) {
    char text[64] = {};
    if (tlv_ritem(h, 0xCC00, name, sizeof text - 1, text) < 0) return "<none>";
    return text;
  }
  std::vector<std::string> args_, env_;
  std::vector<char *> argv_, envp_;
  std::vector<KOZ_PB *> blocks_;
  bool started_ = false;
};

TEST_F(HoiImain, StartData) {
  struct Case {
    std::vector<std::string> args, env;
    const char *dir, *model, *ref;
  } cases[] = {
      {{}, {"VEQ_SDIR=bank", "VEQ_SMOD=START,Teller 1"}, "bank", "START", "Teller 1"},
      {{}, {"VEQ_SDIR=\"my dir\" x", "VEQ_SMOD=\"START,Ref\" tail"}, "my dir", "START", "Ref"},
      {{}, {"VEQ_SDIR=bank", "VEQ_SMOD=\"START"}, "bank", "\"START", ""},
      {{}, {"VEQ_SDIR=bank"}, "bank", "", ""},
      {{}, {}, "", "", ""},
      {{"-aobj"}, {"VEQ_SDIR=bank", "VEQ_SMOD=START", "VEQ_DIR=sys"}, "sys", "ACTOBJ", ""},
      {{"-test"}, {"VEQ_SMOD=START"}, "veq", "TEST", ""},
      {{},
       {"VEQ_SDIR=" + std::string(100, 'd'), "VEQ_SMOD=" + std::string(40, 'm') + "," + std::string(40, 'r')},
       "", "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.env));
    start(c.args, c.env);
    HOI_ISTART sd;
    hoi_isdata(&sd);
    if (c.dir[0] == '\0' && c.env.size() == 2) {  // the over-long case: cut to the fields
      EXPECT_EQ(std::string(sd.dir), std::string(81, 'd'));
      EXPECT_EQ(std::string(sd.model), std::string(32, 'm'));
      EXPECT_EQ(std::string(sd.ref), std::string(33, 'r'));
    } else {
      EXPECT_STREQ(sd.dir, c.dir);
      EXPECT_STREQ(sd.model, c.model);
      EXPECT_STREQ(sd.ref, c.ref);
    }
    EXPECT_EQ(sd.param, nullptr);
    hoi_mend();
    started_ = false;
  }
}

TEST_F(HoiImain, WindowListNamesTheParallelDialoguesButDialogueOne) {
  start({}, {});
  openFirst();
  HOI_DD *a = openParallel("first");
  HOI_DD *b = openParallel("second");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // An event dialogue on top of the current group is not listed.
  openParallel("event", 0x40000000);
  TLV_ADM *list = tlv_openUsr("@veqwin", 1, 256);
  ASSERT_NE(list, nullptr);
  tlv_witem(list, 0xCF00, "stale", 2, "x");
  ASSERT_EQ(hoi_iwlist(list), 0);
  // List order: the most recently opened first.
  EXPECT_EQ(item(list, "_w01_t"), "+1");
  EXPECT_EQ(item(list, "_w01_x"), "second");
  EXPECT_EQ(item(list, "_w01_n"), "+" + std::to_string(b->dialNo));
  EXPECT_EQ(item(list, "_w02_t"), "+0");
  EXPECT_EQ(item(list, "_w02_x"), "first");
  EXPECT_EQ(item(list, "_w02_n"), "+" + std::to_string(a->dialNo));
  EXPECT_EQ(item(list, "_w03_x"), "<none>");
  EXPECT_EQ(item(list, "stale"), "<none>");
  tlv_close(list);
}

TEST_F(HoiImain, WindowListStopsAfter98Descriptors) {
  start({}, {});
  openFirst();
  for (int i = 0; i < 99; ++i) ASSERT_NE(openParallel(("d" + std::to_string(i)).c_str()), nullptr);
  TLV_ADM *list = tlv_open(nullptr, 8192, 0, nullptr, 0, nullptr);
  ASSERT_EQ(hoi_iwlist(list), 0);
  EXPECT_EQ(item(list, "_w01_x"), "d98");
  EXPECT_EQ(item(list, "_w98_x"), "d1");
  EXPECT_EQ(item(list, "_w99_x"), "<none>");  // "d0" stands 99th
  tlv_close(list);
}

TEST_F(HoiImain, StepLoopLeavesWhenTheDialogueEnded) {
  start({}, {});
  openFirst();
  HOI_DD *dd = openParallel("m");
  ASSERT_NE(dd, nullptr);
  KOZ_PB *result = nullptr;
  ASSERT_EQ(hoi_pball(&result, 0), 0);
  blocks_.push_back(result);
  // No model runs in the dialogue: the execute answers that it has ended.
  EXPECT_EQ(hoi_iloop(dd->pb, result, 1), 4);
  EXPECT_EQ(static_cast<int16_t>(hoi_pbu16(result, HOI_RC)), 4);
  EXPECT_EQ(static_cast<int32_t>(hoi_pbu32(result, HOI_EXT_RC)), 3);
}

}  // namespace
