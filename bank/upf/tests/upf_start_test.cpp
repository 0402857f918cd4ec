// The bank server framework in real server processes: options and levels,
// the log file and its numbered form, the start header, dispatch by name
// with reply buffers, the reserved entries and the built-in requests.
#include <sys/stat.h>

#include <regex>

#include "upf_proc.h"

using namespace upftest;

namespace {

class UpfStart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tam_.ok());
    tmp_ = scratch("tmp");
  }
  std::string tmpEnv() const { return "TMP=" + tmp_; }

  Ambassador tam_{{"s1", "s2", "s3", "bare"}};
  std::string tmp_;
};

TEST_F(UpfStart, OptionsSetTheLevelAndSwitchTheLogOn) {
  struct Case {
    std::vector<std::string> args;
    int level;
    bool log;
  } cases[] = {
      {{"-vvv", "-l", "LV"}, 2, true},
      {{"-v", "vvv", "-l", "LV"}, 3, true},
      {{"-v", "-x", "-l", "LV"}, 0, false},  // -v without its letters is skipped
      {{"-V", "-l", "LV"}, 1, true},
      {{"-s", "-q", "-l", "LV"}, 0, false},
      {{"-l", "LV", "-vvvvvv"}, 5, true},
  };
  for (const Case &c : cases) {
    std::remove((tmp_ + "/LV.log").c_str());
    Server s("upfsrv", "s1", c.args, {tmpEnv()});
    const int level = upx_call("s1", "upf_getpid", nullptr);
    std::string shown;
    for (const auto &a : c.args) shown += a + " ";
    EXPECT_EQ(level, c.level) << shown;
    struct stat st{};
    EXPECT_EQ(::stat((tmp_ + "/LV.log").c_str(), &st) == 0, c.log) << shown;
    if (c.log) {
      EXPECT_EQ(st.st_mode & 0777, 0600u) << shown;
    }
    upx_close("s1");
  }
}

TEST_F(UpfStart, FunctionNameChoosesTheReplyBuffer) {
  Server s("upfsrv", "s1", {});
  EXPECT_EQ(upx_call("s1", "consulta:datos", "x", "y", nullptr), 0);
  EXPECT_EQ(items("datos"), (std::vector<std::string>{"a1=x", "a2=y"}));
  EXPECT_TRUE(items("retd").empty());
  // Cut at the last colon only: "consulta:a" is no entry, the catch-all runs.
  EXPECT_EQ(upx_call("s1", "consulta:a:datos", nullptr), 3);
  EXPECT_EQ(field("datos", "func"), "consulta:a");
  // A colon without a name behind it keeps "retd".
  EXPECT_EQ(upx_call("s1", "consulta:", "z", nullptr), 0);
  EXPECT_EQ(items("retd"), (std::vector<std::string>{"a1=z"}));
  // The built-in answers into the named buffer too.
  EXPECT_EQ(upx_call("s1", "upf_getpid:otro", nullptr), 0);
  EXPECT_EQ(field("otro", "PID"), "+" + std::to_string(s.pid()));
}

TEST_F(UpfStart, TracedFunctionsRunAtLevelFiveByName) {
  const std::string dft = tmp_ + "/T.DFT";
  writeFile(dft, "TRANSACCION T1 20 ?\nENVIA\nCAMPO NOM 1:5\n");
  Server s("upfsrv", "s1", {"-V", "-y", "formatea,compbuf", "-l", "TRC"}, {tmpEnv()});
  ASSERT_EQ(upx_call("s1", "cargadeftrn", dft.c_str(), nullptr), 0);
  const std::string log = tmp_ + "/TRC.log";
  EXPECT_FALSE(contains(readFile(log), "Indexaci"));
  upx_pstr(1, "formatea");
  upx_pstr(2, "T1");
  upx_pfld(3, "NOM", "XY");
  upx_pstr(4, "res");
  EXPECT_EQ(upx_exch("s1"), 0);
  EXPECT_TRUE(contains(readFile(log), "Indexaci")) << "a level-5 line of formatea";
  EXPECT_EQ(upx_call("s1", "upf_getpid", nullptr), 1) << "the level is restored";
  // A substring of the text matches ("form"), a name not in it does not.
  EXPECT_EQ(upx_call("s1", "form", "v1", nullptr), 0);
  EXPECT_TRUE(contains(readFile(log), "upf_pack_item: a1 = v1"));
  EXPECT_EQ(upx_call("s1", "consulta", "v2", nullptr), 0);
  EXPECT_FALSE(contains(readFile(log), "upf_pack_item: a1 = v2"));
  EXPECT_EQ(upx_call("s1", "upf_getpid", nullptr), 1);
}

