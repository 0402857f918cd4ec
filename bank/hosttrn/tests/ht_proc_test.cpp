// HOSTTRN as a server process: the sample session under the real
// ambassador, a transaction unpacked over two requests of the same
// client, the start without a message file (every request answers 2) and
// bad input answered with the services' codes while the server goes on.
#include "tam_fixture.h"
#include "upf_proc.h"
#include "veq/upf.h"

using namespace upftest;

namespace {

TEST(HosttrnSample, DemoScriptGivesItsExpectedLines) {
  const std::string tmp = scratch("htsample");
  const std::string root = treeRoot();
  tamtest::Tam tam(readFile(root + "/servers/veqtam/sample/sample.tb"), {{"TMP", tmp}, {"VEQ_DRIVE_V", root}});
  ASSERT_TRUE(tam.ok()) << tam.early();
  const std::string got = srvtestResults("HOSTTRN", root + "/bank/hosttrn/sample/demo.srv");
  EXPECT_EQ(got, readFile(root + "/bank/hosttrn/sample/demo.out"));
  const std::string log = readFile(tmp + "/HOSTTRN1.log");
  EXPECT_TRUE(contains(log, "VERSION UPS: HOSTTRN 1.1 - UPS de proceso de transaciones para TP Operativo")) << log;
  EXPECT_TRUE(contains(log, "): << pack(0)")) << log;
}

class HosttrnProc : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tam_.ok());
    dir_ = scratch("htp");
    writeFile(dir_ + "/FILEST.TXT", "%%FILEST\nMESSAGE_005 = CINCO\n\n");
    writeFile(dir_ + "/FILMEN.TXT", "%%FILMEN\nMESSAGE_022 = VEINTIDOS\n\n");
  }
  int call(const std::string &fn, const std::vector<Param> &params) { return callWith("ht", fn, params); }

  Ambassador tam_{{"ht"}};
  std::string dir_;
};

TEST_F(HosttrnProc, TransactionKeptBetweenRequests) {
  Server s("HOSTTRN", "ht", {dir_ + "/FILEST.TXT", dir_ + "/FILMEN.TXT"}, {"TMP=" + dir_});
  const std::string snd = "TRN16900042" "0" "TOFI0001";
  // Segment 0 in EBCDIC: prefix of 3 (its first byte 3), the echoed
  // header, a screen block.
  const std::string seg0 = "\x03\xC1\xC2" "\xE3\xD6\xC6\xC9\xF0\xF0\xF0\xF1\xF0\xF0\xF4\xF2\xF0" "\x02\xC1\x0C";
  auto req = [&](int no, const std::string &seg, bool last) {
    return call("unpack", {Param{{"rcv_segm_no", std::to_string(no)}, {"rcv_segm_len", std::to_string(seg.size())},
                                 {"contrl", "1"}, {"rcv_last_segm", last ? "1" : "0"}, {"snd_trn", snd},
                                 {"rcv_segm", seg}}});
  };
  ASSERT_EQ(req(0, seg0, false), 0);
  EXPECT_EQ(field("retd", "msg_type"), "RSP");
  EXPECT_EQ(field("retd", "ln_1"), "A");
  // The last segment of 1690: translated again, with a FILEST text.
  ASSERT_EQ(req(1, "\x02\xC2\x09\xF0\xF5\x0C\x0D", true), 0);
  EXPECT_EQ(field("retd", "ln_1"), "BCINCO" + std::string(35, ' '));
  EXPECT_EQ(call("unpack:otro", {Param{{"rcv_segm_no", "0"}}}), 98);
  EXPECT_EQ(call("pack:otro", {Param{{"snd_segm_len", "1"}, {"snd_segm", "A"}}}), 0);
  EXPECT_EQ(field("otro", "snd_segm"), "\xC1");
  EXPECT_EQ(call("pack", {"texto"}), 98);
  EXPECT_EQ(call("no_existe", {}), 1);
  EXPECT_EQ(call("pack", {Param{{"snd_segm_len", "1"}, {"snd_segm", "1"}}}), 0);
}

TEST_F(HosttrnProc, WithoutAMessageFileEveryRequestAnswers2) {
  Server s("HOSTTRN", "ht", {"-V", "-l", "ht", dir_ + "/FILEST.TXT", dir_ + "/NONE.TXT"}, {"TMP=" + dir_});
  for (const char *fn : {"pack", "unpack", "no_existe"}) EXPECT_EQ(call(fn, {}), 2) << fn;
  EXPECT_TRUE(contains(readFile(dir_ + "/ht.log"), "hosttrn_init: Wrong arguments, check on files ["));
}

}  // namespace
