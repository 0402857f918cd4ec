// The bitmap step and the window handler's binding of the bitmap library,
// against a stand-in library that records its calls and answers as asked.
#include <cstdlib>

#include "dmi_fixture.h"
#include "veq/dmi_dbox.h"
#include "veq/eui.h"
#include "veq/hoi_ddModQ.h"
#include "veq/osd.h"
#include "veq/vth_bm.h"
#include "veq/vth_evme.h"

namespace {

using dmitest::Model;

struct StandIn {
  OSD_HMODULE lib = nullptr;
  const char *(*calls)() = nullptr;
  void (*clear)() = nullptr;
  void (*answer)(int) = nullptr;
  void (*display)(int, int32_t) = nullptr;
};

class DmiBitmap : public DmiTest {
 protected:
  void SetUp() override {
    const char *old = std::getenv("VEQ_LIBPATH");
    oldLibPath_ = old != nullptr ? old : "";
    hadLibPath_ = old != nullptr;
    setenv("VEQ_LIBPATH", DMI_BAM_LIBDIR, 1);
    DmiTest::SetUp();
    if (HasFatalFailure()) return;
    openModelDialogue();
    ASSERT_EQ(vth_bmld(1), 0);
    lib_.lib = osd_lib_load("VEQBAMP2.DLL");
    ASSERT_NE(lib_.lib, nullptr);
    lib_.calls = reinterpret_cast<const char *(*)()>(osd_lib_getFunc(lib_.lib, "bamtest_calls"));
    lib_.clear = reinterpret_cast<void (*)()>(osd_lib_getFunc(lib_.lib, "bamtest_clear"));
    lib_.answer = reinterpret_cast<void (*)(int)>(osd_lib_getFunc(lib_.lib, "bamtest_answer"));
    lib_.display = reinterpret_cast<void (*)(int, int32_t)>(osd_lib_getFunc(lib_.lib, "bamtest_display"));
    ASSERT_TRUE(lib_.calls && lib_.clear && lib_.answer && lib_.display);
    lib_.clear();
    lib_.answer(0);
    lib_.display(0, 0);
  }
  void TearDown() override {
    if (lib_.lib != nullptr) osd_lib_free(lib_.lib);
    vth_bmld(0);
    DmiTest::TearDown();
    if (hadLibPath_) setenv("VEQ_LIBPATH", oldLibPath_.c_str(), 1);
    else unsetenv("VEQ_LIBPATH");
  }
  // A model whose start step opens a form and whose step "bm" is a bitmap
  // step with the attributes.
  void bitmapModel(dmitest::Attrs attrs) {
    write("main", Model{{{"main", 0, 0}, {"bm", 1, 4, std::move(attrs)}, {"after", 1, 13, {}, "", "", "dial.after = 1"}}});
    ASSERT_EQ(attachModel("main"), 0);
  }
  std::string calls() { return lib_.calls(); }

