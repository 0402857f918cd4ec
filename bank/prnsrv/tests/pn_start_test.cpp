// PRNSRV in one process: the settings from the options or the profile, the
// log with its wrap, its new-call line and its over-long messages, the
// "init" service without settings, and the line settings of port strings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pn_int.h"
#include "pn_pr2.h"
#include "ups_int.h"
#include "veq/bind.h"
#include "upf_proc.h"

namespace pn_start_test {

namespace pn = veq::prnsrv;

class Start : public ::testing::Test {
 protected:
  void SetUp() override {
    comOpenDll();
    pn::PRN_Reset();
    dir = upftest::scratch("pnstart");
    veq::ups::server.hasProfile = false;
    veq::ups::server.profile.clear();
  }
  void TearDown() override {
    pn::PRN_Reset();
    veq::ups::server.hasProfile = false;
    veq::ups::server.profile.clear();
  }
  void profile(const std::string &text) {
    upftest::writeFile(dir + "/prnsrv.ini", text);
    veq::ups::server.hasProfile = true;
    veq::ups::server.profile = dir + "/prnsrv.ini";
  }
  void settings(std::vector<std::string> args) {
    std::vector<char *> av;
    for (auto &a : args) av.push_back(a.data());
    av.push_back(nullptr);
    pn::PRN_ReadSettings(static_cast<int>(args.size()), av.data());
  }
  // Opens the log of the settings in `dir` at `level`.
  void openLog(int level) {
    pn::settings().logname = dir + "/t.log";
    ASSERT_TRUE(pn::LOG_Open());
    pn::LOG_SetLevel(level);
  }
  std::string log() const { return upftest::readFile(dir + "/t.log"); }
  std::string dir;
};

TEST_F(Start, OptionsApplyWithoutAProfileSection) {
  settings({"/opt/bin/prnsrv.exe", "-c", "cfg.txt", "-lPRN", "-p", "COM2:4800", "-s", "7", "-e", "-vvx", "-V", "--",
            "-c", "other"});
  const pn::Settings &s = pn::settings();
  EXPECT_EQ(s.prog, "PRNSRV");
  EXPECT_EQ(s.config, "cfg.txt");
  EXPECT_EQ(s.printer, "PRN");
  EXPECT_EQ(s.port, "COM2:4800");
  EXPECT_EQ(s.logsize, 7);
  EXPECT_EQ(s.flags, pn::PRN_EVENTLOG);
  EXPECT_EQ(s.loglevel, 2);
  EXPECT_EQ(s.callloglevel, 3);
  // A profile whose section lacks PrinterName: the options apply, and no
  // other key of the profile is read.
  profile("[PRNSRV]\nConfigFile=prof.cfg\nLogLevel=INFO\n");
  settings({"PRNSRV", "-c", "cfg.txt", "-l", "PRN"});
  EXPECT_EQ(pn::settings().config, "cfg.txt");
  EXPECT_EQ(pn::settings().loglevel, 0);
}

TEST_F(Start, AProfileWithPrinterNameMakesTheOptionsIrrelevant) {
  profile(
      "[PRNSRV]\nPrinterName = \"TELLER 1\" trailing\nPrinterPort=COM1:9600,ODD,8,1,200\nConfigFile=C:\\cfg\\p r.cfg\n"
      "LogLevel=trace,info\nLogFileSize=3\nEventLogging=yes\n");
  settings({"PRNSRV", "-c", "cfg.txt", "-l", "PRN", "-v"});
  const pn::Settings &s = pn::settings();
  EXPECT_EQ(s.printer, "TELLER1");  // blanks dropped, ended at the closing quote
  EXPECT_EQ(s.config, "C:\\cfg\\pr.cfg");
  EXPECT_EQ(s.port, "COM1:9600,ODD,8,1,200");
  EXPECT_EQ(s.loglevel, 4);  // INFO is looked for before TRACE
  EXPECT_EQ(s.callloglevel, 4);
  EXPECT_EQ(s.logsize, 3);
  EXPECT_EQ(s.flags, pn::PRN_EVENTLOG);
  for (const auto &[value, level] : std::vector<std::pair<std::string, int>>{
           {"init", 5}, {"Warning", 2}, {"errors only", 1}, {"nothing", 0}}) {
    profile("[PRNSRV]\nPrinterName=P\nLogLevel=" + value + "\n");
    settings({"PRNSRV"});
    EXPECT_EQ(pn::settings().loglevel, level) << value;
  }
}

TEST_F(Start, TheLogWrapsAfterItsSizeWithoutCountingTheWrappingEntry) {
  pn::settings().logsize = 3;
  openLog(5);
  for (int i = 1; i <= 7; ++i) pn::LOG_Printf(pn::LOG_INFO, "entry %d", i);
  // Entries 1-3, then the wrap line where the fourth would go, and the
  // fourth at the top, uncounted; 5 to 7 write over the old lines and the
  // start of the wrap line.
  const std::string wrap = "- - - - - - 3 lines written, wrap around - - - - - -\n\n";
  const std::string top = "4  INFO  entry 4\n5  INFO  entry 5\n6  INFO  entry 6\n7  INFO  entry 7\n";
  EXPECT_EQ(log(), top + wrap.substr(17));
  // The eighth entry wraps again: four entries after the first wrap.
  pn::LOG_Printf(pn::LOG_INFO, "entry %d", 8);
  EXPECT_EQ(log(), "8  INFO  entry 8\n5  INFO  entry 5\n6  INFO  entry 6\n7  INFO  entry 7\n" + wrap);
  pn::LOG_Close();
  EXPECT_NE(log().find("\n- - - - - - - - - - - - END OF LOG-FILE - - - - - - - - - - - -\n\n"), std::string::npos);
}

TEST_F(Start, NewCallLineLabelsAndTooLongMessages) {
  openLog(3);
  pn::LOG_NewCall();
  pn::LOG_Printf(pn::LOG_TRACE, "%s", std::string(95, 'x').c_str());
  pn::LOG_Printf(pn::LOG_WARNING, "%s", std::string(96, 'y').c_str());
  pn::LOG_Printf(pn::LOG_INFO, "not written at level 3");
  pn::LOG_Write(9);  // any other level writes as an error
  EXPECT_EQ(log(), "\t- - - - - - - NEW CALL TO QLR-UPS - - - - - - -\n"
                   "1  TRACE  " + std::string(95, 'x') + "\n"
                   "INTERNAL ERROR: yyyyyyyyyy..... LogString is too long\n"
                   "INTERNAL ERROR: yyyyyyyyyy..... LogString is too long\n");
}

TEST_F(Start, InitWithoutConfigurationOrPrinterFails) {
  openLog(5);
  char *av[] = {const_cast<char *>("PRNSRV"), const_cast<char *>("init"), nullptr};
  pn::settings().printer = "P";
  EXPECT_EQ(pn::prnsrv_init(2, av), 31);
  pn::settings().printer.clear();
  pn::settings().config = "pn-none.cfg";
  EXPECT_EQ(pn::prnsrv_init(2, av), 32);
  pn::settings().printer = "P";
  EXPECT_EQ(pn::prnsrv_init(2, av), 32);  // the file cannot be opened
  const std::string l = log();
  EXPECT_NE(l.find("prnsrv_init: configuration file not specified"), std::string::npos) << l;
  EXPECT_NE(l.find("prnsrv_init: logical printer not specified"), std::string::npos) << l;
  EXPECT_NE(l.find("FIL_OpenSublist: can't open file "), std::string::npos) << l;
  EXPECT_EQ(pn::DSP_UpfDispatch("Nothing"), -1);
  EXPECT_EQ(pn::DSP_UpfDispatch("GetSWRel"), 14);
  EXPECT_NE(log().find("DSP_UpfDispatch: entry Nothing not found"), std::string::npos);
}

TEST_F(Start, LineSettingsOfPortStrings) {
  struct Case {
    std::string port;
    const char *dev;
    uint32_t baud;
    int bits, stop;
    veq::kernel::parity par;
  };
  using P = veq::kernel::parity;
  const Case cases[] = {
      {"COM2:4800,EVEN,7,2", "COM2", 4800, 7, 2, P::even},
      {"COM1:9600,ODD,8,1,200", "COM1", 9600, 8, 1, P::odd},  // '1' and '2' around the last comma
      {"COM1:0,NONE,7,1", "COM1", 9600, 7, 1, P::none},
      {"COM1:1200,ODD,8,2", "COM1", 1200, 8, 2, P::odd},
      {"COM3:2400", "COM1", 2400, 8, 1, P::odd},
      {"", "COM1", 9600, 8, 1, P::odd},
  };
  openLog(5);
  for (const Case &c : cases) {
    const int line = pn::PR2_LineSettings(c.port);
    const auto cfg = pn::PR2_SerialConfig(line);
    EXPECT_STREQ(pn::PR2_PortName(line), c.dev) << c.port;
    EXPECT_EQ(cfg.baud, c.baud) << c.port;
    EXPECT_EQ(cfg.data_bits, c.bits) << c.port;
    EXPECT_EQ(cfg.stop_bits, c.stop) << c.port;
    EXPECT_EQ(cfg.par, c.par) << c.port;
  }
  const std::string l = log();
  EXPECT_NE(l.find("ERROR  PR2_Initialize: BAUDRATE not defined, set 9600"), std::string::npos) << l;
  EXPECT_NE(l.find("ERROR  PR2_Initialize: no of BITS/BYTE and no of STOPBITS not defined, set 8 resp 1"),
            std::string::npos);
  EXPECT_NE(l.find("ERROR  PR2_Initialize: COM-port not defined, set COM1"), std::string::npos);
  EXPECT_NE(l.find("INIT  PR2_Initialize: 2 STOPBITS defined"), std::string::npos);
}

TEST(PnReply, StatusBytesAndStripes) {
  auto sb = [](const std::string &r) {
    return pn::PR2_StatusByte(reinterpret_cast<const unsigned char *>(r.data()), r.size());
  };
  EXPECT_EQ(sb("\x1br\x41"), 0x41);
  EXPECT_EQ(sb("xy\x1br "), 0x20);
  EXPECT_EQ(sb("\x1br"), -1);  // cut short: no status byte behind it
  EXPECT_EQ(sb("abcdef\x1br"), -1);
  EXPECT_EQ(sb("\x1b/"), -1);
  struct Code {
    int s, rc;
    bool error;
  };
  for (const Code &c : std::vector<Code>{{0x20, 0, false},
                                         {0x41, 0, false},
                                         {0x40, 21, false},
                                         {0x44, 23, false},
                                         {0x43, 0, false},
                                         {'4', 23, true},
                                         {'2', 21, false},
                                         {'1', 22, true},
                                         {'8', 22, true},
                                         {0x54, 23, true},
                                         {0x58, 0, false},
                                         {'b', 23, true},
                                         {'o', 22, true},
                                         {'r', 25, true},
                                         {'q', 22, true},
                                         {0x2F, 22, true},
                                         {0x7F, 22, true}}) {
    const auto d = pn::PR2_Classify(c.s);
    EXPECT_EQ(d.rc, c.rc) << std::hex << c.s;
    EXPECT_EQ(d.error, c.error) << std::hex << c.s;
  }
  std::string data;
  bool dup = false;
  EXPECT_TRUE(pn::PR2_Stripe("\x1bs" "8870A8870\x1c", 12, data, dup));
  EXPECT_EQ(data, "8870");
  EXPECT_FALSE(dup);
  EXPECT_TRUE(pn::PR2_Stripe("\x1bs" "AA12A3\x1c", 9, data, dup));
  EXPECT_EQ(data, "AA12");
  EXPECT_TRUE(dup);
  EXPECT_FALSE(pn::PR2_Stripe("\x1bs" "8870\x7f\x1c", 8, data, dup));
  EXPECT_FALSE(pn::PR2_Stripe("\x1bs", 2, data, dup));
  EXPECT_FALSE(pn::PR2_Stripe("\x1bt12\x1c", 5, data, dup));
}

}  // namespace pn_start_test
