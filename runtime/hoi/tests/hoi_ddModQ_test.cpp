// Dialogue-model request queue: priority order, the request texts, the
// parameter copy and the action each kind applies to the block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_dd.h"
#include "veq/hoi_ddModQ.h"

namespace {

class HoiDdModQ : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(comOpenDll(), nullptr);
    ASSERT_EQ(hoi_pball(&main_, 0), 0);
    ASSERT_EQ(hoi_ddstart(main_), 0);
    queue_ = hoi_ddModQ_cur();
    ASSERT_NE(queue_, nullptr);
    com_penv("VEQ_EDIR", "evdir");
  }
  void TearDown() override {
    com_denv("VEQ_EDIR");
    com_denv("VEQ_EMOD");
    hoi_ddend();
    hoi_pbfree(&main_);
    comCloseDll();
  }
  // Queues the event model under a name with a priority.
  void exitAs(const char *model, int32_t priority) {
    com_penv("VEQ_EMOD", model);
    ASSERT_EQ(hoi_ddModQ_exit(queue_, priority), 1);
  }
  // Pulls every request and answers their models in order.
  std::vector<std::string> drain(HOI_MODQ *queue) {
    std::vector<std::string> models;
    char dir[HOI_MODQ_DIRSIZE], model[HOI_MODQ_MODELSIZE], ref[HOI_MODQ_REFSIZE];
    while (hoi_ddModQ_pullInfo(queue, dir, model, ref, nullptr, nullptr) == 1) models.emplace_back(model);
    return models;
  }
  int16_t field(uint32_t off) { return static_cast<int16_t>(hoi_pbu16(main_, off)); }
  KOZ_PB *main_ = nullptr;
  HOI_MODQ *queue_ = nullptr;
};

TEST_F(HoiDdModQ, HigherPriorityFirstOlderFirstAmongEquals) {
  exitAs("first", 5);
  ASSERT_EQ(hoi_ddModQ_dialOp(queue_, "d.low", 0, nullptr, nullptr), 1);  // -8000
  exitAs("second", 5);
  EXPECT_EQ(hoi_ddModQ_size(queue_), 3);
  EXPECT_EQ(drain(queue_), (std::vector<std::string>{"first", "second", "low"}));
  EXPECT_EQ(hoi_ddModQ_size(queue_), 0);
}

TEST_F(HoiDdModQ, PrioritiesOfTheKinds) {
  // A dialogue operation of length 5,000 ranks at exactly -7,000: behind a
  // later -6,999, before an equal one queued after it, before -7,001.
  exitAs("below", -7001);
  ASSERT_EQ(hoi_ddModQ_dialOp(queue_, "d.op", 5000, nullptr, nullptr), 1);
  exitAs("equal", -7000);
  exitAs("above", -6999);
  // Exit priorities are cut to 1,000; signals and soft keys rank low.
  ASSERT_EQ(hoi_ddModQ_softKey(queue_, "d.key", 1, 2, nullptr, nullptr), 1);  // -11000
  com_penv("VEQ_EMOD", "signal");
  ASSERT_EQ(hoi_ddModQ_signal(queue_), 1);  // -10000
  exitAs("capped", 50000);
  exitAs("top", 1000);
  EXPECT_EQ(drain(queue_), (std::vector<std::string>{"capped", "top", "above", "op", "equal", "below",
                                                     "signal", "key"}));
}

