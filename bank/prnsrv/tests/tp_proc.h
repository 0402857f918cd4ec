// PRNSRV with a driver-library printer for the tests: tpsim on a pty behind
// the stand-in driver libraries (found through VEQ_LIBPATH), the real
// ambassador starting PRNSRV on a configuration of the case, and calls
// through the client call library. The modules' waits for a cheque run 50
// times faster (VEQ_PR2_TIMESCALE).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pn_proc.h"

namespace pntest {

// A type-18 printer with every position, or a type-32 printer with its
// four, and the forms of the tests: CHEQUE (document, layout, rendition,
// print, OCR set with font 0, the SPECIAL set) and JOURNAL.
inline std::string apConfig(int type = 18) {
  const std::string positions =
      type == 18 ? "DocumentStation = YES\nHardcopyStation = YES\nJournalStation = YES\nOCR = YES\nMSF = YES\nPDF = YES\n"
                 : "DocumentStation = YES\nJournalStation = YES\nOCR = YES\nMSF = YES\n";
  const std::string def = "TP" + std::to_string(type) + "FormDef";
  return config(type, positions,
                "%%FORM-LIST\nForm01 = CHEQUE\nForm02 = JOURNAL\n\n"
                "%%CHEQUE\n" + def + " = D_CHEQUE\n\n"
                "%%D_CHEQUE\nDocumentPar = DOC\nLayoutPar = LAY\nRenditionPar = REND\nPrintPar = PRT\nKWEPar = KWE\n"
                "OcrPar = OCR\nUseTextAttr = YES\n\n"
                "%%JOURNAL\n" + def + " = D_JOURNAL\n\n"
                "%%D_JOURNAL\nLayoutPar = LAY\nPrintPar = PRT\nUseTextAttr = NO\n\n"
                "%%DOC\nType = 1\nDocWidth = 80\n\n"
                "%%LAY\nLineSpacing = 4\nNoOfLines = 20\nMargin = 65\n\n"
                "%%REND\nPitch = 2\n\n"
                "%%PRT\nExpanded = 0\n\n"
                "%%KWE\nKWEPos = 4\nKWEMessage = \"Inserte el cheque\"\n\n"
                "%%OCR\nFont = 0\n");
}

class DrvSession {
 public:
  explicit DrvSession(const std::string &cfg, const std::string &port = "COM1:9600,ODD,8,1,200",
                      const std::string &libpath = TPDRV_DIR, std::vector<std::string> simArgs = {})
      : dir_(upftest::scratch("prnsrvtp")), sim_(dir_, std::move(simArgs), TPSIM) {
    upftest::writeFile(dir_ + "/PRNSRV.CFG", cfg);
    tam_ = std::make_unique<tamtest::Tam>(
        "PRNSRV : fn=PRNSRV : us=multi : as=all : cl=bank : p1=-c : p2=\"V:\\PRNSRV.CFG\" : p3=-l : p4=TELLER1 : p5=-p : p6=\"" +
            port + "\" : p7=-vvvvvs50000\n",
        std::vector<std::pair<std::string, std::string>>{{"TMP", dir_},
                                                         {"VEQ_DRIVE_V", dir_},
                                                         {"VEQ_COM1", sim_.path()},
                                                         {"VEQ_LIBPATH", libpath},
                                                         {"VEQ_TPDRV_TIMEOUT", "3000"},
                                                         {"VEQ_PR2_TIMESCALE", "50"}});
    setenv("VEQ_DCTIMEOUT", ",20", 1);
  }
  ~DrvSession() { upx_end(); }
  bool ok() const { return tam_ && tam_->ok() && !sim_.path().empty() && sim_.path() != "<none>"; }
  Sim &sim() { return sim_; }
  const std::string &dir() const { return dir_; }
  int call(const std::vector<std::string> &params) {
    for (std::size_t i = 0; i < params.size(); ++i) upx_pstr(static_cast<int>(i + 1), params[i].c_str());
    return upx_exch("PRNSRV");
  }
  std::vector<std::string> items() const { return upftest::items("retd"); }
  std::string log() const { return upftest::readFile(dir_ + "/PRNSRVTELLER1.log"); }

 private:
  std::string dir_;
  Sim sim_;
  std::unique_ptr<tamtest::Tam> tam_;
};

}  // namespace pntest
