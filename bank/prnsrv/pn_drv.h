// Inside of the AP and TE modules, the printers behind a driver library
// (APP18 with APPINIT and DRVAPP, TEP32 with TEPINIT and DRVTP32): the
// library, the status block and its decoding into results and log texts,
// the serial line text, and the parameter sets the two readers build.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "veq/kernel/module.h"

namespace veq::prnsrv {

// The 8-byte status block of a module: return code, system error, error
// code (16-bit each), error group, reason (8-bit); after a successful status
// request the reason holds the device status bits.
inline constexpr std::size_t DRV_STATUS_SIZE = 8;
struct DrvStatus {
  unsigned char b[DRV_STATUS_SIZE] = {};
  unsigned rc() const { return static_cast<unsigned>(b[0] | (b[1] << 8)); }
  unsigned doserr() const { return static_cast<unsigned>(b[2] | (b[3] << 8)); }
  unsigned errcode() const { return static_cast<unsigned>(b[4] | (b[5] << 8)); }
  unsigned group() const { return b[6]; }
  unsigned reason() const { return b[7]; }
  bool parity() const { return group() == 3 && reason() == 4; }
};

typedef int16_t (*DrvInitFn)(const char *line);
typedef int16_t (*DrvRequestFn)(uint16_t fn, void *p1, void *p2, void *p3, void *status);

// The transfer block of the read and write functions.
struct DrvTransfer {
  uint16_t length;
  uint16_t *count;
  char *data;
};

// Request functions of the libraries.
enum : uint16_t { DRV_READ = 1, DRV_WRITE = 2, DRV_REQUEST = 3, DRV_OPEN = 8, DRV_CLOSE = 9 };

struct DrvLib {
  veq::kernel::module mod;
  DrvInitFn init = nullptr;
  DrvRequestFn request = nullptr;
  bool loaded() const { return init && request; }
};

// One call of the library's request entry point with a work area of its
// own as the first parameter and the module's status block; the library's
// answer. Without a loaded library, as a driver that has not been opened:
// 1 with that status (group 2, reason 7).
int DRV_Call(DrvLib &lib, DrvStatus &st, uint16_t fn, void *p2, void *p3);
// A request block sent through DRV_REQUEST; the library's answer.
int DRV_Request(DrvLib &lib, DrvStatus &st, const unsigned char *blk);

// The library's device number of sub-device sd; 12 outside the table.
int DRV_Device(int sd);

// Sets the library's device numbers for the opening of sub-device sd
// (0..NSUBDEV-1): the document station 0 (with its OCR reader 3 and stripe
// reader 4), the hard copy 1, the journal 2, any other 12.
void DRV_AssignDevices(int sd);

// Logs "> tag" when made and "< tag" when the scope ends.
struct DrvTrace {
  const char *tag;
  explicit DrvTrace(const char *t);
  ~DrvTrace();
  DrvTrace(const DrvTrace &) = delete;
  DrvTrace &operator=(const DrvTrace &) = delete;
};

// Which of the two modules: their log texts and results differ a little.
enum class DrvFamily { ap, te };

// Loads the library and looks up its two entry points (once; the library
// stays loaded). 0, or 22 with the module's texts.
int DRV_Load(DrvLib &lib, DrvFamily fam, const char *tag, const char *name, const char *initName,
             const char *reqName);

// The line text for the initialisation entry point from the printer port
// string: the first parity word as its letter and a blank behind; without
// a parity word the default line, logged.
std::string DRV_LineText(const std::string &port, DrvFamily fam, const char *tag);

// What a failed request's status block means.
struct DrvDecoded {
  int rc = 22;
  int level = 1;
  std::string text;  // the log text, tag first
  bool keepForms = false;
};
DrvDecoded DRV_Decode(const DrvStatus &st, DrvFamily fam, const char *tag);
// The decoding of a failed request: the fields logged, the loaded forms
// emptied unless the paper is missing, the text logged; the result.
int DRV_CheckRc(const DrvStatus &st, DrvFamily fam);

// Splits an OCR cheque line into its reply items ("tal", "bco", "ofi",
// "cta", "trn", "imp"); 0, or 604 when the line is not a cheque line.
int DRV_SplitCheque(const std::string &line, std::vector<std::pair<std::string, std::string>> &items);

// The parameter sets of the two readers, built from the current section
// (the set's name for the log texts). Bytes 0 and 1 stay 0: the device
// number and request code go in when a set is sent.
void AP_BuildDoc(const char *name, unsigned char *set);
void AP_BuildLayout(const char *name, unsigned char *set);
void AP_BuildRend(const char *name, unsigned char *set);
void AP_BuildPrint(const char *name, unsigned char *set);
void AP_BuildOcr(const char *name, unsigned char *set);
void AP_BuildMsf(const char *name, unsigned char *set);
void DRV_BuildSpecial(const char *tag, const char *name, unsigned char *set);
void TE_BuildDoc(const char *name, unsigned char *set);
void TE_BuildLayout(const char *name, unsigned char *set);
void TE_BuildRend(const char *name, unsigned char *set);
void TE_BuildPrint(const char *name, unsigned char *set);
void TE_BuildOcr(const char *name, unsigned char *set);
void TE_BuildMsf(const char *name, unsigned char *set);

// The defaults of the caches before any set was sent (device 0).
void AP_DefaultPrint(unsigned char *set);
void AP_DefaultOcr(unsigned char *set);
void TE_DefaultRend(unsigned char *set);
void TE_DefaultPrint(unsigned char *set);

// The AP module's hooks beyond the module interface.
int APP_Abort();
// "GetStatus" after an asynchronous read: splits a cheque line read with
// OCR font 0 or 1 (packing its items) when the result is 0; the result.
int APP_AfterStatus(int rc, const std::string &data);
bool APP_IsModule();
void APP_Reset();
void TEP_Reset();

}  // namespace veq::prnsrv
