// The AP and TE modules in one process, on the stand-in driver libraries
// and tpsim: the owners of the stations and the driver's port, the driver
// device numbers, and the sets that go out or stay back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "pn_drv.h"
#include "pn_int.h"
#include "pn_proc.h"
#include "veq/bind.h"

namespace pn_drvmod_test {

namespace pn = veq::prnsrv;

class DrvModule : public ::testing::Test {
 protected:
  void SetUp() override {
    comOpenDll();
    pn::PRN_Reset();
    dir_ = upftest::scratch("pndrvmod");
    sim_ = std::make_unique<pntest::Sim>(dir_, std::vector<std::string>{}, TPSIM);
    ASSERT_FALSE(sim_->path().empty());
    setenv("VEQ_LIBPATH", TPDRV_DIR, 1);
    setenv("VEQ_COM1", sim_->path().c_str(), 1);
    setenv("VEQ_TPDRV_TIMEOUT", "3000", 1);
    pn::settings().logname = dir_ + "/t.log";
    pn::settings().logsize = 100000;
    ASSERT_TRUE(pn::LOG_Open());
    pn::LOG_SetLevel(5);
  }
  void TearDown() override { pn::PRN_Reset(); }
  // A printer of `type` with the positions given in position order.
  void start(int type, std::initializer_list<int> positions) {
    pn::PrinterRecord &p = pn::printer();
    p.type = type;
    p.kind = pn::IO_KindOfType(type);
    int next = 0;
    for (int pos : positions) p.pos[pos] = next++;
    pn::os2_io(type, "COM1:9600,ODD,8,1,200");
    sim_->forget();
  }
  int as(int32_t client) {
    pn::call().client = client;
    return 0;
  }
  const pn::PrinterModule &m() { return *pn::module(); }
  // The frames since the last look.
  std::string frames() {
    const std::string s = sim_->since();
    sim_->forget();
    return s;
  }
  std::string dir_;
  std::unique_ptr<pntest::Sim> sim_;
};

TEST_F(DrvModule, ApOwnersPortAndDeviceNumbers) {
  start(18, {pn::POS_DOC, pn::POS_HCT, pn::POS_JRNL, pn::POS_OCR, pn::POS_MSF, pn::POS_PDF});
  ASSERT_EQ(pn::module(), &pn::app_module);
  const pn::DeviceState &d = pn::device();
  as(100);
  EXPECT_EQ(m().open(0), 0);
  EXPECT_EQ(d.sub[0].drvdev, 0);
  EXPECT_EQ(d.sub[3].drvdev, 3);
  EXPECT_EQ(d.sub[4].drvdev, 4);
  EXPECT_EQ(m().open(0), 2);  // already open
  // Another client: the journal while the document station is taken.
  as(200);
  EXPECT_EQ(m().open(2), 2);
  as(100);
  EXPECT_EQ(m().open(1), 0);
  EXPECT_EQ(m().open(2), 0);
  EXPECT_EQ(m().open(5), 0);  // a position without a short name
  EXPECT_EQ(d.sub[1].drvdev, 1);
  EXPECT_EQ(d.sub[2].drvdev, 2);
  EXPECT_EQ(d.sub[5].drvdev, 12);
  EXPECT_EQ(frames(), "8\n");
  for (int sd : {0, 1, 2}) EXPECT_EQ(m().close(sd), 0);
  EXPECT_EQ(frames(), "");
  EXPECT_EQ(m().close(5), 0);
  EXPECT_EQ(frames(), "9\n");
  EXPECT_EQ(d.portstate, 0);
  EXPECT_EQ(d.opener, 0);
}

TEST_F(DrvModule, ApPositionFeaturesAndUnknownKinds) {
  start(18, {pn::POS_DOC, pn::POS_OCR, pn::POS_PDF});
  as(7);
  ASSERT_EQ(m().open(0), 0);
  sim_->forget();
  unsigned char set[pn::SET_SIZE] = {};
  set[10] = 0x11;  // IgnoreRightAdjust
  set[11] = 0x22;  // DocWidth "auto"
  set[12] = 0x33;  // AutoInsert
  EXPECT_EQ(m().setparameters(0, pn::PK_DOC, set), 0);
  EXPECT_EQ(frames(),
            "3 00 08 00 00 00 00 00 00 00 00 11 22 33\n"
            "3 00 1A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 11 00 33 22\n");
  EXPECT_EQ(m().setparameters(0, 7, set), 22);
  // An OCR set keeps the font the cheque-line split looks at.
  sim_->forget();
  set[11] = 2;
  EXPECT_EQ(m().setparameters(1, pn::PK_OCR, set), 0);
  EXPECT_EQ(m().setparameters(1, pn::PK_MSF, set), 0);
  EXPECT_EQ(frames(), "3 03 0B 00 00 00 00 00 00 00 00 11 02\n3 04 20 00 00 00 00 00 00 00 00 11 02\n");
  // Modes of SetPosition the printer does not know.
  EXPECT_EQ(m().setposition(0, 3), 1);
}

TEST_F(DrvModule, TeSetsHeldBackAndAttributesBeforeAnySet) {
  start(32, {pn::POS_DOC, pn::POS_JRNL, pn::POS_OCR, pn::POS_MSF});
  ASSERT_EQ(pn::module(), &pn::tep_module);
  EXPECT_EQ(sim_->recording(), "0 COM1:9600,O,8,1,200 \n");
  as(9);
  ASSERT_EQ(m().open(0), 0);
  sim_->forget();
  // Before any set was sent, the caches hold the defaults.
  EXPECT_EQ(m().settextattr(0, 'U'), 0);
  EXPECT_EQ(m().settextattr(0, 'D'), 0);
  EXPECT_EQ(frames(), "3 00 06 00 01 09 02 30 00 01 01\n3 00 05 00 00 00 00 01\n");
  // The OCR and stripe positions take no print set.
  unsigned char set[pn::SET_SIZE] = {};
  set[6] = 1;
  EXPECT_EQ(m().setparameters(2, pn::PK_PRINT, set), 0);
  EXPECT_EQ(m().setparameters(3, pn::PK_PRINT, set), 0);
  EXPECT_EQ(frames(), "");
  EXPECT_EQ(m().setparameters(3, pn::PK_MSF, set), 0);
  EXPECT_EQ(m().setparameters(0, 9, set), 3);
  EXPECT_EQ(frames(), "3 04 1B 00 00 00 00 01 00 00 00\n");
  // A parity error on the document set: a status request, the set again.
  ASSERT_TRUE(sim_->ctl("fail 3 4"));
  EXPECT_EQ(m().setparameters(0, pn::PK_DOC, set), 0);
  EXPECT_EQ(frames(), "3 00 08 00 00 00 00 01 00 00 00\n3 63 10\n3 00 08 00 00 00 00 01 00 00 00\n");
  // A count beyond the buffer is cut to it.
  char buf[121];
  ASSERT_TRUE(sim_->ctl("cheque ABC"));
  ASSERT_TRUE(sim_->ctl("count 60000"));
  EXPECT_EQ(m().read(2, buf, 120), 119);
  EXPECT_STREQ(buf, "ABC");
  EXPECT_EQ(m().close(-1), 0);
  EXPECT_EQ(pn::device().sub[0].owner, 9);  // -1 leaves the owners
}

}  // namespace pn_drvmod_test
