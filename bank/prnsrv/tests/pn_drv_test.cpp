// The pieces the AP and TE modules share, without a printer: the decoding
// of the driver's status block, the line text for the driver's
// initialisation, the split of a cheque line, and the parameter sets the
// two readers build from a configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pn_drv.h"
#include "pn_int.h"
#include "upf_proc.h"
#include "veq/bind.h"

namespace pn_drv_test {

namespace pn = veq::prnsrv;
using Fam = pn::DrvFamily;

pn::DrvStatus status(unsigned rc, unsigned doserr, unsigned group, unsigned reason) {
  pn::DrvStatus s;
  s.b[0] = static_cast<unsigned char>(rc);
  s.b[2] = static_cast<unsigned char>(doserr);
  s.b[4] = static_cast<unsigned char>(reason);
  s.b[5] = static_cast<unsigned char>(group);
  s.b[6] = static_cast<unsigned char>(group);
  s.b[7] = static_cast<unsigned char>(reason);
  return s;
}

struct DecodeCase {
  Fam fam;
  unsigned rc, group, reason;
  int result;
  int level;
  const char *text;
};

// Every group of each library: known reasons, the ones that differ between
// the two, and a reason or group no table holds.
TEST(PnDrv, ErrorGroupsAndReasons) {
  const DecodeCase cases[] = {
      {Fam::ap, 1, 1, 1, 22, 1, "T: Request Error, illegal subdev"},
      {Fam::ap, 1, 1, 6, 2, 1, "T: Request Error, not opened by this thread"},
      {Fam::te, 1, 1, 12, 22, 1, "T: Request Error, unable to set  semaphore"},
      {Fam::ap, 1, 1, 99, 22, 1, "T: Request Error, not specified III"},
      {Fam::ap, 1, 2, 2, 23, 1, "T: GENERAL Error, recieve timeout reached"},
      {Fam::te, 1, 2, 2, 22, 1, "T: GENERAL Error, recieve timeout reached"},
      {Fam::ap, 1, 2, 5, 21, 2, "T: GENERAL Error, paper not in device"},
      {Fam::te, 1, 2, 7, 23, 1, "T: GENERAL Error, device not operable"},
      {Fam::ap, 1, 2, 8, 22, 1, "T: GENERAL Error, requ.aborted (by TP27_ABORT)"},
      {Fam::te, 1, 2, 8, 22, 1, "T: GENERAL Error, requ.aborted (by TP32_ABORT)"},
      {Fam::te, 1, 2, 10, 22, 1, "T: GENERAL Error, MSF read error (reject)"},
      {Fam::ap, 1, 2, 10, 22, 1, "T: General Error, not specified"},
      {Fam::ap, 1, 3, 4, 23, 1, "T: COMMUNICATION Error, hardware parity error"},
      {Fam::te, 1, 3, 20, 23, 1, "T: COMMUNICATION Error, err check MCR status"},
      {Fam::ap, 1, 3, 12, 23, 1, "T: COMMUNICATION Error, not specified"},
      {Fam::ap, 1, 4, 7, 21, 1, "T: SOFT ERROR, Document pulled out after grasp and before FF"},
      {Fam::ap, 1, 4, 59, 22, 1, "T: SOFT ERROR, FF mark not detected during FF order max time"},
      {Fam::ap, 1, 4, 4, 22, 1, "T: SOFT ERROR, error code not defined"},
      {Fam::te, 1, 4, 7, 22, 1, "T: DEVICE STATUS Error"},
      {Fam::ap, 1, 6, 0, 23, 1, "T: HARD ERROR, Cover open"},
      {Fam::ap, 1, 6, 9, 23, 1, "T: HARD ERROR,"},
      {Fam::ap, 1, 6, 70, 22, 1, "T: HARD ERROR, Too high current for step motor "},
      {Fam::ap, 1, 6, 2, 22, 1, "T: HARD ERROR, error code not defined"},
      {Fam::te, 1, 6, 0, 22, 1, "T: error code not defined"},
      {Fam::ap, 1, 5, 1, 22, 1, "T: error code not defined"},
      {Fam::ap, 1, 255, 255, 22, 1, "T: error code not defined"},
      {Fam::te, 2, 3, 4, 22, 1, "T: unexpected DOS error code 7 returned"},
  };
  for (const DecodeCase &c : cases) {
    const pn::DrvDecoded d = pn::DRV_Decode(status(c.rc, 7, c.group, c.reason), c.fam, "T");
    EXPECT_EQ(d.rc, c.result) << c.text;
    EXPECT_EQ(d.level, c.level) << c.text;
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.keepForms, c.group == 2 && c.reason == 5) << c.text;
  }
}

