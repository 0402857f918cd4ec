// The viewer's options and window position in a text profile: written and
// read back, defaults for a profile without the section, and keys of the
// wrong length or not hexadecimal that keep their defaults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "veq/prvw2.h"

namespace prv_prof_test {

namespace fs = std::filesystem;
using namespace prvw2;

class PrvProf : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *run = std::getenv("VEQ_RUNDIR");
    dir_ = std::string(run ? run : "/tmp") + "/prvprof_" + std::to_string(getpid());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ + "/sub/user.ini";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_, file_;
};

TEST_F(PrvProf, OptionsAndPositionAreWrittenAndReadBack) {
  prv_options o;
  o.colours[0] = 1;
  o.colours[8] = 0xEE;
  o.refresh_on = 0;
  o.interval_ms = 5000;
  std::snprintf(o.face, sizeof o.face, "Courier");
  o.point_tenths = 100;
  o.centring = 0;
  ASSERT_EQ(prv_write_options(file_, o), 0);  // the file and its folder are made
  prv_options back;
  EXPECT_EQ(prv_read_options(file_, back), 4);
  EXPECT_TRUE(back == o);
  prv_winpos p;
  p.fl = WS_MAXIMIZED;
  p.cx = 640;
  p.cy = -480;
  p.x = -5;
  p.restore_cx = 500;
  p.restore_cy = 300;
  ASSERT_EQ(prv_write_winpos(file_, p), 0);
  prv_winpos q;
  ASSERT_TRUE(prv_read_winpos(file_, q));
  EXPECT_TRUE(q == p);
  // The options are still there beside the position.
  EXPECT_EQ(prv_read_options(file_, back), 4);
}

TEST_F(PrvProf, MissingOrMalformedKeysKeepTheDefaults) {
  prv_options o;
  EXPECT_EQ(prv_read_options(dir_ + "/none.ini", o), 0);
  EXPECT_TRUE(o == prv_options{});
  prv_winpos p;
  EXPECT_FALSE(prv_read_winpos(dir_ + "/none.ini", p));
  std::ofstream(file_ = dir_ + "/bad.ini") << "[other]\nCOLORS=000000000000000000\n"
                                           << "[prVW2]\n"
                                           << "COLORS=0011\n"                      // too short
                                           << "REFRESH=zz000000e8030000\n"         // not hex
                                           << "CENTERING=00000000\n"               // good: off
                                           << "FONTINFO=" << std::string(68, 'A') << "\n"  // 32 x 0xAA, no end
                                           << "WINDOWPOS=00\n";
  EXPECT_EQ(prv_read_options(file_, o), 2);
  EXPECT_EQ(o.centring, 0u);
  EXPECT_EQ(std::memcmp(o.colours, prv_options{}.colours, 9), 0);
  EXPECT_EQ(o.interval_ms, 10000u);
  EXPECT_EQ(std::strlen(o.face), 31u);  // a full field is cut, never left open
  EXPECT_FALSE(prv_read_winpos(file_, p));
  // The decoder itself.
  std::vector<uint8_t> b;
  EXPECT_TRUE(prv_decode_hex("00fFa1", 3, b));
  EXPECT_EQ(b, (std::vector<uint8_t>{0x00, 0xFF, 0xA1}));
  EXPECT_FALSE(prv_decode_hex("00fFa", 3, b));
  EXPECT_FALSE(prv_decode_hex("00fFg1", 3, b));
  EXPECT_EQ(prv_encode_hex({0x00, 0xAB}), "00AB");
}

TEST_F(PrvProf, ProfilePathFollowsTheEnvironment) {
  setenv("VEQ_USERINI", "/x/y.ini", 1);
  EXPECT_EQ(prv_profile_path(), "/x/y.ini");
  unsetenv("VEQ_USERINI");
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(prv_profile_path(), "/cfg/veq/user.ini");
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace prv_prof_test
