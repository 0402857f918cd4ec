// PRNSRV with the AP and TE printers as it runs: the real ambassador, the
// stand-in driver libraries and tpsim on a pty; what the printer received
// is compared frame by frame (function number, then the request block in
// hex or the text).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tp_proc.h"
#include "veq/bind.h"
#include "veq/osd.h"

namespace pn_drvsrv_test {

using pntest::DrvSession;
using Items = std::vector<std::string>;

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The test's own signal queue and the numbers that arrived on it.
class Signals {
 public:
  Signals() {
    comOpenDll();
    me() = this;
    reg_ = osd_signal_register(onSignal, 0, 0);
  }
  ~Signals() {
    if (reg_) osd_signal_unregister(reg_);
    me() = nullptr;
  }
  bool ok() const { return reg_ != nullptr; }
  bool wait(int32_t v, int times = 1) {
    std::unique_lock<std::mutex> lk(mu_);
    return cv_.wait_for(lk, std::chrono::seconds(20), [&] { return count(v) >= times; });
  }
  int seen(int32_t v) {
    std::lock_guard<std::mutex> lk(mu_);
    return count(v);
  }
  void close() {
    if (reg_) osd_signal_unregister(reg_);
    reg_ = nullptr;
  }

 private:
  static Signals *&me() {
    static Signals *s = nullptr;
    return s;
  }
  static void onSignal(int32_t v) {
    Signals *s = me();
    if (!s) return;
    std::lock_guard<std::mutex> lk(s->mu_);
    s->got_.push_back(v);
    s->cv_.notify_all();
  }
  int count(int32_t v) const {
    int n = 0;
    for (int32_t x : got_) n += x == v;
    return n;
  }
  OSD_SIGNAL *reg_ = nullptr;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<int32_t> got_;
};

const std::string kApStart =
    "0 COM1:9600,O,8,1,200 \n8\n3 00 1A 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n9\n";
// The sets of the form CHEQUE on the AP printer's document station: the
// document set and the position features, layout, rendition, the text
// attribute off and the print set, then the status.
const std::string kApCheque =
    "3 00 08 01 00 16 00 00 00 50 00 00 00 00\n"
    "3 00 1A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
    "3 00 07 04 00 14 00 00 00 00 00 00 00\n"
    "3 00 06 42 31 47 41 00 00 00 00 02 01 01 00 00\n"
    "3 00 1F 02\n"
    "3 00 05 01 00 00 00 00 00\n"
    "3 63 10\n";

TEST(PrnsrvDrv, ApStartOpenFormPrintAndClose) {
  DrvSession s(pntest::apConfig());
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.call({"Ident"}), 0);
  // The line text with the parity letter and a blank; the extended modes
  // on a port opened for them and closed again.
  EXPECT_EQ(s.sim().recording(), kApStart);
  s.sim().forget();
  EXPECT_EQ(s.call({"Open", "doc"}), 0);
  EXPECT_EQ(s.call({"LoadForm", "doc", "CHEQUE"}), 0);
  EXPECT_EQ(s.items(), (Items{"pos=4", "lines=68", "message=Inserte el cheque", "rc="}));
  EXPECT_EQ(s.sim().since(), "8\n" + kApCheque);
  s.sim().forget();
  // '%' attributes: 'D' sends the cached print set expanded, 'B' and 'U'
  // their requests; other stations than the document's take the sub-device.
  EXPECT_EQ(s.call({"Print", "doc", "Hi\n%Dbig%d%B%U%X\n", "noreldoc"}), 0);
  EXPECT_EQ(s.sim().since(),
            "3 63 02 00\n2 Hi<0A><0D>\n3 00 05 01 00 00 00 01 00\n2 big\n3 00 05 01 00 00 00 00 00\n"
            "3 00 1F 01\n3 00 1F 03\n2 <0A><0D>\n3 63 10\n");
  EXPECT_TRUE(has(s.log(), "WARNING  APP_SetTextAttr: Text attribute: X not defined\n"));
  // Two stations open: closing one keeps the driver's port, the last
  // closes it.
  EXPECT_EQ(s.call({"Open", "jrnl"}), 0);
  s.sim().forget();
  EXPECT_EQ(s.call({"Print", "jrnl", "J\n", "3"}), 0);
  EXPECT_EQ(s.call({"Close", "doc"}), 0);
  EXPECT_EQ(s.sim().since(), "3 02 0F 03 00\n3 63 02 02\n2 J<0A><0D>\n3 63 10\n");
  EXPECT_EQ(s.call({"Close", "jrnl"}), 0);
  EXPECT_EQ(s.sim().since(), "3 02 0F 03 00\n3 63 02 02\n2 J<0A><0D>\n3 63 10\n9\n");
}

