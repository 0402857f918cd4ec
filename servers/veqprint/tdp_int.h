// veqprint, the print server: the state of the process and the order
// handlers behind the request dispatch (tdp_main.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veq::tdp {

// Return codes of the server.
inline constexpr int kOk = 0;
inline constexpr int kNoBuffer = 45;   // the object buffer is not held
inline constexpr int kNoMemory = 51;   // a buffer cannot be built
inline constexpr int kBadArg = 90;     // bad order, parameter or argument
inline constexpr int kNotBuilt = 99;   // the order is not served yet

// Size of the object buffer held for the life of the process.
inline constexpr uint16_t kObjBufSize = 8096;

// A request as the dispatch sees it: the parameter vector and, per
// parameter, whether it is a TLV image (0xB456) rather than a text.
struct Request {
  int count = 0;
  char **params = nullptr;
  std::vector<bool> isBuffer;
  char *param(int i) const { return i < count ? params[i] : nullptr; }
  bool buffer(int i) const { return i < count && i < static_cast<int>(isBuffer.size()) && isBuffer[i]; }
};

// Start: options, kill callback, object-file handler, and the one order of
// the command line when the ambassador did not start the process (then
// the process ends here).
void tdp_init(int argc, char **argv);
// One request; its return code.
int tdp_func(const Request &req);
// End of the server: frees the object buffer, closes the handler.
void tdp_kill();

// Whether image is a TLV image (0xB456) whose items tile it exactly, so
// that reading it never runs past its end.
bool tdp_sound(const char *image);
// The items of a TLV image as "name=value" texts; false when the image
// cannot be read.
bool tdp_items(const char *image, std::vector<std::string> &out);
// Appends the request's parameters to the log file named by VEQTDP_LOG
// (read at the first call and kept).
void tdp_logParams(const Request &req);
// Forgets the kept VEQTDP_LOG value (tests only).
void tdp_logReset();

// The order handlers; printBuf and fmtBuf may be null.
int TdpDocprintRequest(char *printBuf, char *fmtBuf);
int TdpEformRequest(char *printBuf, char *dataBuf);
int TdpHardcopyRequest(char *printBuf);
int TdpGetDefaultPrinter();
int TdpGetConnPrinters();
int TdpPrinterSetup(char *printBuf);
int TdpGetPaperSize(char *printBuf);
int TdpPrinterFonts(char *printBuf);

}  // namespace veq::tdp