TEST_F(HoiDdModQ, RequestTexts) {
  struct Case {
    const char *text;
    const char *dir;
    const char *model;
  } cases[] = {
      {"apps.main", "apps", "main"},
      {"nodot", "nodot", ""},
      {nullptr, "", ""},
      {"a.b.c", "a", "b.c"},
      {".m", "", "m"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(hoi_ddModQ_softKey(queue_, c.text, 1, 2, "caller", nullptr), 1);
    char dir[HOI_MODQ_DIRSIZE], model[HOI_MODQ_MODELSIZE], ref[HOI_MODQ_REFSIZE];
    ASSERT_EQ(hoi_ddModQ_pullInfo(queue_, dir, model, ref, nullptr, nullptr), 1);
    EXPECT_STREQ(dir, c.dir);
    EXPECT_STREQ(model, c.model);
    EXPECT_STREQ(ref, "caller");
  }
  // Over-long parts are cut to 81 and 32 characters.
  std::string text = std::string(100, 'd') + "." + std::string(40, 'm');
  std::string ref(40, 'r');
  ASSERT_EQ(hoi_ddModQ_dialOp(queue_, text.c_str(), 1, ref.c_str(), nullptr), 1);
  char dir[HOI_MODQ_DIRSIZE], model[HOI_MODQ_MODELSIZE], cref[HOI_MODQ_REFSIZE];
  ASSERT_EQ(hoi_ddModQ_pullInfo(queue_, dir, model, cref, nullptr, nullptr), 1);
  EXPECT_EQ(std::string(dir), std::string(81, 'd'));
  EXPECT_EQ(std::string(model), std::string(32, 'm'));
  EXPECT_EQ(std::string(cref), std::string(32, 'r'));
}

TEST_F(HoiDdModQ, EventModelComesFromTheEnvironmentOrTheObjectBase) {
  com_penv("VEQ_EMOD", "emod");
  ASSERT_EQ(hoi_ddModQ_exit(queue_, 1), 1);
  com_denv("VEQ_EMOD");
  char base[] = "sysobj";
  hoi_cddr()->objBase = base;
  ASSERT_EQ(hoi_ddModQ_exit(queue_, 0), 1);
  char dir[HOI_MODQ_DIRSIZE], model[HOI_MODQ_MODELSIZE];
  ASSERT_EQ(hoi_ddModQ_pullInfo(queue_, dir, model, nullptr, nullptr, nullptr), 1);
  EXPECT_STREQ(dir, "evdir");
  EXPECT_STREQ(model, "emod");
  ASSERT_EQ(hoi_ddModQ_pullInfo(queue_, dir, model, nullptr, nullptr, nullptr), 1);
  EXPECT_STREQ(dir, "sysobj");
  EXPECT_STREQ(model, "EVENT");
  hoi_cddr()->objBase = nullptr;
}

TEST_F(HoiDdModQ, ParameterBufferIsCopiedAndHandedOver) {
  TLV_ADM *param = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
  TLV_ADM *empty = tlv_open(nullptr, 256, 0, nullptr, 0, nullptr);
  ASSERT_TRUE(param && empty);
  ASSERT_NE(tlv_witem(param, 0xCF00, "p0", 0, "abc"), nullptr);
  ASSERT_EQ(hoi_ddModQ_dialOp(queue_, "d.m", 1, nullptr, param), 1);
  ASSERT_EQ(hoi_ddModQ_dialOp(queue_, "d.m", 1, nullptr, empty), 1);
  tlv_dall(param);  // the queued copy does not follow the caller's buffer

  TLV_ADM *got = nullptr;
  char model[HOI_MODQ_MODELSIZE];
  ASSERT_EQ(hoi_ddModQ_pullInfo(queue_, nullptr, model, nullptr, &got, nullptr), 1);
  ASSERT_NE(got, nullptr);
  EXPECT_NE(got, param);
  EXPECT_NE(tlv_sitem(got, 0xCF00, "p0"), nullptr);
  tlv_close(got);
  ASSERT_EQ(hoi_ddModQ_pullInfo(queue_, nullptr, model, nullptr, &got, nullptr), 1);
  EXPECT_EQ(got, nullptr);
  // Requests left in a queue are freed with it.
  ASSERT_EQ(hoi_ddModQ_dialOp(queue_, "d.m", 1, nullptr, param), 1);
  tlv_close(param);
  tlv_close(empty);
}

TEST_F(HoiDdModQ, EmptyQueueLeavesTheBlockAlone) {
  hoi_pbput16(main_, HOI_RC, 7);
  KOZ_PB before = *main_;
  char model[HOI_MODQ_MODELSIZE] = "x";
  EXPECT_EQ(hoi_ddModQ_pullInfo(queue_, nullptr, model, nullptr, nullptr, main_), 0);
  EXPECT_STREQ(model, "");
  EXPECT_EQ(std::memcmp(&before, main_, sizeof before), 0);
  EXPECT_EQ(hoi_ddModQ_pullInfo(nullptr, nullptr, model, nullptr, nullptr, main_), 0);
}

TEST_F(HoiDdModQ, ActionsAppliedToTheBlock) {
  // Dialogue 2 to switch to and close by reference.
  KOZ_PB *pb = nullptr;
  ASSERT_EQ(hoi_pball(&pb, 0), 0);
  HOI_DD *d2 = hoi_ddopen(pb, 0);
  ASSERT_NE(d2, nullptr);
  std::strcpy(d2->refName, "two");

  EXPECT_EQ(hoi_ddModQ_switchDial("nobody"), 0);
  EXPECT_EQ(hoi_ddModQ_close("nobody"), 0);
  ASSERT_EQ(hoi_ddModQ_switchDial("two"), 1);
  ASSERT_EQ(hoi_ddModQ_nextDial(), 1);
  ASSERT_EQ(hoi_ddModQ_prevDial(), 1);
  ASSERT_EQ(hoi_ddModQ_close("+2"), 1);
  ASSERT_EQ(hoi_ddModQ_close(nullptr), 1);  // the current parallel dialogue: 1
  HOI_MODQ *para = hoi_ddModQ_para();
  EXPECT_EQ(hoi_ddModQ_size(para), 5);

  struct Want {
    int16_t rc, target, direction;
  } wants[] = {
      {7, 2, 2},   // close dialogue 2 (priority 1)
      {7, 1, 1},   // close dialogue 1
      {0, 2, 0},   // switch to dialogue 2
      {0, 0, 1},   // next
      {0, 0, -1},  // previous
  };
  for (const Want &w : wants) {
    hoi_pbput16(main_, HOI_RC, 7);
    hoi_pbput16(main_, HOI_TARGET_DIAL, 99);
    hoi_pbput16(main_, HOI_DIRECTION, 99);
    ASSERT_EQ(hoi_ddModQ_pullInfo(para, nullptr, nullptr, nullptr, nullptr, main_), 1);
    EXPECT_EQ(field(HOI_SAVED_RC), 7);
    EXPECT_EQ(field(HOI_RC), w.rc);
    EXPECT_EQ(field(HOI_TARGET_DIAL), w.target);
    EXPECT_EQ(field(HOI_DIRECTION), w.direction);
  }

  // Soft key: rc 1 and the key; dialogue operation: only target and
  // direction cleared; exit: the block untouched.
  ASSERT_EQ(hoi_ddModQ_softKey(queue_, "d.m", 3, 0x41, nullptr, nullptr), 1);
  ASSERT_EQ(hoi_ddModQ_dialOp(queue_, "d.m", 1, nullptr, nullptr), 1);
  ASSERT_EQ(hoi_ddModQ_exit(queue_, 2000), 1);
  hoi_pbput16(main_, HOI_RC, 5);
  hoi_pbput16(main_, HOI_SAVED_RC, 0);
  KOZ_PB before = *main_;
  ASSERT_EQ(hoi_ddModQ_pullInfo(queue_, nullptr, nullptr, nullptr, nullptr, main_), 1);
  EXPECT_EQ(std::memcmp(&before, main_, sizeof before), 0);
  ASSERT_EQ(hoi_ddModQ_pullInfo(queue_, nullptr, nullptr, nullptr, nullptr, main_), 1);
  EXPECT_EQ(field(HOI_SAVED_RC), 5);
  EXPECT_EQ(field(HOI_RC), 5);
  EXPECT_EQ(field(HOI_TARGET_DIAL), 0);
  EXPECT_EQ(field(HOI_DIRECTION), 0);
  hoi_pbput16(main_, HOI_TARGET_DIAL, 9);
  ASSERT_EQ(hoi_ddModQ_pullInfo(queue_, nullptr, nullptr, nullptr, nullptr, main_), 1);
  EXPECT_EQ(field(HOI_RC), 1);
  EXPECT_EQ(field(HOI_TARGET_DIAL), 0);
  EXPECT_EQ(main_->bytes[HOI_KEY_TYPE], 3);
  EXPECT_EQ(main_->bytes[HOI_KEY_VAL], 0x41);

  hoi_ddend();  // before its block goes
  hoi_pbfree(&pb);
}

}  // namespace
