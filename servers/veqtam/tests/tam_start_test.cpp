// Server start through the real ambassador: a load starts echosrv with the
// server environment and answers its pipe name; a shared entry serves a
// second client from the same instance, a single one starts a new one; the
// client's environment passes only through the allow-list; names that no
// capability file defines are refused and never looked up along PATH.
#include "tam_fixture.h"

using namespace tamtest;

namespace tam_start_test {

const char kCaps[] =
    "shared : fn=echosrv : us=multi : as=all : mi=3 : pr=echo.ini\n"
    "single : fn=echosrv : us=single : ie=yes\n"
    "listed ; fn=echosrv ; us=single ; en=KEEPME,LD_PRELOAD,UPS_NAME,PATH\n"
    "lost : fn=/nonexistent/echosrv : us=multi\n";

TEST(TamStart, SharedLoadStartsServerWithItsEnvironment) {
  Tam tam(kCaps);
  ASSERT_TRUE(tam.ok());
  TAI_PB *pb = block();
  tai_cpy(pb->sn, "shared", sizeof pb->sn);
  ASSERT_EQ(tai_func(TAI_LOAD, pb), 0);
  ASSERT_NE(pb->pn, nullptr);
  EXPECT_EQ(std::string(pb->pn), "\\tp\\" + tam.tag() + "\\TAM00001");
  const std::string pn = pb->pn;
  const pid_t server = serverOf(tam, pn);
  ASSERT_NE(server, 0);
  ASSERT_EQ(tam.servers().size(), 1u);
  const auto env = environOf(server);
  EXPECT_EQ(envVal(env, "TAM_PID"), std::to_string(tam.pid()));
  EXPECT_EQ(envVal(env, "UPS_PORT"), pn);
  EXPECT_EQ(envVal(env, "VEQ_PORT"), pn);
  EXPECT_EQ(envVal(env, "UPS_NAME"), "shared");
  EXPECT_EQ(envVal(env, "UPS_OCC"), "multi");
  EXPECT_EQ(envVal(env, "UPS_USAGE"), "multi");
  EXPECT_EQ(envVal(env, "UPS_MAXINST"), "3");
  EXPECT_EQ(envVal(env, "UPS_PROFILE"), "echo.ini");
  EXPECT_EQ(envVal(env, "KOZ_ASSIGN"), "all");
  EXPECT_EQ(envVal(env, "UPS_DURATION"), "whenuser");
  EXPECT_EQ(envVal(env, "UPS_CLPID"), "<unset>");

  // A second client gets the same instance; no new process.
  pb = block();
  tai_cpy(pb->sn, "shared", sizeof pb->sn);
  pb->pi = getpid() + 100000;
  ASSERT_EQ(tai_func(TAI_LOAD, pb), 0);
  EXPECT_EQ(std::string(pb->pn), pn);
  EXPECT_EQ(tam.servers().size(), 1u);
  EXPECT_EQ(request(TAI_RUNS, "shared"), 0);
}

TEST(TamStart, SingleUsageGetsNewInstancePerClient) {
  Tam tam(kCaps);
  ASSERT_TRUE(tam.ok());
  TAI_PB *pb = block();
  tai_cpy(pb->sn, "single", sizeof pb->sn);
  EXPECT_EQ(request(TAI_RUNS, "single"), 49);
  pb = block();
  tai_cpy(pb->sn, "single", sizeof pb->sn);
  ASSERT_EQ(tai_func(TAI_LOAD, pb), 0);
  const std::string first = pb->pn;
  // The same client again: its own instance.
  pb = block();
  tai_cpy(pb->sn, "single", sizeof pb->sn);
  ASSERT_EQ(tai_func(TAI_LOAD, pb), 0);
  EXPECT_EQ(std::string(pb->pn), first);
  EXPECT_EQ(request(TAI_RUNS, "single"), 0);
  // Another client: a new instance with the next number.
  pb = block();
  tai_cpy(pb->sn, "single", sizeof pb->sn);
  pb->pi = getpid() + 100000;
  ASSERT_EQ(tai_func(TAI_LOAD, pb), 0);
  EXPECT_EQ(std::string(pb->pn), "\\tp\\" + tam.tag() + "\\TAM00002");
  ASSERT_NE(serverOf(tam, pb->pn), 0);
  auto kids = tam.servers();
  ASSERT_EQ(kids.size(), 2u);
  bool seen = false;
  for (pid_t k : kids) {
    const auto env = environOf(k);
    EXPECT_EQ(envVal(env, "UPS_OCC"), "single");
    EXPECT_EQ(envVal(env, "KOZ_ASSIGN"), "");
    if (envVal(env, "UPS_PORT") == std::string(pb->pn)) {
      seen = true;
      EXPECT_EQ(envVal(env, "UPS_CLPID"), std::to_string(getpid() + 100000));
    }
  }
  EXPECT_TRUE(seen);
}

TEST(TamStart, ClientEnvironmentPassesOnlyThroughAllowList) {
  Tam tam(kCaps, {{"KEEPME", "tam"}});
  ASSERT_TRUE(tam.ok());
  const char *const clientEnv[] = {"KEEPME=client",   "OTHER=x",         "LD_PRELOAD=/tmp/evil.so",
                                   "UPS_NAME=forged", "PATH=/tmp/evil",  "IFS=x",
                                   "TAM_PID=1",       "VEQ_RUNDIR=/tmp", nullptr};
  for (const char *sn : {"listed", "single"}) {
    TAI_PB *pb = block();
    tai_cpy(pb->sn, sn, sizeof pb->sn);
    tai_penv(pb, const_cast<char *const *>(clientEnv));
    ASSERT_EQ(tai_func(TAI_LOAD, pb), 0) << sn;
    const std::string pn = pb->pn;
    const pid_t server = serverOf(tam, pn);
    ASSERT_NE(server, 0) << sn;
    const auto env = environOf(server);
    EXPECT_EQ(envVal(env, "KEEPME"), "client") << sn;
    EXPECT_EQ(envVal(env, "OTHER"), std::string(sn) == "single" ? "x" : "<unset>") << sn;
    EXPECT_EQ(envVal(env, "LD_PRELOAD"), "<unset>") << sn;
    EXPECT_EQ(envVal(env, "UPS_NAME"), sn) << sn;
    EXPECT_EQ(envVal(env, "PATH"), stageBin() + ":/usr/bin:/bin") << sn;
    EXPECT_EQ(envVal(env, "IFS"), "<unset>") << sn;
    EXPECT_EQ(envVal(env, "TAM_PID"), std::to_string(tam.pid())) << sn;
    EXPECT_EQ(envVal(env, "VEQ_RUNDIR"), runDir()) << sn;
  }
}

TEST(TamStart, UndefinedOrMissingServerIsRefused) {
  Tam tam(kCaps);
  ASSERT_TRUE(tam.ok());
  // "echosrv" is on the ambassador's PATH, but no capability line names it.
  EXPECT_EQ(request(TAI_LOAD, "echosrv"), 49);
  EXPECT_EQ(request(TAI_TEXEC, "echosrv"), 49);
  EXPECT_EQ(request(TAI_LOAD, "lost"), 49);
  EXPECT_EQ(request(TAI_TEXEC, "lost"), 49);
  EXPECT_EQ(request(TAI_TEXEC, "shared"), 0);
  EXPECT_TRUE(tam.servers().empty());
  // The ambassador goes on serving.
  EXPECT_EQ(request(TAI_LOAD, "shared"), 0);
}

}  // namespace tam_start_test
