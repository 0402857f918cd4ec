// The creator's start, options, main loop with its file commands and its
// close-down codes, against the runtime double and a double of the object
// files.
#include "zev_fixture.h"

#include <unistd.h>

#include <filesystem>

#include "veq/crf.h"

namespace zev_test {

namespace {

struct Files {
  int reads = 0, writes = 0;
  int readRc = 20;
  std::string name, dir;
  int32_t st[2] = {0, 1};
};
Files g_files;

int readObj(int32_t **status, int, const char *name, const char *dir, uint8_t **) {
  ++g_files.reads;
  g_files.name = name;
  g_files.dir = dir;
  g_files.st[0] = g_files.readRc;
  *status = g_files.st;
  return g_files.readRc;
}
int writeObj(int32_t **status, int, const char *name, const char *dir, uint8_t **) {
  ++g_files.writes;
  g_files.name = name;
  g_files.dir = dir;
  g_files.st[0] = 0;
  *status = g_files.st;
  return 0;
}
const CRF_OPS kFiles{readObj, writeObj, nullptr, nullptr};

}  // namespace

class ZevMain : public ZevTest {
 protected:
  void SetUp() override {
    ZevTest::SetUp();
    g_files = Files{};
    crf_set_ops(&kFiles);
    crf_reset();
    d_.customs["FILMSG"] = {{"ERR23FNTF", "File not found"}};
    const char *run = std::getenv("VEQ_RUNDIR");
    root_ = std::string(run ? run : "/tmp") + "/zevmain-" + std::to_string(getpid());
    std::filesystem::create_directories(root_ + "/zev");
    const std::string s = veq_short_path(root_.c_str());
    setenv("VEQ_PATH", s.c_str(), 1);
    setenv("VEQ_SYSPATH", s.c_str(), 1);
    unsetenv("ZEV_DIR");
    unsetenv("ZEV_FNAME");
  }
  void TearDown() override {
    crf_set_ops(nullptr);
    crf_reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    ZevTest::TearDown();
  }
  int start(std::vector<std::string> args) {
    args_ = std::move(args);
    argv_.clear();
    for (auto &a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    return koz_dll_main(int(args_.size()), argv_.data(), cre::Double::callback());
  }
  std::string root_;
  std::vector<std::string> args_;
  std::vector<char *> argv_;
};

TEST_F(ZevMain, DateAndHelpPrintWithoutStarting) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(start({"veqdmc", "-date"}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("ZEV ", 0), 0u);
  testing::internal::CaptureStdout();
  EXPECT_EQ(start({"veqdmc", "-help"}), 0);
  const std::string help = testing::internal::GetCapturedStdout();
  EXPECT_NE(help.find("\tZEV - Ridedozo Dader Iraduru"), std::string::npos);
  EXPECT_NE(help.find("\t-p\t \twith Basic processing guidance"), std::string::npos);
  EXPECT_EQ(d_.count(0x8002), 0);
}

TEST_F(ZevMain, OperandsGiveTheDefaultNames) {
  struct Case {
    std::vector<std::string> ops;
    std::string file, object;
    int reads;
  };
  const std::vector<Case> cases = {
      {{}, "", "", 0},
      {{"work", "9set"}, "work", "", 0},
      {{"work", "_set"}, "work", "", 0},
      {{"work", "teller"}, "work", "teller", 1},
      {{"abcdefghij"}, "abcdefghij", "", 0},
      {{"abcdefghijk"}, "", "", 0},
      {{"abc.xyz"}, "abc.xyz", "", 0},
      {{"abcdefg.xyz"}, "", "", 0},
      {{"abcdefghij.koz"}, "abcdefghij.koz", "", 0},
  };
  for (const Case &k : cases) {
    std::vector<std::string> args{"veqdmc"};
    args.insert(args.end(), k.ops.begin(), k.ops.end());
    EXPECT_EQ(start(args), 0);
    EXPECT_EQ(d_.buffers["dial"]["koz_filename"], k.file) << k.ops.size();
    EXPECT_EQ(d_.buffers["dial"]["koz_dmname"], k.object);
    EXPECT_EQ(d_.buffers["dial"]["koz_objtype"], "DM");
    EXPECT_EQ(g_files.reads, k.reads);
    TearDown();
    SetUp();
  }
}

TEST_F(ZevMain, StartFailuresEndWithTheirCodes) {
  EXPECT_EQ(start({"veqdmc"}), 0) << "the folder is there";
  TearDown();
  SetUp();
  std::filesystem::remove_all(root_ + "/zev");
  EXPECT_EQ(start({"veqdmc"}), 4);
  EXPECT_EQ(d_.count(0x8002), 0) << "no window";
  TearDown();
  SetUp();
  setenv("ZEV_DIR", std::string(81, 'd').c_str(), 1);
  EXPECT_EQ(start({"veqdmc"}), 4);
  unsetenv("ZEV_DIR");
  TearDown();
  SetUp();
  d_.buffers["veqcomm"]["exit"] = "1";
  EXPECT_EQ(start({"veqdmc", "work", "teller"}), 0);
  EXPECT_EQ(d_.count(0x4007, 0x1), 0) << "no model screen";
  EXPECT_EQ(d_.count(4, 0x1000), 0);
}

TEST_F(ZevMain, StoreAndReplaceNeedACorrectModelStoreWithoutCheckDoesNot) {
  // A new dialogue model (28/31) has no steps: the check finds "ERR01NDIA".
  key(28, 31);
  key(28, 21);
  key(28, 23);
  EXPECT_EQ(start({"veqdmc", "work", "teller"}), 0);
  EXPECT_EQ(g_files.writes, 0);
  TearDown();
  SetUp();
  key(28, 31);
  key(28, 34);
  EXPECT_EQ(start({"veqdmc", "work", "teller"}), 0);
  EXPECT_EQ(g_files.writes, 1);
  EXPECT_EQ(g_files.name, "teller");
}

TEST_F(ZevMain, FailedRuntimeCallsMapToCloseDownCodes) {
  struct Case {
    int op, rc, code;
  };
  for (const Case &k : {Case{0x4007, 51, 1}, Case{0x8000, 9, 6}, Case{1, 9, 6}, Case{0x4007, 9, 2}}) {
    KOZ_PB *pb = nullptr;
    ASSERT_EQ(koz_sr(1, 0, &pb, 512), 0);
    koz_put16(pb, HOI_RC, k.rc);
    EXPECT_EQ(closeCode([&] { zev_03_koz_term(k.op, pb); }), k.code) << k.op << " " << k.rc;
    koz_sr(2, 0, &pb);
  }
  EXPECT_EQ(closeCode([] { zev_02_close_down(0); }), 101) << "a normal end";
}

}  // namespace zev_test