TEST(PrnsrvDrv, ApReleaseParityAndStatusAnswers) {
  DrvSession s(pntest::apConfig());
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(s.call({"Open", "doc"}), 0);
  ASSERT_EQ(s.call({"LoadForm", "doc", "CHEQUE"}), 0);
  s.sim().forget();
  // An eject whose status says the document was pulled out: done.
  ASSERT_TRUE(s.sim().ctl("fail 0 0 0"));
  ASSERT_TRUE(s.sim().ctl("fail 4 7"));
  EXPECT_EQ(s.call({"Release", "doc"}), 0);
  EXPECT_EQ(s.sim().since(), "3 00 09\n3 63 10\n");
  // The soft error emptied the loaded forms.
  ASSERT_EQ(s.call({"LoadForm", "doc", "CHEQUE"}), 0);
  // A status request that meets a parity error is repeated once.
  s.sim().forget();
  ASSERT_TRUE(s.sim().ctl("fail 3 4"));
  EXPECT_EQ(s.call({"CheckPrinter"}), 0);
  EXPECT_EQ(s.sim().since(), "3 63 10\n3 63 10\n");
  // No document: 21; the paper missing keeps the loaded forms, any other
  // error empties them.
  ASSERT_TRUE(s.sim().ctl("status 01"));
  EXPECT_EQ(s.call({"CheckPrinter"}), 21);
  // Other status bits are told in the log and change nothing.
  ASSERT_TRUE(s.sim().ctl("status 82"));
  EXPECT_EQ(s.call({"CheckPrinter"}), 0);
  EXPECT_TRUE(has(s.log(), "INFO  APP_GetStatus: status bits 82\n"));
  ASSERT_TRUE(s.sim().ctl("status 00"));
  ASSERT_TRUE(s.sim().ctl("fail 2 5"));
  EXPECT_EQ(s.call({"CheckPrinter"}), 21);
  s.sim().forget();
  EXPECT_EQ(s.call({"LoadForm", "doc", "CHEQUE"}), 0);
  EXPECT_EQ(s.sim().since(), "3 63 10\n");  // still loaded: only the paper check
  struct Case {
    const char *fail;
    int rc;
    const char *text;
  };
  for (const Case &c : {Case{"fail 6 0", 23, "ERROR  APP_CheckRc: HARD ERROR, Cover open\n"},
                        Case{"fail 9 9", 22, "ERROR  APP_CheckRc: error code not defined\n"},
                        Case{"fail 1 1 2 5", 22, "ERROR  APP_CheckRc: unexpected DOS error code 5 returned\n"},
                        Case{"fail 1 6", 2, "ERROR  APP_CheckRc: Request Error, not opened by this thread\n"}}) {
    ASSERT_TRUE(s.sim().ctl(c.fail));
    EXPECT_EQ(s.call({"CheckPrinter"}), c.rc) << c.fail;
    EXPECT_TRUE(has(s.log(), c.text)) << c.fail;
  }
  EXPECT_TRUE(has(s.log(), "WARNING  APP_CheckRc: rc= 1, doserr=0, errcode=1536, errgrp=6, reason=0\n"));
  // Forms were emptied: the next LoadForm sends the sets again.
  s.sim().forget();
  ASSERT_EQ(s.call({"LoadForm", "doc", "CHEQUE"}), 0);
  EXPECT_EQ(s.sim().since(), kApCheque);
  // A document set that meets a parity error: a status request, then the
  // set again.
  ASSERT_TRUE(s.sim().ctl("fail 9 9"));
  EXPECT_EQ(s.call({"CheckPrinter"}), 22);
  s.sim().forget();
  ASSERT_TRUE(s.sim().ctl("fail 3 4"));
  EXPECT_EQ(s.call({"LoadForm", "doc", "CHEQUE"}), 0);
  EXPECT_EQ(s.sim().since(), "3 00 08 01 00 16 00 00 00 50 00 00 00 00\n3 63 10\n" + kApCheque);
}

