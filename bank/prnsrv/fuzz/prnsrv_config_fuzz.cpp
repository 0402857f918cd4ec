// Any bytes as PRNSRV's printer configuration file: the printer's entry,
// the forms and the PR2 parameter sets are read from it as "init" reads
// them (a printer "P" of the type the first byte chooses), with the log at
// its highest level into a file of the run.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "pn_int.h"

namespace pn = veq::prnsrv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string dir = [] {
    const char *t = std::getenv("TMPDIR");
    return std::string(t ? t : "/tmp");
  }();
  static const std::string file = dir + "/prnsrv_fuzz_" + std::to_string(getpid()) + ".cfg";
  if (std::FILE *f = std::fopen(file.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  pn::PRN_Reset();
  pn::Settings &s = pn::settings();
  s.prog = "PRNSRV";
  s.printer = size && (data[0] & 1) ? "P" : "TP50";
  s.config = file;
  static const std::string log = dir + "/prnsrv_fuzz_" + std::to_string(getpid()) + ".log";
  s.logname = log;
  s.callloglevel = s.loglevel = 5;
  s.logsize = 50;
  pn::LOG_Open();
  pn::LOG_SetLevel(5);
  if (pn::CNF_GetPrinterConf(file.c_str(), s.printer.c_str()) == 0) pn::CNF_GetFormDescriptions(file.c_str());
  pn::FIL_QuickDirty();
  pn::PRN_Reset();
  std::remove(file.c_str());
  std::remove(log.c_str());
  return 0;
}
