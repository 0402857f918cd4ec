// The orders whose printing and printer queries are not served yet: each
// answers 99 without touching a printer.
#include "tdp_int.h"

namespace veq::tdp {

int TdpDocprintRequest(char *, char *) { return kNotBuilt; }
int TdpEformRequest(char *, char *) { return kNotBuilt; }
int TdpHardcopyRequest(char *) { return kNotBuilt; }
int TdpGetDefaultPrinter() { return kNotBuilt; }
int TdpGetConnPrinters() { return kNotBuilt; }
int TdpPrinterSetup(char *) { return kNotBuilt; }
int TdpGetPaperSize(char *) { return kNotBuilt; }
int TdpPrinterFonts(char *) { return kNotBuilt; }

}  // namespace veq::tdp