// A cheque read while the teller waits: the request answers at once, the
// read thread waits for the cheque, then signals 17 and "GetStatus" brings
// the line and its fields.
TEST(PrnsrvDrv, ApNowaitChequeReadSignals) {
  Signals sig;
  ASSERT_TRUE(sig.ok());
  DrvSession s(pntest::apConfig());
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(s.call({"Open", "doc"}), 0);
  ASSERT_EQ(s.call({"LoadForm", "doc", "CHEQUE"}), 0);
  ASSERT_TRUE(s.sim().ctl("status 01"));  // no cheque in the printer yet
  EXPECT_EQ(s.call({"Read", "doc", "nowait", "noreldoc"}), 0);
  EXPECT_EQ(s.call({"Print", "doc", "x"}), 601);
  EXPECT_EQ(s.call({"GetStatus", "doc"}), 601);
  EXPECT_EQ(sig.seen(17), 0);
  ASSERT_TRUE(s.sim().ctl("cheque 1234567?1234?5678?1234567890?"));
  ASSERT_TRUE(s.sim().ctl("status 00"));
  ASSERT_TRUE(sig.wait(17));
  EXPECT_EQ(s.call({"GetStatus", "doc"}), 0);
  EXPECT_EQ(s.items(), (Items{"data=1234567?1234?5678?1234567890?", "tal=1234567", "bco=1234", "ofi=5678",
                              "cta=1234567890", "rc="}));
  const std::string rec = s.sim().recording();
  EXPECT_TRUE(has(rec, "3 63 10\n3 03 08 01 00 16 00 00 00 50 00 00 00 00\n")) << rec;  // the OCR set-up
  EXPECT_TRUE(has(rec, "3 03 0B 20 20 20 02 3F 03 7C 7F 7F 00\n3 63 02 03\n3 63 10\n1 120\n3 63 10\n")) << rec;
  EXPECT_TRUE(has(s.log(), "INFO  thr_read: 29 OCR-characters read\n"));
}

