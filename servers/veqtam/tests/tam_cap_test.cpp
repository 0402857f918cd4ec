// Capability lines (parsed directly) and the check of administrative
// requests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tam_int.h"

namespace {

TEST(TamCap, LineSyntax) {
  setenv("TAMTEST_DIR", "/srv/x", 1);
  unsetenv("TAMTEST_UNSET");
  struct Case {
    const char *line;
    bool entry;
    const char *name, *fn, *co, *wd;
    std::size_t argc;
  } cases[] = {
      {"srv : fn=prog : co=\"a: b;  c\"", true, "srv", "prog", "a: b;  c", "", 1},
      // The first separator is ';': a ':' behind it belongs to the value.
      {"srv ; fn=prog ; co=a:b ; p1=x", true, "srv", "prog", "a:b", "", 2},
      {"s r v:fn = pr og", true, "srv", "prog", "", "", 1},
      {"   # comment : fn=x", false, "", "", "", "", 0},
      {"  * comment", false, "", "", "", "", 0},
      {"", false, "", "", "", "", 0},
      {"srv:wd=${TAMTEST_DIR}/w:fn=${TAMTEST_UNSET}p", true, "srv", "p", "", "/srv/x/w", 1},
      {"srv:wd=relative", true, "srv", "srv", "", "", 1},
      {"averyveryverylongname:p1=a:p2=b:p4=d", true, "averyveryveryl", "averyveryveryl", "", "", 3},
      {"srv:fn=/opt/veq/bin/server", true, "srv", "/opt/veq/bin/server", "", "", 1},
  };
  for (const Case &c : cases) {
    TAM_CAP e;
    ASSERT_EQ(tam_icap(c.line, e), c.entry) << c.line;
    if (!c.entry) continue;
    EXPECT_EQ(e.name, c.name) << c.line;
    EXPECT_EQ(e.file_name, c.fn) << c.line;
    EXPECT_EQ(e.comment, c.co) << c.line;
    EXPECT_EQ(e.workdir, c.wd) << c.line;
    EXPECT_EQ(e.argv.size(), c.argc) << c.line;
  }
  TAM_CAP e;
  ASSERT_TRUE(tam_icap("srv:fn=/opt/veq/bin/server:p1=one", e));
  EXPECT_EQ(e.argv[0], "server");
  EXPECT_EQ(e.argv[1], "one");
  EXPECT_EQ(e.capline, "srv:fn=/opt/veq/bin/server:p1=one");
}

TEST(TamCap, KeyMeanings) {
  TAM_CAP e;
  ASSERT_TRUE(tam_icap("m:us=multi:as=group:du=perm:mi=4:sc=global:ie=yes:en=A,B", e));
  EXPECT_EQ(e.usage, TAM_US_MULTI);
  EXPECT_EQ(e.assign, TAM_AS_GROUP);
  EXPECT_EQ(e.duration, TAM_DU_PERMANENT);
  EXPECT_EQ(e.maxinst, 4);
  EXPECT_EQ(e.scope, 1);
  EXPECT_EQ(e.inherit, 1);
  EXPECT_EQ(e.envvars, "A,B");
  // Permanent only for multi servers; a terminal kind forces single usage.
  ASSERT_TRUE(tam_icap("s:us=single:du=permanent", e));
  EXPECT_EQ(e.duration, TAM_DU_WHENUSER);
  ASSERT_TRUE(tam_icap("t:us=multi:du=p:tt=user", e));
  EXPECT_EQ(e.usage, TAM_US_SINGLE);
  EXPECT_EQ(e.duration, TAM_DU_WHENUSER);
  EXPECT_EQ(e.termkind, 1);
  ASSERT_TRUE(tam_icap("d:oc=dll", e));
  EXPECT_EQ(e.usage, TAM_US_DLL);
  // Values longer than their key's room are cut.
  ASSERT_TRUE(tam_icap("c:cl=" + std::string(100, 'k'), e));
  EXPECT_EQ(e.cls.size(), 59u);
  // Overlong lines are not entries.
  EXPECT_FALSE(tam_icap("c:co=" + std::string(5000, 'k'), e));
}

TEST(TamCap, AdministrativeRequestsOnlyFromOwnUserOrGroup) {
  const gid_t groups[] = {50, 60};
  EXPECT_TRUE(tam_admok(1000, 100, nullptr, 0, 1000, -1));
  EXPECT_FALSE(tam_admok(1001, 100, nullptr, 0, 1000, -1));
  EXPECT_FALSE(tam_admok(0, 0, nullptr, 0, 1000, -1));  // not even root, unless it is the owner
  EXPECT_TRUE(tam_admok(1001, 100, nullptr, 0, 1000, 100));
  EXPECT_TRUE(tam_admok(1001, 100, groups, 2, 1000, 60));
  EXPECT_FALSE(tam_admok(1001, 100, groups, 2, 1000, 70));
  for (int code : {10, 11, 15, 17, 0x0806, 0x8801, 0x8802, 0x8804, 0x8805}) EXPECT_TRUE(tam_isadmin(code)) << code;
  for (int code : {2, 3, 8, 9, 12, 13, 0x0801, 0x0804, 0x0805}) EXPECT_FALSE(tam_isadmin(code)) << code;
}

}  // namespace