  StandIn lib_;
  std::string oldLibPath_;
  bool hadLibPath_ = false;
};

TEST_F(DmiBitmap, TheLibraryIsLoadedOnceAndGetsTheFirstTwoStyleWords) {
  const int loads = vth_bm_loads();
  EXPECT_EQ(vth_bmad(7, "logo", "logo.bmp", 10, 20, 3, 4, "TOP LEFT extra", 1), 0);
  EXPECT_EQ(vth_bmad(7, "logo", "logo.bmp", 10, 20, 3, 4, nullptr, 0), 0);
  EXPECT_EQ(vth_bmad(7, "logo", "logo.bmp", 10, 20, 3, 4, " \t\nBOTTOM\f", 0), 0);
  EXPECT_EQ(vth_bm_loads(), loads) << "loaded once, by the first operation";
  EXPECT_EQ(calls(), "add logo,logo.bmp,3,4,10,20,1,TOP,LEFT;"
                     "add logo,logo.bmp,3,4,10,20,0,TOP,-;"
                     "add logo,logo.bmp,3,4,10,20,0,BOTTOM,-");
  EXPECT_EQ(vth_bmStopAnimation(7, 3), 1);
}

TEST_F(DmiBitmap, ALibraryLackingANameIsNotKept) {
  osd_lib_free(lib_.lib);
  lib_.lib = nullptr;
  vth_bmld(0);
  setenv("VEQ_LIBPATH", DMI_BAM_SHORTDIR, 1);
  EXPECT_EQ(vth_bmld(1), -1);
  EXPECT_EQ(vth_bmad(7, "a", "b", 0, 0, 0, 0, nullptr, 0), -1);
  EXPECT_EQ(vth_bmre(7, "a"), -1);
  int32_t reason = 0;
  EXPECT_EQ(vth_bmda(7, &reason), -1);
  EXPECT_EQ(vth_bmStopAnimation(7, 1), 0);
  setenv("VEQ_LIBPATH", DMI_BAM_LIBDIR, 1);
}

TEST_F(DmiBitmap, KeysTypedWhileDrawing) {
  // A character: taken from the queue and passed over.
  const uint8_t a = 65;
  vth_pmkb(1, &a, 1, 1);
  vth_evkb();
  uint8_t t = 0, v = 0;
  EXPECT_EQ(vth_bmev(7, &t, &v), 0);
  EXPECT_EQ(vth_pmkb(-1, nullptr, 0, 0), -1);
  // A key that ends the drawing (type 25), and one that does not.
  vth_evme_keyOp(25, 1);
  EXPECT_EQ(vth_bmev(7, &t, &v), 1);
  EXPECT_EQ(t, 25);
  vth_evme_keyOp(8, 5);
  EXPECT_EQ(vth_bmev(7, &t, &v), 0);
}

TEST_F(DmiBitmap, TheStepAddsReplacesAndRemoves) {
  struct Case {
    dmitest::Attrs attrs;
    const char *call;
  };
  const Case cases[] = {
      {{{"rn", "logo"}, {"ob", "logo.bmp"}, {"wi", "64"}, {"he", "32"}, {"hp", "2"}, {"vp", "3"}},
       "add logo,logo.bmp,2,3,64,32,0,TOP,-"},
      {{{"fu", "nd"}, {"rn", "logo"}, {"ob", "logo.bmp"}, {"rr", "LEFT BELOW"}, {"id", "ye"}},
       "add logo,logo.bmp,0,0,0,0,1,LEFT,BELOW"},
      {{{"fu", "ep"}, {"rn", "logo"}, {"ob", "new.bmp"}, {"wi", "99999"}}, "replace logo,new.bmp,0,0,0,0,0"},
      {{{"fu", "em"}, {"rn", "logo"}}, "remove logo"},
  };
  for (const Case &c : cases) {
    lib_.clear();
    bitmapModel(c.attrs);
    EXPECT_EQ(run(), 4) << c.call;
    EXPECT_EQ(calls(), c.call);
    EXPECT_EQ(dialItem("after"), "+1") << c.call;
  }
}

TEST_F(DmiBitmap, LibraryErrorsEndTheStep) {
  bitmapModel({{"rn", "logo"}, {"ob", "logo.bmp"}});
  lib_.answer(-3);
  EXPECT_EQ(run(), 42);
  bitmapModel({{"rn", "logo"}, {"ob", "logo.bmp"}});
  lib_.answer(7);
  EXPECT_EQ(run(), 95);
  EXPECT_EQ(extRc(), 7u);
  // An animation without its field: 93.
  lib_.answer(0);
  bitmapModel({{"fu", "at"}, {"af", "dial.nosuch"}});
  EXPECT_EQ(run(), 93);
}

TEST_F(DmiBitmap, AnAnimationEndsByTheOperatorOrForAQueuedRequest) {
  tlv_witem(dial_, TLV_TEXT, "anim", 0, "logo.bmp 1 2");
  // Ended by itself.
  bitmapModel({{"fu", "at"}, {"af", "dial.anim"}});
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(calls(), "load logo.bmp 1 2;display");
  // The exit key, the question answered yes: rc 3 with the exit key.
  bitmapModel({{"fu", "at"}, {"af", "dial.anim"}});
  lib_.display(50, 1);
  EXPECT_EQ(run(), 3);
  EXPECT_EQ(main_->bytes[HOI_KEY_TYPE], 8);
  EXPECT_EQ(main_->bytes[HOI_KEY_VAL], 15);
  // A dialogue operation with a request for another dialogue queued.
  bitmapModel({{"fu", "at"}, {"af", "dial.anim"}});
  lib_.display(50, -2);
  ASSERT_EQ(hoi_ddModQ_nextDial(), 1);
  EXPECT_EQ(run(), 4);
  EXPECT_EQ(extRc(), 2u);
  EXPECT_EQ(hoi_pbu16(main_, HOI_EXIT_NO), 64731);
  char model[HOI_MODQ_MODELSIZE] = {};
  while (hoi_ddModQ_size(hoi_ddModQ_para()) > 0)
    if (hoi_ddModQ_pullInfo(hoi_ddModQ_para(), nullptr, model, nullptr, nullptr, nullptr) == 0) break;
  // A library error in the loop.
  bitmapModel({{"fu", "at"}, {"af", "dial.anim"}});
  lib_.display(12, 0);
  EXPECT_EQ(run(), 95);
  EXPECT_EQ(extRc(), 12u);
}

}  // namespace
