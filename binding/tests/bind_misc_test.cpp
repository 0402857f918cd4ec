// The small functions of the binding library: name fallbacks, option
// arguments, the ident line, the vocabulary tables, the current directory
// and the empty table slots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind_misc.h"
#include "veq/osd.h"

namespace {

class BindMisc : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(comOpenDll(), nullptr); }
  void TearDown() override { comCloseDll(); }
};

TEST_F(BindMisc, NamesFallBackToTheSettingThenTheBuiltInName) {
  // The system gives no LAN group here, so the group shows the fallbacks.
  ASSERT_STREQ(osd_net_getGroupName(), "");
  unsetenv("VEQ_GROUPNAME");
  EXPECT_STREQ(com_ggrpnam(), "_VeqGroup_");
  setenv("VEQ_GROUPNAME", "", 1);
  EXPECT_STREQ(com_ggrpnam(), "_VeqGroup_") << "an empty setting does not count";
  setenv("VEQ_GROUPNAME", "TELLERS", 1);
  EXPECT_STREQ(com_ggrpnam(), "TELLERS");
  unsetenv("VEQ_GROUPNAME");

  // The system's answer wins over the setting.
  const std::string node = osd_net_getNodeName();
  setenv("VEQ_NODENAME", "OTHERNODE", 1);
  EXPECT_EQ(std::string(com_gndnam()), node.empty() ? "OTHERNODE" : node);
  unsetenv("VEQ_NODENAME");
  EXPECT_EQ(std::string(com_gndnam()), node.empty() ? "_VeqLocalNode_" : node);
  EXPECT_EQ(std::string(com_ttynam()), std::string(com_gndnam()).substr(0, 30));
  EXPECT_EQ(com_ttynam(), com_ttynam()) << "kept after the first call";

  const std::string user = osd_net_getUserName();
  EXPECT_EQ(std::string(com_gusrnam()), user.empty() ? "_VeqUser_" : user);
}

TEST_F(BindMisc, OptionArgumentsAreFoundInsideLongerWords) {
  char a0[] = "veqrun", a1[] = "X=1", a2[] = "-end", a3[] = "-tools", a4[] = "-mytoolset";
  char *argv[] = {a0, a1, a2, a3, a4, nullptr};
  comSetarg(comGetDllHandle(), 5, argv);
  EXPECT_EQ(com_faopt("tools"), 3);
  EXPECT_EQ(com_faopt("toolset"), 4);
  EXPECT_EQ(com_faopt("veqrun"), 0) << "the program name is no option";
  EXPECT_EQ(com_faopt("X"), 0) << "an argument without '-'";
}

TEST_F(BindMisc, IdentRecordAndIdentLine) {
  EXPECT_STREQ(veq_ident(1), "VEQ");
  EXPECT_STREQ(veq_ident(2), "VEQ");
  EXPECT_STREQ(veq_ident(4), "4.1");
  EXPECT_STREQ(veq_ident(10), "Test version.");
  EXPECT_EQ(veq_ident(0), nullptr);
  EXPECT_EQ(veq_ident(11), nullptr);

  char line[COM_RDATE_MAX];
  EXPECT_EQ(com_rdate("veqtest", line), line);
  const std::string want = std::string("veqtest VEQ ") + veq_ident(3) +
                           " 4.1 43 98-01-19 18:00:00 VEQ-ZORVA Test version.\n";
  EXPECT_EQ(std::string(line), want);

  std::string longName(400, 'n');
  com_rdate(longName.c_str(), line);
  EXPECT_EQ(std::strlen(line), static_cast<size_t>(COM_RDATE_MAX - 1)) << "cut, never overrun";

  const char *texts[] = {"usage: veqtest", "  -date", nullptr};
  testing::internal::CaptureStdout();
  EXPECT_EQ(com_info(texts, "veqtest"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "usage: veqtest\n  -date\n" + want + "\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(com_date("veqtest"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), want + "\n");
}

TEST_F(BindMisc, VocabularyTablesKeepTheirPositions) {
  struct Case {
    int index;
    const char *field;
  } fields[] = {{0, "da"},   {1, "dd"},  {48, "dd"}, {76, "dnbr"}, {99, "p1"}, {100, ""},
                {101, "fs"}, {113, "dod"}, {124, "p"}, {137, "d"}, {160, "co"}, {161, ""}, {-1, ""}};
  for (const Case &c : fields) EXPECT_STREQ(com_dmifid(c.index), c.field) << c.index;
  struct Case2 {
    int index;
    const char *value;
  } values[] = {{0, "al"}, {50, "pa"}, {51, "pa"}, {87, "rmfi"}, {91, "lo"}, {101, "lr"}, {102, ""}};
  for (const Case2 &c : values) EXPECT_STREQ(com_dmialt(c.index), c.value) << c.index;
}

TEST_F(BindMisc, CurrentDirectoryIsReadOnceAndKept) {
  char here[512];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  const char *cwd = com_gcwd();
  ASSERT_NE(cwd, nullptr);
  EXPECT_STREQ(cwd, here);
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_STREQ(com_gcwd(), here) << "kept from the first call";
  ASSERT_EQ(chdir(here), 0);
}

TEST_F(BindMisc, EmptySlotsAndPauses) {
  EXPECT_EQ(com_nullf(), 0);
  EXPECT_EQ(comNullf(), 0);
  EXPECT_EQ(com_nimpl(), 99);
  EXPECT_EQ(comNimpl(), 99);
  EXPECT_EQ(com_msleep(1), 0);
  EXPECT_EQ(com_sleep(0), 0);
  com_i_argx();
  com_Schedule();
}

}  // namespace
