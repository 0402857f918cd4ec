// The window build of the error report that veqprint links: a box titled
// with the program's name, "VEQ" without one; the program goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veq/bind_mbox.h"
#include "veq/bind_perr.h"
#include "veq/com.h"
#include "veq/pm_ctl.h"

namespace {

TEST(TdpPerror, TheBoxIsTitledWithTheProgramsName) {
  COM_DLL *ctx = comOpenDll();
  ASSERT_NE(ctx, nullptr);
  const int before = com_boxtext(1);  // no operator: the box is a line on stderr
  struct Case {
    std::vector<const char *> args;
    const char *want;
  } cases[] = {
      {{"veqprint", "x=1"}, "veqprint: ups_init: fih_Open failed\n"},
      {{"/opt/veq/bin/veqprint -d"}, "/opt/veq/bin/veqprint: ups_init: fih_Open failed\n"},
      {{""}, "VEQ: ups_init: fih_Open failed\n"},
      {{}, "VEQ: ups_init: fih_Open failed\n"},
  };
  for (const Case &c : cases) {
    std::vector<char *> argv;
    for (const char *a : c.args) argv.push_back(const_cast<char *>(a));
    argv.push_back(nullptr);
    comSetarg(ctx, static_cast<int>(c.args.size()), argv.data());
    testing::internal::CaptureStderr();
    EXPECT_EQ(com_perror("ups_init: fih_Open failed"), static_cast<int>(MBID_OK));  // it returns
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.want);
  }
  comSetarg(ctx, 0, nullptr);
  com_boxtext(before);
  comCloseDll();
}

}  // namespace