TEST_F(UpfStart, UnknownNamesAndTheCatchAll) {
  Server bare("upfbare", "bare", {"-x", "-V", "-l", "BARE"}, {tmpEnv()});
  EXPECT_EQ(upx_call("bare", "nada", nullptr), 1);
  EXPECT_TRUE(contains(readFile(tmp_ + "/BARE.log"), "FUNCION NO ENCONTRADA"));
  EXPECT_EQ(upx_call("bare", "upf_verbose", "3", nullptr), 3) << "built in without an entry";
  EXPECT_EQ(upx_call("bare", "upf_getpid", nullptr), 3);

  Server s("upfsrv", "s1", {});
  EXPECT_EQ(upx_call("s1", "nada", nullptr), 3);
  EXPECT_EQ(field("retd", "func"), "nada");
}

TEST_F(UpfStart, GetpidAndVerbose) {
  Server s("upfsrv", "s1", {"-x", "-vvvvv", "-l", "VB"}, {tmpEnv()});
  EXPECT_EQ(upx_call("s1", "upf_getpid", nullptr), 4);
  EXPECT_EQ(field("retd", "PID"), "+" + std::to_string(s.pid()));
  // Without a number the level stays; the ups_verbose entry sees it.
  EXPECT_EQ(upx_call("s1", "upf_verbose", nullptr), 4);
  EXPECT_EQ(field("retd", "verbose"), "4");
  EXPECT_EQ(upx_call("s1", "upf_verbose", "0", nullptr), 0);
  EXPECT_EQ(field("retd", "verbose"), "0");
  const std::string log = tmp_ + "/VB.log";
  const std::string before = readFile(log);
  EXPECT_TRUE(contains(before, "ups_verbose: verbose = 4"));
  EXPECT_EQ(upx_call("s1", "consulta", "x", nullptr), 0);
  EXPECT_EQ(upx_call("s1", "nada", nullptr), 3);
  EXPECT_EQ(readFile(log), before) << "level 0 writes nothing";
  EXPECT_EQ(upx_call("s1", "upf_verbose", "2", nullptr), 2);
  EXPECT_TRUE(contains(readFile(log), "ups_verbose: verbose = 2"));
}

TEST_F(UpfStart, FailedInitAnswersTwoToEveryRequest) {
  Server s("upfsrv", "s1", {"-F", "-V", "-l", "FAIL"}, {tmpEnv()});
  for (const char *fn : {"upf_getpid", "consulta", "nada", "upf_verbose"})
    EXPECT_EQ(upx_call("s1", fn, nullptr), 2) << fn;
  const std::string log = readFile(tmp_ + "/FAIL.log");
  const std::size_t failed = log.find("ups_init: Initilisation failed rc = 7");
  ASSERT_NE(failed, std::string::npos);
  EXPECT_NE(log.find("upfsrv: ups_init 2", failed), std::string::npos) << "the later entry still ran";
}

TEST_F(UpfStart, NumberedLogsOfConcurrentInstances) {
  Server first("upfsrv", "s1", {"-V", "-L", "COMSRV"}, {tmpEnv()});
  ASSERT_EQ(upx_call("s1", "upf_getpid", nullptr), 1);
  Server second("upfsrv", "s2", {"-V", "-L", "COMSRV"}, {tmpEnv()});
  ASSERT_EQ(upx_call("s2", "upf_getpid", nullptr), 1);
  const std::string one = readFile(tmp_ + "/COMSRV1.log"), two = readFile(tmp_ + "/COMSRV2.log");
  EXPECT_TRUE(contains(one, "ProcessID=") && contains(one, "," + std::to_string(first.pid()) + ")"));
  EXPECT_TRUE(contains(two, "," + std::to_string(second.pid()) + ")"));
  EXPECT_TRUE(contains(one, "ups_init: DosCreateSem(\\SEM32\\LOG\\COMSRV1.log) -> 0"));
  EXPECT_TRUE(contains(two, "ups_init: DosCreateSem(\\SEM32\\LOG\\COMSRV2.log) -> 0"));
  // Once the first has ended, its index is free again.
  upx_close("s1");
  first.stop();
  Server third("upfsrv", "s3", {"-V", "-L", "COMSRV"}, {tmpEnv()});
  ASSERT_EQ(upx_call("s3", "upf_getpid", nullptr), 1);
  EXPECT_TRUE(contains(readFile(tmp_ + "/COMSRV1.log"), "," + std::to_string(third.pid()) + ")"));

  // A long log name is cut to seven characters in the lock and the file.
  Server cut("upfsrv", "s1", {"-V", "-L", "LONGNAMEXYZ"}, {tmpEnv()});
  ASSERT_EQ(upx_call("s1", "upf_getpid", nullptr), 1);
  EXPECT_TRUE(contains(readFile(tmp_ + "/LONGNAM1.log"), "DosCreateSem(\\SEM32\\LOG\\LONGNAM1.log)"));
}