TEST(PrnsrvDrv, ApNowaitReadAbortedSendsNoSignal) {
  Signals sig;
  ASSERT_TRUE(sig.ok());
  DrvSession s(pntest::apConfig());
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(s.call({"Open", "doc"}), 0);
  ASSERT_EQ(s.call({"LoadForm", "doc", "CHEQUE"}), 0);
  ASSERT_TRUE(s.sim().ctl("status 01"));
  EXPECT_EQ(s.call({"Read", "doc", "nowait"}), 0);
  EXPECT_EQ(s.call({"Abort"}), 0);
  // The read thread sees the abort at its next look for a document; until
  // then GetStatus answers 601 (busy). Asked again for up to 20 s.
  int rc = 601;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (rc == 601 && std::chrono::steady_clock::now() < until) {
    rc = s.call({"GetStatus", "doc"});
    if (rc == 601) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(rc, 604);
  EXPECT_EQ(s.items(), Items{"rc="});
  EXPECT_EQ(s.call({"Ident"}), 0);
  EXPECT_EQ(sig.seen(17), 0);
  EXPECT_TRUE(has(s.log(), "WARNING  -O-C-R--E-R-R-O-R-> \n")) << s.log();
}

// A NOWAIT read that fails before its thread starts: the caller is told
// all the same; a caller without a signal queue is logged.
TEST(PrnsrvDrv, ApFailedNowaitReadSignals) {
  Signals sig;
  ASSERT_TRUE(sig.ok());
  DrvSession s(pntest::apConfig());
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(s.call({"Open", "doc"}), 0);
  ASSERT_EQ(s.call({"LoadForm", "doc", "CHEQUE"}), 0);
  ASSERT_TRUE(s.sim().ctl("fail 2 7"));
  EXPECT_EQ(s.call({"Read", "doc", "nowait"}), 0);
  ASSERT_TRUE(sig.wait(17));
  EXPECT_EQ(s.call({"GetStatus", "doc"}), 23);
  // A count beyond the line the driver copied: nothing usable, 604.
  ASSERT_EQ(s.call({"LoadForm", "doc", "CHEQUE"}), 0);
  ASSERT_TRUE(s.sim().ctl("cheque 123"));
  ASSERT_TRUE(s.sim().ctl("count 90"));
  EXPECT_EQ(s.call({"Read", "doc", "nowait"}), 0);
  ASSERT_TRUE(sig.wait(17, 2));
  EXPECT_EQ(s.call({"GetStatus", "doc"}), 604);
  EXPECT_EQ(s.items(), Items{"rc="});
  sig.close();
  ASSERT_EQ(s.call({"LoadForm", "doc", "CHEQUE"}), 0);
  ASSERT_TRUE(s.sim().ctl("fail 2 7"));
  EXPECT_EQ(s.call({"Read", "doc", "nowait"}), 0);
  EXPECT_EQ(s.call({"GetStatus", "doc"}), 23);
  EXPECT_TRUE(has(s.log(), "ERROR  USR_Read: Unable to send signal\n")) << s.log();
}

TEST(PrnsrvDrv, ApWaitedReadsAndBadAnswers) {
  DrvSession s(pntest::apConfig());
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(s.call({"Open", "doc"}), 0);
  ASSERT_EQ(s.call({"LoadForm", "doc", "CHEQUE"}), 0);
  // A read that waits: the fields come with the reply.
  ASSERT_TRUE(s.sim().ctl("cheque 1234567?1234?5678?1234567890?"));
  EXPECT_EQ(s.call({"Read", "doc", "noreldoc"}), 0);
  EXPECT_EQ(s.items(), (Items{"tal=1234567", "bco=1234", "ofi=5678", "cta=1234567890",
                              "data=1234567?1234?5678?1234567890?", "rc="}));
  // Not a cheque line; a count beyond what came; nothing read.
  ASSERT_TRUE(s.sim().ctl("cheque 12?34"));
  EXPECT_EQ(s.call({"Read", "doc", "noreldoc"}), 604);
  ASSERT_TRUE(s.sim().ctl("cheque 123"));
  ASSERT_TRUE(s.sim().ctl("count 500"));
  EXPECT_EQ(s.call({"Read", "doc", "noreldoc"}), 604);
  EXPECT_EQ(s.call({"Read", "doc", "noreldoc"}), 604);
  // A line of 500 characters fills the buffer: cut, its count beyond the
  // text kept.
  ASSERT_TRUE(s.sim().ctl("cheque " + std::string(500, '?')));
  EXPECT_EQ(s.call({"Read", "doc", "noreldoc"}), 604);
  // An answer cut short: the driver's receive timeout.
  ASSERT_TRUE(s.sim().ctl("cut 5"));
  EXPECT_EQ(s.call({"CheckPrinter"}), 23);
  EXPECT_TRUE(has(s.log(), "ERROR  APP_CheckRc: GENERAL Error, recieve timeout reached\n"));
  EXPECT_EQ(s.call({"CheckPrinter"}), 0);
}

TEST(PrnsrvDrv, TeStartFormsAttributesAndRelease) {
  DrvSession s(pntest::apConfig(32), "COM1:9600,8,1");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.call({"Ident"}), 0);
  EXPECT_EQ(s.sim().recording(), "0 COM1:9600,O,8,1,200\n");
  EXPECT_TRUE(has(s.log(), "WARNING  TEP_Initialize: COM parameter error, use default\n"));
  EXPECT_TRUE(has(s.log(), "WARNING  TEP_Initialize: Default=COM1:9600,ODD,8,1,200\n"));
  s.sim().forget();
  EXPECT_EQ(s.call({"Open", "hct"}), 12);
  EXPECT_EQ(s.call({"Open", "doc"}), 0);
  EXPECT_EQ(s.call({"LoadForm", "doc", "CHEQUE"}), 0);
  EXPECT_EQ(s.sim().since(),
            "8\n3 63 01\n3 63 13\n"
            "3 00 08 01 00 18 00 00 00 50 00\n"
            "3 00 07 04 00 14 00 0E 00 0A 00 05 00\n"
            "3 00 06 00 01 09 02 30 00 02 00\n"
            "3 00 05 00 00 00 00 00\n"
            "3 63 10\n");
  s.sim().forget();
  // 'U' and 'D' send the cached sets again with one byte changed.
  EXPECT_EQ(s.call({"Print", "doc", "a%Ub%u%Dc%d%B", "noreldoc"}), 0);
  EXPECT_EQ(s.sim().since(),
            "3 63 02 00\n2 a\n3 00 06 00 01 09 02 30 00 02 01\n2 b\n3 00 06 00 01 09 02 30 00 02 00\n"
            "3 00 05 00 00 00 00 01\n2 c\n3 00 05 00 00 00 00 00\n3 63 10\n");
  // The journal: cut is 2, 13; perforate is not there.
  ASSERT_EQ(s.call({"Open", "jrnl"}), 0);
  s.sim().forget();
  EXPECT_EQ(s.call({"Release", "jrnl", "cut"}), 0);
  EXPECT_EQ(s.call({"Release", "jrnl", "perforate"}), 1);
  EXPECT_EQ(s.sim().since(), "3 02 0D\n");
  // No document is bit value 2 here.
  ASSERT_TRUE(s.sim().ctl("status 01"));
  EXPECT_EQ(s.call({"CheckPrinter"}), 0);
  EXPECT_TRUE(has(s.log(), "INFO  TEP_GetStatus: status bits 01\n"));
  ASSERT_TRUE(s.sim().ctl("status 02"));
  EXPECT_EQ(s.call({"CheckPrinter"}), 21);
  // No repetition after a parity error.
  ASSERT_TRUE(s.sim().ctl("status 00"));
  ASSERT_TRUE(s.sim().ctl("fail 3 4"));
  s.sim().forget();
  EXPECT_EQ(s.call({"CheckPrinter"}), 23);
  EXPECT_EQ(s.sim().since(), "3 63 10\n");
  EXPECT_TRUE(has(s.log(), "WARNING  TEP_CheckRc: rc= 1,  doserr=0,  errcode=772,  errgrp=3,  reason=4 \n"));
  // A read that waits on the TE printer, and a NOWAIT one: answered at
  // once, read to its end.
  ASSERT_EQ(s.call({"LoadForm", "doc", "CHEQUE"}), 0);
  ASSERT_TRUE(s.sim().ctl("cheque 0012345"));
  EXPECT_EQ(s.call({"Read", "doc", "noreldoc"}), 0);
  EXPECT_EQ(s.items(), (Items{"data=0012345", "rc="}));
  EXPECT_EQ(s.call({"Abort"}), 1);
}

