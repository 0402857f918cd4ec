// Pool reads with the missing-object subroutine of the application (written
// in VEQ-Basic and run by the interpreter), and the user key table read
// from objects of type 'U' written by the test writer.
#include <cstdlib>
#include <fstream>

#include "veq/bind_pool.h"
#include "veq/com_pool.h"
#include "veq/hoi_dd.h"
#include "veq/pm.h"
#include "veq/vth.h"
#include "veq/vth_pm.h"
#include "veq/vth_pool.h"
#include "vth_basfixture.h"
#include "vth_ukey.h"

namespace {

using namespace bastest;

// The missing-object subroutine: counts its runs and the reason in "dial";
// dial.mode chooses the answers: "retry" retries twice and then goes on,
// "exit" ends the application, "nested" reads another missing object.
constexpr const char *kEvents =
    "[miss]\n"
    "  dial.n = dial.n + 1\n"
    "  dial.why = veqevent.eventReason\n"
    "  dial.what = veqevent.object\n"
    "  veqevent.retfunc = \"continue\"\n"
    "  if dial.mode = \"exit\" then goto leave\n"
    "  if dial.mode = \"nested\" then goto nest\n"
    "  if dial.mode = \"retry\" then goto again\n"
    "  goto out\n"
    "leave:\n"
    "  veqevent.retfunc = \"exit\"\n"
    "  goto out\n"
    "nest:\n"
    "  gosub lib.gone.sub\n"
    "  goto out\n"
    "again:\n"
    "  if dial.n > 2 then goto out\n"
    "  veqevent.retfunc = \"retry\"\n"
    "out:\n"
    "  dial.done = \"yes\"\n";

class VthPool : public VthBasic {
 protected:
  void SetUp() override {
    VthBasic::SetUp();
    object("lib", "evt", kEvents);
    tlv_witem(env.curr, TLV_TEXT, "MISSINGOBJECT", 0, "lib.evt.miss");
    tlv_witem(env.dial, TLV_TEXT, "n", 0, "0");
    ASSERT_EQ(com_pool(11, &req_), 0);
    req_->kind = 'V';
    req_->max = 40960;
    req_->bufsize = 512;
    ASSERT_EQ(com_pool(0, req_), 0);
  }
  void TearDown() override {
    com_pool(1, req_);
    com_pool(12, req_);
    VthBasic::TearDown();
  }
  int read(const char *dir, const char *name) {
    dir_ = dir;
    name_ = name;
    req_->dir = dir_.data();
    req_->name = name_.data();
    const int rc = vth_pool_readObject(3, req_);
    if (rc == 0) com_pool(7, req_);
    return rc;
  }
  std::string dial(const char *name) { return item(env.dial, name); }
  // Damaged objects, which the object files refuse to write, straight into
  // the directory "keys".
  void writeRaw(const char *name, const std::vector<uint8_t> &bytes) {
    std::ofstream out(base / "keys" / (std::string(name) + ".UK"), std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // WM_CLOSE messages waiting for the window (taken out).
  static int closes(PM_HWND hwnd) {
    int n = 0;
    PM_QMSG msg{};
    while (pm_peekMsg(vth_glob()->hab, &msg, hwnd, WM_CLOSE, WM_CLOSE, PM_REMOVE) != 0) ++n;
    return n;
  }

  COM_POOLRQ *req_ = nullptr;
  std::string dir_, name_;
};

TEST_F(VthPool, TheReasonTellsAMissingObjectFromAMissingDirectory) {
  EXPECT_EQ(read("lib.koz", "absent"), 20);
  EXPECT_EQ(dial("why"), "ObjectNotFound");
  EXPECT_EQ(dial("what"), "absent");
  EXPECT_EQ(read("nowhere.koz", "absent"), 20);
  EXPECT_EQ(dial("why"), "DirectoryNotFound");
  EXPECT_EQ(dial("n"), "+2");
  EXPECT_EQ(read("lib.koz", "evt"), 0) << "an object that is there is not reported";
  EXPECT_EQ(dial("n"), "+2");
  EXPECT_EQ(req_->dir, dir_.data()) << "the request keeps its names";
}

TEST_F(VthPool, RetryTwiceThenContinueReadsThreeTimes) {
  tlv_witem(env.dial, TLV_TEXT, "mode", 0, "retry");
  EXPECT_EQ(read("lib.koz", "absent"), 20);
  EXPECT_EQ(dial("n"), "+3");
  EXPECT_EQ(dial("done"), "yes");
  EXPECT_EQ(vth_pool_isExitInMissingObject(), 0);
}

TEST_F(VthPool, ExitClosesThePrimaryWindowOnceAndIsReportedUntilTheNextRead) {
  VTH_LS *prim = vth_opls("Desk", 10, 40, 0, 0, VTH_KIND_PRIMARY, nullptr, 0, 0, 0);
  ASSERT_NE(prim, nullptr);
  tlv_witem(env.dial, TLV_TEXT, "mode", 0, "exit");
  EXPECT_EQ(read("lib.koz", "absent"), 20);
  EXPECT_EQ(dial("n"), "+1");
  EXPECT_EQ(closes(prim->client), 1);
  EXPECT_EQ(vth_pool_isExitInMissingObject(), 1);
  EXPECT_EQ(vth_pool_isExitInMissingObject(), 1);
  EXPECT_EQ(read("lib.koz", "evt"), 0);
  EXPECT_EQ(vth_pool_isExitInMissingObject(), 0);
}

TEST_F(VthPool, AReadFromTheSubroutineIsNotReportedAgain) {
  tlv_witem(env.dial, TLV_TEXT, "mode", 0, "nested");
  EXPECT_EQ(read("lib.koz", "absent"), 20);
  EXPECT_EQ(dial("n"), "+1") << "the subroutine's own missing object ran it no second time";
  EXPECT_EQ(dial("what"), "absent");
}

TEST_F(VthPool, UserKeyTablesLoadFromObjectsOfTypeU) {
  fs::create_directories(base / "keys");
  const vthtest::UserKeys good{{0xC408, {15, 16}}, {0xC403, {1, 2, 3}}};
  ASSERT_EQ(vthtest::writeUserKeys("keys", "LOCKED", good.image()), 0);
  EXPECT_EQ(vth_ptget("LOCKED", "keys.koz"), 0);
  ASSERT_NE(vth_userKeys(), nullptr);
  uint8_t data[8] = {};
  EXPECT_EQ(tlv_rnid(vth_userKeys(), 0xC408, sizeof data, data), 2);
  EXPECT_EQ(data[0], 15);
  TLV_ADM *loaded = vth_userKeys();

  // Bad objects leave the loaded table in place.
  auto other = good.image();
  other[1] = 0x0A;  // buffer type 0xD40A
  writeRaw("OTHER", other);
  auto shortHead = good.image();
  shortHead[2] = 0, shortHead[3] = 2;  // an object shorter than its header
  writeRaw("SHORT", shortHead);
  auto cut = good.image();
  cut[7] = 40;  // the first item runs past the object
  writeRaw("CUT", cut);
  const vthtest::UserKeys constructed{{0xD403, {1, 2}}};
  writeRaw("NESTED", constructed.image());
  const struct {
    const char *name, *dir;
    int rc;
  } bad[] = {
      {"LOCKED", nullptr, 47},    {nullptr, "keys.koz", 47},   {"OTHER", "keys.koz", 27},
      {"SHORT", "keys.koz", 47},  // the object files refuse it before the handler looks {"CUT", "keys.koz", 90},       {"NESTED", "keys.koz", 27},
      {"ABSENT", "keys.koz", 20},
  };
  for (const auto &c : bad) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "(none)");
    EXPECT_EQ(vth_ptget(c.name, c.dir), c.rc);
    EXPECT_EQ(vth_userKeys(), loaded);
  }
  // Both none close the table.
  EXPECT_EQ(vth_ptget(nullptr, nullptr), 0);
  EXPECT_EQ(vth_userKeys(), nullptr);
  EXPECT_EQ(vth_scpy("screen.bmp"), -1);
}

}  // namespace