// The decoding empties the loaded forms, except when the paper is missing.
TEST(PnDrv, CheckRcKeepsFormsOnlyWithoutPaper) {
  comOpenDll();
  pn::PRN_Reset();
  for (unsigned reason : {5u, 4u}) {
    pn::call().loaded[0] = "F1";
    pn::DRV_CheckRc(status(1, 0, 2, reason), Fam::ap);
    EXPECT_EQ(pn::call().loaded[0], reason == 5 ? "F1" : "") << reason;
  }
  pn::PRN_Reset();
}

TEST(PnDrv, LineTextForTheDriver) {
  comOpenDll();
  pn::PRN_Reset();
  const std::string dir = upftest::scratch("pndrv");
  pn::settings().logname = dir + "/t.log";
  ASSERT_TRUE(pn::LOG_Open());
  pn::LOG_SetLevel(5);
  struct Case {
    const char *port, *line;
  };
  for (const Case &c : {Case{"COM1:9600,ODD,8,1,200", "COM1:9600,O,8,1,200 "}, Case{"COM2:4800,EVEN,7,2", "COM2:4800,E,7,2 "},
                        Case{"COM1:9600,NONE,8,1", "COM1:9600,N,8,1 "}, Case{"COM1:9600,EVENODD", "COM1:9600,EVENO "},
                        Case{"", "COM1:9600,O,8,1,200"}, Case{"COM1:9600,X,8,1", "COM1:9600,O,8,1,200"},
                        Case{"nothing", "COM1:9600,O,8,1,200"}})
    EXPECT_EQ(pn::DRV_LineText(c.port, Fam::ap, "APP_InitPrinter"), c.line) << c.port;
  EXPECT_EQ(pn::DRV_LineText("COM1", Fam::te, "TEP_Initialize"), "COM1:9600,O,8,1,200");
  pn::LOG_Close();
  const std::string log = upftest::readFile(dir + "/t.log");
  EXPECT_NE(log.find("WARNING  APP_InitPrinter: COM parameter error, use default\n"), std::string::npos) << log;
  EXPECT_NE(log.find("WARNING  APP_InitPrinter: Default=COM1:9600,ODD,8,1,200\n"), std::string::npos);
  EXPECT_NE(log.find("WARNING  TEP_Initialize: COM parameter error, use default\n"), std::string::npos);
  pn::PRN_Reset();
}

using Items = std::vector<std::pair<std::string, std::string>>;

TEST(PnDrv, ChequeLines) {
  struct Case {
    std::string line;
    int rc;
    Items items;
  };
  const Case cases[] = {
      // Seven digits, '?', four, '?', four, '?', ten, '?': five fields, the
      // empty fifth packs no "trn".
      {"1234567?1234?5678?1234567890?", 0,
       {{"tal", "1234567"}, {"bco", "1234"}, {"ofi", "5678"}, {"cta", "1234567890"}}},
      // An unreadable third digit of field 1: no "tal".
      {"12?4567?1234?5678?1234567890?", 0, {{"bco", "1234"}, {"ofi", "5678"}, {"cta", "1234567890"}}},
      // Six fields: "trn" with four characters, "imp" with any; a '?' inside
      // field 5 marks it unreadable and ends nothing.
      {"1234567?1234?5678?1234567890?4321?12345", 0,
       {{"tal", "1234567"}, {"bco", "1234"}, {"ofi", "5678"}, {"cta", "1234567890"}}},
      {"1234567?1234?5678?1234567890?4321 12345", 0,
       {{"tal", "1234567"}, {"bco", "1234"}, {"ofi", "5678"}, {"cta", "1234567890"}, {"trn", "4321"}, {"imp", "12345"}}},
      // Other separators; a field of another length is left out.
      {"1234567 123 5678 1234567890", 0, {{"tal", "1234567"}, {"ofi", "5678"}, {"cta", "1234567890"}}},
      // Fewer than four fields, more than six, empty.
      {"1234567?1234?5678", 604, {}},
      {"1 2 3 4 5 6 7", 604, {}},
      {"", 604, {}},
      // A line that begins unreadable: the ninth character decides.
      {"?1234567?1234?5678?1234567890", 0,
       {{"tal", "1234567"}, {"bco", "1234"}, {"ofi", "5678"}, {"cta", "1234567890"}}},
      {"?12345678 1234 5678 1234567890", 604, {}},
  };
  for (const Case &c : cases) {
    Items got;
    EXPECT_EQ(pn::DRV_SplitCheque(c.line, got), c.rc) << c.line;
    EXPECT_EQ(got, c.items) << c.line;
  }
  // Lines of 500 characters and of unreadable characters only: cut, no
  // overrun.
  Items got;
  EXPECT_EQ(pn::DRV_SplitCheque(std::string(500, '1'), got), 604);
  EXPECT_EQ(pn::DRV_SplitCheque(std::string(500, '?'), got), 0);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(pn::DRV_SplitCheque(std::string(200, '!') + std::string(200, '?'), got), 0);
  EXPECT_EQ(pn::DRV_SplitCheque(std::string(500, ' '), got), 604);
}