// Missing libraries and entry points, and initialisations that fail.
TEST(PrnsrvDrv, LibrariesAndInitialisation) {
  namespace fs = std::filesystem;
  const std::string empty = upftest::scratch("tpnolib");
  const std::string swapped = upftest::scratch("tpswap");
  fs::copy_file(std::string(TPDRV_DIR) + "/libtep32.so", swapped + "/libapp18.so");
  fs::copy_file(std::string(TPDRV_DIR) + "/libapp18.so", swapped + "/libtep32.so");
  struct Case {
    int type;
    std::string libpath;
    const char *text;
  };
  const Case cases[] = {
      {18, empty, "ERROR  APP_InitPrinter: Unable to access APP18.DLL rc=2\n"},
      {32, empty, "ERROR  TEP_Initialize: Unable to access TEP32.DLL \n"},
      {18, swapped, "ERROR  APP_InitPrinter: Unable to access function APPINIT in APP18  rc=182 \n"},
      {32, swapped, "ERROR  TEP_Initialize: Unable to access function TEPINIT in TEP32 \n"},
  };
  for (const Case &c : cases) {
    DrvSession s(pntest::apConfig(c.type), "COM1:9600,ODD,8,1,200", c.libpath);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.call({"Open", "doc"}), 22) << c.text;
    EXPECT_TRUE(has(s.log(), c.text)) << s.log();
  }
  // An initialisation that the printer refuses: AP 23, TE 22.
  for (int type : {18, 32}) {
    DrvSession s(pntest::apConfig(type), "COM1:9600,ODD,8,1,200", TPDRV_DIR, {"-s", "/dev/null"});
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s.sim().ctl("initrc 1"));
    ASSERT_TRUE(s.sim().ctl("initrc 1"));
    EXPECT_EQ(s.call({"Open", "doc"}), type == 18 ? 23 : 22);
    EXPECT_TRUE(has(s.log(), type == 18 ? "ERROR  APP_InitPrinter:Unable to initiate the 4818 printer\n"
                                        : "ERROR  TEP_Initialize: Unable to initiate the 4832/33 printer\n"));
    EXPECT_EQ(s.call({"Open", "doc"}), 0);
  }
}

}  // namespace pn_drvsrv_test

