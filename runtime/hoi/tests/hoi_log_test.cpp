// Call log: records before and after calls, switched by call depth, in a
// log file under a private TMP.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/hoi_log.h"
#include "veq/hoi_pb.h"

namespace {

namespace fs = std::filesystem;

class HoiLog : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    dir_ = fs::path(run ? run : fs::temp_directory_path().string()) /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("TMP", dir_.c_str(), 1);
    setenv("VEQ_LFILE", "calls", 1);
    ASSERT_NE(comOpenDll(), nullptr);
    ASSERT_EQ(hoi_pball(&pb_, 0), 0);
  }
  void TearDown() override {
    hoi_logClose();
    hoi_logSetFlags(0);
    hoi_pbfree(&pb_);
    comCloseDll();
  }
  // The log without the carriage returns of its text mode.
  std::string log() {
    std::ifstream in(dir_ / "calls.log", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str(), out;
    for (char c : s)
      if (c != '\r') out += c;
    return out;
  }
  fs::path dir_;
  KOZ_PB *pb_ = nullptr;
};

TEST_F(HoiLog, ExternalCallsOnlyWithTheirBlockAndDataItems) {
  hoi_logSetFlags(HOI_LOG_EXTERNAL);
  ASSERT_NE(tlv_witem(hoi_bopen(&pb_), 0xCF00, "name", 0, "ABCDEFGH"), nullptr);
  hoi_pbput16(pb_, HOI_MAIN_FUN, 0x0203);
  hoi_log(1, 1, pb_);
  hoi_log(2, 1, pb_);  // a nested call: not logged
  hoi_pbput16(pb_, HOI_RC, 4);
  hoi_log(2, 2, pb_);
  hoi_log(1, 2, pb_);
  const std::string text = log();
  EXPECT_EQ(text.find("INTERNAL"), std::string::npos);
  const std::string before = std::string(74, '*') + "\nBEFORE EXTERNAL KOZ-CALL:\n\nKOZ_PB=\n";
  EXPECT_EQ(text.rfind(before, 0), 0u) << text;
  EXPECT_NE(text.find(std::string(74, '-') + "\nAFTER EXTERNAL KOZ-CALL:\n\n"), std::string::npos);
  EXPECT_NE(text.find("\ttype_0=\t\t0x9401\t"), std::string::npos);
  EXPECT_NE(text.find("\tmain_fun=\t0x0203\t\tsub_fun=\t0x00000000\n"), std::string::npos);
  EXPECT_NE(text.find("\tform_no=\t    -1\n"), std::string::npos);
  EXPECT_NE(text.find("\nBUF=\n\t"), std::string::npos);
  // Eight words, the last one ended by the tab, then the characters.
  EXPECT_NE(text.find("\tcf00 0012 6e61 6d65 0041 4243 4445 4647\t\xCF" "...name.ABCDEFG\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\t4800 0000 0000 0000 0000 0000 0000 0000\tH...............\n\n"), std::string::npos);
  EXPECT_EQ(text.find(" \t"), std::string::npos) << "no blank before a tab";
  EXPECT_NE(text.find("RETURN code= 4\n\f\n"), std::string::npos);
  // len_0 counts the block and its data items.
  const int len0 = pb_->bytes[HOI_LEN_0] << 8 | pb_->bytes[HOI_LEN_0 + 1];
  EXPECT_GT(len0, 152);
  EXPECT_NE(text.find("\tlen_0=\t\t" + std::string(len0 < 1000 ? 3 : 2, ' ') + std::to_string(len0) + "\n"),
            std::string::npos);
}

TEST_F(HoiLog, InternalCallsAndErrorCodes) {
  hoi_logSetFlags(HOI_LOG_EXTERNAL | HOI_LOG_INTERNAL);
  hoi_pbput16(pb_, HOI_RC, 5);
  hoi_log(3, 2, pb_);
  const std::string text = log();
  EXPECT_NE(text.find("AFTER INTERNAL KOZ-CALL:"), std::string::npos);
  EXPECT_NE(text.find("ERROR code= 5\n\f\n"), std::string::npos);
  // No data items: an empty hexadecimal part.
  EXPECT_NE(text.find("\nBUF=\n\nERROR"), std::string::npos) << text;
}

TEST_F(HoiLog, OldFileIsEmptiedAtTheFirstRecordOnly) {
  { std::ofstream(dir_ / "calls.log") << "stale\n"; }
  hoi_logSetFlags(HOI_LOG_EXTERNAL);
  hoi_log(2, 1, pb_);  // not logged: the file stays as it was
  EXPECT_EQ(log(), "stale\n");
  hoi_log(1, 1, pb_);
  EXPECT_EQ(log().find("stale"), std::string::npos);
}

TEST_F(HoiLog, BlockWithoutDescriptorIsReportedAsErroneous) {
  hoi_logSetFlags(HOI_LOG_EXTERNAL);
  KOZ_PB loose{};
  hoi_log(1, 2, &loose);
  EXPECT_EQ(log(), std::string(74, '-') + "\nAFTER EXTERNAL KOZ-CALL:\n\nErroneous koz parameterblock\n");
}

TEST_F(HoiLog, LogSwitchesItselfOffWhenTheFileCannotBeMade) {
  hoi_logSetFlags(HOI_LOG_EXTERNAL);
  fs::remove_all(dir_);  // TMP names a directory that is gone
  hoi_log(1, 1, pb_);
  EXPECT_EQ(hoi_logFlags(), 0);
  EXPECT_FALSE(fs::exists(dir_ / "calls.log"));
}

}  // namespace

namespace {

TEST_F(HoiLog, DebuggerEventsSwitchLogging) {
  struct Step {
    int event, flags;
  } steps[] = {{29, 0x10000}, {34, 0x30000}, {34, 0}, {30, 0x30000}, {33, 0x10000}, {33, 0}, {99, 0}};
  for (const auto &s : steps) {
    EXPECT_EQ(hoi_toglog(s.event), 0);
    EXPECT_EQ(hoi_logFlags(), s.flags) << "event " << s.event;
  }
  EXPECT_FALSE(fs::exists(dir_ / "calls.log"));  // nothing logged: no closing lines either

  hoi_toglog(29);
  hoi_log(1, 1, pb_);
  hoi_toglog(33);
  const std::string stars(72, '*');
  const std::string text = log();
  EXPECT_EQ(text.substr(text.size() - (2 * 72 + 22)), stars + "\nLOGGING TURNED OFF\n" + stars + "\n\f");
  hoi_log(1, 2, pb_);  // off: nothing more
  EXPECT_EQ(log(), text);
}

}  // namespace
