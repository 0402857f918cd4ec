// Reading the printer configuration in one process: sections and keys, the
// printer's entry and positions, the forms and their set names, the PR2
// parameter sets as escape sequences, the file that PRMEDIT writes, and
// files that are broken in every way.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pn_int.h"
#include "pn_pr2.h"
#include "upf_proc.h"
#include "veq/bind.h"

namespace pn_config_test {

namespace pn = veq::prnsrv;

class Config : public ::testing::Test {
 protected:
  void SetUp() override {
    comOpenDll();
    pn::PRN_Reset();
    dir = upftest::scratch("pncfg");
    pn::settings().logname = dir + "/t.log";
    pn::LOG_Open();
    pn::LOG_SetLevel(5);
  }
  void TearDown() override { pn::PRN_Reset(); }
  // Writes the file and reads printer P and its forms.
  int read(const std::string &text, const char *printer = "P") {
    path = dir + "/p.cfg";
    upftest::writeFile(path, text);
    int rc = pn::CNF_GetPrinterConf(path.c_str(), printer);
    if (rc == 0) rc = pn::CNF_GetFormDescriptions(path.c_str());
    pn::FIL_QuickDirty();
    return rc;
  }
  const pn::FormRecord *form(const char *name) {
    return static_cast<const pn::FormRecord *>(pn::LST_GetObject("FormList", name));
  }
  std::string set(const char *list, const char *name) {
    const auto *p = static_cast<const char *>(pn::LST_GetObject(list, name));
    return p ? std::string(p, strnlen(p, pn::SET_SIZE)) : "<none>";
  }
  std::string log() const { return upftest::readFile(dir + "/t.log"); }
  std::string dir, path;
};

const std::string kForms =
    "%%FORM-LIST\nForm01 = F1\nForm02 = NO\nForm03 = F3\n\n"
    "%%F1\nTP50FormDef = D1\n%%D1\nLayoutPar = LAY\nPrintPar = PRT    # the print set\nKWEPar = KWE\n"
    "MsfPar = MSF\nUseTextAttr = YES   # attributes\n"
    "%%F3\nTP50FormDef = D3\n%%D3\nUseTextAttr = \"a b\"\nLayoutPar = LAY\nPrintPar = "
    "ABCDEFGHIJKLMNOPQRSTU\n";

TEST_F(Config, PrinterEntryFormsAndSetNames) {
  ASSERT_EQ(read("%%PRINTER-LIST\nPrinter01 = OTHER\nPrinter02 = P\n%%OTHER\nType = 2\nDocumentStation = YES\n"
                 "%%P\nMSF = YES\nType = 50\nDocumentStation = YES\n" +
                 kForms),
            0)
      << log();
  EXPECT_EQ(pn::printer().type, 50);
  EXPECT_EQ(pn::printer().pos[pn::POS_DOC], 0);
  EXPECT_EQ(pn::printer().pos[pn::POS_MSF], 1);
  const pn::FormRecord *f1 = form("F1");
  ASSERT_NE(f1, nullptr);
  EXPECT_STREQ(f1->names[pn::FR_LAYOUT], "LAY");
  EXPECT_STREQ(f1->names[pn::FR_PRINT], "PRT");
  EXPECT_STREQ(f1->names[pn::FR_SPECIAL], "KWE");
  EXPECT_STREQ(f1->names[pn::FR_MSF], "MSF");
  EXPECT_STREQ(f1->names[pn::FR_DOC], "");  // no document sets on this printer
  EXPECT_STREQ(f1->names[pn::FR_TEXTATTR], "YES");
  EXPECT_EQ(form("NO"), nullptr);
  const pn::FormRecord *f3 = form("F3");
  ASSERT_NE(f3, nullptr);
  EXPECT_STREQ(f3->names[pn::FR_PRINT], "PRNSRV_ERRVAL");  // 21 characters
  EXPECT_STREQ(f3->names[pn::FR_TEXTATTR], "a b");
  // Both forms name LAY: one set.
  ASSERT_NE(pn::LST_GetFirstObject("LayoutList"), nullptr);
  EXPECT_EQ(pn::LST_GetNextObject("LayoutList"), nullptr);
  const std::string l = log();
  EXPECT_NE(l.find("CNF_GetFormDescriptions: 2 formdefinitions found"), std::string::npos) << l;
  EXPECT_NE(l.find("CNF_GetFormDescriptions: invalid PrintPar name defined for F3"), std::string::npos) << l;
  EXPECT_NE(l.find("FIL_ReadItem: can't find keyword MSF, must reposition"), std::string::npos) << l;
}

TEST_F(Config, PositionsOfAType18PrinterAndItsAlternatives) {
  const std::string forms = "%%FORM-LIST\n";
  ASSERT_EQ(read("%%PRINTER-LIST\nPrinter01 = P\n%%P\nType = 18\nDocumentStation = YES\nJournalStation = YES\n"
                 "MSF = YES\nOCR = NO\n" +
                 forms),
            0);
  const int want[] = {0, -1, 1, -1, 2, -1};
  for (int i = 0; i < pn::NPOS; ++i) EXPECT_EQ(pn::printer().pos[i], want[i]) << i;
  ASSERT_EQ(read("%%PRINTER-LIST\nPrinter01 = P\n%%P\nType = 27\nHardcopyStation = NO\nReceiptStation = YES\n" +
                 forms),
            0);
  EXPECT_EQ(pn::printer().pos[pn::POS_HCT], 0);
  EXPECT_EQ(pn::printer().pos[pn::POS_DOC], -1);
  ASSERT_EQ(read("%%PRINTER-LIST\nPrinter01 = P\n%%P\nType = 32\nHardcopyStation = YES\nDocumentStation = YES\n"
                 "JournalStation = YES\n" +
                 forms),
            0);
  EXPECT_EQ(pn::printer().pos[pn::POS_HCT], -1);  // no hard copy on this kind
  EXPECT_EQ(pn::printer().pos[pn::POS_JRNL], 1);
}

TEST_F(Config, CodesOfBrokenConfigurations) {
  struct Case {
    const char *what;
    std::string text;
    int rc;
  };
  const std::string list = "%%PRINTER-LIST\nPrinter01 = P\n";
  const std::string name24(24, 'N');
  const Case cases[] = {
      {"no printer list", "%%P\nType = 50\n", 32},
      {"printer not in the list", "%%PRINTER-LIST\nPrinter01 = Q\n%%P\nType = 50\n", 32},
      {"list with a gap", "%%PRINTER-LIST\nPrinter02 = P\n%%P\nType = 50\nDocumentStation = YES\n", 32},
      {"no section", list, 32},
      {"no type", list + "%%P\nDocumentStation = YES\n", 32},
      {"type 0", list + "%%P\nType = 0\nDocumentStation = YES\n", 32},
      {"invalid type", list + "%%P\nType = 7\nDocumentStation = YES\n", 32},
      {"no position", list + "%%P\nType = 50\nDocumentStation = yes\n", 32},
      {"no form list", list + "%%P\nType = 50\nDocumentStation = YES\n", 31},
      {"form without section", list + "%%P\nType = 50\nDocumentStation = YES\n%%FORM-LIST\nForm01 = F\n", 31},
      {"form name of 24", list + "%%P\nType = 50\nDocumentStation = YES\n%%FORM-LIST\nForm01 = " + name24 + "\n", 33},
      {"definition missing", list + "%%P\nType = 50\nDocumentStation = YES\n%%FORM-LIST\nForm01 = F\n%%F\nTP50FormDef = D\n", 31},
  };
  for (const Case &c : cases) {
    pn::LST_FreeLists();
    EXPECT_EQ(read(c.text), c.rc) << c.what << "\n" << log();
  }
  pn::LST_FreeLists();
  EXPECT_EQ(pn::CNF_GetPrinterConf((dir + "/none").c_str(), "P"), 32);
  EXPECT_EQ(pn::FIL_OpenSublist(nullptr, "P"), 31);
  EXPECT_EQ(pn::FIL_ReadItem("Type"), nullptr);
  EXPECT_EQ(pn::PAR_GetConfigParams(path.c_str(), 7), -1);
  EXPECT_NE(log().find("PAR_GetConfigParams: illegal printer type 7\n"), std::string::npos);
}

// Long lines, NUL bytes, sections without end, CR LF line ends: the reader
// reads on, as far as the text lets it.
TEST_F(Config, HostileFilesAndLineEnds) {
  std::string text = "%%PRINTER-LIST\r\nPrinter01 = P\r\n" + std::string(1000, 'x') + " = y\r\n%%P\r\nType = 50\r\n";
  text += std::string("Doc\0umentStation = YES\r\n", 24);
  text += "DocumentStation = YES\r\nMSF = \"YES\r\n%%FORM-LIST\r\nForm01 = F\r\n%%F\r\nTP50FormDef = D\r\n%%D\r\nLayoutPar = L";
  ASSERT_EQ(read(text), 0) << log();
  EXPECT_EQ(pn::printer().pos[pn::POS_DOC], 0) << log();
  EXPECT_EQ(pn::printer().pos[pn::POS_MSF], 1);  // an open quote runs to the end of the line
  ASSERT_NE(form("F"), nullptr);
  EXPECT_STREQ(form("F")->names[pn::FR_LAYOUT], "L");
  EXPECT_EQ(set("LayoutList", "L"), "");  // a set without a section stays zero-filled
}

TEST_F(Config, Pr2ParameterSets) {
  const std::string text =
      "%%PRINTER-LIST\nPrinter01 = P\n%%P\nType = 50\nDocumentStation = YES\n"
      "%%FORM-LIST\nForm01 = A\nForm02 = B\nForm03 = C\n"
      "%%A\nTP50FormDef = DA\n%%DA\nLayoutPar = L1\nPrintPar = P1\nKWEPar = K1\nMsfPar = M1\n"
      "%%B\nTP50FormDef = DB\n%%DB\nLayoutPar = L2\nPrintPar = P2\nKWEPar = K2\n"
      "%%C\nTP50FormDef = DC\n%%DC\nLayoutPar = L3\n"
      "%%L1\nLineSpacing = 40\nTopMargin = 200\nNoOfLines = 20\nPitch = proportional\nType = 4\n"
      "%%L2\nNoOfLines = 20\nLineSpacing = 40\nPitch = 17\nLeftMargin = 5\nBottomMargin = 2\n"
      "%%L3\nLineSpacing = 40\nTopMargin = 120\nNoOfLines = 20\nPitch = 15\n"
      "%%P1\nFont = 3\n"
      "%%P2\nFont = 0\nCharSet = 600\nExpanded = 1\nBold = 0\nDoubleHeight = 1\nUnderline = 2\nScriptAttr = 1\n"
      "%%K1\nKWEPos = 300\nKWEMessage = \"" +
      std::string(81, 'm') + "\"\n%%K2\nKWEMessage = \"Inserte la libreta\"\n%%M1\nPassbookWidth = 180\n";
  ASSERT_EQ(read(text), 0) << log();
  EXPECT_EQ(set("LayoutList", "L1"), "\x1b&40\x1b?\x1b'F\x1b#1\x1bT200\x1bM999\x1bJ000\x1bQ027\x1bZ");
  // No TopMargin after a set with one: 0 in the page length.
  EXPECT_EQ(set("LayoutList", "L2"), "\x1b&40\x1b=\x1b'@\x1b#0\x1bM002\x1bJ005\x1bQ023\x1bZ");
  EXPECT_EQ(set("LayoutList", "L3"), "\x1b&40\x1b" "a3\x1b'@\x1b#1\x1bT120\x1bM999\x1bJ000\x1bQ025\x1bZ");
  EXPECT_EQ(set("PrintList", "P1"), "\x1bR003\x1b[010\x1b" "4\x1b(\x1b" "e\x1b+\x1b{");
  EXPECT_EQ(set("PrintList", "P2"), "\x1bR000\x1b[600\x1b" "3\x1b)\x1b" "d\x1b*3\x1b`0");
  const auto *k1 = static_cast<const pn::SpecialSet *>(pn::LST_GetObject("FixList", "K1"));
  const auto *k2 = static_cast<const pn::SpecialSet *>(pn::LST_GetObject("FixList", "K2"));
  ASSERT_TRUE(k1 && k2);
  EXPECT_EQ(k1->pos, 255);
  EXPECT_EQ(k1->lines, 61);
  EXPECT_STREQ(k1->message, "Message > 80 characters!");
  EXPECT_EQ(k2->pos, 3);
  EXPECT_STREQ(k2->message, "Inserte la libreta");
  const auto *m1 = static_cast<const unsigned char *>(pn::LST_GetObject("MsfList", "M1"));
  ASSERT_NE(m1, nullptr);
  int16_t w = 0;
  std::memcpy(&w, m1, 2);
  EXPECT_EQ(w, 180);
  const std::string l = log();
  EXPECT_NE(l.find("WARNING  PA_Pr2OS2Pars: no valid Pitch defined for L2"), std::string::npos) << l;
  EXPECT_NE(l.find("WARNING  PA_Pr2OS2Pars: no TopMargin used by L2"), std::string::npos) << l;
}

// The teller-printer file that PRMEDIT writes (its sample, with CR LF),
// behind the printer list and section of this server's sample.
TEST_F(Config, TheFileThatPrmeditWrites) {
  const std::string prm = upftest::readFile(std::string(PRNSRV_SAMPLE) + "/../../prmedit/sample/PRNSRV.INI");
  const std::string sample = upftest::readFile(std::string(PRNSRV_SAMPLE) + "/PRNSRV.CFG");
  ASSERT_FALSE(prm.empty());
  ASSERT_GE(sample.size(), prm.size());
  EXPECT_EQ(sample.substr(sample.size() - prm.size()), prm);  // the sample ends with it unchanged
  ASSERT_EQ(read(sample, "TELLER1"), 0) << log();
  const pn::FormRecord *f = form("LIBRETA");
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->names[pn::FR_LAYOUT], "TP50_LIBRETA_LAYOUT");
  EXPECT_STREQ(f->names[pn::FR_SPECIAL], "KWE_LIBRETA");
  EXPECT_STREQ(form("CHEQUE")->names[pn::FR_MSF], "TP50_CHEQUE_MSF");
  // Pitch 10, Type 4, LineSpacing 48, NoOfLines 30, TopMargin 120,
  // BottomMargin 2, LeftMargin 5: 120 / 48 + 1 + 30 + 2 = 35 lines.
  EXPECT_EQ(set("LayoutList", "TP50_LIBRETA_LAYOUT"), "\x1b&48\x1b<\x1b'F\x1b#1\x1bT120\x1bM002\x1bJ005\x1bQ035\x1bZ");
  EXPECT_EQ(set("PrintList", "TP50_LIBRETA_PRINT"), "\x1bR003\x1b[600\x1b" "4\x1b)\x1b" "e\x1b+\x1b{");
  const auto *k = static_cast<const pn::SpecialSet *>(pn::LST_GetObject("FixList", "KWE_CHEQUE"));
  ASSERT_NE(k, nullptr);
  EXPECT_STREQ(k->message, "Inserte el cheque");
  // The same file with LF line ends reads the same.
  std::string lf;
  for (char c : sample)
    if (c != '\r') lf += c;
  pn::LST_FreeLists();
  ASSERT_EQ(read(lf, "TELLER1"), 0);
  EXPECT_EQ(set("LayoutList", "TP50_LIBRETA_LAYOUT"), "\x1b&48\x1b<\x1b'F\x1b#1\x1bT120\x1bM002\x1bJ005\x1bQ035\x1bZ");
}

}  // namespace pn_config_test