namespace pn_drvsrv_test {

// The README's session on the sample: the capability file tpdemo.tb starts
// PRNSRV on TP18.CFG, tpsim runs tpdemo.sim; what the printer received is
// tpdemo.rec, byte for byte.
TEST(PrnsrvDrvSample, ChequeSessionAgainstTpsim) {
  Signals sig;
  ASSERT_TRUE(sig.ok());
  const std::string tmp = upftest::scratch("prntpsample");
  const std::string root = upftest::treeRoot();
  pntest::Sim sim(tmp, {"-s", root + "/bank/prnsrv/sample/tpdemo.sim"}, TPSIM);
  ASSERT_FALSE(sim.path().empty());
  tamtest::Tam tam(upftest::readFile(root + "/bank/prnsrv/sample/tpdemo.tb"),
                   {{"TMP", tmp}, {"VEQ_COM1", sim.path()}, {"VEQ_DRIVE_V", root}, {"VEQ_LIBPATH", TPDRV_DIR}});
  ASSERT_TRUE(tam.ok()) << tam.early();
  auto call = [](const std::vector<std::string> &params) {
    for (std::size_t i = 0; i < params.size(); ++i) upx_pstr(static_cast<int>(i + 1), params[i].c_str());
    return upx_exch("PRNSRV");
  };
  EXPECT_EQ(call({"Open", "doc"}), 0);
  EXPECT_EQ(call({"LoadForm", "doc", "CHEQUE"}), 0);
  EXPECT_EQ(call({"Print", "doc", "Paguese a Juan Perez %Bdoscientos%b euros", "3", "noreldoc"}), 0);
  EXPECT_EQ(call({"Read", "doc", "nowait", "noreldoc"}), 0);
  ASSERT_TRUE(sig.wait(17));
  EXPECT_EQ(call({"GetStatus", "doc"}), 0);
  EXPECT_EQ(upftest::items("retd"), (Items{"data=1234567?0049?0001?0123456789?", "tal=1234567", "bco=0049", "ofi=0001",
                                           "cta=0123456789", "rc="}));
  EXPECT_EQ(call({"Close"}), 0);
  EXPECT_EQ(sim.recording(), upftest::readFile(root + "/bank/prnsrv/sample/tpdemo.rec"));
  upx_end();
}

}  // namespace pn_drvsrv_test
