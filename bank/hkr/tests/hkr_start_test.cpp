// HKR's start and dispatch in a real server process: options and levels,
// the trace file and its numbered form, reply buffers, the reserved names,
// the session library bound or left on its stubs, -E.
#include "hkr_fixture.h"

using namespace hkrtest;

namespace hkr_start_test {

class HkrStart : public Hkr {};

TEST_F(HkrStart, LevelsAndTheTraceFile) {
  struct Case {
    std::vector<std::string> args;
    int level;
  } cases[] = {{{"-vv", "-l", "HKRT"}, 2}, {{"-vvvv", "-l", "HKRT"}, 4}, {{"-l", "HKRT"}, 0}};
  for (const Case &c : cases) {
    start(c.args);
    EXPECT_EQ(call("upf_getpid"), c.level);
    EXPECT_EQ(field("retd", "PID"), "+" + std::to_string(servers_.back()->pid()));
    const std::string t = trace();
    EXPECT_NE(t.find("*** TRACE FOR PROCESS"), std::string::npos);
    if (c.level == 0) {
      EXPECT_EQ(textLines(t).size(), 4u) << "only the header:\n" << t;
    } else {
      EXPECT_NE(t.find("hkr_init: ProcessID=("), std::string::npos) << t;
      EXPECT_NE(t.find("hkr_init: warning - No CONFIGURATION FILE specified!"), std::string::npos);
    }
    servers_.back()->stop(SIGKILL);
    upx_close("h1");
  }
}

TEST_F(HkrStart, ServiceNameChoosesTheReplyBuffer) {
  start(args());
  ASSERT_EQ(allocate(), 0);
  ASSERT_EQ(call("receive:RESP", {Param{{"rcv_timeout", "1"}}}), 100);
  EXPECT_EQ(field("RESP", "lua_primrc"), "0x6300");
  EXPECT_EQ(field("retd", "lua_primrc"), "<none>");
  EXPECT_EQ(call("a:b:receive", {Param{{"rcv_timeout", "1"}}}), 1) << "a:b is no service";
  EXPECT_NE(trace().find("*** UPF (a:b): FUNCION NO ENCONTRADA"), std::string::npos);
}

TEST_F(HkrStart, NumberedTraceFilesPerServer) {
  start({"-vv", "-L", "HKRLINE", "-mSCSIM"}, "", "h1");
  start({"-vv", "-L", "HKRLINE", "-mSCSIM"}, "", "h2");
  ASSERT_EQ(call("upf_getpid", {}, "h1"), 2);
  ASSERT_EQ(call("upf_getpid", {}, "h2"), 2);
  const std::string one = readFile(tmp_ + "/HKRLINE1.log"), two = readFile(tmp_ + "/HKRLINE2.log");
  EXPECT_NE(one.find("ProcessID"), std::string::npos);
  EXPECT_NE(two.find("ProcessID"), std::string::npos);
  EXPECT_NE(one.find("DosCreateMutexSem(/SEM32/LOG/HKRLINE1.log) -> 0"), std::string::npos) << one;
  EXPECT_NE(two.find("DosCreateMutexSem(/SEM32/LOG/HKRLINE2.log) -> 0"), std::string::npos) << two;
}

TEST_F(HkrStart, MissingLibraryLeavesTheStubs) {
  start({"-vv", "-l", "HKRT", "-mNOSUCH"});
  EXPECT_EQ(allocate(), 101);
  EXPECT_EQ(field("retd", "lua_primrc"), "0xffff");
  const std::string t = trace();
  EXPECT_NE(t.find("SC_LOAD: could not load DLL NOSUCH, rc="), std::string::npos) << t;
  EXPECT_NE(t.find("Function not supported"), std::string::npos);
  EXPECT_NE(errors().find("SC_OPEN(LUNAME=LU01,HOSTNAME=HOSTAPP,TIMEOUT=30000ms) FAILED"), std::string::npos);
}

TEST_F(HkrStart, VerboseReachesTheLibrary) {
  start(args());
  EXPECT_EQ(call("upf_verbose", {"3"}), 3);
  EXPECT_EQ(call("upf_getpid"), 3);
  const auto c = callsOf("SC_CONTROL 6");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0], "SC_CONTROL 6 sd=0 3") << "also without a session";
  EXPECT_NE(trace().find("ups_verbose: verbose = 3"), std::string::npos);
  EXPECT_EQ(call("upf_verbose", {"x"}), 3) << "no number: the level stays";
}

TEST_F(HkrStart, EmptyTmpMeansTheMappedDriveC) {
  tmpEnv_ = "TMP=";
  start(args());
  ASSERT_EQ(call("upf_getpid"), 5);
  EXPECT_NE(readFile(dir_ + "/tmp/HKRT.log").find("hkr_init: upf_logfile=HKRT, log_file=" + dir_ + "/tmp/HKRT.log"),
            std::string::npos)
      << "c:\\tmp stands for <drive C>/tmp";
}

TEST_F(HkrStart, PasswordOfAConfiguredHostNeverReachesTheTrace) {
  start(args(conf("S", "LUNAME = L\nHOSTNAME = PLU=X PASSWD=hush TP=Y\nTIMER_ALLOC = 5\nTIMER_REC = 6\n")));
  ASSERT_EQ(call("init", {"S"}), 0);
  EXPECT_EQ(field("retd", "hostname"), "PLU=X PASSWD=hush TP=Y") << "the application gets its value";
  ASSERT_EQ(call("allocate", {Param{{"alloc_luname", "L"}}}), 0);
  const std::string t = trace();
  EXPECT_EQ(t.find("hush"), std::string::npos) << t;
  EXPECT_NE(t.find("hostname = PLU=X PASSWD=******** TP=Y"), std::string::npos);
}

TEST_F(HkrStart, BadOptionsDoNotStopTheServer) {
  start({"-v", "vv", "-l", "HKRT", "-Ex,y", "-E", "-mSCSIM", "-q", "-v"});
  EXPECT_EQ(call("upf_getpid"), 3) << "-v takes the next argument";
  EXPECT_EQ(allocate(), 0);
}

}  // namespace hkr_start_test
