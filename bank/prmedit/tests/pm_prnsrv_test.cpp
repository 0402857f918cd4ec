// The teller-printer parameter file and its warnings file (SavePRNSRVParams),
// PRMEDIT loaded as the runtime loads a declared DLL: the sections of every
// printer checked line by line for the cases that show their arithmetic,
// the order of the warnings, the file's frame for the printers chosen, the
// refusals, and the whole file of the sample compared byte for byte.
#include <cstring>
#include <string>
#include <vector>

#include "pm_fixture.h"

namespace pm_prnsrv_test {

namespace fs = std::filesystem;
using pmtest::slurp;
using pmtest::spill;

// The text with every CR LF as LF; a bare LF is kept as "<LF>" so that a
// comparison shows it.
std::string lf(const std::string &crlf) {
  std::string out;
  for (std::size_t i = 0; i < crlf.size(); ++i) {
    if (crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n') continue;
    if (crlf[i] == '\n' && (i == 0 || crlf[i - 1] != '\r')) out += "<LF>";
    out += crlf[i];
  }
  return out;
}

class TellerFile : public pmtest::Prmedit {
 protected:
  void SetUp() override {
    Prmedit::SetUp();
    load50_ = fn<int32_t (*)(const char *)>("LoadPR50Params");
    prnsrv_ = fn<int32_t (*)(const char *, const char *, int32_t *, int32_t, int32_t, int32_t, int32_t)>(
        "SavePRNSRVParams");
    delete_ = fn<int32_t (*)(const char *)>("DeleteForm");
    params_ = dir_ + "/PRNSRV.INI";
    warnings_ = dir_ + "/WARN.TXT";
  }
  // Replaces the form table by the forms of a PR50 configuration text.
  void forms(const std::string &pr50) {
    ASSERT_EQ(destroy_(), 0);
    spill(dir_ + "/in.cfg", pr50);
    ASSERT_EQ(load50_((dir_ + "/in.cfg").c_str()), 0);
  }
  // SavePRNSRVParams for all printers with KWE; the file as text (LF).
  std::string save(int tp50 = 1, int tp18 = 1, int tp32 = 1, int kwe = 1) {
    warned_ = -1;
    EXPECT_EQ(prnsrv_(params_.c_str(), warnings_.c_str(), &warned_, tp50, tp18, tp32, kwe), 0);
    return lf(slurp(params_));
  }
  std::string warnings() const { return lf(slurp(warnings_)); }
  // The lines of section `header` (without its "%%" line), up to the next
  // section or comment block.
  static std::string section(const std::string &text, const std::string &header) {
    const std::size_t at = text.find("\n%%" + header + "\n");
    if (at == std::string::npos) return "<no section " + header + ">";
    const std::size_t from = at + header.size() + 4;
    const std::size_t end = std::min(text.find("\n%%", from), text.find("\n\n#\n", from));
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
  }

  int32_t (*load50_)(const char *) = nullptr;
  int32_t (*prnsrv_)(const char *, const char *, int32_t *, int32_t, int32_t, int32_t, int32_t) = nullptr;
  int32_t (*delete_)(const char *) = nullptr;
  std::string params_, warnings_;
  int32_t warned_ = -1;
};

// One form (named F), the lines of one of its sections, and the warnings.
struct SectionCase {
  const char *what;
  const char *keys;     // PR50 lines after "nombre=F" and "lm=5"
  const char *section;  // header without the form: "TP50_%_LAYOUT" has F for %
  std::string lines;
  std::string warned;
};

TEST_F(TellerFile, SectionsFollowTheirPrintersArithmetic) {
  const SectionCase cases[] = {
      {"TP50 tuning raises the top margin to 70", "tof=100\nls=48\nlm=5\nlong_doc_inch=1200\najuste_v_PR50=-20\n",
       "TP50_F_LAYOUT",
       "# Top margin affected by tuning: 70 = 100 + -20*240/100\nPitch = 10\nType = 0     # Default document\n"
       "LineSpacing = 48\nNoOfLines = 60\nTopMargin = 70\nBottomMargin = 0\nLeftMargin = 5\n",
       ""},
      {"TP50 pitch 7", "pitch=7\nlm=4\nls=40\nlong_doc_inch=1000\npresion=ALTA\n", "TP50_F_LAYOUT",
       "Pitch = 10\nType = 2     # Power print document\nLineSpacing = 40\nNoOfLines = 60\nTopMargin = 100\n"
       "BottomMargin = 0\nLeftMargin = 4\n",
       "Warning, form 'F': Pitch 7 is not supported in TP50. A 10 cpi pitch will be used as default\n"
       "Warning, form 'F': Pitch 7 is not supported by TP18. 10 cpi will be used as default\n"
       "Warning, form 'F', pitch 7 is not supported in R4832. 10 cpi will be used as default\n"},
      {"TP50 lm 0 and pitch 1 raised to 1", "pitch=1\nlm=0\nls=48\nlong_doc_inch=1200\nvelocidad=ALTA\n",
       "TP50_F_LAYOUT",
       "Pitch = 12\nType = 1     # High speed printing document\nLineSpacing = 48\nNoOfLines = 60\n"
       "TopMargin = 100\nBottomMargin = 0\nLeft margin affected by tuning: 1 = -1 + 0\nLeftMargin = 1\n",
       "Warning, form 'F': Left margin too small for PR50. Minimum will be used\n"
       "Warning, form 'F', left margin out of range. Margin set to minimum (206.6 mm from right edge)\n"},
      {"TP50 top margin past 999", "tof=1100\nls=48\nlm=3\nlong_doc_inch=1200\ntipo=LIBRETA\n", "TP50_F_LAYOUT",
       "Pitch = 10\nType = 3     # Vertical binding passbook\nLineSpacing = 48\nNoOfLines = 60\n"
       "TopMargin = 999 # Not enough for this document. Set to maximum value\nBottomMargin = 0\nLeftMargin = 3\n",
       "Warning, form 'F': Maximum top margin 999/240\" (105 mm) exceeded. Please set a lower value\n"},
      {"TP50 font 5", "font=5\n", "TP50_F_PRINT",
       "Font = 0          # Draft\nCharSet = 600\nExpanded = 0\nBold = 0\nDoubleHeight = 0\nUnderline = 0\n"
       "ScriptAttr = 0\n",
       "Warning, form 'F': Font 5 is not supported in TP50. Draft will be used as default\n"
       "Warning, form 'F': Font 5 is not supported in TP18. Draft font will be used as default\n"},
      {"TP18 ls 48 and 1100", "ls=48\nlong_doc_inch=1100\ntof=100\nlm=5\nancho_doc_inch=830\n", "TP18_F_LAYOUT",
       "LineSpacing = 200    # 48 = 5 lpi according to table\n# tof = 100\nNoOfLines = 54\nTopMargin = 21\n"
       "#adi144=1195, lm144=72\nLeftMargin = 48  # 1171 - (1195 -72)\nRightMargin = 0\n",
       ""},
      {"TP18 ls 36 and tunings", "ls=36\nlong_doc_inch=1100\ntof=100\nlm=5\npitch=1\najuste_v_APP=10\najuste_h_APP=-3\n",
       "TP18_F_LAYOUT",
       "LineSpacing = 21       # 36*0,6\n# tof = 100\n  # Nominal top margin: 21. Correction: 14\nNoOfLines = 72\n"
       "TopMargin = 35\n  # Nominal left margin: 60. Correction: -4\n#adi144=1195, lm144=56\n"
       "LeftMargin = 32  # 1171 - (1195 -56)\nRightMargin = 0\n",
       ""},
      {"TP18 margin out of range", "lm=0\nancho_doc_inch=1000\nls=40\nlong_doc_inch=600\n", "TP18_F_LAYOUT",
       "LineSpacing = 24     # 40 = 6 lpi according to table\n# tof = 100\nNoOfLines = 35\nTopMargin = 21\n"
       "#adi144=1440, lm144=0\nLeftMargin = 0  # 1171 - (1440 -0)\nRightMargin = 0\n",
       "Warning, form 'F': Left margin too small for PR50. Minimum will be used\n"
       "Warning, form 'F', left margin out of range. Margin set to minimum (206.6 mm from right edge)\n"},
      {"TP18 thick passbook, horizontal, safe paper feed",
       "tipo=LIBRETA\nlomo=horizontal\ngrosor=GRUESO\nSPF=2\nConLector=1\nancho_centro=25\n", "TP18_F_DOC",
       "Type = 16             # Thick cover passbook with horizontal binding (With Safe Paper Feed)\n"
       "BottomJustified = 1       #  Features CMC7 read!\nJustLinePos = 22\nUpperEdge = 0\nDocWidth = 83\n"
       "CentreWidth = 15\n",
       ""},
      {"TP18 fast document", "SPF=0\nConLector=2\n", "TP18_F_DOC",
       "Type = 0             # Normal document, fast positioning \nBottomJustified = 0\nJustLinePos = 22\n"
       "UpperEdge = 0\nDocWidth = 83\nCentreWidth = 0\n",
       ""},
      {"TP18 pitch 9 and font 4", "pitch=9\nfont=4\n", "TP18_F_REND",
       "Pitch = 1   #10 cpi\nFont = 1\nQuality =1    # Draft\nSpaceSize = 1\nUnderline = 0\n"
       "CharSets= \"B1BB\"\nCharSetFlags = \"0010\"\n",
       "Warning, form 'F': Font 4 is not supported in TP50. Draft will be used as default\n"
       "Warning, form 'F': Pitch 9 is not supported in TP50. A 10 cpi pitch will be used as default\n"
       "Warning, form 'F': Pitch 9 is not supported by TP18. 10 cpi will be used as default\n"
       "Warning, form 'F': Font 4 is not supported in TP18. Draft font will be used as default\n"
       "Warning, form 'F', pitch 9 is not supported in R4832. 10 cpi will be used as default\n"},
      {"TP18 print", "presion=ALTA\nvelocidad=ALTA\n", "TP18_F_PRINT",
       "HighSpeed = 1\nMono = 0\nPressure = 1 \nExpanded= 0\nSlope = 0\nOrientation=0\n", ""},
      {"TP32 remainder of 14 as comments only", "tof=0\nls=60\nlong_doc_inch=1199\nposinic=1\nlm=10\nancho_doc_inch=830\n",
       "TP32_F_LAYOUT",
       "# Aux = (1199*24 - 0*10)/60 \n#   x = aux/10 = 47      y = aux%10 = 9\n"
       "# NoOfLines = 46   # x-1 because y >= 5\n# BottomLine = 28   # (y+10)*(ils/240)*6\nLineSpacing = 15\n\n"
       " Printable area length in 1/100\": 1199 ---> 1199-0-(0*5/12)\n\n# NoOfLines=48, BottomLine=14\n"
       "#NoOfLines = 48  # 1199/((60*5)/12)\n#BottomLine = 14  # 1199((60*5))\n"
       "Margin = 438    #  (((830 - 0) - ((10*1000)/100))*60)/100 - 0\n",
       ""},
      {"TP32 remainder of 3 with q 12", "tof=0\nls=48\nlong_doc_inch=1025\nposinic=0\nlm=5\najuste_h_TEP=2\n",
       "TP32_F_LAYOUT",
       "# Aux = (1025*24 - 0*10)/48 \n#   x = aux/10 = 51      y = aux%10 = 2\n"
       "# We'll add 1 to NoOfLines since posinic is 0\n# NoOfLines = 50   # x-2 because y < 5\n"
       "# BottomLine = 26   # (y+20)*(ils/240)*6\nLineSpacing = 12\n\n"
       " Printable area length in 1/100\": 1025 ---> 1025-0-(0*5/12)\n\n# NoOfLines=52, BottomLine=3\n"
       "NoOfLines = 51  # 1025/((48*5)/12) minus 1 that had to be taken out \n"
       "BottomLine = 15  # 1025((48*5)) plus 1*12 extra to reach the minimum value \n"
       "Margin = 466    #  (((830 - 0) - ((5*1000)/100))*60)/100 - 2\n",
       ""},
      {"TP32 condensed pitch", "pitch=3\ntof=240\najuste_v_TEP=-5\nls=40\nlong_doc_inch=600\nposinic=2\nlm=6\n",
       "TP32_F_LAYOUT",
       "#  tof (240) altered to 228 for tuning\n# Aux = (600*24 - 228*10)/40 \n"
       "#   x = aux/10 = 30      y = aux%10 = 3\n# NoOfLines = 28   # x-2 because y < 5\n"
       "# BottomLine = 23   # (y+20)*(ils/240)*6\nLineSpacing = 10\n\n"
       " Printable area length in 1/100\": 505 ---> 600-0-(228*5/12)\n\n# NoOfLines=31, BottomLine=3\n"
       "NoOfLines = 29  # 505/((40*5)/12) minus 2 that had to be taken out \n"
       "BottomLine = 23  # 505((40*5)) plus 2*10 extra to reach the minimum value \n"
       "Margin = 526    #  (((830 - 0) - [((6*1000)/166))*60)/100]*166/150 - 0 \n",
       "Warning, form 'F', condensed pitch is not supported in R4832. 15 cpi will be used\n"},
      {"TP32 a spacing of 1 still divides by 1", "ls=1\ntof=0\nlong_doc_inch=10\nposinic=1\nlm=0\n", "TP32_F_LAYOUT",
       "# Aux = (10*24 - 0*10)/1 \n#   x = aux/10 = 24      y = aux%10 = 0\n"
       "# NoOfLines = 22   # x-2 because y < 5\n# BottomLine = 0   # (y+20)*(ils/240)*6\nLineSpacing = 1\n\n"
       " Printable area length in 1/100\": 10 ---> 10-0-(0*5/12)\n\n# NoOfLines=7, BottomLine=0\n"
       "NoOfLines = -7  # 10/((1*5)/12) minus 14 that had to be taken out \n"
       "BottomLine = 14  # 10((1*5)) plus 14*1 extra to reach the minimum value \n"
       "Margin = 498    #  (((830 - 0) - ((0*1000)/100))*60)/100 - 0\n",
       "Warning, form 'F': Left margin too small for PR50. Minimum will be used\n"
       "Warning, form 'F', left margin out of range. Margin set to minimum (206.6 mm from right edge)\n"},
      {"TP32 condensed rendition", "pitch=3\n", "TP32_F_REND",
       "Pitch = 0\nNumFont = 1\nLowerCase = 1\nUnderline = 0\nCharSet = 0\nCharSetVer = 3\nOcrSet = 1\n",
       "Warning, form 'F', condensed pitch is not supported in R4832. 15 cpi will be used\n"},
      {"TP32 passbook with vertical binding", "tipo=LIBRETA\nancho_centro=30\n", "TP32_F_DOC",
       "Type = 2           # Vertical binding passbook\nLeftJustified = 1\nUpperEdge = 0\nBottomEdge = 0\n"
       "DocWidth = 83\nCentreWidth = 18\n",
       ""},
      {"KWE of a form without posinic", "posinic=0\nVEQnl=33\nmensaje_meter=\"Inserte el documento\"\n", "KWE_F",
       "KWEPos = 0\nKWENoOfLines = 33\nKWEMessage = \"Inserte el documento\"\n", ""},
  };
  for (const SectionCase &c : cases) {
    SCOPED_TRACE(c.what);
    forms(std::string("nombre=F\nlm=5\n") + c.keys);  // a margin no printer warns about
    const std::string text = save();
    EXPECT_EQ(section(text, c.section), c.lines);
    EXPECT_EQ(warnings(), c.warned);
    EXPECT_EQ(warned_, c.warned.empty() ? 0 : 1);
  }
}

// A tipo other than 1 is a document and a lomo other than 1 vertical; the
// TEP printer writes no type line for them.
TEST_F(TellerFile, OtherTipoAndLomoValues) {
  forms("nombre=D\nlm=5\nnombre=P\nlm=5\ntipo=LIBRETA\n");
  ASSERT_EQ(save_((dir_ + "/t.prm").c_str(), 0), 0);
  std::string prm = slurp(dir_ + "/t.prm");
  prm[3 + 182] = 2;        // D: tipo 2
  prm[3 + 514 + 192] = 2;  // P: lomo 2
  spill(dir_ + "/t.prm", prm);
  ASSERT_EQ(load_((dir_ + "/t.prm").c_str()), 0);
  const std::string text = save();
  EXPECT_EQ(section(text, "TP18_D_DOC").substr(0, 60), "Type = 1             # Normal document, accurate positioning");
  EXPECT_EQ(section(text, "TP18_P_DOC").substr(0, 64),
            "Type = 2             # Thin cover passbook with vertical binding");
  EXPECT_EQ(section(text, "TP32_D_DOC"), "LeftJustified = 1\nUpperEdge = 0\nBottomEdge = 0\nDocWidth = 83\nCentreWidth = 0\n");
  EXPECT_EQ(section(text, "TP32_P_DOC"), "LeftJustified = 1\nUpperEdge = 0\nBottomEdge = 0\nDocWidth = 83\nCentreWidth = 15\n");
  EXPECT_NE(section(text, "TP50_D_LAYOUT").find("\nType = 0     # Default document\n"), std::string::npos);
  EXPECT_NE(section(text, "TP50_P_LAYOUT").find("\nType = 3     # Vertical binding passbook\n"), std::string::npos);
}

TEST_F(TellerFile, WarningsComeByKindThenPrinterThenForm) {
  forms("nombre=A\nlm=5\npitch=7\nfont=5\nnombre=B\nlm=5\npitch=8\nfont=6\n");
  save();
  EXPECT_EQ(warnings(),
            "Warning, form 'A': Font 5 is not supported in TP50. Draft will be used as default\n"
            "Warning, form 'B': Font 6 is not supported in TP50. Draft will be used as default\n"
            "Warning, form 'A': Pitch 7 is not supported in TP50. A 10 cpi pitch will be used as default\n"
            "Warning, form 'B': Pitch 8 is not supported in TP50. A 10 cpi pitch will be used as default\n"
            "Warning, form 'A': Pitch 7 is not supported by TP18. 10 cpi will be used as default\n"
            "Warning, form 'A': Font 5 is not supported in TP18. Draft font will be used as default\n"
            "Warning, form 'B': Pitch 8 is not supported by TP18. 10 cpi will be used as default\n"
            "Warning, form 'B': Font 6 is not supported in TP18. Draft font will be used as default\n"
            "Warning, form 'A', pitch 7 is not supported in R4832. 10 cpi will be used as default\n"
            "Warning, form 'B', pitch 8 is not supported in R4832. 10 cpi will be used as default\n");
  // The next save empties the file.
  forms("nombre=A\nlm=5\n");
  save();
  EXPECT_TRUE(fs::exists(warnings_));
  EXPECT_EQ(slurp(warnings_), "");
  EXPECT_EQ(warned_, 0);
}

TEST_F(TellerFile, ReferencesNameTheSectionsEachPrinterHas) {
  forms(" x: con lector\nnombre=OCR\nConLector=1\n x: con banda\nnombre=MSF\nConLector=2\n");
  const std::string text = save(0, 1, 1, 0);
  EXPECT_EQ(section(text, "MSF"),
            "TP18FormDef = TP18_MSF\nTP32FormDef = TP32_MSF\n");
  // Each reference block is followed by an empty line.
  EXPECT_NE(text.find("\n\n%%TP18_MSF\nDocumentPar = TP18_MSF_DOC\nPrintPar = TP18_MSF_PRINT\n"
                      "LayoutPar = TP18_MSF_LAYOUT\nRenditionPar = TP18_MSF_REND\nOcrPar = NO\n"
                      "MsfPar = TP18_MSF_MSF\nKWEPar = KWE_MSF\nUseTextAttr = YES\n\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n\n%%TP32_MSF\nDocumentPar = TP32_MSF_DOC\nPrintPar = TP32_MSF_PRINT\n"
                      "LayoutPar = TP32_MSF_LAYOUT\nRenditionPar = TP32_MSF_REND\nOcrPar = NO\nMsfPar = NO\n"
                      "KWEPar = KWE_MSF\nUseTextAttr = YES\n\n# \f\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n\n%%TP18_OCR\nDocumentPar = TP18_OCR_DOC\nPrintPar = TP18_OCR_PRINT\n"
                      "LayoutPar = TP18_OCR_LAYOUT\nRenditionPar = TP18_OCR_REND\nOcrPar = TP18_OCR_OCR\n"
                      "MsfPar = NO\nKWEPar = KWE_OCR\nUseTextAttr = YES\n\n"),
            std::string::npos);
  // The stripe has its comment block only; OCR sections only for the form
  // read by the optical reader.
  EXPECT_EQ(text.find("%%TP18_MSF_MSF"), std::string::npos);
  EXPECT_NE(text.find("\n\n#\n# Magnetic stripe parameters for printer TP18 (Halvren R4818 (APP))\n#\n\n"),
            std::string::npos);
  EXPECT_EQ(section(text, "TP18_OCR_OCR"),
            "Retries = 4\nErrorPrint = ?\nMethod = 3\nSupChars = \"|  \"\nLimitChars =\nFont = 0\n");
  EXPECT_EQ(text.find("%%TP18_MSF_OCR"), std::string::npos);
  EXPECT_EQ(text.find("TP50"), std::string::npos);
  EXPECT_EQ(text.find("%%KWE_"), std::string::npos);
}

TEST_F(TellerFile, NoPrinterWritesTheFrameAloneAndKweAloneItsSections) {
  forms(" Form: Ingreso\nnombre=DEP\nposinic=4\nVEQnl=30\n");
  const std::string head =
      "#\n# List of forms\n#\n\n%%FORM-LIST\n\nForm01 = DEP\n# \f\n"
      "\n\n#\n# List of definitions for each document\n#\n\n\n# DEP: Ingreso\n\n%%DEP\n# \f\n"
      "\n\n#\n# List of definitions for each document\n#\n\n";
  EXPECT_EQ(save(0, 0, 0, 0), head);
  EXPECT_EQ(save(0, 0, 0, 1),
            head + "\n\n#\n# KWE specific parameters for all the printers\n#\n\n"
                   "\n%%KWE_DEP\nKWEPos = 4\nKWENoOfLines = 30\nKWEMessage = \"Insert document\"\n");
  // Every line ends with CR LF.
  EXPECT_EQ(lf(slurp(params_)).find("<LF>"), std::string::npos);
}

TEST_F(TellerFile, FormListNumbersFromOneAndNamesAreText) {
  std::string pr50;
  for (int i = 1; i <= 100; ++i) pr50 += "nombre=F" + std::to_string(i) + "\n";
  pr50 += "nombre=\"%s%n%(\"\n";
  forms(pr50);
  const std::string text = save(1, 0, 0, 0);
  EXPECT_NE(text.find("\nForm01 = F1\nForm02 = F2\n"), std::string::npos);
  EXPECT_NE(text.find("\nForm99 = F99\nForm100 = F100\nForm101 = %s%n%(\n"), std::string::npos);
  EXPECT_NE(text.find("\n%%TP50_%s%n%(_LAYOUT\n"), std::string::npos);
}

TEST_F(TellerFile, RefusalsWriteNothingAndKeepTheResult) {
  // An empty table: 13 and no file.
  warned_ = -7;
  EXPECT_EQ(prnsrv_(params_.c_str(), warnings_.c_str(), &warned_, 1, 1, 1, 1), 13);
  EXPECT_EQ(diag(), "There is no data to save");
  EXPECT_FALSE(fs::exists(params_));
  EXPECT_FALSE(fs::exists(warnings_));
  EXPECT_EQ(warned_, -7);

  forms("nombre=A\npitch=9\n");
  const std::string nodir = dir_ + "/no/such/dir/x";
  EXPECT_EQ(prnsrv_(params_.c_str(), nodir.c_str(), &warned_, 1, 1, 1, 1), 5);
  EXPECT_EQ(diag(), "Warning file '" + nodir + "' could not be opened");
  EXPECT_FALSE(fs::exists(params_));
  EXPECT_EQ(prnsrv_(nodir.c_str(), warnings_.c_str(), &warned_, 1, 1, 1, 1), 5);
  EXPECT_EQ(diag(), "Could not open '" + nodir + "' as output file");
  EXPECT_EQ(warned_, -7);
  EXPECT_EQ(prnsrv_(nullptr, nullptr, nullptr, 1, 1, 1, 1), 5);
  EXPECT_EQ(prnsrv_(params_.c_str(), nullptr, &warned_, 1, 1, 1, 1), 5);
  EXPECT_EQ(prnsrv_(nullptr, warnings_.c_str(), &warned_, 1, 1, 1, 1), 5);
  EXPECT_EQ(warned_, -7);
  // No pointer for the result is no fault.
  EXPECT_EQ(prnsrv_(params_.c_str(), warnings_.c_str(), nullptr, 1, 1, 1, 1), 0);
  EXPECT_NE(slurp(warnings_), "");

  // Taking out the only form empties the table again.
  EXPECT_EQ(delete_("A"), 0);
  EXPECT_EQ(prnsrv_(params_.c_str(), warnings_.c_str(), &warned_, 1, 1, 1, 1), 13);
}

TEST_F(TellerFile, TraceLinesOfTheChoicesAndTheWarnings) {
  auto verbose = fn<void (*)(int, int)>("ChangeVerbose");
  forms("nombre=A\nlm=5\npitch=9\n");
  verbose(0, 0);
  // At level 0 only the warnings file that cannot be opened is logged.
  const std::string nodir = dir_ + "/no/such/dir/w";
  EXPECT_EQ(prnsrv_(params_.c_str(), nodir.c_str(), &warned_, 1, 0, 1, 1), 5);
  EXPECT_NE(slurp(dir_ + "/PRMEDIT.LOG").find("SavePRNSRVParams["), std::string::npos);
  EXPECT_NE(slurp(dir_ + "/PRMEDIT.LOG").find("]: Warning file '" + nodir + "' could not be opened\n"), std::string::npos);
  save(1, 0, 1, 1);
  EXPECT_EQ(slurp(dir_ + "/PRMEDIT.LOG").find("TP50="), std::string::npos);
  verbose(0, 2);
  save(1, 0, 1, 1);
  const std::string log = slurp(dir_ + "/PRMEDIT.LOG");
  const std::string lines[] = {"TP50=SI", "TP18=NO", "TP32=SI", "WithKWEParams=YES",
                               "Warnings file name: '" + warnings_ + "'", "There were warnings"};
  for (const std::string &line : lines)
    EXPECT_NE(log.find("]: " + line + "\n"), std::string::npos) << line << "\n" << log;
  forms("nombre=A\nlm=5\n");
  save(0, 0, 0, 0);
  EXPECT_NE(slurp(dir_ + "/PRMEDIT.LOG").find("]: There were no warnings\n"), std::string::npos);
}

TEST_F(TellerFile, ChangesFlagStaysAsItWas) {
  forms("nombre=A\nnombre=B\n");
  save();
  EXPECT_EQ(changes(), 0);
  ASSERT_EQ(delete_("A"), 0);
  save();
  EXPECT_EQ(changes(), 1);
}

TEST_F(TellerFile, SampleGivesTheCheckedInFiles) {
  const std::string sample = veq_tree_path("bank/prmedit/sample");
  ASSERT_EQ(destroy_(), 0);
  ASSERT_EQ(load50_((sample + "/FORMS.CFG").c_str()), 0);
  warned_ = -1;
  ASSERT_EQ(prnsrv_(params_.c_str(), warnings_.c_str(), &warned_, 1, 1, 1, 1), 0);
  EXPECT_EQ(warned_, 1);
  EXPECT_EQ(slurp(params_), slurp(sample + "/PRNSRV.INI"));
  EXPECT_EQ(slurp(warnings_), slurp(sample + "/WARNINGS.TXT"));
}

}  // namespace pm_prnsrv_test