TEST_F(UpfStart, LogPathsWithoutDoubledSeparators) {
  struct Case {
    std::string tmp, args, expect;
  } cases[] = {
      {tmp_ + "/", "-l", tmp_ + "/SEP.log"},
      {tmp_ + "\\", "-l", tmp_ + "/SEP.log"},
      {tmp_, "-L", tmp_ + "/SEP1.log"},
  };
  for (const Case &c : cases) {
    {
      Server s("upfsrv", "s1", {"-V", c.args, "SEP"}, {"TMP=" + c.tmp});
      ASSERT_EQ(upx_call("s1", "upf_getpid", nullptr), 1);
      upx_close("s1");
    }
    const std::string log = readFile(c.expect);
    EXPECT_TRUE(contains(log, "log_file=" + c.expect + "\n")) << c.tmp << "\n" << log;
  }
  // Without -l or -L: the program's name in the current directory.
  Server s("upfsrv", "s1", {"-V"}, {}, tmp_);
  ASSERT_EQ(upx_call("s1", "upf_getpid", nullptr), 1);
  EXPECT_TRUE(contains(readFile(tmp_ + "/upfsrv.log"), "log_file=upfsrv.log\n"));
}

TEST_F(UpfStart, StartHeaderAndCloseInTheirOrder) {
  Server s("upfsrv", "s1", {"-x", "-vvvvv", "-l", "HDR", "-c", tmp_ + "/missing.cfg"}, {tmpEnv()});
  ASSERT_EQ(upx_call("s1", "consulta", nullptr), 0);
  ASSERT_EQ(upx_close("s1"), 0);
  const std::string pid = std::to_string(s.pid());
  const std::vector<std::string> want = {
      "",
      "-------------  First entry ups_init -------------",
      R"(-------------  \w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4})",
      "ups_init: upf_logfile=HDR, log_file=" + tmp_ + "/HDR.log",
      R"(ups_init: ProcessID=\([0-9a-f]{4,},)" + pid + R"(\))",
      R"(ups_init: ClientID=\([0-9a-f]{4,},\d+\))",
      "",
      "VEQ .*",
      ".*",
      "Test version.",
      "",
      "VERSION UPS: UPFSRV 1.0 - servidor de prueba del marco UPF",
      "Preload OK",
      "ups_init: Configuration file error, errno = 2",
      "ups_init: Configuration file = " + tmp_ + "/missing.cfg",
      "ups_init: proc_index to be dispatched = 0",
      "ups_init: proc_index to be dispatched = 7",
      "upfsrv: ups_init 2",
      "Preload OK",
      R"(\*\*\* UPF \(\d\d:\d\d:\d\d\.\d{3}\): >> consulta)",
      R"(\*\*\* UPF \(\d\d:\d\d:\d\d\.\d{3}\): << consulta\(0\))",
      R"(\*\*\* UPF \(\d\d:\d\d:\d\d\.\d{3}\): >> UPS_CLOSEups_close: usage=)",
      "ups_close: proc_index to be dispatched = 8",
      "upfsrv: ups_close",
      R"(\d\d:\d\d:\d\d\.\d{3} - ups_close\(\) OK)",
      "",
      "-------------  Last entry ups_close -------------",
  };
  const auto got = lines(tmp_ + "/HDR.log");
  ASSERT_EQ(got.size(), want.size()) << readFile(tmp_ + "/HDR.log");
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_TRUE(std::regex_match(got[i], std::regex(want[i]))) << i << ": " << got[i] << " / " << want[i];
}

TEST_F(UpfStart, LogNeverFollowsALinkPlantedInTmp) {
  const std::string victim = tmp_ + "/victim.txt";
  writeFile(victim, "keep me\n");
  ASSERT_EQ(symlink(victim.c_str(), (tmp_ + "/PLANT.log").c_str()), 0);
  Server s("upfsrv", "s1", {"-V", "-l", "PLANT"}, {tmpEnv()});
  EXPECT_EQ(upx_call("s1", "upf_getpid", nullptr), 1) << "the server goes on without its log";
  EXPECT_EQ(readFile(victim), "keep me\n");
}

}  // namespace