// The sets the readers build from a configuration: bytes, 16-bit
// little-endian words, defaults and the logged texts.
class PnDrvSets : public ::testing::Test {
 protected:
  void SetUp() override {
    comOpenDll();
    pn::PRN_Reset();
    dir_ = upftest::scratch("pndrvset");
    pn::settings().logname = dir_ + "/t.log";
    pn::settings().logsize = 100000;
    ASSERT_TRUE(pn::LOG_Open());
    pn::LOG_SetLevel(5);
    cfg_ = dir_ + "/sets.cfg";
  }
  void TearDown() override { pn::PRN_Reset(); }
  std::vector<int> build(void (*fn)(const char *, unsigned char *), const std::string &body, std::size_t n) {
    upftest::writeFile(cfg_, "%%SET\n" + body + "\n%%END\n");
    unsigned char set[pn::SET_SIZE];
    std::memset(set, 0xEE, sizeof set);
    EXPECT_EQ(pn::FIL_OpenSublist(cfg_.c_str(), "SET"), 0);
    fn("SET", set);
    pn::FIL_QuickDirty();
    return std::vector<int>(set, set + n);
  }
  std::string log() {
    pn::LOG_Close();
    const std::string l = upftest::readFile(dir_ + "/t.log");
    pn::LOG_Open();
    return l;
  }
  std::string dir_, cfg_;
};

