// The staged programs with the sample model: veqrun's external main serving
// zezapp --model, and the interactive main started stand-alone on the model.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../hoi/tests/veqrun_run.h"

namespace {

namespace fs = std::filesystem;

class DmiVeqrun : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    // Short: the runtime's pipes are sockets below it, whose paths are short.
    dir_ = fs::path(run != nullptr ? run : "/tmp") /
           ("d" + std::to_string(getpid()) + ::testing::UnitTest::GetInstance()->current_test_info()->name()[0]);
    fs::create_directories(dir_ / "veq");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<std::string> env(std::vector<std::string> more) {
    more.push_back("TMP=" + dir_.string());
    more.push_back("VEQ_PATH=" + dir_.string());
    more.push_back("VEQ_SYSPATH=" + std::string(veq_short_path((std::string(VEQ_STAGE_DIR) + "/objects").c_str())));
    more.push_back("VEQ_RUNDIR=" + dir_.string());
    more.push_back("VEQ_MODE=background");
    more.push_back("VEQ_DISPLAY=headless");
    // A port directory of the case's own, so that parallel runs never meet.
    more.push_back("VEQ_PPORT=\\dmi");
    for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char *v = std::getenv(name)) more.push_back(std::string(name) + "=" + v);
    return more;
  }
  fs::path dir_;
};

TEST_F(DmiVeqrun, ZezappRunsTheSampleModelThroughTheExternalMain) {
  const std::string zezapp = std::string(VEQ_STAGE_DIR) + "/bin/zezapp";
  const std::string out = (dir_ / "zezapp.out").string();
  auto r = veqtest::runVeqrun({"-end", zezapp, "--model", "samples.teller", "--out", out}, env({}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("the model samples.teller ended with rc 4, ext_rc 3\n"), std::string::npos) << r.out;
  for (const char *item : {"interest = +90\n", "fee = +2.4\n", "balance = +10087.6\n", "status = booked\n"})
    EXPECT_NE(r.out.find(item), std::string::npos) << item << r.out;
  std::ifstream f(out);
  std::stringstream steps;
  steps << f.rdbuf();
  EXPECT_NE(steps.str().find("attach rc=0\nrun rc=4\ndatareceive rc=0\nclose rc=0\nkill rc=0\ndone\n"),
            std::string::npos)
      << steps.str();
}

TEST_F(DmiVeqrun, TheInteractiveMainRunsTheStartModelToItsEndAndEnds) {
  auto r = veqtest::runVeqrun({}, env({"VEQ_OPT=sL", "VEQ_LFILE=calls", "VEQ_SDIR=samples", "VEQ_SMOD=teller"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;  // ended by itself
  std::ifstream log(dir_ / "calls.log");
  std::stringstream text;
  text << log.rdbuf();
  // The model execute answered that the model ended.
  const std::string t = text.str();
  const size_t exec = t.rfind("main_fun=\t0x400a");
  ASSERT_NE(exec, std::string::npos) << t;
  const size_t rc = t.find("rc=", exec);
  ASSERT_NE(rc, std::string::npos);
  const std::string line = t.substr(rc, t.find('\n', rc) - rc);
  EXPECT_NE(line.find("4"), std::string::npos) << line;
  EXPECT_NE(line.find("ext_rc=\t\t     3"), std::string::npos) << line;
}

TEST_F(DmiVeqrun, ThePaymentsSampleRepeatsChoosesAndPrintsAReceiptForEachPayment) {
  // The receipt command file runs in the work directory, where the
  // receipts are appended.
  fs::copy_file(fs::path(VEQ_STAGE_DIR) / "samples" / "receipt.cmd", dir_ / "receipt.cmd");
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  const std::string zezapp = std::string(VEQ_STAGE_DIR) + "/bin/zezapp";
  auto r = veqtest::runVeqrun({"-end", zezapp, "--model", "samples.payments"}, env({}));
  fs::current_path(before);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("the model samples.payments ended with rc 4, ext_rc 3\n"), std::string::npos) << r.out;
  for (const char *item : {"left = -1\n", "fees = +3.8\n", "pid = "})
    EXPECT_NE(r.out.find(item), std::string::npos) << item << r.out;
  std::ifstream f(dir_ / "receipts.txt");
  std::stringstream receipts;
  receipts << f.rdbuf();
  EXPECT_EQ(receipts.str(),
            "receipt DE-2201-0042 amount +1250 fee +0.5\n"
            "receipt FR-7630-0001 amount +300 fee +2.8\n"
            "receipt DE-2201-0077 amount +75 fee +0.5\n");
}

}  // namespace
