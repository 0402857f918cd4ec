// TRACE32's exports: every name has its ordinal in veq_ordinals, the
// module carries its ident record, and the diagnostic text is empty.
#include <cstring>

#include "veq/kernel/module.h"
#include "veq/trace32.h"

namespace trc_exports_test {

TEST(Trace32Exports, NamesAndOrdinals) {
  veq::kernel::module m;
  ASSERT_EQ(veq::kernel::module::load("TRACE32", m), veq::kernel::err::ok);
  const char *const names[] = {"Diagnostics",  "TRC_incLevel", "UserVerbose",   "TRC_setLevel",   "ActiveUsers",
                               "TIME_current", "ChangeVerbose", "TRC_levelAddr", "TRC_tp",         "TIME_currentStr",
                               "UserPid",      "TRC_lock",     "TRC_init",      "TIME_str",       "UserIndex",
                               "TRC_getpid",   "TRC_printf",   "TRC_unlock",    "SignOnTime"};
  for (uint32_t i = 0; i < 19; ++i) {
    void *byName = m.symbol(names[i]);
    ASSERT_NE(byName, nullptr) << names[i];
    EXPECT_EQ(m.symbol(i + 1), byName) << names[i];
  }
  EXPECT_EQ(m.symbol(uint32_t{20}), nullptr);
  EXPECT_NE(m.symbol("veq_ident"), nullptr);
  char text[16] = "stale";
  EXPECT_EQ(Diagnostics(text), 0);
  EXPECT_STREQ(text, "");
}

TEST(Trace32Exports, TimeTextOfACalendarTime) {
  const std::time_t t = 1000000000;
  char want[32];
  std::strftime(want, sizeof want, "%m/%d/%y %H:%M:%S", std::localtime(&t));
  EXPECT_STREQ(TIME_str(1000000000), want);
  trc_set_time_source([] { return 1000000000L; });
  EXPECT_EQ(TIME_current(), 1000000000L);
  EXPECT_STREQ(TIME_currentStr(), want);
  trc_set_time_source(nullptr);
}

}  // namespace trc_exports_test