TEST_F(PnDrvSets, ApDocumentSetAndPositionFeatures) {
  // Without "PDF": "auto" leaves the width 0 with a warning; flags cleared.
  EXPECT_EQ(build(pn::AP_BuildDoc, "Type = 1\nUpperEdge = 300\nDocWidth = auto\nAutoInsert = 1\nIgnoreRightAdjust = 1", 13),
            (std::vector<int>{0, 0, 1, 0, 22, 0, 44, 1, 0, 0, 0, 0, 0}));
  std::string l = log();
  EXPECT_NE(l.find("AP_Tp27OS2Pars: PosFeatures not configured, use default DocWidth\n"), std::string::npos) << l;
  EXPECT_NE(l.find("AP_Tp27OS2Pars: PosFeatures not configured, AutoInsert ignored\n"), std::string::npos);
  EXPECT_NE(l.find("AP_Tp27OS2Pars: PosFeatures not configured, IgnoreRightAdjust ignored\n"), std::string::npos);
  EXPECT_NE(l.find("WARNING  AP_Tp27OS2Pars: no BottomJustified defined for SET\n"), std::string::npos);
  // With "PDF": the flags; a vertical book ignores IgnoreRightAdjust.
  pn::printer().pos[pn::POS_PDF] = 5;
  EXPECT_EQ(build(pn::AP_BuildDoc, "Type = 1\nDocWidth = auto\nAutoInsert = 1\nIgnoreRightAdjust = 1", 13),
            (std::vector<int>{0, 0, 1, 0, 22, 0, 0, 0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(build(pn::AP_BuildDoc, "Type = 3\nDocWidth = 80\nIgnoreRightAdjust = 1", 13),
            (std::vector<int>{0, 0, 3, 0, 22, 0, 0, 0, 80, 0, 0, 0, 0}));
  l = log();
  EXPECT_NE(l.find("AP_Tp27OS2Pars: IgnoreRightAdjust not permitted for vertical books - ignored\n"), std::string::npos);
}

TEST_F(PnDrvSets, ApLayoutRenditionPrintOcrMsf) {
  // Values beyond their word or byte are cut to it.
  EXPECT_EQ(build(pn::AP_BuildLayout, "LineSpacing = 70000\nLeftMargin = 5", 12),
            (std::vector<int>{0, 0, 0x70, 0x11, 10, 0, 0, 0, 5, 0, 0, 0}));
  EXPECT_EQ(build(pn::AP_BuildRend, "Pitch = 258", 15),
            (std::vector<int>{0, 0, 'B', '1', 'G', 'A', 0, 0, 0, 0, 2, 1, 1, 0, 0}));
  EXPECT_EQ(build(pn::AP_BuildRend, "CharSets = XYZW9\nCharSetFlags = 1203", 10),
            (std::vector<int>{0, 0, 'X', 'Y', 'Z', 'W', 1, 2, 0, 3}));
  EXPECT_EQ(build(pn::AP_BuildPrint, "Expanded = 1", 8), (std::vector<int>{0, 0, 1, 0, 0, 0, 1, 0}));
  EXPECT_EQ(build(pn::AP_BuildOcr, "Font = 1", 12), (std::vector<int>{0, 0, ' ', ' ', ' ', 2, '?', 3, '|', 0x7F, 0x7F, 1}));
  EXPECT_EQ(build(pn::AP_BuildMsf, "TrackPos = 513", 12),
            (std::vector<int>{0, 0, 0, 0, ' ', '=', '?', 0, 1, 2, 0, 0}));
  const std::string l = log();
  EXPECT_NE(l.find("WARNING  AP_Tp27OS2Pars: NoOfLines not defined for SET\n"), std::string::npos) << l;
  EXPECT_NE(l.find("WARNING  AP_Tp27OS2Pars: Underline not defined for SET\n"), std::string::npos);
  EXPECT_NE(l.find("WARNING  AP_Tp27OS2Pars: no CharSets defined for SET\n"), std::string::npos);
}

TEST_F(PnDrvSets, TeSetsAndMargin) {
  struct Case {
    const char *margin;
    int col, rest;
  };
  for (const Case &c : {Case{"65", 10, 5}, Case{"600", 80, 120}, Case{"0", 0, 0}}) {
    const auto s = build(pn::TE_BuildLayout, std::string("Margin = ") + c.margin, 12);
    EXPECT_EQ(s[8] | (s[9] << 8), c.col) << c.margin;
    EXPECT_EQ(s[10] | (s[11] << 8), c.rest) << c.margin;
  }
  EXPECT_EQ(build(pn::TE_BuildLayout, "", 12), (std::vector<int>{0, 0, 6, 0, 30, 0, 14, 0, 10, 0, 0, 0}));
  EXPECT_EQ(build(pn::TE_BuildRend, "Pitch = 2", 10), (std::vector<int>{0, 0, 0, 1, 9, 2, '0', 0, 2, 0}));
  EXPECT_EQ(build(pn::TE_BuildOcr, "SupChars = A", 11), (std::vector<int>{0, 0, 'A', ' ', ' ', 2, '?', 3, '|', '\\', '/'}));
  EXPECT_EQ(build(pn::TE_BuildMsf, "", 10), (std::vector<int>{0, 0, 0, 0, 0, '<', '>', 2, 33, 0}));
  const std::string l = log();
  EXPECT_NE(l.find("WARNING  TE_Tp32DosPars: no UnderLine defined for SET\n"), std::string::npos) << l;
  EXPECT_NE(l.find("WARNING  TE_Tp32DosPars: CharSet not defined for SET\n"), std::string::npos);
  EXPECT_NE(l.find("WARNING  TE_Tp32DosPars: no Retries defined for SET\n"), std::string::npos);
}

TEST_F(PnDrvSets, SpecialSetNumbersAndMessage) {
  const auto s = build([](const char *n, unsigned char *set) { pn::DRV_BuildSpecial("AP_Tp27OS2Pars", n, set); },
                       "KWEPos = 300\nKWEMessage = \"" + std::string(81, 'm') + "\"", sizeof(pn::SpecialSet));
  pn::SpecialSet sp;
  std::vector<unsigned char> b(s.begin(), s.end());
  std::memcpy(&sp, b.data(), sizeof sp);
  EXPECT_EQ(sp.pos, 255);
  EXPECT_EQ(sp.lines, 68);
  EXPECT_STREQ(sp.message, "Message > 80 characters!");
}

}  // namespace pn_drv_test
