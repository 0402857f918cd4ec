// The card reader: loading its device library, enabling a track and the
// failures of each step, enabling twice, disabling, and typing while a
// reader is enabled (blocked, or the reader given up for the keyboard).
#include "vth_key_fixture.h"

#include "veq/osd.h"
#include "veq/vth_bcr.h"

namespace {

class VthBcr : public VthKeyTest {
 protected:
  void SetUp() override {
    VthKeyTest::SetUp();
    setenv("VEQ_LIBPATH", VTH_BCR_LIBDIR, 1);
    unsetenv("VTH_BCR_FAIL");
    calls();
  }
  void TearDown() override {
    vth_bcld(0);
    unsetenv("VTH_BCR_FAIL");
    unsetenv("VEQ_LIBPATH");
    VthKeyTest::TearDown();
  }
  // The calls the library got since the last look.
  static std::string calls() {
    OSD_HMODULE lib = osd_lib_load("BCRWIN.DLL");
    if (lib == nullptr) return "(no library)";
    auto get = reinterpret_cast<const char *(*)()>(osd_lib_getFunc(lib, "bcrTestCalls"));
    std::string out = get != nullptr ? get() : "(no log)";
    osd_lib_free(lib);
    return out;
  }
};

TEST_F(VthBcr, AMissingLibraryOrEntryPointLoadsNothing) {
  setenv("VEQ_LIBPATH", (root_ / "none").c_str(), 1);
  EXPECT_EQ(vth_bcld(1), -1);
  EXPECT_EQ(vth_bcenable(2, 1), -1);
  setenv("VEQ_LIBPATH", VTH_BCR_SHORTDIR, 1);
  EXPECT_EQ(vth_bcenable(2, 1), -1) << "bcrDisable is missing";
  EXPECT_EQ(vth_bcactive(), 0);
  setenv("VEQ_LIBPATH", VTH_BCR_LIBDIR, 1);
  EXPECT_EQ(vth_bcenable(2, 1), 0) << "the library is looked for again";
  EXPECT_EQ(calls(), "open,track 7 2,enable 7");
}

TEST_F(VthBcr, EachFailingStepClosesTheDeviceAndGivesItsError) {
  const struct {
    const char *fail;
    int rc;
    const char *calls;
  } cases[] = {
      {"open", 42, "open"},
      {"track", 31, "open,track 7 3,close 7"},
      {"enable", 32, "open,track 7 3,enable 7,close 7"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fail);
    setenv("VTH_BCR_FAIL", c.fail, 1);
    EXPECT_EQ(vth_bcenable(3, 1), c.rc);
    EXPECT_EQ(calls(), c.calls);
    EXPECT_EQ(vth_bcactive(), 0);
    EXPECT_EQ(vth_bcbufsize(), 0);
  }
}

TEST_F(VthBcr, EnablingTwiceGivesTheFirstDeviceBackAndDisablingClearsAll) {
  EXPECT_EQ(vth_bcdisable(), 0) << "nothing enabled";
  EXPECT_EQ(calls(), "");
  ASSERT_EQ(vth_bcenable(2, 1), 0);
  EXPECT_EQ(vth_bcactive(), 1);
  EXPECT_EQ(vth_bcblocks(), 0);
  EXPECT_EQ(vth_bctrack(), 2);
  EXPECT_EQ(vth_bcbufsize(), 256);
  ASSERT_EQ(vth_bcenable(3, 0), 0);
  EXPECT_EQ(calls(), "open,track 7 2,enable 7,disable 7,close 7,open,track 7 3,enable 7");
  EXPECT_EQ(vth_bcblocks(), 1);
  EXPECT_EQ(vth_bctrack(), 3);
  EXPECT_EQ(vth_bcdisable(), 0);
  EXPECT_EQ(calls(), "disable 7,close 7");
  EXPECT_EQ(vth_bcactive(), 0);
  EXPECT_EQ(vth_bctrack(), 0);
  EXPECT_EQ(vth_bcbufsize(), 0);
  // Unloading disables first.
  ASSERT_EQ(vth_bcenable(2, 1), 0);
  calls();
  EXPECT_EQ(vth_bcld(0), 0);
  EXPECT_EQ(vth_bcactive(), 0);
}

TEST_F(VthBcr, TypingIsBlockedOrGivesTheReaderUp) {
  VTH_LS *win = window(VTH_KIND_TEXT, 5, 20);
  ASSERT_NE(win, nullptr);
  const PM_QMSG a = charMsg(KC_CHAR, 1, 0x1E, 'a', 0);
  ASSERT_EQ(vth_bcenable(2, 0), 0);  // keyboard blocked
  calls();
  EXPECT_EQ(vth_char(win, &a, nullptr, nullptr, nullptr), 0) << "left to the window";
  EXPECT_EQ(drainQueue(), "");
  EXPECT_EQ(vth_bcactive(), 1);
  EXPECT_EQ(calls(), "");
  ASSERT_EQ(vth_bcenable(2, 1), 0);  // keyboard allowed
  calls();
  EXPECT_EQ(vth_char(win, &a, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(drainQueue(), "a");
  EXPECT_EQ(vth_bcactive(), 0) << "typed instead of a card";
  EXPECT_EQ(calls(), "disable 7,close 7");
  // Function keys leave the reader enabled.
  ASSERT_EQ(vth_bcenable(2, 0), 0);
  const PM_QMSG f2 = charMsg(KC_VIRTUALKEY, 1, 0, 0, VK_F2);
  EXPECT_EQ(vth_char(win, &f2, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(vth_bcactive(), 1);
}

}  // namespace
