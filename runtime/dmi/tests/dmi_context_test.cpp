// The runtime context opened, used and closed again in one process: the
// user function-key table that a model's modes write lives in the
// context's buffers, so the runtime's end must take it along even when the
// window handler never started (a run in the background); the next
// context then starts a table of its own instead of writing into a freed
// one.
#include <gtest/gtest.h>

#include <cstdint>

#include "veq/bind.h"
#include "veq/vth.h"
#include "veq/vth_key.h"

namespace {

TEST(DmiContext, TheFunctionKeyTableEndsWithTheRuntime) {
  const uint8_t keys[2] = {8, 5};
  for (int round = 0; round < 3; ++round) {
    ASSERT_NE(comOpenDll(), nullptr) << round;
    EXPECT_EQ(vth_ufktTable(), nullptr) << round << ": a table left from the context before";
    EXPECT_EQ(vth_ufkt(2, 0xC408, 2, keys), 0) << round;
    ASSERT_NE(vth_ufktTable(), nullptr) << round;
    EXPECT_EQ(vth_kill(nullptr), 0) << round;  // the runtime's end, no window handler started
    EXPECT_EQ(vth_ufktTable(), nullptr) << round;
    comCloseDll();
  }
}

}  // namespace

#include "dmi_fixture.h"
#include "veq/srh.h"

namespace {

// The interpreter's end ends the document filing handler and frees its
// block before the buffer "veqdoc" goes.
class DmiFiling : public DmiTest {};

TEST_F(DmiFiling, TheInterpretersEndEndsTheFilingHandler) {
  ASSERT_NE(dmi_global, nullptr);
  ASSERT_EQ(srh_sr(1, nullptr, &dmi_global->filing), 0);
  EXPECT_NE(srh_level(), nullptr);
  EXPECT_EQ(dmi_kill(dd()), 0);
  EXPECT_EQ(dmi_global, nullptr);
  EXPECT_EQ(srh_level(), nullptr);
}

}  // namespace
