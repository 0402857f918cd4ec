// veqprint: the printer parameter records, the queue selection and the
// print job on the print provider (veq/prn.h), the request items common to
// the print orders, and the units the server converts between.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "veq/pm_types.h"
#include "veq/prn.h"

namespace veq::tdp {

// Codes of the printer selection and the orders.
inline constexpr int kNoQueue = 506;       // the spooler has no queue
inline constexpr int kNoPrinter = 511;     // no queue description chosen
inline constexpr int kNoDevice = 512;      // the print device cannot be opened
inline constexpr int kNotTaken = 502;      // raw data not accepted
inline constexpr int kNoFile = 47;         // a file cannot be opened or written
inline constexpr int kNoItem = 95;         // "dp" missing
inline constexpr int kNoDestItem = 11;     // "df" missing

// 16.16 fixed-point number.
using Fixed = int32_t;

// Hard-copy forms kept per record at most.
inline constexpr int kFormMax = 20;

// A printer parameter record (statParm for the process, dynaParm for one
// query).
struct PrinterParm {
  std::string queueName, queueDesc, driverName, fontFamily;
  std::vector<char> driverData;       // the queue's options, "name=value" texts
  PRN_JOB *job = nullptr;             // the print device of the current job
  bool hasInfo = false;               // the information device of the queue
  uint32_t owner = 0;                 // owner window of dialogs: 0 the desktop
  PRN_FORM forms[kFormMax] = {};
  int32_t formCount = 0, currentForm = 0;
  int32_t printableWidth = 0, printableHeight = 0;  // twips
  std::string formName;                             // the current form
  int32_t formSize[6] = {};                         // width, height, left, bottom, right, top clip (mm)
  Fixed paperWidth = 0, paperHeight = 0;            // inches
  Fixed margins[4] = {};                            // left, right, top, bottom (inches)
};

// The print request record, rebuilt from the items of every request.
struct PrintRequest {
  std::string docPath, quality, paperFeed, docFormat, copyFile;
  int32_t copies = 1;
  int32_t merge = 0;
  int32_t spoolCopies = -1;  // copies the spooler makes (-1: copies)
  uint32_t owner = 0;
};

extern PrinterParm statParm;
extern PrintRequest pReq;

int TdpNewParm(PrinterParm &p);
int TdpDelParm(PrinterParm &p);
// Index of the first queue whose name (mode 0) or description (mode 1)
// equals text; -1 when none.
int TdpFindQueue(const std::string &text, const PRN_QUEUE *queues, int count, int mode);
// 1 when the record's name (mode 0) or description (mode 1) is set and names
// a queue of the list.
int TdpSelUserQueue(const PrinterParm &p, const PRN_QUEUE *queues, int count, int mode);
// The queue with the default flag (none: the first queue) into the record;
// 1.
int TdpSelSystQueue(PrinterParm &p, const PRN_QUEUE *queues, int count);
// The queue's driver data and driver name into the record; 0 or 51.
int TdpSetDrivData(PrinterParm &p, const PRN_QUEUE &queue);
// The record's information device: the forms of its queue; 0.
int TdpResetPrinterInfoDC(PrinterParm &p);
// Forms and margins of the record (built-in Letter and A4 without an
// information device).
void TdpQueryFormInfo(PrinterParm &p);
// Selects the queue of statParm: mode 0 by its name, mode 1 by its
// description; 506 without queues, else 0.
int TdpQueryQueues(uint32_t owner, int dialog, int mode);
// Opens the print device of statParm's queue; 511, 512 or 0.
int GetPrinterDC();
// Applies "pw" and "pr" of a request and opens the print device.
int CreatePrintDC(const char *printBuf);
// Starts a job: 1 started, 0 when the operator cancelled the Print dialog,
// else the code of the selection (506, 511, 512).
int TdpInitPrinting();
// Ends the job (a new frame, then the end) and closes the device: 0, or
// 502 when the job could not be sent.
int TdpTermPrinting();
// Drops the job of an order that abandons it.
void TdpCancelPrinting();
// The current print presentation space (0 without a job).
PM_HPS TdpPrintPS();

// Request items of the print orders ("docFormat", "mergeDoc", "nc", "fn").
int GetPrintPrm(const char *printBuf);
// The owner window a request names by "pw" (a decimal handle); none
// without the item.
class EfuData;
std::optional<uint32_t> TdpOwnerItem(const EfuData &items);

// Units.
Fixed TdpMMtoFixedInch(int32_t mm);
int32_t TdpMMToTwips(int32_t mm);
int32_t TdpFixedInchesToTwips(Fixed inches);
Fixed TdpFixedPointsToTwips(Fixed points);

// Plain text output on the print presentation space: draws text with its
// baseline y pels below the top of the sheet from x; its width. The width
// of the first count characters.
int32_t DpfPrintOut(int32_t x, int32_t y, const std::string &text);
int32_t DpfTextExtent(const std::string &text, int32_t count);

// A printer data entry: queue name (at most 159 characters) and driver
// (at most 239).
inline constexpr std::size_t kQueueNameMax = 160;
inline constexpr std::size_t kDriverNameMax = 240;
inline constexpr std::size_t kConnMax = 50;  // entries of the connected printers
struct PrinterData {
  std::string queue, driver;
};
// Splits a printer text "queue;driver"; a queue name with a backslash (a
// network queue) stays whole without driver. 0, or 506 without ';'.
int TdpSplitQueueDriver(const std::string &text, PrinterData &out);
// Printer data of the operating-system layer: type 0 the default queue, 1
// the queue named `name`, 2 all queues (at most 50). 0, 506 when the layer
// fails or answers without ';', 90 for a negative type or no table.
int TdpGetPrinterData(int type, std::vector<PrinterData> *table, const std::string &name);
// "<li>" and the name of each form, as many whole ones as fit in 4,096
// bytes.
std::string TdpPaperList(const PRN_FORM *forms, int count);

// The document formatter's entry points (not built yet: 99).
int DpfInitFmt(const std::string &docPath);
int dpf_init();
int DpfFormatDoc(const std::string &docPath);
int dpf_close();

// Copies source to destination in pieces of 1,024 bytes; 0 or 47.
int WinCopyFile(const std::string &source, const std::string &destination);
// Copies file to the copy file of the request; 90 for an empty name.
int TdpPrintAscii(const std::string &file, const PrintRequest &req);

// The dialogs (tdp_dlg.cpp): ids of their templates.
inline constexpr uint16_t kQueueDlg = 2021, kQueueList = 2022, kJobProperties = 2023, kQueueLabel = 2024;
inline constexpr uint16_t kPrintDlg = 2041, kCopiesField = 2042, kPrinterField = 2043, kDocumentField = 2044;
inline constexpr uint16_t kHelpButton = 310;
// Whether an operator can answer dialogs (boxes are not text).
bool TdpOperator();
// Whether the window manager's back end is (or, not started yet, will be)
// the headless one.
bool TdpHeadless();
// "Help not available", titled "veqprint".
void TdpHelp();
// The job properties of a queue (its paper sizes, two-sided printing): 1
// when accepted, the choices then in the queue's driver data ("media=...",
// "sides=...") and kept for the queue in this process; 0 cancelled (and
// without an operator).
inline constexpr uint16_t kJobDlg = 2081, kJobPapers = 2082, kJobTwoSided = 2083;
int TdpJobProperties(PRN_QUEUE &queue);
PM_HWND TdpCreateJobDlg(uint32_t owner, PRN_QUEUE &queue);
// The driver data accepted for a queue in this process, or null.
const std::vector<char> *TdpKeptJobProperties(const std::string &queue);
// Printing options over the queue list, owned by `owner`: OK stores the
// selected queue in statParm (1); Cancel gives 2, or 1 when Job properties
// was pressed. Without an operator: 2 at once.
int TdpQueueDlg(uint32_t owner, PRN_QUEUE *queues, int count);
// The Print dialog: 1 Print (the copies stored in pReq), 0 Cancel. Without
// an operator: 1 at once.
int TdpPrintDlg();
// The dialogs made but not run (tests inject their keys), and the modal
// run that ends and destroys one.
PM_HWND TdpCreateQueueDlg(uint32_t owner, PRN_QUEUE *queues, int count);
PM_HWND TdpCreatePrintDlg(uint32_t owner);
uint32_t TdpRunDlg(PM_HWND dlg);

// The font dialog: vector font families of fontconfig, their styles and a
// size (10 at the start).
inline constexpr uint16_t kFontDlg = 2061, kFontFamilies = 2062, kFontStyles = 2063, kFontSize = 2064;
struct FontChoice {
  std::string family, face;  // face: the family and its style ("DejaVu Serif Bold Italic")
  int points = 0;
};
// 1 with the choice, 0 when cancelled (without an operator: cancelled).
int TdpFontDlg(uint32_t owner, FontChoice &out);
PM_HWND TdpCreateFontDlg(uint32_t owner);
const FontChoice &TdpFontChosen();
// "family;points;style", the style "bi", "bl", "it" or "nm" by the face's
// "Bold" and "Italic" (or "Oblique"), at most 79 characters.
std::string TdpFontResult(const FontChoice &f);

}  // namespace veq::tdp
