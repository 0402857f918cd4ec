// The interpreter behind the binding library: com_gsub and com_gosub run
// Basic subroutines of objects through the runtime's bridge, and a system
// event runs the subroutine an application names for it.
#include <gtest/gtest.h>

#include "bas_run.h"
#include "veq/bind_rtb.h"
#include "veq/evt.h"
#include "veq/hoi_dd.h"

namespace {

using namespace bastest;

class Rtb : public Interp {
 protected:
  void SetUp() override {
    Interp::SetUp();
    object("lib", "obj",
           "[sub]\n  #ran = \"sub\"\n"
           "[fails]\n  err \"refused\"\n"
           "[broken]\n  gosub lib.obj.absent\n"
           "[leave]\n  gostep next\n");
  }
};

TEST_F(Rtb, ComGsubRunsARoutineAndAnswers98WhenItEndsInAnErrorState) {
  int kt = 0, kv = 0;
  EXPECT_EQ(com_gsub("lib.koz", "lib.obj.sub", env.dial, env.sect, env.local, &kt, &kv, 0, nullptr), 0);
  EXPECT_EQ(item(env.local, "#ran"), "sub");
  EXPECT_EQ(com_gsub("lib.koz", "obj.fails", env.dial, env.sect, env.local, &kt, &kv, 0, nullptr), 98);
  EXPECT_EQ(com_gsub(nullptr, "lib.obj.broken", env.dial, env.sect, env.local, &kt, &kv, 0, nullptr), 98);
  EXPECT_EQ(com_gsub(nullptr, "lib.obj.leave", env.dial, env.sect, env.local, &kt, &kv, 0, nullptr), 98)
      << "a key for the dialogue is an end state too";
  EXPECT_EQ(kt, 12);
  EXPECT_EQ(kv, 190);
  const std::string tooLong(248, 'x');
  EXPECT_EQ(com_gsub(nullptr, tooLong.c_str(), env.dial, env.sect, env.local, &kt, &kv, 0, nullptr), 51);

  // com_gosub switches the debugger off for the call and on again.
  EXPECT_EQ(com_gosub("lib.obj.sub", env.dial, env.sect, env.local, nullptr), 0);
  EXPECT_EQ(bas_ip_isEnableDebug(), 1);
}

TEST_F(Rtb, TheExitEventHandsBackTheKeyOfItsGostep) {
  HOI_ROOT *root = hoi_cddr();
  TLV_ADM *veqevent = tlv_openUsr("veqevent", 0, 512);
  ASSERT_NE(veqevent, nullptr);
  root->curr = root->globalCurr = env.curr;
  root->veqevent = veqevent;
  root->dial = env.dial;
  int kt = 0, kv = 0;
  EXPECT_EQ(evt_exit(0, &kt, &kv), 0) << "no EXITSUB";
  tlv_witem(env.curr, TLV_TEXT, "EXITSUB", 0, "lib.obj.leave");
  evt_exit(0, &kt, &kv);
  EXPECT_EQ(kt, 12);
  EXPECT_EQ(kv, 190);
  root->curr = root->globalCurr = nullptr;
  root->veqevent = nullptr;
  root->dial = nullptr;
  tlv_close(veqevent);
}

}  // namespace
